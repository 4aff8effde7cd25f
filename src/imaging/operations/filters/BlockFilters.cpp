// Filters that work on blocks or move pixels: mosaic, halftone and vibration.

#include "imaging/operations/filters/AdjustmentImages.h"
#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/NeighbourhoodRuns.h"
#include "imaging/operations/filters/SampleRows.h"
#include "imaging/RowBands.h"
#include "imaging/TypeConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace quarzo {

namespace {

using namespace filter_pixels;

constexpr int kAllChannels = 7;

// Which samples of a pixel a channel mask selects, for the layout's step. RGB32/ARGB32 hold blue,
// green, red, alpha in memory; gray layouts have one gray (or red = green = blue) only used with
// masks 0 and 7.
std::vector<bool> selectedSamples(int mask, int step) {
    std::vector<bool> selected(size_t(step), false);
    if (step == 1) {
        selected[0] = mask == kAllChannels;
        return selected;
    }
    selected[0] = (mask & 4) != 0;  // blue
    selected[1] = (mask & 2) != 0;  // green
    selected[2] = (mask & 1) != 0;  // red
    return selected;
}

// Runs `blockRow(rows, blockRow)` over the rows of blocks `blockHeight` high, in bands.
template <typename BlockRow>
Result<Image> runOnBlockRows(const Image& working, int blockHeight, const BlockRow& blockRow,
                             ProgressReporter& progress, const QString& source) {
    const QImage& pixels = working.pixels();
    QImage target = createLike(pixels);
    if (target.isNull())
        return outOfMemoryError(source);
    const SampleLayout layout = sampleLayout(pixels.format());
    const int blockRows = int((qint64(pixels.height()) + blockHeight - 1) / blockHeight);
    const bool done = forEachRowBand(
        blockRows,
        [&](int first, int end) {
            for (int b = first; b < end; ++b) {
                if (layout.wordSamples)
                    blockRow(SampleRows<quint16>(pixels, target, layout), b);
                else
                    blockRow(SampleRows<quint8>(pixels, target, layout), b);
            }
        },
        &progress);
    if (!done)
        return cancelledError(source);
    return withPixels(working, std::move(target), working.type());
}

// The image in the type a block filter works in: palettes converted as for neighbourhood
// filters, and gray turned into RGB when `needsColour` (channels treated apart give colour).
Result<Image> blockWorkingImage(const Image& image, bool needsColour) {
    ImageType type = neighbourhoodType(image);
    if (needsColour && (type == ImageType::Gray8 || type == ImageType::Gray16Alpha))
        type = image.hasAlpha() ? ImageType::Rgba32 : ImageType::Rgb24;
    return convertImageType(image, type);
}

// Mean of every block in the channels selected, from 64-bit sums.
struct Mosaic {
    int blockWidth;
    int blockHeight;
    std::vector<bool> selected;

    template <typename T>
    void operator()(const SampleRows<T>& rows, int blockRow) const {
        if (rows.layout().step == 4)
            blocks<T, 4>(rows, blockRow);
        else
            blocks<T, 1>(rows, blockRow);
    }

    template <typename T, int Step>
    void blocks(const SampleRows<T>& rows, int blockRow) const {
        const int top = blockRow * blockHeight;
        const int bottom = int(std::min<qint64>(rows.height(), qint64(top) + blockHeight));
        const int width = rows.width();
        const int count = int((qint64(width) + blockWidth - 1) / blockWidth);
        const auto rightOf = [&](int left) {
            return int(std::min<qint64>(width, qint64(left) + blockWidth));
        };
        std::vector<quint64> sums(size_t(count) * Step, 0);
        for (int y = top; y < bottom; ++y) {
            const T* in = rows.source(y);
            for (int b = 0; b < count; ++b) {
                quint64 sum[Step] = {};
                const int right = rightOf(b * blockWidth);
                for (int x = b * blockWidth; x < right; ++x)
                    for (int s = 0; s < Step; ++s)
                        sum[s] += in[qsizetype(x) * Step + s];
                for (int s = 0; s < Step; ++s)
                    sums[size_t(b) * Step + size_t(s)] += sum[s];
            }
        }
        // Samples of the selected channels take the mean; a mask keeps the others.
        T keep[Step];
        for (int s = 0; s < Step; ++s)
            keep[s] = selected[size_t(s)] ? T(0) : T(~T(0));
        std::vector<T> means(sums.size());
        for (int b = 0; b < count; ++b) {
            const int left = b * blockWidth;
            const quint64 area = quint64(rightOf(left) - left) * quint64(bottom - top);
            for (int s = 0; s < Step; ++s) {
                const size_t k = size_t(b) * Step + size_t(s);
                means[k] = T(((sums[k] + area / 2) / area) & ~quint64(keep[s]));
            }
        }
        for (int y = top; y < bottom; ++y) {
            const T* in = rows.source(y);
            T* out = rows.target(y);
            for (int b = 0; b < count; ++b) {
                const T* mean = means.data() + size_t(b) * Step;
                const int right = rightOf(b * blockWidth);
                for (int x = b * blockWidth; x < right; ++x)
                    for (int s = 0; s < Step; ++s)
                        out[qsizetype(x) * Step + s] =
                            T((in[qsizetype(x) * Step + s] & keep[s]) | mean[s]);
            }
        }
    }
};

// One dark dot per cell, its radius growing with the square root of the darkness of the cell's
// mean and reaching the cell's corners at black.
struct Halftone {
    int cell;
    bool smooth;

    template <typename T>
    void operator()(const SampleRows<T>& rows, int cellRow) const {
        const int step = rows.layout().step;
        const int channels = step == 4 ? 3 : step;
        const double maxValue = double(SampleRows<T>::kMaxValue);
        const int top = cellRow * cell;
        const int bottom = int(std::min<qint64>(rows.height(), qint64(top) + cell));
        const int width = rows.width();
        const int cells = int((qint64(width) + cell - 1) / cell);
        std::vector<quint64> sums(size_t(cells) * size_t(step), 0);
        for (int y = top; y < bottom; ++y) {
            const T* in = rows.source(y);
            for (int x = 0; x < width; ++x)
                for (int s = 0; s < channels; ++s)
                    sums[size_t(x / cell) * size_t(step) + size_t(s)] += in[qsizetype(x) * step + s];
        }
        // Radius of each cell's dot per channel.
        std::vector<double> radius(sums.size(), 0.0);
        for (int c = 0; c < cells; ++c) {
            const int left = c * cell;
            const int right = int(std::min<qint64>(width, qint64(left) + cell));
            const double area = double(right - left) * double(bottom - top);
            for (int s = 0; s < channels; ++s) {
                const size_t k = size_t(c) * size_t(step) + size_t(s);
                const double darkness = 1.0 - double(sums[k]) / area / maxValue;
                radius[k] = cell / std::numbers::sqrt2 * std::sqrt(std::max(0.0, darkness));
            }
        }
        const double half = cell / 2.0;
        for (int y = top; y < bottom; ++y) {
            const T* in = rows.source(y);
            T* out = rows.target(y);
            const double dy = (y - top) + 0.5 - half;
            for (int x = 0; x < width; ++x) {
                const int c = x / cell;
                const double dx = (x - c * cell) + 0.5 - half;
                const double distance = std::sqrt(dx * dx + dy * dy);
                for (int s = 0; s < channels; ++s) {
                    const double r = radius[size_t(c) * size_t(step) + size_t(s)];
                    double ink;  // 1 inside the dot, 0 outside
                    if (smooth)
                        ink = std::clamp(r - distance + 0.5, 0.0, 1.0);
                    else
                        ink = distance < r ? 1.0 : 0.0;
                    out[qsizetype(x) * step + s] = T(std::lround((1.0 - ink) * maxValue));
                }
                if (step == 4)
                    out[qsizetype(x) * step + 3] = in[qsizetype(x) * step + 3];
            }
        }
    }
};

// A counter-based hash of a position (no state, so any thread gives the same value).
inline quint32 positionHash(quint32 x, quint32 y) {
    constexpr quint32 kSeed = 0x5EED1234u;
    quint32 h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ kSeed;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

struct Vibration {
    int reach;

    template <typename T>
    void operator()(const SampleRows<T>& rows, int first, int end) const {
        const int step = rows.layout().step;
        const int colours = step == 4 ? 3 : step;
        const quint32 span = quint32(2 * reach + 1);
        const int width = rows.width();
        std::vector<const T*> around(static_cast<size_t>(span));
        for (int y = first; y < end; ++y) {
            for (int k = 0; k < int(span); ++k)
                around[size_t(k)] = rows.source(y - reach + k);
            T* out = rows.target(y);
            const T* self = rows.source(y);
            for (int x = 0; x < width; ++x) {
                const quint32 h = positionHash(quint32(x), quint32(y));
                // Two offsets in 0..span-1 from the two halves of the hash.
                const int dx = int(((h & 0xFFFF) * span) >> 16) - reach;
                const int dy = int(((h >> 16) * span) >> 16);
                int sx = x + dx;
                if (sx < 0 || sx >= width)
                    sx = SampleRows<T>::mirrored(sx, width);
                const T* from = around[size_t(dy)] + qsizetype(sx) * step;
                T* to = out + qsizetype(x) * step;
                for (int s = 0; s < colours; ++s)
                    to[s] = from[s];
                if (step == 4)  // alpha (or RGB32's constant byte) stays in place
                    to[3] = self[qsizetype(x) * step + 3];
            }
        }
    }
};

}  // namespace

Result<Image> mosaicImage(const Image& image, int width, int height, int channelMask,
                          ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Mosaic");
    if (channelMask < 0 || channelMask > kAllChannels)
        return invalidValueError(QStringLiteral("Channel mask must be 0..7"), source);
    if (channelMask == 0)
        return image;
    Result<Image> working = blockWorkingImage(image, channelMask != kAllChannels);
    if (!working)
        return working.error();
    const int blockWidth = std::max(1, width);
    const int blockHeight = std::max(1, height);
    const int step = sampleLayout(working->pixels().format()).step;
    return runOnBlockRows(*working, blockHeight,
                          Mosaic{blockWidth, blockHeight, selectedSamples(channelMask, step)},
                          progress, source);
}

Result<Image> halftoneImage(const Image& image, int dotSize, bool smooth,
                            ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Halftone");
    Result<Image> working = blockWorkingImage(image, false);
    if (!working)
        return working.error();
    // A cell larger than the image holds the whole image.
    const int cell = std::clamp(dotSize, 1, std::max(working->width(), working->height()));
    return runOnBlockRows(*working, cell, Halftone{cell, smooth}, progress, source);
}

Result<Image> vibrationImage(const Image& image, int amount, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Vibration");
    if (amount < 0 || amount > 1000)
        return invalidValueError(QStringLiteral("Vibration amount must be 0..1000"), source);
    const int reach = (amount * 4 + 99) / 100;
    if (reach == 0)
        return image;
    return runOnSamples(image, Vibration{reach}, progress, source);
}

}  // namespace quarzo
