#include "imaging/conversion/DisplayRange.h"

#include "imaging/operations/filters/VectorClones.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace quarzo {

namespace {

// The histogram looks at every n-th row, n the smallest step that reads no more than this many
// samples: the 0.1 % points of a quarter of a million samples lie within a few levels of those
// of every sample, which no eye tells apart on screen, at a small part of the reading.
constexpr qint64 kRangeSamples = qint64(1) << 18;

// Below this many distinct values every value is a feature of the picture (a mask, a drawing,
// a test pattern), not noise at the ends of a continuous histogram: the range is then the
// lowest and highest value, so that no value is cut away into black or white. Continuous data
// (every radiograph) has thousands of values and is cut at its 0.1 % and 99.9 % points, which
// leaves out dead and hot pixels and the few samples of a film edge or a metal crown that would
// otherwise squeeze the whole picture into a few shades.
constexpr int kFewValues = 256;
constexpr double kCutShare = 0.001;

// A range within one 8-bit step of both ends of the scale is taken as the whole scale: it would
// move no gray by more than a step, and a picture that uses the whole scale (as after "Automatico")
// then looks exactly as it does without a range.
constexpr int kOneStep = 257;

DisplayRange widenedToFull(DisplayRange range) {
    if (range.low <= kOneStep && range.high >= 65535 - kOneStep)
        return DisplayRange{};
    return range;
}

// The scale that spreads `high - low` over 0..255 in 16.16 fixed point.
quint32 scaleOf(DisplayRange range) {
    const quint32 span = quint32(range.high) - range.low;
    return (255u * 65536u + span / 2) / span;
}

// One 16-bit sample as 8-bit gray. The full range rounds as Qt's 16-to-8-bit conversion does,
// so that a picture using the whole scale looks exactly as without a range.
QUARZO_KERNEL_INLINE quint32 mappedGray(quint32 v, quint32 low, quint32 high, quint32 scale,
                                        bool full) {
    if (full)
        return ((v + 128u) * 65281u) >> 24;
    v = v < low ? low : v;
    v = v > high ? high : v;
    const quint32 y = ((v - low) * scale + 32768u) >> 16;
    return y > 255u ? 255u : y;
}

QUARZO_VECTOR_CLONES void grayRowToRgb32(const quint16* __restrict s, quint32* __restrict d,
                                         int width, quint32 low, quint32 high, quint32 scale,
                                         bool full) {
    if (full) {
        for (int x = 0; x < width; ++x)
            d[x] = 0xFF000000u | mappedGray(s[x], low, high, scale, true) * 0x010101u;
        return;
    }
    for (int x = 0; x < width; ++x)
        d[x] = 0xFF000000u | mappedGray(s[x], low, high, scale, false) * 0x010101u;
}

QUARZO_VECTOR_CLONES void grayRowToGray8(const quint16* __restrict s, quint8* __restrict d,
                                         int width, int step, quint32 low, quint32 high,
                                         quint32 scale, bool full) {
    for (int x = 0; x < width; ++x)
        d[x] = quint8(mappedGray(s[x * step], low, high, scale, full));
}

// Gray with alpha (RGBA64, red = green = blue) to premultiplied ARGB32.
void grayAlphaRowToArgb32(const quint16* s, quint32* d, int width, quint32 low, quint32 high,
                          quint32 scale, bool full) {
    for (int x = 0; x < width; ++x) {
        const quint32 gray = mappedGray(s[4 * x], low, high, scale, full);
        const quint32 alpha = ((quint32(s[4 * x + 3]) + 128u) * 65281u) >> 24;
        const quint32 t = gray * alpha + 128u;
        const quint32 premultiplied = (t + (t >> 8)) >> 8;
        d[x] = (alpha << 24) | premultiplied * 0x010101u;
    }
}

// A range as the row kernels take it, worked out once per image.
struct Mapping {
    explicit Mapping(DisplayRange range)
        : low(range.low),
          high(range.high),
          full(range.isFull()),
          scale(full ? 0 : scaleOf(range)) {}
    quint32 low;
    quint32 high;
    bool full;
    quint32 scale;
};

// An image of the size and resolution of `pixels` in `format`, for the shown copy.
QImage shownCopyOf(const QImage& pixels, QImage::Format format) {
    QImage target(pixels.size(), format);
    if (!target.isNull()) {
        target.setDotsPerMeterX(pixels.dotsPerMeterX());
        target.setDotsPerMeterY(pixels.dotsPerMeterY());
    }
    return target;
}

// Runs `row(y)` for every row, in bands over the thread pool.
void everyRow(int height, const std::function<void(int)>& row) {
    forEachRowBand(height, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            row(y);
    });
}

}  // namespace

quint8 DisplayRange::shownGray(quint16 sample) const {
    const Mapping m(*this);
    return quint8(mappedGray(sample, m.low, m.high, m.scale, m.full));
}

namespace display {

bool usesRange(const QImage& pixels) {
    return pixels.format() == QImage::Format_Grayscale16 ||
           pixels.format() == QImage::Format_RGBA64;
}

DisplayRange rangeOf(const QImage& pixels) {
    if (!usesRange(pixels) || pixels.isNull())
        return {};
    const int width = pixels.width();
    const int step = pixels.format() == QImage::Format_RGBA64 ? 4 : 1;
    const qint64 pixelCount = qint64(width) * pixels.height();
    const int rowStep = int(std::max<qint64>(1, (pixelCount + kRangeSamples - 1) / kRangeSamples));

    std::vector<quint32> counts(65536, 0);
    qint64 total = 0;
    for (int y = 0; y < pixels.height(); y += rowStep) {
        const auto* row = reinterpret_cast<const quint16*>(pixels.constScanLine(y));
        for (int x = 0; x < width; ++x)
            ++counts[row[x * step]];
        total += width;
    }

    int lowest = 0;
    while (counts[lowest] == 0)
        ++lowest;
    int highest = 65535;
    while (counts[highest] == 0)
        --highest;
    if (lowest == highest)
        return {};  // one value: shown as it is
    const int distinct = int(std::count_if(counts.begin() + lowest, counts.begin() + highest + 1,
                                           [](quint32 c) { return c != 0; }));
    if (distinct < kFewValues)
        return widenedToFull(DisplayRange{quint16(lowest), quint16(highest)});

    // The first value with more than the cut share of the samples at or below it, and the
    // last with more than the cut share at or above it.
    const double cut = kCutShare * double(total);
    int low = lowest;
    for (double below = counts[low]; below <= cut && low < highest;)
        below += counts[++low];
    int high = highest;
    for (double above = counts[high]; above <= cut && high > low;)
        above += counts[--high];
    if (high <= low)
        return widenedToFull(DisplayRange{quint16(lowest), quint16(highest)});
    return widenedToFull(DisplayRange{quint16(low), quint16(high)});
}

QImage shown(const QImage& pixels, DisplayRange range) {
    if (!usesRange(pixels) || pixels.isNull()) {
        const QImage::Format target =
            pixels.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        return pixels.format() == target ? pixels : pixels.convertToFormat(target);
    }
    const bool alpha = pixels.format() == QImage::Format_RGBA64;
    QImage target =
        shownCopyOf(pixels, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (target.isNull())
        return target;
    const Mapping m(range);
    const int width = pixels.width();
    everyRow(pixels.height(), [&](int y) {
        const auto* source = reinterpret_cast<const quint16*>(pixels.constScanLine(y));
        auto* row = reinterpret_cast<quint32*>(target.scanLine(y));
        if (alpha)
            grayAlphaRowToArgb32(source, row, width, m.low, m.high, m.scale, m.full);
        else
            grayRowToRgb32(source, row, width, m.low, m.high, m.scale, m.full);
    });
    return target;
}

QImage shown(const QImage& pixels) {
    return shown(pixels, rangeOf(pixels));
}

QImage shownGray(const QImage& pixels, DisplayRange range) {
    if (!usesRange(pixels) || pixels.isNull())
        return pixels;
    QImage target = shownCopyOf(pixels, QImage::Format_Grayscale8);
    if (target.isNull())
        return target;
    const Mapping m(range);
    const int step = pixels.format() == QImage::Format_RGBA64 ? 4 : 1;
    const int width = pixels.width();
    everyRow(pixels.height(), [&](int y) {
        grayRowToGray8(reinterpret_cast<const quint16*>(pixels.constScanLine(y)),
                       target.scanLine(y), width, step, m.low, m.high, m.scale, m.full);
    });
    return target;
}

}  // namespace display
}  // namespace quarzo
