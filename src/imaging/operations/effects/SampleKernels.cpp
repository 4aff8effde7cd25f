#include "imaging/operations/effects/SampleKernels.h"

#include "imaging/operations/filters/VectorClones.h"

namespace quarzo::sample_kernels {

namespace {

template <typename T>
QUARZO_KERNEL_INLINE void replaceIntervalOf(const T* __restrict in, T* __restrict out,
                                            qsizetype count, T low, T span, T colour) {
    for (qsizetype i = 0; i < count; ++i) {
        const T v = in[i];
        // Below `low` wraps round to a large difference.
        out[i] = T(v - low) <= span ? colour : v;
    }
}

constexpr qint64 kReciprocalCountLimit = 2047;

// floor(x / count) for 0 <= x < 2^31 and count <= kReciprocalCountLimit, as
// trunc(x * (1 / count) + 2^-12): the product is within 2^-21 of x / count, which is an integer
// or at least 1 / count > 2^-12 + 2^-20 below the next one, so the small lift lands every
// quotient on its floor and none on the next integer.
template <typename T>
QUARZO_KERNEL_INLINE void meansByReciprocalOf(const quint32* __restrict sums, T* __restrict out,
                                              qsizetype n, qint32 count) {
    const qint32 half = count / 2;
    const double inverse = 1.0 / double(count);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = T(qint32(double(qint32(sums[i]) + half) * inverse + 1.0 / 4096));
}

}  // namespace

bool meansByReciprocalAreExact(qint64 count, qint64 maxValue) {
    return count <= kReciprocalCountLimit && count * maxValue + count / 2 < (qint64(1) << 31);
}

QUARZO_VECTOR_CLONES void meansByReciprocal(const quint32* sums, quint8* out, qsizetype n,
                                            qint32 count) {
    meansByReciprocalOf<quint8>(sums, out, n, count);
}

QUARZO_VECTOR_CLONES void meansByReciprocal(const quint32* sums, quint16* out, qsizetype n,
                                            qint32 count) {
    meansByReciprocalOf<quint16>(sums, out, n, count);
}

QUARZO_VECTOR_CLONES void replaceInterval(const quint8* in, quint8* out, qsizetype count,
                                          quint8 low, quint8 span, quint8 colour) {
    replaceIntervalOf<quint8>(in, out, count, low, span, colour);
}

QUARZO_VECTOR_CLONES void replaceInterval(const quint16* in, quint16* out, qsizetype count,
                                          quint16 low, quint16 span, quint16 colour) {
    replaceIntervalOf<quint16>(in, out, count, low, span, colour);
}

}  // namespace quarzo::sample_kernels
