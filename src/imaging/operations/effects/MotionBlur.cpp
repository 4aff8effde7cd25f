/*
 * Applies motion blur in three styles: style 0 streaks each pixel along the lines of a direction,
 * style 1 averages along an arc around the image centre, and style 2 averages along the ray
 * through it. motionBlurImage checks the arguments, takes the working image, clamps the distance
 * to the diagonal and allocates a result like it before dispatching on the sample type. Both blurs
 * keep alpha as it was, and a cancelled run becomes a cancelled result.
 */
#include "imaging/operations/effects/EffectImages.h"

#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/operations/effects/LinearStreaks.h"
#include "imaging/PixelMath.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quarzo {

using namespace effect_pixels;

namespace {

// Bounds the work per pixel, so a long spin or zoom streak is sampled sparsely instead of densely.
constexpr int kMaxSpinSamples = 32;

// Radial (spin) and zoom blur: the mean of up to kMaxSpinSamples samples along an arc around
// the centre or along the ray towards it, the nearest pixel at each place.
template <typename T>
bool centredBlur(const QImage& pixels, QImage& result, const ChannelOrder& order, double distance,
                 int step, bool spin, ProgressReporter& progress) {
    const int width = pixels.width();
    const int height = pixels.height();
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    // The distance from the centre to a corner, at least 1; dividing by it makes a corner pixel's
    // arc or ray span the full distance.
    const double reach = std::max(1.0, std::hypot(cx, cy));
    // E.g. distance 40 and step 3 give ceil(13.3) = 14 samples, and distance 200 with step 1 is
    // capped at 32.
    const int samples = std::clamp(int(std::ceil(distance / step)), 1, kMaxSpinSamples);
    const int channels = order.step;
    uchar* out = result.bits();
    const qsizetype outStride = result.bytesPerLine();
    // Many samples per pixel: progress after every few bands.
    return forEachRowBandStepwise(
        height,
        [&](int first, int end) {
            // 64-bit sums per channel hold 32 samples of any 16-bit value.
            std::vector<quint64> sums(static_cast<size_t>(channels));
            for (int y = first; y < end; ++y) {
                const T* inRow = reinterpret_cast<const T*>(pixels.constScanLine(y));
                T* outRow = reinterpret_cast<T*>(out + outStride * y);
                for (int x = 0; x < width; ++x) {
                    const double px = x + 0.5 - cx;
                    const double py = y + 0.5 - cy;
                    std::fill(sums.begin(), sums.end(), 0);
                    for (int s = 0; s < samples; ++s) {
                        // Samples spread evenly over [-1/2, 1/2] of the streak.
                        const double t = samples == 1 ? 0.0 : double(s) / (samples - 1) - 0.5;
                        double qx, qy;
                        if (spin) {
                            // A rotation by a radians about the centre; at radius reach the arc
                            // covered is t * distance.
                            const double a = t * distance / reach;
                            qx = px * std::cos(a) - py * std::sin(a);
                            qy = px * std::sin(a) + py * std::cos(a);
                        } else {
                            // A scale about the centre; since length is at most the diagonal, 2 *
                            // reach, f stays at or above 0.
                            const double f = 1.0 + t * distance / reach;
                            qx = px * f;
                            qy = py * f;
                        }
                        // The pixel holding the point, clamped so points past the edge repeat the
                        // edge pixel.
                        const int sx = std::clamp(int(std::floor(qx + cx)), 0, width - 1);
                        const int sy = std::clamp(int(std::floor(qy + cy)), 0, height - 1);
                        const T* p = reinterpret_cast<const T*>(pixels.constScanLine(sy)) +
                                     qsizetype(sx) * channels;
                        for (int c = 0; c < channels; ++c)
                            sums[size_t(c)] += p[c];
                    }
                    T* q = outRow + qsizetype(x) * channels;
                    for (int c = 0; c < channels; ++c)
                        q[c] = c == order.alpha ? inRow[qsizetype(x) * channels + c]
                                                : T((sums[size_t(c)] + samples / 2) / samples);
                }
            }
        },
        progress);
}

}  // namespace

Result<Image> motionBlurImage(const Image& image, double distance, int offset, double angle,
                              int style, ProgressReporter& progress) {
    const QString source = QStringLiteral("Effects.MotionBlur");
    // An infinite distance passes here and is clamped to the diagonal below; only NaN is rejected.
    if (std::isnan(distance) || !std::isfinite(angle))
        return invalidValue(QStringLiteral("Invalid motion blur distance or angle"), source);
    if (style < 0 || style > 2)
        return invalidValue(QStringLiteral("Invalid motion blur style %1").arg(style), source);
    Result<Image> working = workingImage(image, source);
    if (!working)
        return working;
    const QImage& pixels = working->pixels();
    const double diagonal = std::hypot(double(pixels.width()), double(pixels.height()));
    // A negative distance becomes 0 and returns the image unchanged.
    const double length = std::clamp(distance, 0.0, diagonal);
    const int step = std::max(1, offset);
    if (length < 1)
        return *working;
    const ChannelOrder order = channelOrder(pixels.format());
    Result<QImage> allocated = allocateLike(pixels, source);
    if (!allocated)
        return allocated.error();
    QImage result = std::move(allocated).value();

    const bool done = withSampleType(order, [&](auto sample) {
        using T = decltype(sample);
        if (style == 0) {
            const LineFamily family = linesOf(angle, pixels.width(), pixels.height());
            // The streak's length measured along the major axis, in samples each way.
            const double radians = radiansOf(angle);
            const double along = std::max(std::abs(std::cos(radians)), std::abs(std::sin(radians)));
            const int half = int(std::lround(length * along / 2 / step));
            return linearStreaks(pixels, result, order, family, half, step, progress);
        }
        // Style 1 is spin, style 2 zoom.
        return centredBlur<T>(pixels, result, order, length, step, style == 1, progress);
    });
    // False only when progress reports a cancel.
    if (!done)
        return cancelled(source);
    return withPixels(*working, std::move(result));
}

}  // namespace quarzo
