#include "imaging/operations/effects/EffectImages.h"
#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/operations/effects/GeometricMeanSamples.h"
#include "imaging/operations/effects/SampleKernels.h"
#include "imaging/operations/filters/SampleRows.h"
#include "imaging/operations/filters/VectorClones.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace quarzo {

using namespace effect_pixels;

namespace {

enum Filter { ArithmeticMean = 0, Minimum = 1, Maximum = 2, GeometricMean = 3, YpMean = 4 };

int mirrored(int i, int n) {
    return SampleRows<quint8>::mirrored(i, n);
}

// The rows of an image that bands write from several threads: its buffer is taken once.
struct TargetRows {
    explicit TargetRows(QImage& image) : bits(image.bits()), stride(image.bytesPerLine()) {}
    template <typename T>
    T* row(int y) const {
        return reinterpret_cast<T*>(bits + stride * y);
    }
    uchar* bits;
    qsizetype stride;
};

// The rows a filter reads, by row number; beyond the top and bottom the image is mirrored.
class SourceRows {
  public:
    SourceRows(const QImage& pixels) : m_pixels(pixels) {}
    virtual ~SourceRows() = default;
    int width() const { return m_pixels.width(); }
    int height() const { return m_pixels.height(); }
    template <typename T>
    const T* row(int y) {
        return reinterpret_cast<const T*>(rowBytes(y));
    }

  protected:
    virtual const uchar* rowBytes(int y) = 0;
    const QImage& m_pixels;
};

// The image's own rows.
class ImageRows : public SourceRows {
  public:
    using SourceRows::SourceRows;

  protected:
    const uchar* rowBytes(int y) override { return m_pixels.constScanLine(mirrored(y, height())); }
};

// Alpha, and the constant fourth byte of RGB32, are copied rather than filtered.
bool isCopied(const ChannelOrder& order, qsizetype sample) {
    const int c = int(sample % order.step);
    return c == order.alpha || (order.step == 4 && order.alpha < 0 && c == 3);
}

// The last sample of every four-sample pixel put back from `in`, whole pixels at a time so
// that the loop vectorises.
template <typename W>
QUARZO_KERNEL_INLINE void restoreLastSample(const W* __restrict in, W* __restrict out, int width,
                                            W last) {
    for (int x = 0; x < width; ++x)
        out[x] = W((out[x] & W(~last)) | (in[x] & last));
}
QUARZO_VECTOR_CLONES void restoreLastByte(const quint32* in, quint32* out, int width) {
    restoreLastSample<quint32>(in, out, width, 0xFF000000u);
}
QUARZO_VECTOR_CLONES void restoreLastWord(const quint64* in, quint64* out, int width) {
    restoreLastSample<quint64>(in, out, width, 0xFFFF000000000000ull);
}

// Puts back the copied channel (alpha, or RGB32's constant byte) of one row from the source.
template <typename T>
void restoreCopied(const T* in, T* out, int width, const ChannelOrder& order) {
    if (order.step != 4 || !isCopied(order, 3))
        return;
    // Rows of four-sample pixels are aligned to their pixels.
    if constexpr (sizeof(T) == 1)
        restoreLastByte(reinterpret_cast<const quint32*>(in), reinterpret_cast<quint32*>(out),
                        width);
    else
        restoreLastWord(reinterpret_cast<const quint64*>(in), reinterpret_cast<quint64*>(out),
                        width);
}

// `line`, one pixel of `channels` samples after the other, padded with the mirrored pixels of
// `radius` beyond both ends into `padded`.
template <typename S>
void padLine(const S* line, int width, int channels, int radius, S* padded) {
    std::memcpy(padded + qsizetype(radius) * channels, line,
                size_t(width) * size_t(channels) * sizeof(S));
    for (int r = 1; r <= radius; ++r) {
        std::memcpy(padded + qsizetype(radius - r) * channels,
                    line + qsizetype(mirrored(-r, width)) * channels, size_t(channels) * sizeof(S));
        std::memcpy(padded + qsizetype(radius + width - 1 + r) * channels,
                    line + qsizetype(mirrored(width - 1 + r, width)) * channels,
                    size_t(channels) * sizeof(S));
    }
}

// lround() of a value already clamped to 0..max (halves away from zero), without a call.
inline double roundNonNegative(double v) {
    const double whole = double(qint64(v));
    return whole + double(v - whole >= 0.5);
}

// ----- minimum and maximum -----

// The extreme over windows of `2 radius + 1` pixels along a padded row (`n` pixels out, n + 2
// radius in, `channels` samples each), in place: windows of 2, 4, 8... pixels from pairs of the
// halves before, then the window as two overlapping power-of-two windows. A few contiguous
// passes that the vectoriser takes whole, whatever the channels.
template <typename T, typename Pick>
QUARZO_KERNEL_INLINE void extremeAlongRow(T* padded, int n, int radius, int channels, Pick pick) {
    const int k = 2 * radius + 1;
    int span = 1;
    qsizetype length = qsizetype(n + 2 * radius) * channels;
    while (2 * span <= k) {
        const qsizetype shift = qsizetype(span) * channels;
        length -= shift;
        for (qsizetype i = 0; i < length; ++i)
            padded[i] = pick(padded[i], padded[i + shift]);
        span *= 2;
    }
    const qsizetype rest = qsizetype(k - span) * channels;
    const qsizetype out = qsizetype(n) * channels;
    for (qsizetype i = 0; i < out; ++i)
        padded[i] = pick(padded[i], padded[i + rest]);
}

// The extreme over windows of `count` rows (van Herk / Gil-Werman): running extremes within
// blocks of the window's size, forwards and backwards, then one pick per sample; whole rows
// are the lanes, so every loop is contiguous.
template <typename T, typename Pick>
QUARZO_KERNEL_INLINE void extremeAcrossRows(const std::vector<const T*>& rows, qsizetype offset,
                                            int lanes, int radius, int outRows, T* forward,
                                            T* backward, const std::vector<T*>& out, Pick pick) {
    const int k = 2 * radius + 1;
    const int padded = int(rows.size());
    for (int start = 0; start < padded; start += k) {
        const int end = std::min(start + k, padded);
        std::memcpy(forward + qsizetype(start) * lanes, rows[size_t(start)] + offset,
                    size_t(lanes) * sizeof(T));
        for (int i = start + 1; i < end; ++i) {
            const T* v = rows[size_t(i)] + offset;
            T* current = forward + qsizetype(i) * lanes;
            const T* previous = current - lanes;
            for (int l = 0; l < lanes; ++l)
                current[l] = pick(previous[l], v[l]);
        }
        std::memcpy(backward + qsizetype(end - 1) * lanes, rows[size_t(end - 1)] + offset,
                    size_t(lanes) * sizeof(T));
        for (int i = end - 2; i >= start; --i) {
            const T* v = rows[size_t(i)] + offset;
            T* current = backward + qsizetype(i) * lanes;
            const T* next = current + lanes;
            for (int l = 0; l < lanes; ++l)
                current[l] = pick(next[l], v[l]);
        }
    }
    for (int i = 0; i < outRows; ++i) {
        T* o = out[size_t(i)] + offset;
        const T* b = backward + qsizetype(i) * lanes;
        const T* f = forward + qsizetype(i + 2 * radius) * lanes;
        for (int l = 0; l < lanes; ++l)
            o[l] = pick(b[l], f[l]);
    }
}

// Windows of radius 1 to 3 are picked straight from their samples (smallExtremeBand), the
// others by van Herk / Gil-Werman, which holds the rows of a whole band.
constexpr int kLargestSmallRadius = 3;
bool picksSmallWindow(int radius) {
    return radius >= 1 && radius <= kLargestSmallRadius;
}

template <typename T, bool maximum>
QUARZO_KERNEL_INLINE T pickOf(T a, T b) {
    if constexpr (maximum)
        return a > b ? a : b;
    else
        return a < b ? a : b;
}

// The extreme of a small window (radius 1 to 3) picked straight from its samples: down the
// columns from the 2 radius + 1 source rows into each result row, then along that row from a
// padded copy. No intermediate buffers, every loop contiguous and each sample written once,
// which beats the three passes of van Herk / Gil-Werman for so few samples.
template <typename T, bool maximum, int radius>
QUARZO_KERNEL_INLINE void smallExtremeBand(SourceRows& source, const TargetRows& result,
                                           const ChannelOrder& order, int first, int end) {
    constexpr int k = 2 * radius + 1;
    const int channels = order.step;
    const int width = source.width();
    const qsizetype rowSamples = qsizetype(width) * channels;
    std::vector<T> padded(size_t(qsizetype(width + 2 * radius) * channels));
    for (int y = first; y < end; ++y) {
        const T* rows[k];
        for (int i = 0; i < k; ++i)
            rows[i] = source.row<T>(y - radius + i);
        // The column extremes go straight between the padding of the row buffer.
        T* columns = padded.data() + qsizetype(radius) * channels;
        for (qsizetype i = 0; i < rowSamples; ++i) {
            T v = rows[0][i];
            for (int j = 1; j < k; ++j)
                v = pickOf<T, maximum>(v, rows[j][i]);
            columns[i] = v;
        }
        for (int r = 1; r <= radius; ++r) {
            std::memcpy(columns - qsizetype(r) * channels,
                        columns + qsizetype(mirrored(-r, width)) * channels,
                        size_t(channels) * sizeof(T));
            std::memcpy(columns + qsizetype(width - 1 + r) * channels,
                        columns + qsizetype(mirrored(width - 1 + r, width)) * channels,
                        size_t(channels) * sizeof(T));
        }
        T* out = result.row<T>(y);
        const T* in = padded.data();
        for (qsizetype i = 0; i < rowSamples; ++i) {
            T v = in[i];
            for (int j = 1; j < k; ++j)
                v = pickOf<T, maximum>(v, in[i + qsizetype(j) * channels]);
            out[i] = v;
        }
        restoreCopied(rows[radius], out, width, order);
    }
}

// One band of rows of the minimum (or maximum) filter: the columns first, straight into the
// result's rows, then each row in place. The copied channel is put back row by row, while the
// rows are in the cache.
template <typename T, bool maximum>
QUARZO_KERNEL_INLINE void extremeBandOf(SourceRows& source, const TargetRows& result,
                                        const ChannelOrder& order, int radius, int first,
                                        int end) {
    switch (radius) {
        case 1:
            return smallExtremeBand<T, maximum, 1>(source, result, order, first, end);
        case 2:
            return smallExtremeBand<T, maximum, 2>(source, result, order, first, end);
        case kLargestSmallRadius:
            return smallExtremeBand<T, maximum, kLargestSmallRadius>(source, result, order, first,
                                                                     end);
        default:
            break;
    }
    const auto pick = [](T a, T b) { return pickOf<T, maximum>(a, b); };
    const int channels = order.step;
    const int width = source.width();
    const qsizetype rowSamples = qsizetype(width) * channels;
    std::vector<const T*> rows;
    for (int y = first - radius; y < end + radius; ++y)
        rows.push_back(source.row<T>(y));
    std::vector<T*> out;
    for (int y = first; y < end; ++y)
        out.push_back(result.row<T>(y));
    // Columns in chunks whose running extremes stay in the cache.
    constexpr qsizetype kChunk = 2048 / qsizetype(sizeof(T));
    std::vector<T> forward(size_t(rows.size()) * size_t(kChunk));
    std::vector<T> backward(forward.size());
    for (qsizetype offset = 0; offset < rowSamples; offset += kChunk) {
        const int lanes = int(std::min(kChunk, rowSamples - offset));
        extremeAcrossRows<T>(rows, offset, lanes, radius, end - first, forward.data(),
                             backward.data(), out, pick);
    }
    std::vector<T> padded(size_t(qsizetype(width + 2 * radius) * channels));
    for (int y = first; y < end; ++y) {
        T* row = out[size_t(y - first)];
        padLine(row, width, channels, radius, padded.data());
        extremeAlongRow<T>(padded.data(), width, radius, channels, pick);
        std::memcpy(row, padded.data(), size_t(rowSamples) * sizeof(T));
        restoreCopied(rows[size_t(y - first + radius)], row, width, order);
    }
}

QUARZO_VECTOR_CLONES void minimumBand8(SourceRows& source, const TargetRows& result,
                                       const ChannelOrder& order, int radius, int first, int end) {
    extremeBandOf<quint8, false>(source, result, order, radius, first, end);
}
QUARZO_VECTOR_CLONES void maximumBand8(SourceRows& source, const TargetRows& result,
                                       const ChannelOrder& order, int radius, int first, int end) {
    extremeBandOf<quint8, true>(source, result, order, radius, first, end);
}
QUARZO_VECTOR_CLONES void minimumBand16(SourceRows& source, const TargetRows& result,
                                        const ChannelOrder& order, int radius, int first, int end) {
    extremeBandOf<quint16, false>(source, result, order, radius, first, end);
}
QUARZO_VECTOR_CLONES void maximumBand16(SourceRows& source, const TargetRows& result,
                                        const ChannelOrder& order, int radius, int first, int end) {
    extremeBandOf<quint16, true>(source, result, order, radius, first, end);
}

template <typename T>
void extremeBand(SourceRows& source, const TargetRows& result, const ChannelOrder& order,
                 int radius, bool maximum, int first, int end) {
    if constexpr (sizeof(T) == 1)
        (maximum ? maximumBand8 : minimumBand8)(source, result, order, radius, first, end);
    else
        (maximum ? maximumBand16 : minimumBand16)(source, result, order, radius, first, end);
}

// ----- the means -----

// Running sums along a padded row of column sums, every channel its own lane: `sums` gets the
// sum over the window of each output sample. The additions per channel are made in the same
// order whatever the channels (the first window from its left end, then one sample in, one
// out), so sums of doubles come out the same to the last bit.
template <typename S, int channels>
QUARZO_KERNEL_INLINE void windowSums(const S* padded, int width, int radius, S* sums) {
    S sum[channels];
    for (int c = 0; c < channels; ++c)
        sum[c] = 0;
    for (int k = 0; k < 2 * radius + 1; ++k)
        for (int c = 0; c < channels; ++c)
            sum[c] += padded[qsizetype(k) * channels + c];
    for (int x = 0; x < width; ++x) {
        const S* entering = padded + qsizetype(x + 2 * radius + 1) * channels;
        const S* leaving = padded + qsizetype(x) * channels;
        for (int c = 0; c < channels; ++c) {
            sums[qsizetype(x) * channels + c] = sum[c];
            if (x + 1 < width)
                sum[c] += entering[c] - leaving[c];
        }
    }
}

// The same for one channel of whole numbers, whose sums are exact in any order: the row is cut
// into four stretches, each with its own running sum, so that the additions of the four make
// four independent chains instead of one that waits on itself.
template <typename S>
QUARZO_KERNEL_INLINE void windowSumsInStretches(const S* padded, int width, int radius, S* sums) {
    constexpr int kStretches = 4;
    const int length = width / kStretches;  // the last stretch also takes the rest
    const int window = 2 * radius + 1;
    S sum[kStretches];
    for (int s = 0; s < kStretches; ++s) {
        sum[s] = 0;
        for (int k = 0; k < window; ++k)
            sum[s] += padded[qsizetype(s) * length + k];
    }
    for (int x = 0; x + 1 < length; ++x)
        for (int s = 0; s < kStretches; ++s) {
            const qsizetype at = qsizetype(s) * length + x;
            sums[at] = sum[s];
            sum[s] += padded[at + window] - padded[at];
        }
    for (int s = 0; s + 1 < kStretches; ++s)
        sums[qsizetype(s + 1) * length - 1] = sum[s];
    S last = sum[kStretches - 1];
    for (int x = kStretches * length - 1; x < width; ++x) {
        sums[x] = last;
        if (x + 1 < width)
            last += padded[x + window] - padded[x];
    }
}

template <typename S>
void windowSumsOf(const S* padded, int width, int channels, int radius, S* sums) {
    if (channels == 4)
        windowSums<S, 4>(padded, width, radius, sums);
    else if (std::is_integral_v<S> && width >= 64)
        windowSumsInStretches<S>(padded, width, radius, sums);
    else
        windowSums<S, 1>(padded, width, radius, sums);
}

// The means of a square window: the column sums of a band are kept from row to row (one row
// in, one row out) and each output row is a running sum along them, so the cost per sample
// is constant for any window. Beyond the border the image is mirrored. `S` is the type of the
// sums: an integer for the arithmetic mean (exact, rounded once) and for the fixed-point logs of
// the geometric mean, a double for the squares of the power mean. `add(column, v)` adds f(v),
// `move(column, in, out)` adds f(in) - f(out), and `finish(sums, out, n)` turns window sums
// into samples.
template <typename T, typename S, typename Add, typename Move, typename Finish>
void meanBand(SourceRows& source, const TargetRows& result, const ChannelOrder& order, int radius,
              int first, int end, Add add, Move move, Finish finish) {
    const int width = source.width();
    const int channels = order.step;
    const qsizetype rowSamples = qsizetype(width) * channels;
    const auto row = [&](int y) { return source.row<T>(y); };
    std::vector<S> columns(size_t(rowSamples), S(0));
    std::vector<S> padded(size_t(qsizetype(width + 2 * radius) * channels));
    std::vector<S> sums(static_cast<size_t>(rowSamples));
    for (int y = first - radius; y <= first + radius; ++y)
        add(columns.data(), row(y), rowSamples);
    for (int y = first; y < end; ++y) {
        T* out = result.row<T>(y);
        padLine(columns.data(), width, channels, radius, padded.data());
        windowSumsOf(padded.data(), width, channels, radius, sums.data());
        finish(sums.data(), out, rowSamples);
        restoreCopied(row(y), out, width, order);
        if (y + 1 < end)
            move(columns.data(), row(y + radius + 1), row(y - radius), rowSamples);
    }
}

// The arithmetic mean, in integers: the sums are exact, and (sum + (n - 1) / 2) / n for an odd
// count n rounds as lround(sum / n) does (no window mean lies on a half).
template <typename T, typename S>
void arithmeticMeanBand(SourceRows& source, const TargetRows& result, const ChannelOrder& order,
                        int radius, int first, int end) {
    const qint64 count = qint64(2 * radius + 1) * (2 * radius + 1);
    const double divisor = double(count);
    const S half = S(count / 2);
    const auto add = [](S* columns, const T* in, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            columns[i] += in[i];
    };
    const auto move = [](S* columns, const T* in, const T* out, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            columns[i] += S(in[i]) - S(out[i]);
    };
    if constexpr (sizeof(S) == 4) {
        if (sample_kernels::meansByReciprocalAreExact(count, order.maxValue())) {
            return meanBand<T, S>(source, result, order, radius, first, end, add, move,
                                  [=](const S* sums, T* out, qsizetype n) {
                                      sample_kernels::meansByReciprocal(sums, out, n,
                                                                        qint32(count));
                                  });
        }
    }
    meanBand<T, S>(source, result, order, radius, first, end, add, move,
                   [=](const S* sums, T* out, qsizetype n) {
                       // The quotient of integers below 2^53 by a divisor below 2^33 in
                       // doubles: the truncated double quotient is the integer one.
                       for (qsizetype i = 0; i < n; ++i)
                           out[i] = T(qint64(double(sums[i] + half) / divisor));
                   });
}

// Column sums of f(v) from a table of f: added, or moved by one row in and one out. Each
// sum gets the same double operations in the same order as in a plain loop; the clones let the
// vectoriser gather from the table.
template <typename S, typename T>
QUARZO_KERNEL_INLINE void addFromTable(S* __restrict columns, const T* __restrict in,
                                       qsizetype n, const S* __restrict f) {
    for (qsizetype i = 0; i < n; ++i)
        columns[i] += f[in[i]];
}
template <typename S, typename T>
QUARZO_KERNEL_INLINE void moveFromTable(S* __restrict columns, const T* __restrict in,
                                        const T* __restrict out, qsizetype n,
                                        const S* __restrict f) {
    for (qsizetype i = 0; i < n; ++i)
        columns[i] += f[in[i]] - f[out[i]];
}
QUARZO_VECTOR_CLONES void addFromTable8(double* columns, const quint8* in, qsizetype n,
                                        const double* f) {
    addFromTable(columns, in, n, f);
}
QUARZO_VECTOR_CLONES void addFromTable16(double* columns, const quint16* in, qsizetype n,
                                         const double* f) {
    addFromTable(columns, in, n, f);
}
QUARZO_VECTOR_CLONES void moveFromTable8(double* columns, const quint8* in, const quint8* out,
                                         qsizetype n, const double* f) {
    moveFromTable(columns, in, out, n, f);
}
QUARZO_VECTOR_CLONES void moveFromTable16(double* columns, const quint16* in, const quint16* out,
                                          qsizetype n, const double* f) {
    moveFromTable(columns, in, out, n, f);
}
QUARZO_VECTOR_CLONES void addFromTable8(qint64* columns, const quint8* in, qsizetype n,
                                        const qint64* f) {
    addFromTable(columns, in, n, f);
}
QUARZO_VECTOR_CLONES void addFromTable16(qint64* columns, const quint16* in, qsizetype n,
                                         const qint64* f) {
    addFromTable(columns, in, n, f);
}
QUARZO_VECTOR_CLONES void moveFromTable8(qint64* columns, const quint8* in, const quint8* out,
                                         qsizetype n, const qint64* f) {
    moveFromTable(columns, in, out, n, f);
}
QUARZO_VECTOR_CLONES void moveFromTable16(qint64* columns, const quint16* in, const quint16* out,
                                          qsizetype n, const qint64* f) {
    moveFromTable(columns, in, out, n, f);
}

// The geometric and power means: sums of f(v) (doubles, or fixed point in integers), f from a
// table of every sample value, and `finish(sums, out, n)` back to samples.
template <typename T, typename S, typename Finish>
void transformedMeanBand(SourceRows& source, const TargetRows& result, const ChannelOrder& order,
                         int radius, const S* f, int first, int end, Finish finish) {
    meanBand<T, S>(
        source, result, order, radius, first, end,
        [f](S* columns, const T* in, qsizetype n) {
            if constexpr (sizeof(T) == 1)
                addFromTable8(columns, in, n, f);
            else
                addFromTable16(columns, in, n, f);
        },
        [f](S* columns, const T* in, const T* out, qsizetype n) {
            if constexpr (sizeof(T) == 1)
                moveFromTable8(columns, in, out, n, f);
            else
                moveFromTable16(columns, in, out, n, f);
        },
        finish);
}

// g(sum / count), rounded and bounded to the sample range.
template <typename T, typename Back>
auto finishThrough(int radius, const ChannelOrder& order, Back back) {
    const double count = double(2 * radius + 1) * double(2 * radius + 1);
    const double maxValue = order.maxValue();
    return [=](const double* sums, T* out, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = T(roundNonNegative(std::clamp(back(sums[i] / count), 0.0, maxValue)));
    };
}

template <typename T>
std::vector<double> valueTable(const ChannelOrder& order, double (*forward)(double)) {
    std::vector<double> table(size_t(order.maxValue()) + 1);
    for (size_t v = 0; v < table.size(); ++v)
        table[v] = forward(double(v));
    return table;
}

// ----- dots -----

// 1 where a dot falls in row y, 0 elsewhere.
QUARZO_VECTOR_CLONES void dotRow(quint8* dots, int width, int y) {
    const quint16 key = stippleRowKey(quint32(y));
    for (int x = 0; x < width; ++x)
        dots[x] = quint8(isStippleDot(quint32(x), key));
}

// Samples, or whole pixels of four samples (colours in the first three, alpha or RGB32's
// constant byte last), copied from `in` to `out` (or in place) and halved where `dots` is 1:
// the selections are masks, which the vectoriser takes without variable shifts.
template <typename W>
QUARZO_KERNEL_INLINE void halveDotted(const W* in, W* out, int count, const quint8* dots,
                                      W halving, W kept) {
    for (int x = 0; x < count; ++x) {
        const W v = in[x];
        const W mask = W(W(0) - W(dots[x]));
        out[x] = W((v & W(~mask)) | (((W(v >> 1) & halving) | (v & kept)) & mask));
    }
}

QUARZO_VECTOR_CLONES void halveDotted8(const quint8* in, quint8* out, int count,
                                       const quint8* dots) {
    halveDotted<quint8>(in, out, count, dots, 0x7F, 0);
}
QUARZO_VECTOR_CLONES void halveDotted16(const quint16* in, quint16* out, int count,
                                        const quint8* dots) {
    halveDotted<quint16>(in, out, count, dots, 0x7FFF, 0);
}
QUARZO_VECTOR_CLONES void halveDottedPixels8(const quint32* in, quint32* out, int count,
                                             const quint8* dots) {
    halveDotted<quint32>(in, out, count, dots, 0x007F7F7Fu, 0xFF000000u);
}
QUARZO_VECTOR_CLONES void halveDottedPixels16(const quint64* in, quint64* out, int count,
                                              const quint8* dots) {
    halveDotted<quint64>(in, out, count, dots, 0x00007FFF7FFF7FFFull, 0xFFFF000000000000ull);
}

// Sets the dots of rows, darkening them to half their value (one buffer of dots: one object
// per thread).
class RowDots {
  public:
    RowDots(int width, const ChannelOrder& order) : m_dots(size_t(width)), m_order(order) {}

    // Row y of the image from `in` into `out`, which may be the same row.
    void copyDotted(const uchar* in, uchar* out, int y) {
        const int width = int(m_dots.size());
        dotRow(m_dots.data(), width, y);
        const quint8* dots = m_dots.data();
        if (m_order.step == 4 && m_order.words)
            halveDottedPixels16(reinterpret_cast<const quint64*>(in),
                                reinterpret_cast<quint64*>(out), width, dots);
        else if (m_order.step == 4)
            halveDottedPixels8(reinterpret_cast<const quint32*>(in),
                               reinterpret_cast<quint32*>(out), width, dots);
        else if (m_order.words)
            halveDotted16(reinterpret_cast<const quint16*>(in), reinterpret_cast<quint16*>(out),
                          width, dots);
        else
            halveDotted8(in, out, width, dots);
    }

  private:
    std::vector<quint8> m_dots;
    ChannelOrder m_order;
};

// The image's rows with their dots, made as they are asked for into a ring of `held` rows, so
// that dots set before the filter never make a dotted copy of the whole image: the filter reads
// rows that are still in the cache. Row y goes to slot y mod held (a number beyond the image is
// a row of its own, though its mirror was made before): a pointer stays valid while the rows
// in use lie within `held` consecutive numbers.
class DottedRows : public SourceRows {
  public:
    DottedRows(const QImage& pixels, const ChannelOrder& order, int held)
        : SourceRows(pixels),
          m_rowBytes(qsizetype(pixels.width()) * order.step * (order.words ? 2 : 1)),
          m_ring(size_t(m_rowBytes) * size_t(held)),
          m_made(size_t(held), std::numeric_limits<int>::min()),
          m_dots(pixels.width(), order) {}

  protected:
    const uchar* rowBytes(int y) override {
        const int held = int(m_made.size());
        const size_t slot = size_t(((y % held) + held) % held);
        uchar* row = m_ring.data() + qsizetype(slot) * m_rowBytes;
        if (m_made[slot] != y) {
            const int imageRow = mirrored(y, height());
            m_dots.copyDotted(m_pixels.constScanLine(imageRow), row, imageRow);
            m_made[slot] = y;
        }
        return row;
    }

  private:
    qsizetype m_rowBytes;
    std::vector<uchar> m_ring;
    std::vector<int> m_made;  // the row number each slot holds
    RowDots m_dots;
};

// The neighbourhood filter of one band of rows, from `pixels` into `result`.
template <typename T>
class NeighbourhoodFilter {
  public:
    NeighbourhoodFilter(const ChannelOrder& order, int radius, int filter)
        : m_order(order), m_radius(radius), m_filter(filter) {
        if (filter == GeometricMean) {
            // exp(mean(log(v + 1))) - 1: zeros take part without a log of 0.
            m_geometric = GeometricMeanSamples::shared(order.maxValue(),
                                                       qint64(2 * radius + 1) * (2 * radius + 1));
        }
        else if (filter == YpMean)
            m_table = valueTable<T>(order, [](double v) { return v * v; });
        const qint64 count = qint64(2 * radius + 1) * (2 * radius + 1);
        m_wideSums = double(order.maxValue() + 1) * double(count) >= 4294967295.0;
    }

    // How many consecutive source rows a band of `bandRows` rows uses at once.
    int rowsInUse(int bandRows) const {
        if ((m_filter == Minimum || m_filter == Maximum) && !picksSmallWindow(m_radius))
            return bandRows + 2 * m_radius;
        return 2 * m_radius + 2;             // the window and the row that enters it
    }

    void run(SourceRows& source, const TargetRows& result, int first, int end) const {
        switch (m_filter) {
            case Minimum:
            case Maximum:
                return extremeBand<T>(source, result, m_order, m_radius, m_filter == Maximum, first,
                                      end);
            case GeometricMean:
                return transformedMeanBand<T>(
                    source, result, m_order, m_radius, m_geometric->logs(), first, end,
                    [this](const qint64* sums, T* out, qsizetype n) {
                        m_geometric->samples(sums, out, n);
                    });
            case YpMean:
                return transformedMeanBand<T>(
                    source, result, m_order, m_radius, m_table.data(), first, end,
                    finishThrough<T>(m_radius, m_order,
                                     [](double m) { return std::sqrt(std::max(0.0, m)); }));
            default:
                if (m_wideSums)
                    return arithmeticMeanBand<T, quint64>(source, result, m_order, m_radius, first,
                                                          end);
                return arithmeticMeanBand<T, quint32>(source, result, m_order, m_radius, first,
                                                      end);
        }
    }

  private:
    ChannelOrder m_order;
    int m_radius;
    int m_filter;
    bool m_wideSums = false;
    std::vector<double> m_table;
    std::shared_ptr<const GeometricMeanSamples> m_geometric;
};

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
    const TargetRows target(result);
    const bool done = withSampleType(order, [&](auto sample) {
        using T = decltype(sample);
        const NeighbourhoodFilter<T> neighbourhood(order, radius, filter);
        return forEachRowBandStepwise(
            pixels.height(),
            [&](int first, int end) {
                if (filterFirst) {
                    ImageRows rows(pixels);
                    neighbourhood.run(rows, target, first, end);
                    RowDots dots(pixels.width(), order);
                    for (int y = first; y < end; ++y)
                        dots.copyDotted(target.row<uchar>(y), target.row<uchar>(y), y);
                } else {
                    // The filter reads the dots in its neighbours.
                    DottedRows rows(pixels, order, neighbourhood.rowsInUse(end - first));
                    neighbourhood.run(rows, target, first, end);
                }
            },
            progress, 10, 90);
    });
    if (!done || !progress.report(90))
        return cancelled(source);
    return withPixels(*working, std::move(result));
}

}  // namespace quarzo
