#include "imaging/operations/effects/EffectImages.h"
#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quarzo {

using namespace effect_pixels;

namespace {

constexpr int kMaxSpinSamples = 32;

// The digital lines of a direction: along the major axis every pixel of a line lies one step
// further; across it, line k holds the pixel at shift[i] + k. Lines of consecutive k never share
// a pixel and together cover the image.
struct LineFamily {
    bool alongX = true;
    std::vector<int> shift;  // per major-axis index
    int firstLine = 0;
    int lineCount = 0;
};

LineFamily linesOf(double angle, int width, int height) {
    const double radians = angle * std::numbers::pi / 180.0;
    const double dx = std::cos(radians);
    const double dy = -std::sin(radians);  // 90 degrees points up the screen
    LineFamily family;
    family.alongX = std::abs(dx) >= std::abs(dy);
    const int major = family.alongX ? width : height;
    const int minor = family.alongX ? height : width;
    const double slope = family.alongX ? dy / dx : dx / dy;
    family.shift.resize(size_t(major));
    for (int i = 0; i < major; ++i)
        family.shift[size_t(i)] = int(std::lround(i * slope));
    const auto [low, high] = std::minmax_element(family.shift.begin(), family.shift.end());
    family.firstLine = -*high;
    family.lineCount = minor - *low - family.firstLine;
    return family;
}

// The major-axis indices [begin, stop) of line k whose pixel lies inside: a run, found by
// bisection, as the shift is monotonic.
std::pair<int, int> insideRun(const LineFamily& family, int k, int minor) {
    const auto& shift = family.shift;
    const bool ascending = shift.empty() || shift.front() <= shift.back();
    const auto index = [&](std::vector<int>::const_iterator i) { return int(i - shift.begin()); };
    if (ascending) {
        const auto begin =
            std::partition_point(shift.begin(), shift.end(), [&](int s) { return s + k < 0; });
        const auto stop =
            std::partition_point(begin, shift.end(), [&](int s) { return s + k < minor; });
        return {index(begin), index(stop)};
    }
    const auto begin =
        std::partition_point(shift.begin(), shift.end(), [&](int s) { return s + k >= minor; });
    const auto stop = std::partition_point(begin, shift.end(), [&](int s) { return s + k >= 0; });
    return {index(begin), index(stop)};
}

// Linear motion blur: along each line, the mean of the samples `step` apart within `half` steps
// each way, from running sums, so the cost per pixel is constant. A line's samples are copied
// out with zeros beyond both ends; prefix sums with a stride of `step` pixels then give every
// window's sum as one difference, and the number of samples inside only changes near the ends.
// The sums are whole numbers below 2^53 in doubles, exact, and the rounded mean is the
// truncated double quotient (sum + count / 2) / count, as in integers.
template <typename T>
bool linearBlur(const QImage& pixels, QImage& result, const ChannelOrder& order,
                const LineFamily& family, int half, int step, ProgressReporter& progress) {
    const int width = pixels.width();
    const int height = pixels.height();
    const int minor = family.alongX ? height : width;
    const uchar* in = pixels.constBits();
    uchar* out = result.bits();
    const qsizetype inStride = pixels.bytesPerLine();
    const qsizetype outStride = result.bytesPerLine();
    const int channels = order.step;
    const qsizetype front = qsizetype(half + 1) * step;  // zero pixels before a line
    const qsizetype back = qsizetype(half) * step;       // and after it
    const qsizetype reach = qsizetype(half) * step;
    const double fullCount = double(2 * half + 1);
    const double fullRounding = double(half);  // (2 half + 1) / 2
    return forEachRowBandStepwise(
        family.lineCount,
        [&](int first, int end) {
            std::vector<double> sums;
            std::vector<qsizetype> inAt, outAt;
            std::vector<T> blurred;
            for (int line = first; line < end; ++line) {
                const int k = family.firstLine + line;
                const auto [begin, stop] = insideRun(family, k, minor);
                const int n = stop - begin;
                if (n <= 0)
                    continue;
                inAt.resize(size_t(n));
                outAt.resize(size_t(n));
                for (int j = 0; j < n; ++j) {
                    const int i = begin + j;
                    const int m = family.shift[size_t(i)] + k;
                    const int x = family.alongX ? i : m;
                    const int y = family.alongX ? m : i;
                    const qsizetype column = qsizetype(x) * channels * qsizetype(sizeof(T));
                    inAt[size_t(j)] = inStride * y + column;
                    outAt[size_t(j)] = outStride * y + column;
                }
                // Prefix sums along the padded line, `step` pixels apart.
                const qsizetype padded = front + n + back;
                const qsizetype stride = qsizetype(step) * channels;
                sums.assign(size_t(padded * channels), 0.0);
                for (int j = 0; j < n; ++j) {
                    const T* p = reinterpret_cast<const T*>(in + inAt[size_t(j)]);
                    double* s = sums.data() + (front + j) * channels;
                    for (int c = 0; c < channels; ++c)
                        s[c] = p[c];
                }
                for (qsizetype i = stride; i < padded * channels; ++i)
                    sums[size_t(i)] += sums[size_t(i - stride)];
                // Window sums: the prefix at the window's last sample less the one before its
                // first.
                blurred.resize(size_t(n) * size_t(channels));
                const double* upper = sums.data() + (front + reach) * channels;
                const double* lower = sums.data() + (front - reach - step) * channels;
                const auto meanOf = [&](qsizetype i, double rounding, double count) {
                    blurred[size_t(i)] = T(qint64((upper[i] - lower[i] + rounding) / count));
                };
                const qsizetype fullFrom = std::min<qsizetype>(n, reach);
                const qsizetype fullTo = std::max<qsizetype>(fullFrom, n - reach);
                for (qsizetype j = 0; j < n; ++j) {
                    if (j == fullFrom && fullFrom < fullTo) {
                        for (qsizetype i = fullFrom * channels; i < fullTo * channels; ++i)
                            meanOf(i, fullRounding, fullCount);
                        j = fullTo - 1;
                        continue;
                    }
                    const qsizetype before = std::min<qsizetype>(half, j / step);
                    const qsizetype after = std::min<qsizetype>(half, (n - 1 - j) / step);
                    const qsizetype count = before + after + 1;
                    for (int c = 0; c < channels; ++c)
                        meanOf(j * channels + c, double(count / 2), double(count));
                }
                for (int j = 0; j < n; ++j) {
                    const T* p = reinterpret_cast<const T*>(in + inAt[size_t(j)]);
                    T* q = reinterpret_cast<T*>(out + outAt[size_t(j)]);
                    const T* b = blurred.data() + qsizetype(j) * channels;
                    for (int c = 0; c < channels; ++c)
                        q[c] = c == order.alpha ? p[c] : b[c];
                }
            }
        },
        progress);
}

// Radial (spin) and zoom blur: the mean of up to kMaxSpinSamples samples along an arc around
// the centre or along the ray towards it, the nearest pixel at each place.
template <typename T>
bool centredBlur(const QImage& pixels, QImage& result, const ChannelOrder& order, double distance,
                 int step, bool spin, ProgressReporter& progress) {
    const int width = pixels.width();
    const int height = pixels.height();
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double reach = std::max(1.0, std::hypot(cx, cy));
    const int samples = std::clamp(int(std::ceil(distance / step)), 1, kMaxSpinSamples);
    const int channels = order.step;
    uchar* out = result.bits();
    const qsizetype outStride = result.bytesPerLine();
    // Many samples per pixel: progress after every few bands.
    return forEachRowBandStepwise(
        height,
        [&](int first, int end) {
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
                            const double a = t * distance / reach;
                            qx = px * std::cos(a) - py * std::sin(a);
                            qy = px * std::sin(a) + py * std::cos(a);
                        } else {
                            const double f = 1.0 + t * distance / reach;
                            qx = px * f;
                            qy = py * f;
                        }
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
    if (std::isnan(distance) || !std::isfinite(angle))
        return invalidValue(QStringLiteral("Invalid motion blur distance or angle"), source);
    if (style < 0 || style > 2)
        return invalidValue(QStringLiteral("Invalid motion blur style %1").arg(style), source);
    Result<Image> working = workingImage(image, source);
    if (!working)
        return working;
    const QImage& pixels = working->pixels();
    const double diagonal = std::hypot(double(pixels.width()), double(pixels.height()));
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
            const double radians = angle * std::numbers::pi / 180.0;
            const double along = std::max(std::abs(std::cos(radians)), std::abs(std::sin(radians)));
            const int half = int(std::lround(length * along / 2 / step));
            return linearBlur<T>(pixels, result, order, family, half, step, progress);
        }
        return centredBlur<T>(pixels, result, order, length, step, style == 1, progress);
    });
    if (!done)
        return cancelled(source);
    return withPixels(*working, std::move(result));
}

}  // namespace quarzo
