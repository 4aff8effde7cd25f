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

// Alpha, and the constant fourth byte of RGB32, are copied rather than filtered.
bool isCopied(const ChannelOrder& order, qsizetype sample) {
    const int c = int(sample % order.step);
    return c == order.alpha || (order.step == 4 && order.alpha < 0 && c == 3);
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
    // f of every sample value, worked out once: a lookup per sample instead of a log.
    std::vector<double> table(size_t(order.maxValue()) + 1);
    for (size_t v = 0; v < table.size(); ++v)
        table[v] = forward(T(v));
    const auto f = [&table](T v) { return table[size_t(v)]; };
    forEachRowBand(height, [&](int first, int end) {
        std::vector<double> columns(size_t(rowSamples), 0.0);
        // One channel's column sums, padded with the mirrored columns beyond both ends.
        std::vector<double> padded(size_t(width + 2 * radius));
        for (int y = first - radius; y <= first + radius; ++y) {
            const T* r = row(y);
            for (qsizetype i = 0; i < rowSamples; ++i)
                columns[size_t(i)] += f(r[i]);
        }
        for (int y = first; y < end; ++y) {
            T* out = reinterpret_cast<T*>(bits + stride * y);
            const T* centre = row(y);
            for (int c = 0; c < channels; ++c) {
                if (isCopied(order, c)) {
                    for (int x = 0; x < width; ++x)
                        out[qsizetype(x) * channels + c] = centre[qsizetype(x) * channels + c];
                    continue;
                }
                for (int x = -radius; x < width + radius; ++x)
                    padded[size_t(x + radius)] =
                        columns[size_t(qsizetype(mirrored(x, width)) * channels + c)];
                double sum = 0;
                for (int k = 0; k < 2 * radius + 1; ++k)
                    sum += padded[size_t(k)];
                for (int x = 0; x < width; ++x) {
                    out[qsizetype(x) * channels + c] = back(sum / count);
                    if (x + 1 < width)
                        sum += padded[size_t(x + 2 * radius + 1)] - padded[size_t(x)];
                }
            }
            if (y + 1 < end) {
                const T* leaving = row(y - radius);
                const T* entering = row(y + radius + 1);
                for (qsizetype i = 0; i < rowSamples; ++i)
                    columns[size_t(i)] += f(entering[i]) - f(leaving[i]);
            }
        }
    });
}

// Minimum or maximum over windows of 2 radius + 1 positions along lines of `lanes` samples side
// by side, positions `stride` samples apart (van Herk / Gil-Werman: running extremes within
// blocks of the window's size, forwards and backwards, so three comparisons per sample whatever
// the window; the lanes make the inner loops contiguous). `in` holds n + 2 radius positions,
// the line padded.
template <typename T, typename Pick>
void extremeLines(const T* in, T* out, int n, int radius, int lanes, qsizetype stride, Pick pick,
                  std::vector<T>& forward, std::vector<T>& backward) {
    const int k = 2 * radius + 1;
    const int padded = n + 2 * radius;
    forward.resize(size_t(padded) * size_t(lanes));
    backward.resize(size_t(padded) * size_t(lanes));
    const auto at = [&](int i) { return in + qsizetype(i) * stride; };
    for (int start = 0; start < padded; start += k) {
        const int end = std::min(start + k, padded);
        std::copy_n(at(start), lanes, forward.begin() + qsizetype(start) * lanes);
        for (int i = start + 1; i < end; ++i) {
            const T* v = at(i);
            T* current = forward.data() + qsizetype(i) * lanes;
            const T* previous = current - lanes;
            for (int l = 0; l < lanes; ++l)
                current[l] = pick(previous[l], v[l]);
        }
        std::copy_n(at(end - 1), lanes, backward.begin() + qsizetype(end - 1) * lanes);
        for (int i = end - 2; i >= start; --i) {
            const T* v = at(i);
            T* current = backward.data() + qsizetype(i) * lanes;
            const T* next = current + lanes;
            for (int l = 0; l < lanes; ++l)
                current[l] = pick(next[l], v[l]);
        }
    }
    for (int i = 0; i < n; ++i) {
        T* o = out + qsizetype(i) * stride;
        const T* b = backward.data() + qsizetype(i) * lanes;
        const T* f = forward.data() + qsizetype(i + 2 * radius) * lanes;
        for (int l = 0; l < lanes; ++l)
            o[l] = pick(b[l], f[l]);
    }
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
            extremeLines<T>(padded.data(), out, width, radius, channels, channels, pick, forward,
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
            extremeLines<T>(strip.data(), filtered.data(), height, radius, count, kStrip, pick,
                            forward, backward);
            for (int y = 0; y < height; ++y)
                std::copy_n(filtered.begin() + qsizetype(y) * kStrip, count,
                            reinterpret_cast<T*>(bits + stride * y) + i0);
        }
    });
    // Alpha (or RGB32's constant byte) back from the source, row by row.
    if (channels == 4 && isCopied(order, 3))
        forEachRowBand(height, [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                const T* in = reinterpret_cast<const T*>(pixels.constScanLine(y));
                T* out = reinterpret_cast<T*>(bits + stride * y);
                for (int x = 0; x < width; ++x)
                    out[qsizetype(x) * 4 + 3] = in[qsizetype(x) * 4 + 3];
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
    return withPixels(*working, std::move(result));
}

}  // namespace quarzo
