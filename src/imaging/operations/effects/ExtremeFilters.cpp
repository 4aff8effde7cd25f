#include "imaging/operations/effects/ExtremeFilters.h"

#include "imaging/operations/filters/VectorClones.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quarzo::stipple {

using effect_pixels::ChannelOrder;

namespace {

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
constexpr bool picksSmallWindow(int radius) {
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
                                        const ChannelOrder& order, int radius, int first, int end) {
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

}  // namespace

template <typename T>
void extremeBand(SourceRows& source, const TargetRows& result, const ChannelOrder& order,
                 int radius, bool maximum, int first, int end) {
    if constexpr (sizeof(T) == 1)
        (maximum ? maximumBand8 : minimumBand8)(source, result, order, radius, first, end);
    else
        (maximum ? maximumBand16 : minimumBand16)(source, result, order, radius, first, end);
}

template void extremeBand<quint8>(SourceRows&, const TargetRows&, const ChannelOrder&, int, bool,
                                  int, int);
template void extremeBand<quint16>(SourceRows&, const TargetRows&, const ChannelOrder&, int, bool,
                                   int, int);

int extremeRowsInUse(int radius, int bandRows) {
    // The small windows keep only their own rows; van Herk / Gil-Werman holds the whole band.
    return picksSmallWindow(radius) ? 2 * radius + 1 : bandRows + 2 * radius;
}

}  // namespace quarzo::stipple
