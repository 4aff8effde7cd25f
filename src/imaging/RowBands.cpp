/*
 * Splits rows into 64-row bands and runs the caller's work on them, spread over the global thread
 * pool when it has more than one thread. forEachRowBand groups the bands so that a listening
 * reporter gets about ten reports between 1 and 99, with a cancel check after each group.
 * forEachRowBandStepwise walks the rows in chunks of one band per pool thread, runs forEachRowBand
 * on each chunk and reports a percent scaled between its two bounds.
 */
#include "imaging/RowBands.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QThreadPool>

#include <algorithm>
#include <vector>

namespace quarzo {

namespace {
constexpr int kRowsPerBand = 64;
}

bool forEachRowBand(int height, const std::function<void(int, int)>& work,
                    ProgressReporter* progress) {
    if (height <= 0)
        return true;
    // For example, height 150 gives the bands [0,64), [64,128) and [128,150).
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < height; y += kRowsPerBand)
        bands.emplace_back(y, std::min(height, y + kRowsPerBand));

    const bool reporting = progress && progress->active();
    // Ten report steps when someone listens; otherwise everything in one go.
    const std::size_t groupSize =
        reporting ? std::max<std::size_t>(1, (bands.size() + 9) / 10) : bands.size();
    const bool parallel = bands.size() > 1 && QThreadPool::globalInstance()->maxThreadCount() > 1;

    for (std::size_t start = 0; start < bands.size(); start += groupSize) {
        const std::size_t end = std::min(bands.size(), start + groupSize);
        if (parallel && end - start > 1) {
            // blockingMap returns only when every band in the group is done, so reports and cancel
            // checks fall between groups.
            QtConcurrent::blockingMap(
                bands.begin() + qsizetype(start), bands.begin() + qsizetype(end),
                [&work](const std::pair<int, int>& band) { work(band.first, band.second); });
        } else {
            for (std::size_t i = start; i < end; ++i)
                work(bands[i].first, bands[i].second);
        }
        // No report is made after the last group, because 100 is the caller's. For example, after
        // 3 of 25 bands the report is 12.
        if (reporting && end < bands.size()) {
            const int percent = std::clamp(int(end * 100 / bands.size()), 1, 99);
            if (!progress->report(percent))
                return false;
        }
    }
    return true;
}

bool forEachRowBandStepwise(int height, const std::function<void(int, int)>& work,
                            ProgressReporter& progress, int firstPercent, int lastPercent) {
    // Without a listener, the whole height runs in one call with no reports.
    if (!progress.active())
        return forEachRowBand(height, work);
    // Groups of as many bands as the pool has threads, each group over the pool.
    const int groupRows =
        kRowsPerBand * std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    for (int first = 0; first < height; first += groupRows) {
        const int end = std::min(height, first + groupRows);
        // Band rows are relative to the chunk, so `first` shifts them back to image rows.
        forEachRowBand(end - first, [&](int from, int to) { work(first + from, first + to); });
        if (end < height) {
            // qint64 keeps the product from overflowing. For example, with the defaults 1..99,
            // height 1000 and end 512: 1 + 98*512/1000 = 51.
            const int percent =
                firstPercent + int(qint64(lastPercent - firstPercent) * end / height);
            if (!progress.report(percent))
                return false;
        }
    }
    return true;
}

}  // namespace quarzo
