/*
 * Integer loops behind the 3x3 binomial-blend and despeckle filters, each written once as an
 * inline template and instantiated for byte and 16-bit samples through overloads marked
 * QUARZO_VECTOR_CLONES. A blend reads three rows of horizontal 1 2 1 sums from binomialSums,
 * combines them vertically with 1 2 1 weights (16 in all) and mixes the result with the input
 * sample. The byte blend takes a 16-bit fixed-point path when the percent gives an exact factor,
 * else the 32-bit division path. despeckle tries the AVX-512 kernel first and runs the portable
 * loop when that kernel is unavailable or returns false.
 */
#include "imaging/operations/filters/RowKernels.h"
#include "imaging/operations/filters/DespeckleAvx512.h"
#include "imaging/operations/filters/VectorClones.h"

#include <algorithm>
#include <limits>

namespace quarzo::row_kernels {

namespace {

// With left at padded, sums[i] reads padded[i], padded[i + step] and padded[i + 2 step], which is
// pixel i and its neighbours in a row that starts one pixel early. Four byte samples reach at most
// 1020, which fits 16 bits; four 16-bit samples fit 32 bits.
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
        // The three sums weigh 1 2 1 vertically on 1 2 1 horizontal, 16 in all, so d = 16 * (blur
        // - v).
        const qint32 d = qint32(above[i] + 2 * middle[i] + below[i]) - 16 * v;
        // Example: v = 100, blur 120, d = 320, percent 50 gives 16000; with the bias, the quotient
        // minus kBlendBias is 10, so the output is 110. For d = -320 it is -15200 / 1600 rounded
        // down, -10, giving 90.
        const quint32 shifted = quint32(d * percent) + kOffset;
        const qint32 value = v + qint32(shifted / 1600u) - qint32(kBlendBias);
        // Percents above 100 or below 0 can overshoot the sample range, hence the clamp.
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
        // Byte sums are at most 4080 and so is 16 * v, so d stays within -4080..4080 and fits 16
        // bits.
        const qint16 d = qint16(qint16(above[i] + 2 * middle[i] + below[i]) - qint16(16 * v));
        // Adding 0x4000 before shifting by 15 rounds half up: d = 320 with factor 1024 (percent
        // 50) gives (327680 + 16384) >> 15 = 10.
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
    // Example 3, 1, 2: smaller(3, 1) = 1, larger(3, 1) = 3, smaller(3, 2) = 2, and larger(1, 2) =
    // 2.
    return larger(smaller(a, b), smaller(larger(a, b), c));
}

template <typename T>
QUARZO_KERNEL_INLINE void sort3(T& a, T& b, T& c) {
    // Leaves a <= b <= c with six comparisons, for example 3, 1, 2 becomes 1, 2, 3.
    const T low = smaller(a, b);
    const T high = larger(a, b);
    const T upper = larger(low, c);
    a = smaller(low, c);
    b = smaller(high, upper);
    c = larger(high, upper);
}

// The median of nine from three sorted columns: the median of the largest low, the middle
// middle and the smallest high (fewer steps than a full exchange network).
template <typename Sample>
QUARZO_KERNEL_INLINE void despeckleOf(const Sample* __restrict above,
                                      const Sample* __restrict middle,
                                      const Sample* __restrict below, Sample* __restrict out,
                                      qsizetype count, int step) {
    for (qsizetype i = 0; i < count; ++i) {
        // Rows start one pixel early, so index c is pixel i and c - step and c + step are its left
        // and right neighbours.
        const qsizetype c = i + step;
        Sample l0 = above[c - step], l1 = middle[c - step], l2 = below[c - step];
        Sample c0 = above[c], c1 = middle[c], c2 = below[c];
        Sample r0 = above[c + step], r1 = middle[c + step], r2 = below[c + step];
        const Sample centre = c1;
        // The eight neighbours alone, the centre c1 excluded, so a speck is a centre strictly
        // outside their range.
        const Sample lowest = smaller(smaller(smaller(l0, l1), smaller(l2, r0)),
                                      smaller(smaller(r1, r2), smaller(c0, c2)));
        const Sample highest =
            larger(larger(larger(l0, l1), larger(l2, r0)), larger(larger(r1, r2), larger(c0, c2)));
        sort3(l0, l1, l2);
        sort3(c0, c1, c2);
        sort3(r0, r1, r2);
        const Sample median =
            median3(larger(larger(l0, c0), r0), median3(l1, c1, r1), smaller(smaller(l2, c2), r2));
        // Chosen by a mask rather than a condition, so that the loop stays a vector blend.
        const Sample speck = Sample(-Sample((centre > highest) | (centre < lowest)));
        // With the mask all set the XOR yields the median; with it zero the centre is kept.
        out[i] = Sample(centre ^ ((centre ^ median) & speck));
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
void despeckleOnAnyProcessor(const quint8* above, const quint8* middle, const quint8* below,
                             quint8* out, qsizetype count, int step) {
    despeckleOf(above, middle, below, out, count, step);
}

QUARZO_VECTOR_CLONES
void despeckleOnAnyProcessor(const quint16* above, const quint16* middle, const quint16* below,
                             quint16* out, qsizetype count, int step) {
    despeckleOf(above, middle, below, out, count, step);
}

void despeckle(const quint8* above, const quint8* middle, const quint8* below, quint8* out,
               qsizetype count, int step) {
    // avx512::despeckle runs only when the processor supports it; a false return from it sends the
    // row to the portable loop.
    if (!avx512::available() || !avx512::despeckle(above, middle, below, out, count, step))
        despeckleOnAnyProcessor(above, middle, below, out, count, step);
}

void despeckle(const quint16* above, const quint16* middle, const quint16* below, quint16* out,
               qsizetype count, int step) {
    if (!avx512::available() || !avx512::despeckle(above, middle, below, out, count, step))
        despeckleOnAnyProcessor(above, middle, below, out, count, step);
}

}  // namespace quarzo::row_kernels
