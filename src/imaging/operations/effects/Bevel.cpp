/*
 * Scales the brightness of a band along each edge of the image by a percentage per side, then
 * fades back to unchanged toward the band's inner edge over a ramp set by smoothness. A 16.16
 * fixed-point table holds the factor for each side and distance. Each row band copies its source
 * row, then scales only the colour samples of pixels inside the band, leaving alpha as it was. The
 * sample type comes from the working image's format. Rows are spread over forEachRowBand, and a
 * cancelled run returns a cancelled error.
 */
#include "imaging/operations/effects/EffectImages.h"
#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarzo {

using namespace effect_pixels;

namespace {

// The brightness factor of a pixel `distance` pixels inside a side's edge: the side's factor
// up to the start of the ramp, then a linear fade to 1 at the band's inner edge.
double bandFactor(int distance, int size, double ramp, double sideFactor) {
    // Distances at or past the band leave the pixel unchanged.
    if (distance >= size)
        return 1.0;
    const double rampStart = size - ramp;
    // The pixel centre (distance + 0.5) decides the factor. With size 10 and ramp 4, the ramp
    // starts at 6. Distance 7 then gives t = (7.5 - 6) / 4 = 0.375, so the factor is sideFactor
    // plus 0.375 of the way to 1.
    if (distance + 0.5 <= rampStart)
        return sideFactor;
    const double t = (distance + 0.5 - rampStart) / ramp;
    return sideFactor + (1.0 - sideFactor) * std::clamp(t, 0.0, 1.0);
}

}  // namespace

Result<Image> bevelImage(const Image& image, int size, int leftPercent, int topPercent,
                         int rightPercent, int bottomPercent, double smoothness,
                         ProgressReporter& progress) {
    const QString source = QStringLiteral("Effects.Bevel");
    // clamp does not catch NaN, so NaN is rejected before it reaches the ramp.
    if (std::isnan(smoothness))
        return invalidValue(QStringLiteral("Invalid smoothness"), source);
    Result<Image> working = workingImage(image, source);
    if (!working)
        return working;
    const QImage& pixels = working->pixels();
    const ChannelOrder order = channelOrder(pixels.format());
    const int width = pixels.width();
    const int height = pixels.height();
    // The band is at most half the smaller side, so opposite bands meet at most in the middle. For
    // a width of 7 the band is 3: left covers columns 0..2 and right covers 4..6.
    const int band = std::clamp(size, 0, std::min(width, height) / 2);
    // A band of 0 returns the working image unchanged.
    if (band == 0)
        return *working;
    // Smoothness 0..500 sets the ramp as a share of the band: 250 with a band of 10 gives a ramp
    // of 5. A ramp of 0 keeps every distance at the side factor, and bandFactor never divides by
    // it.
    const double ramp = band * std::clamp(smoothness, 0.0, 500.0) / 500.0;
    // Percentages bounded in floating point: 0 darkens to black, 1000 is ten times brighter.
    const auto factor = [](int percent) { return std::clamp(percent, 0, 1000) / 100.0; };
    // The order left, top, right, bottom matches the side indices 0..3 chosen per pixel below.
    const double sides[4] = {factor(leftPercent), factor(topPercent), factor(rightPercent),
                             factor(bottomPercent)};
    // The factor of each distance from each side, worked out once: 16.16 fixed point.
    std::vector<quint32> table[4];
    for (int side = 0; side < 4; ++side) {
        table[side].resize(size_t(band));
        for (int d = 0; d < band; ++d)
            table[side][size_t(d)] =
                quint32(std::lround(bandFactor(d, band, ramp, sides[side]) * 65536.0));
    }

    Result<QImage> allocated = allocateLike(pixels, source);
    if (!allocated)
        return allocated.error();
    QImage result = std::move(allocated).value();
    uchar* bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const quint64 maxValue = quint64(order.maxValue());

    const bool done = withSampleType(order, [&](auto sample) {
        using T = decltype(sample);
        return forEachRowBand(
            height,
            [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    const T* in = reinterpret_cast<const T*>(pixels.constScanLine(y));
                    T* out = reinterpret_cast<T*>(bits + stride * y);
                    // The whole row is copied first, so alpha and the untouched interior keep
                    // their source values.
                    std::copy(in, in + qsizetype(width) * order.step, out);
                    const int top = y;
                    const int bottom = height - 1 - y;
                    for (int x = 0; x < width; ++x) {
                        const int left = x;
                        const int right = width - 1 - x;
                        // The nearest side, in the order left, top, right, bottom on ties.
                        int side = 0;
                        int distance = left;
                        if (top < distance)
                            side = 1, distance = top;
                        if (right < distance)
                            side = 2, distance = right;
                        if (bottom < distance)
                            side = 3, distance = bottom;
                        if (distance >= band) {
                            // Every pixel between here and column width - band is interior in this
                            // row, so x lands one short of it and the loop's ++x reaches the right
                            // band. max keeps x from moving backward.
                            x = std::max(x, width - band - 1);  // jump over the interior
                            continue;
                        }
                        const quint64 f = table[side][size_t(distance)];
                        T* p = out + qsizetype(x) * order.step;
                        for (int c = 0; c < order.colours; ++c) {
                            T& v = p[order.rgb[size_t(c)]];
                            // Adding 32768 before the shift rounds to nearest. The minimum
                            // saturates brightening: at 8 bits, 200 x 1.5 = 300 becomes 255.
                            v = T(std::min(maxValue, (quint64(v) * f + 32768) >> 16));
                        }
                    }
                }
            },
            &progress);
    });
    if (!done)
        return cancelled(source);
    return withPixels(*working, std::move(result));
}

}  // namespace quarzo
