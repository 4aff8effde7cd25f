#include "imaging/operations/filters/RowKernels.h"
#include "imaging/operations/filters/VectorClones.h"

#include <algorithm>
#include <limits>

namespace quarzo::row_kernels {

namespace {

template <typename Sample, typename Sum>
QUARZO_KERNEL_INLINE void binomialSumsOf(const Sample* __restrict padded, Sum* __restrict sums,
                                         qsizetype count, int step) {
    const Sample* left = padded;
    const Sample* centre = padded + step;
    const Sample* right = padded + 2 * step;
    for (qsizetype i = 0; i < count; ++i)
        sums[i] = Sum(Sum(left[i]) + 2 * Sum(centre[i]) + Sum(right[i]));
}

// v + floor((d * percent + 800) / 1600) with d = 16 * (blur - v): the numerator is shifted by
// kBlendBias * 1600 to stay positive, so an unsigned division rounds it down.
template <typename Sample, typename Sum>
QUARZO_KERNEL_INLINE void blendOf(const Sum* __restrict above, const Sum* __restrict middle,
                                  const Sum* __restrict below, const Sample* __restrict in,
                                  Sample* __restrict out, qsizetype count, int percent) {
    constexpr qint32 kMax = std::numeric_limits<Sample>::max();
    constexpr quint32 kOffset = quint32(800 + 1600 * kBlendBias);
    for (qsizetype i = 0; i < count; ++i) {
        const qint32 v = in[i];
        const qint32 d = qint32(above[i] + 2 * middle[i] + below[i]) - 16 * v;
        const quint32 shifted = quint32(d * percent) + kOffset;
        const qint32 value = v + qint32(shifted / 1600u) - qint32(kBlendBias);
        out[i] = Sample(std::clamp(value, 0, kMax));
    }
}

// Bytes in 16-bit lanes: v + (d * factor + 2^14) >> 15, factor = percent * 2^15 / 1600.
QUARZO_KERNEL_INLINE void blendBytesOf(const quint16* __restrict above,
                                       const quint16* __restrict middle,
                                       const quint16* __restrict below, const quint8* __restrict in,
                                       quint8* __restrict out, qsizetype count, qint16 factor) {
    for (qsizetype i = 0; i < count; ++i) {
        const qint16 v = in[i];
        const qint16 d = qint16(qint16(above[i] + 2 * middle[i] + below[i]) - qint16(16 * v));
        const qint16 change = qint16((qint32(d) * factor + 0x4000) >> 15);
        out[i] = quint8(std::clamp<qint16>(qint16(v + change), 0, 255));
    }
}

// Minimum and maximum by value: std::min returns a reference, and a choice between two
// addresses turns loads into gathers that the vectoriser gives up on.
template <typename T>
QUARZO_KERNEL_INLINE T smaller(T a, T b) {
    return a < b ? a : b;
}
template <typename T>
QUARZO_KERNEL_INLINE T larger(T a, T b) {
    return a < b ? b : a;
}

template <typename T>
QUARZO_KERNEL_INLINE T median3(T a, T b, T c) {
    return larger(smaller(a, b), smaller(larger(a, b), c));
}

template <typename T>
QUARZO_KERNEL_INLINE void sort3(T& a, T& b, T& c) {
    const T low = smaller(a, b);
    const T high = larger(a, b);
    const T upper = larger(low, c);
    a = smaller(low, c);
    b = smaller(high, upper);
    c = larger(high, upper);
}

// Each column of three samples sorted: low <= middle <= high, for `count` samples.
template <typename Sample>
QUARZO_KERNEL_INLINE void sortColumnsOf(const Sample* __restrict above,
                                        const Sample* __restrict middle,
                                        const Sample* __restrict below, Sample* __restrict low,
                                        Sample* __restrict mid, Sample* __restrict high,
                                        qsizetype count) {
    for (qsizetype i = 0; i < count; ++i) {
        Sample a = above[i], b = middle[i], c = below[i];
        sort3(a, b, c);
        low[i] = a;
        mid[i] = b;
        high[i] = c;
    }
}

// Despeckle from sorted columns (`low`, `mid`, `high` start one pixel before the first sample).
// The median of nine is the median of the largest low, the middle middle and the smallest high.
// The centre lies in its own column, so it is strictly above both other samples of that column
// exactly when it is above the column's middle: a speck above its eight neighbours is above the
// column's middle and the highs of the columns either side (and likewise below).
template <typename Sample>
QUARZO_KERNEL_INLINE void despeckleFromColumnsOf(const Sample* __restrict low,
                                                 const Sample* __restrict mid,
                                                 const Sample* __restrict high,
                                                 const Sample* __restrict centres,
                                                 Sample* __restrict out, qsizetype count,
                                                 int step) {
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype c = i + step;
        const Sample lowest = smaller(smaller(low[c - step], low[c + step]), mid[c]);
        const Sample highest = larger(larger(high[c - step], high[c + step]), mid[c]);
        const Sample median = median3(larger(larger(low[c - step], low[c]), low[c + step]),
                                      median3(mid[c - step], mid[c], mid[c + step]),
                                      smaller(smaller(high[c - step], high[c]), high[c + step]));
        const Sample centre = centres[c];
        // Chosen by a mask rather than a condition, so that the loop stays a vector blend.
        const Sample speck = Sample(-Sample((centre > highest) | (centre < lowest)));
        out[i] = Sample(centre ^ ((centre ^ median) & speck));
    }
}

// The columns are sorted once for the three output samples that share them, a stretch of the
// row at a time so that the sorted columns stay in the first-level cache.
template <typename Sample>
QUARZO_KERNEL_INLINE void despeckleOf(const Sample* __restrict above,
                                      const Sample* __restrict middle,
                                      const Sample* __restrict below, Sample* __restrict out,
                                      qsizetype count, int step) {
    constexpr qsizetype kStretch = 1024;
    constexpr qsizetype kColumns = kStretch + 2 * 4;  // a pixel has at most four samples
    alignas(64) Sample low[kColumns], mid[kColumns], high[kColumns];
    for (qsizetype at = 0; at < count; at += kStretch) {
        const qsizetype length = std::min(kStretch, count - at);
        sortColumnsOf(above + at, middle + at, below + at, low, mid, high, length + 2 * step);
        despeckleFromColumnsOf(low, mid, high, middle + at, out + at, length, step);
    }
}

}  // namespace

QUARZO_VECTOR_CLONES
void binomialSums(const quint8* padded, quint16* sums, qsizetype count, int step) {
    binomialSumsOf(padded, sums, count, step);
}

QUARZO_VECTOR_CLONES
void binomialSums(const quint16* padded, quint32* sums, qsizetype count, int step) {
    binomialSumsOf(padded, sums, count, step);
}

QUARZO_VECTOR_CLONES
void blendWithBinomialBlur(const quint16* above, const quint16* middle, const quint16* below,
                           const quint8* in, quint8* out, qsizetype count, int percent) {
    // Exact in 16 bits when the factor is whole (percent a multiple of 25); otherwise through
    // the 32-bit division.
    if (percent % 25 == 0 && percent >= -1000 && percent <= 1000)
        blendBytesOf(above, middle, below, in, out, count, qint16(percent * 32768 / 1600));
    else
        blendOf(above, middle, below, in, out, count, percent);
}

QUARZO_VECTOR_CLONES
void blendWithBinomialBlur(const quint32* above, const quint32* middle, const quint32* below,
                           const quint16* in, quint16* out, qsizetype count, int percent) {
    blendOf(above, middle, below, in, out, count, percent);
}

QUARZO_VECTOR_CLONES
void despeckle(const quint8* above, const quint8* middle, const quint8* below, quint8* out,
               qsizetype count, int step) {
    despeckleOf(above, middle, below, out, count, step);
}

QUARZO_VECTOR_CLONES
void despeckle(const quint16* above, const quint16* middle, const quint16* below, quint16* out,
               qsizetype count, int step) {
    despeckleOf(above, middle, below, out, count, step);
}

}  // namespace quarzo::row_kernels
