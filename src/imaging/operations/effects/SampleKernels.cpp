#include "imaging/operations/effects/SampleKernels.h"

#include "imaging/operations/filters/VectorClones.h"

#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define QUARZO_HAVE_AVX512_PREFIX 1
#define QUARZO_AVX512_PREFIX __attribute__((target("avx512f")))
#endif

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

// prefix[0] = 0 and prefix[i + 1] = values[0] + ... + values[i], wrapping.
template <typename W>
void prefixSumsPlainly(const W* values, qsizetype count, W* prefix) {
    W sum = 0;
    prefix[0] = 0;
    for (qsizetype i = 0; i < count; ++i) {
        sum = W(sum + values[i]);
        prefix[i + 1] = sum;
    }
}

#ifdef QUARZO_HAVE_AVX512_PREFIX
bool hasAvx512Prefix() {
    static const bool has = __builtin_cpu_supports("avx512f") != 0;
    return has;
}

// The running sums within one vector, in steps of one, two, four (and eight) lanes, the last
// lane broadcast, and lane-wise additions, for 64- and 32-bit lanes. (The masked forms of the
// shifts, all lanes kept, only because GCC 12 warns about the plain ones.)
QUARZO_AVX512_PREFIX inline __m512i runningSums(__m512i v, quint64) {
    const __m512i zero = _mm512_setzero_si512();
    v = _mm512_add_epi64(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 7));
    v = _mm512_add_epi64(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 6));
    return _mm512_add_epi64(v, _mm512_maskz_alignr_epi64(0xFF, v, zero, 4));
}
QUARZO_AVX512_PREFIX inline __m512i runningSums(__m512i v, quint32) {
    const __m512i zero = _mm512_setzero_si512();
    v = _mm512_add_epi32(v, _mm512_maskz_alignr_epi32(0xFFFF, v, zero, 15));
    v = _mm512_add_epi32(v, _mm512_maskz_alignr_epi32(0xFFFF, v, zero, 14));
    v = _mm512_add_epi32(v, _mm512_maskz_alignr_epi32(0xFFFF, v, zero, 12));
    return _mm512_add_epi32(v, _mm512_maskz_alignr_epi32(0xFFFF, v, zero, 8));
}
QUARZO_AVX512_PREFIX inline __m512i lastLaneOf(__m512i v, quint64) {
    return _mm512_maskz_permutexvar_epi64(0xFF, _mm512_set1_epi64(7), v);
}
QUARZO_AVX512_PREFIX inline __m512i lastLaneOf(__m512i v, quint32) {
    return _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_set1_epi32(15), v);
}
QUARZO_AVX512_PREFIX inline __m512i added(__m512i a, __m512i b, quint64) {
    return _mm512_add_epi64(a, b);
}
QUARZO_AVX512_PREFIX inline __m512i added(__m512i a, __m512i b, quint32) {
    return _mm512_add_epi32(a, b);
}

// prefixSumsPlainly() a vector at a time: the vector's own running sums plus the last sum of
// the vector before.
template <typename W>
QUARZO_AVX512_PREFIX void prefixSumsAvx512(const W* values, qsizetype count, W* prefix) {
    constexpr qsizetype kLanes = qsizetype(64 / sizeof(W));
    __m512i carry = _mm512_setzero_si512();
    prefix[0] = 0;
    qsizetype i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        const __m512i v = added(runningSums(_mm512_loadu_si512(values + i), W{}), carry, W{});
        _mm512_storeu_si512(prefix + i + 1, v);
        carry = lastLaneOf(v, W{});
    }
    W sum = prefix[i];
    for (; i < count; ++i) {
        sum = W(sum + values[i]);
        prefix[i + 1] = sum;
    }
}
#endif

template <typename W>
QUARZO_KERNEL_INLINE void differencesOf(const W* __restrict prefix, qsizetype n, int window,
                                        W* __restrict sums) {
    for (qsizetype x = 0; x < n; ++x)
        sums[x] = W(prefix[x + window] - prefix[x]);
}
QUARZO_VECTOR_CLONES void differences(const quint64* prefix, qsizetype n, int window,
                                      quint64* sums) {
    differencesOf(prefix, n, window, sums);
}
QUARZO_VECTOR_CLONES void differences(const quint32* prefix, qsizetype n, int window,
                                      quint32* sums) {
    differencesOf(prefix, n, window, sums);
}

template <typename W>
void slidingSumsOf(const W* values, qsizetype count, int window, W* sums, bool withoutAvx512) {
    if (count < window)
        return;
    static thread_local std::vector<W> prefix;
    prefix.resize(size_t(count) + 1);
#ifdef QUARZO_HAVE_AVX512_PREFIX
    if (!withoutAvx512 && hasAvx512Prefix())
        prefixSumsAvx512(values, count, prefix.data());
    else
#endif
        prefixSumsPlainly(values, count, prefix.data());
    (void)withoutAvx512;
    differences(prefix.data(), count - window + 1, window, sums);
}

}  // namespace

void slidingSums(const quint64* values, qsizetype count, int window, quint64* sums,
                 bool withoutAvx512) {
    slidingSumsOf(values, count, window, sums, withoutAvx512);
}

void slidingSums(const quint32* values, qsizetype count, int window, quint32* sums,
                 bool withoutAvx512) {
    slidingSumsOf(values, count, window, sums, withoutAvx512);
}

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
