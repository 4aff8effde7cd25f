#include "imaging/operations/filters/RowKernels.h"

#include <algorithm>
#include <limits>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QUARZO_VECTOR_CLONES \
    __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define QUARZO_VECTOR_CLONES
#endif

namespace quarzo::row_kernels {

namespace {

template <typename Sample, typename Sum>
inline void binomialSumsOf(const Sample* __restrict padded, Sum* __restrict sums, qsizetype count,
                           int step) {
    const Sample* left = padded;
    const Sample* centre = padded + step;
    const Sample* right = padded + 2 * step;
    for (qsizetype i = 0; i < count; ++i)
        sums[i] = Sum(Sum(left[i]) + 2 * Sum(centre[i]) + Sum(right[i]));
}

// v + floor((d * percent + 800) / 1600) with d = 16 * (blur - v): the numerator is shifted by
// kBlendBias * 1600 to stay positive, so an unsigned division rounds it down.
template <typename Sample, typename Sum>
inline void blendOf(const Sum* __restrict above, const Sum* __restrict middle,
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
inline void blendBytesOf(const quint16* __restrict above, const quint16* __restrict middle,
                         const quint16* __restrict below, const quint8* __restrict in,
                         quint8* __restrict out, qsizetype count, qint16 factor) {
    for (qsizetype i = 0; i < count; ++i) {
        const qint16 v = in[i];
        const qint16 d = qint16(qint16(above[i] + 2 * middle[i] + below[i]) - qint16(16 * v));
        const qint16 change = qint16((qint32(d) * factor + 0x4000) >> 15);
        out[i] = quint8(std::clamp<qint16>(qint16(v + change), 0, 255));
    }
}

template <typename T>
inline void sort2(T& a, T& b) {
    const T low = std::min(a, b);
    b = std::max(a, b);
    a = low;
}

template <typename Sample>
inline void despeckleOf(const Sample* __restrict above, const Sample* __restrict middle,
                        const Sample* __restrict below, Sample* __restrict out, qsizetype count,
                        int step) {
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype c = i + step;
        Sample p0 = above[c - step], p1 = above[c], p2 = above[c + step];
        Sample p3 = middle[c - step], p4 = middle[c], p5 = middle[c + step];
        Sample p6 = below[c - step], p7 = below[c], p8 = below[c + step];
        const Sample centre = p4;
        const Sample low = std::min(std::min(std::min(p0, p1), std::min(p2, p3)),
                                    std::min(std::min(p5, p6), std::min(p7, p8)));
        const Sample high = std::max(std::max(std::max(p0, p1), std::max(p2, p3)),
                                     std::max(std::max(p5, p6), std::max(p7, p8)));
        // Median of nine by an exchange network of 19 steps.
        sort2(p1, p2);
        sort2(p4, p5);
        sort2(p7, p8);
        sort2(p0, p1);
        sort2(p3, p4);
        sort2(p6, p7);
        sort2(p1, p2);
        sort2(p4, p5);
        sort2(p7, p8);
        sort2(p0, p3);
        sort2(p5, p8);
        sort2(p4, p7);
        sort2(p3, p6);
        sort2(p1, p4);
        sort2(p2, p5);
        sort2(p4, p7);
        sort2(p4, p2);
        sort2(p6, p4);
        sort2(p4, p2);
        out[i] = (centre > high || centre < low) ? p4 : centre;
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
