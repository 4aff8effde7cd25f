#include "imaging/operations/effects/EffectImages.h"
#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/operations/filters/SampleRows.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarzo {

using namespace effect_pixels;

namespace {

enum Filter { ArithmeticMean = 0, Minimum = 1, Maximum = 2, GeometricMean = 3, YpMean = 4 };
constexpr quint32 kSeed = 0x53545050;
constexpr quint32 kDotOneIn = 8;

int mirrored(int i, int n) {
    return SampleRows<quint8>::mirrored(i, n);
}

// The means: a sum over the window of f(v), then g(sum / count). The column sums of a band are
// kept from row to row (one row in, one row out) and each output row is a running sum along
// them, so the cost per sample is constant for any window. Beyond the border the image is
// mirrored.
template <typename T, typename Forward, typename Back>
void meanFilter(const QImage& pixels, QImage& result, const ChannelOrder& order, int radius,
                Forward forward, Back back) {
    const int width = pixels.width();
    const int height = pixels.height();
    const int channels = order.step;
    const qsizetype rowSamples = qsizetype(width) * channels;
    const double count = double(2 * radius + 1) * double(2 * radius + 1);
    uchar* bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const auto row = [&](int y) {
        return reinterpret_cast<const T*>(pixels.constScanLine(mirrored(y, height)));
    };
    forEachRowBand(height, [&](int first, int end) {
        std::vector<double> columns(size_t(rowSamples), 0.0);
        for (int y = first - radius; y <= first + radius; ++y) {
            const T* r = row(y);
            for (qsizetype i = 0; i < rowSamples; ++i)
                columns[size_t(i)] += forward(r[i]);
        }
        for (int y = first; y < end; ++y) {
            T* out = reinterpret_cast<T*>(bits + stride * y);
            const T* centre = row(y);
            for (int c = 0; c < channels; ++c) {
                if (c == order.alpha) {
                    for (int x = 0; x < width; ++x)
                        out[qsizetype(x) * channels + c] = centre[qsizetype(x) * channels + c];
                    continue;
                }
                const auto column = [&](int x) {
                    return columns[size_t(qsizetype(mirrored(x, width)) * channels + c)];
                };
                double sum = 0;
                for (int x = -radius; x <= radius; ++x)
                    sum += column(x);
                for (int x = 0; x < width; ++x) {
                    out[qsizetype(x) * channels + c] = back(sum / count);
                    sum += column(x + radius + 1) - column(x - radius);
                }
            }
            if (y + 1 < end) {
                const T* leaving = row(y - radius);
                const T* entering = row(y + radius + 1);
                for (qsizetype i = 0; i < rowSamples; ++i)
                    columns[size_t(i)] += forward(entering[i]) - forward(leaving[i]);
            }
        }
    });
}

// Minimum or maximum over a window of 2 radius + 1 values `stride` apart (van Herk / Gil-Werman:
// running extremes within blocks of the window's size, forwards and backwards, so three
// comparisons per value whatever the window). `in` holds n + 2 radius values, the line padded.
template <typename T, typename Pick>
void extremeLine(const T* in, T* out, int n, int radius, qsizetype stride, Pick pick,
                 std::vector<T>& forward, std::vector<T>& backward) {
    const int k = 2 * radius + 1;
    const int padded = n + 2 * radius;
    forward.resize(size_t(padded));
    backward.resize(size_t(padded));
    for (int i = 0; i < padded; ++i) {
        const T v = in[qsizetype(i) * stride];
        forward[size_t(i)] = i % k == 0 ? v : pick(forward[size_t(i - 1)], v);
    }
    for (int i = padded - 1; i >= 0; --i) {
        const T v = in[qsizetype(i) * stride];
        backward[size_t(i)] =
            (i % k == k - 1 || i == padded - 1) ? v : pick(backward[size_t(i + 1)], v);
    }
    for (int i = 0; i < n; ++i)
        out[qsizetype(i) * stride] = pick(backward[size_t(i)], forward[size_t(i + 2 * radius)]);
}

template <typename T, typename Pick>
void extremeFilter(const QImage& pixels, QImage& result, const ChannelOrder& order, int radius,
                   Pick pick) {
    const int width = pixels.width();
    const int height = pixels.height();
    const int channels = order.step;
    // Rows first, into a copy; then columns of that copy into the result.
    std::vector<T> across(size_t(qsizetype(width) * height * channels));
    forEachRowBand(height, [&](int first, int end) {
        std::vector<T> padded(size_t(qsizetype(width + 2 * radius) * channels));
        std::vector<T> forward, backward;
        for (int y = first; y < end; ++y) {
            const T* in = reinterpret_cast<const T*>(pixels.constScanLine(y));
            for (int x = -radius; x < width + radius; ++x)
                std::copy_n(in + qsizetype(mirrored(x, width)) * channels, channels,
                            padded.begin() + qsizetype(x + radius) * channels);
            T* out = across.data() + qsizetype(y) * width * channels;
            for (int c = 0; c < channels; ++c)
                extremeLine<T>(padded.data() + c, out + c, width, radius, channels, pick, forward,
                               backward);
        }
    });
    uchar* bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const qsizetype rowSamples = qsizetype(width) * channels;
    // Columns in strips of 64 samples: each strip is copied into a buffer of its own (whole
    // cache lines per row), filtered column by column there, and written back row by row.
    constexpr int kStrip = 64;
    const int strips = int((rowSamples + kStrip - 1) / kStrip);
    forEachRowBand(strips, [&](int first, int end) {
        const int padded = height + 2 * radius;
        std::vector<T> strip(size_t(padded) * kStrip);
        std::vector<T> filtered(size_t(height) * kStrip);
        std::vector<T> forward, backward;
        for (int s = first; s < end; ++s) {
            const qsizetype i0 = qsizetype(s) * kStrip;
            const int count = int(std::min<qsizetype>(kStrip, rowSamples - i0));
            for (int y = -radius; y < height + radius; ++y)
                std::copy_n(across.begin() + qsizetype(mirrored(y, height)) * rowSamples + i0,
                            count, strip.begin() + qsizetype(y + radius) * kStrip);
            for (int c = 0; c < count; ++c)
                extremeLine<T>(strip.data() + c, filtered.data() + c, height, radius, kStrip, pick,
                               forward, backward);
            for (int y = 0; y < height; ++y) {
                T* out = reinterpret_cast<T*>(bits + stride * y) + i0;
                const T* in = reinterpret_cast<const T*>(pixels.constScanLine(y)) + i0;
                std::copy_n(filtered.begin() + qsizetype(y) * kStrip, count, out);
                if (order.alpha >= 0)
                    for (int c = 0; c < count; ++c)
                        if ((i0 + c) % channels == order.alpha)
                            out[c] = in[c];
            }
        }
    });
}

template <typename T>
void neighbourhoodFilter(const QImage& pixels, QImage& result, const ChannelOrder& order,
                         int radius, int filter) {
    const double maxValue = order.maxValue();
    const auto bounded = [maxValue](double v) {
        return T(std::lround(std::clamp(v, 0.0, maxValue)));
    };
    switch (filter) {
        case Minimum:
            return extremeFilter<T>(pixels, result, order, radius,
                                    [](T a, T b) { return std::min(a, b); });
        case Maximum:
            return extremeFilter<T>(pixels, result, order, radius,
                                    [](T a, T b) { return std::max(a, b); });
        case GeometricMean:
            // exp(mean(log(v + 1))) - 1: zeros take part without a log of 0.
            return meanFilter<T>(
                pixels, result, order, radius, [](T v) { return std::log(double(v) + 1.0); },
                [&](double m) { return bounded(std::exp(m) - 1.0); });
        case YpMean:
            return meanFilter<T>(
                pixels, result, order, radius, [](T v) { return double(v) * double(v); },
                [&](double m) { return bounded(std::sqrt(std::max(0.0, m))); });
        default:
            return meanFilter<T>(
                pixels, result, order, radius, [](T v) { return double(v); }, bounded);
    }
}

// Darkens about one pixel in kDotOneIn to half its value, chosen by a hash of its position.
template <typename T>
void setDots(QImage& image, const ChannelOrder& order) {
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width();
    forEachRowBand(image.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            T* row = reinterpret_cast<T*>(bits + stride * y);
            for (int x = 0; x < width; ++x) {
                if (pixelHash(quint32(x), quint32(y), kSeed) % kDotOneIn != 0)
                    continue;
                T* p = row + qsizetype(x) * order.step;
                for (int c = 0; c < order.colours; ++c)
                    p[order.rgb[size_t(c)]] = T(p[order.rgb[size_t(c)]] / 2);
            }
        }
    });
}

}  // namespace

Result<Image> stippleImage(const Image& image, int size, int filter, bool filterFirst,
                           ProgressReporter& progress) {
    const QString source = QStringLiteral("Effects.Stipple");
    if (filter < ArithmeticMean || filter > YpMean)
        return invalidValue(QStringLiteral("Invalid stipple filter %1").arg(filter), source);
    Result<Image> working = workingImage(image, source);
    if (!working)
        return working;
    const QImage& pixels = working->pixels();
    const ChannelOrder order = channelOrder(pixels.format());
    // The window's radius, bounded by the image so that the mirrored border stays defined.
    const int radius = std::clamp(std::max(0, size) / 10, 0,
                                  std::max(0, std::min(pixels.width(), pixels.height()) - 1));
    Result<QImage> allocated = allocateLike(pixels, source);
    if (!allocated)
        return allocated.error();
    QImage result = std::move(allocated).value();
    if (!progress.report(10))
        return cancelled(source);
    withSampleType(order, [&](auto sample) {
        using T = decltype(sample);
        if (filterFirst) {
            neighbourhoodFilter<T>(pixels, result, order, radius, filter);
            setDots<T>(result, order);
        } else {
            QImage dotted = pixels.copy();
            setDots<T>(dotted, order);
            neighbourhoodFilter<T>(dotted, result, order, radius, filter);
        }
        return true;
    });
    if (!progress.report(90))
        return cancelled(source);
    Image stippled = *working;
    stippled.setPixels(std::move(result), working->type());
    return stippled;
}

}  // namespace quarzo
