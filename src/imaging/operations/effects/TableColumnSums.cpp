/*
 * Adds table values, looked up by sample value, into column sums: the add form adds f of one row,
 * and the move form adds f of an entering row minus f of a leaving row. Each public template picks
 * its path on every call. When the build is GCC on x86-64 and the processor reports AVX-512F, VL
 * and BW, eight samples at a time are widened to 32-bit indices, gathered from the table and added
 * to eight sums, and the plain loop finishes the remainder. Otherwise the vector-clone functions
 * run the plain loops. The WithoutAvx512 forms always take the clone path.
 */
#include "imaging/operations/effects/TableColumnSums.h"

#include "imaging/operations/filters/VectorClones.h"

#include <type_traits>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define QUARZO_HAVE_AVX512_GATHERS 1
// Only the functions marked with this attribute are compiled for AVX-512, so the rest of the file
// stays runnable on processors without it.
#define QUARZO_AVX512_GATHERS __attribute__((target("avx512f,avx512vl,avx512bw")))
#endif

namespace quarzo::effect_pixels {

namespace {

// The restrict qualifiers require that columns, in and f do not overlap, and every sample in `in`
// must index an entry of f.
template <typename S, typename T>
QUARZO_KERNEL_INLINE void addPlainly(S* __restrict columns, const T* __restrict in, qsizetype n,
                                     const S* __restrict f) {
    for (qsizetype i = 0; i < n; ++i)
        columns[i] += f[in[i]];
}
template <typename S, typename T>
QUARZO_KERNEL_INLINE void movePlainly(S* __restrict columns, const T* __restrict in,
                                      const T* __restrict out, qsizetype n, const S* __restrict f) {
    // The difference is formed before it is added; the gather loop keeps this same order so that
    // double sums agree bit for bit.
    for (qsizetype i = 0; i < n; ++i)
        columns[i] += f[in[i]] - f[out[i]];
}

// The clones for processors without AVX-512 (and its tail).
#define QUARZO_TABLE_SUM_CLONES(S, T, suffix)                                           \
    QUARZO_VECTOR_CLONES void addClones##suffix(S* columns, const T* in, qsizetype n,   \
                                                const S* f) {                           \
        addPlainly(columns, in, n, f);                                                  \
    }                                                                                   \
    QUARZO_VECTOR_CLONES void moveClones##suffix(S* columns, const T* in, const T* out, \
                                                 qsizetype n, const S* f) {             \
        movePlainly(columns, in, out, n, f);                                            \
    }
// Each sum type and sample type pair gets its own non-template add and move functions, named by
// the suffix.
QUARZO_TABLE_SUM_CLONES(qint64, quint8, Fixed8)
QUARZO_TABLE_SUM_CLONES(qint64, quint16, Fixed16)
QUARZO_TABLE_SUM_CLONES(double, quint8, Double8)
QUARZO_TABLE_SUM_CLONES(double, quint16, Double16)
#undef QUARZO_TABLE_SUM_CLONES

template <typename S, typename T>
void addByClones(S* columns, const T* in, qsizetype n, const S* f) {
    // The branch is chosen at compile time: a qint64 sum with byte samples goes to Fixed8, and any
    // sum type other than qint64 is handled as double.
    if constexpr (std::is_same_v<S, qint64> && sizeof(T) == 1)
        addClonesFixed8(columns, in, n, f);
    else if constexpr (std::is_same_v<S, qint64>)
        addClonesFixed16(columns, in, n, f);
    else if constexpr (sizeof(T) == 1)
        addClonesDouble8(columns, in, n, f);
    else
        addClonesDouble16(columns, in, n, f);
}
template <typename S, typename T>
void moveByClones(S* columns, const T* in, const T* out, qsizetype n, const S* f) {
    if constexpr (std::is_same_v<S, qint64> && sizeof(T) == 1)
        moveClonesFixed8(columns, in, out, n, f);
    else if constexpr (std::is_same_v<S, qint64>)
        moveClonesFixed16(columns, in, out, n, f);
    else if constexpr (sizeof(T) == 1)
        moveClonesDouble8(columns, in, out, n, f);
    else
        moveClonesDouble16(columns, in, out, n, f);
}

#ifdef QUARZO_HAVE_AVX512_GATHERS
bool hasAvx512Gathers() {
    // The function-local static means the processor is queried only once, and all three features
    // named in the target attribute must be reported.
    static const bool has = __builtin_cpu_supports("avx512f") != 0 &&
                            __builtin_cpu_supports("avx512vl") != 0 &&
                            __builtin_cpu_supports("avx512bw") != 0;
    return has;
}

// Eight samples as 32-bit indices.
template <typename T>
QUARZO_AVX512_GATHERS inline __m256i indicesAt(const T* samples) {
    // This reads exactly eight samples: 8 bytes zero-extended, or 16 bytes holding eight words, so
    // callers only pass positions with eight samples left.
    if constexpr (sizeof(T) == 1)
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples)));
    else
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
}

// f of eight samples, gathered (the masked form, whose lanes all start defined).
template <typename S>
QUARZO_AVX512_GATHERS inline auto gathered(__m256i indices, const S* f) {
    // Mask 0xFF enables all eight lanes. Scale 8 is the size of one table entry, so the indices
    // count entries, not bytes.
    if constexpr (std::is_same_v<S, double>)
        return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, indices, f, 8);
    else
        return _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, indices, f, 8);
}

template <typename S>
QUARZO_AVX512_GATHERS inline auto loaded(const S* at) {
    if constexpr (std::is_same_v<S, double>)
        return _mm512_loadu_pd(at);
    else
        return _mm512_loadu_si512(at);
}
QUARZO_AVX512_GATHERS inline void stored(double* at, __m512d v) {
    _mm512_storeu_pd(at, v);
}
QUARZO_AVX512_GATHERS inline void stored(qint64* at, __m512i v) {
    _mm512_storeu_si512(at, v);
}
QUARZO_AVX512_GATHERS inline __m512d added(__m512d a, __m512d b) {
    return _mm512_add_pd(a, b);
}
QUARZO_AVX512_GATHERS inline __m512i added(__m512i a, __m512i b) {
    return _mm512_add_epi64(a, b);
}
QUARZO_AVX512_GATHERS inline __m512d subtracted(__m512d a, __m512d b) {
    return _mm512_sub_pd(a, b);
}
QUARZO_AVX512_GATHERS inline __m512i subtracted(__m512i a, __m512i b) {
    return _mm512_sub_epi64(a, b);
}

template <typename S, typename T>
QUARZO_AVX512_GATHERS void addByGathers(S* columns, const T* in, qsizetype n, const S* f) {
    qsizetype i = 0;
    // For example, with n = 21 two passes cover samples 0..15 and the plain loop adds samples
    // 16..20. With n below 8 only the plain loop runs.
    for (; i + 8 <= n; i += 8)
        stored(columns + i, added(loaded(columns + i), gathered(indicesAt(in + i), f)));
    addPlainly(columns + i, in + i, n - i, f);
}

template <typename S, typename T>
QUARZO_AVX512_GATHERS void moveByGathers(S* columns, const T* in, const T* out, qsizetype n,
                                         const S* f) {
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        // Both gathers and their difference are computed before the old sums are loaded, matching
        // the order of movePlainly.
        const auto change =
            subtracted(gathered(indicesAt(in + i), f), gathered(indicesAt(out + i), f));
        stored(columns + i, added(loaded(columns + i), change));
    }
    movePlainly(columns + i, in + i, out + i, n - i, f);
}
#endif

}  // namespace

template <typename S, typename T>
void addFromTable(S* columns, const T* in, qsizetype n, const S* f) {
#ifdef QUARZO_HAVE_AVX512_GATHERS
    // Whenever the processor lacks the features, the call falls through to the clones, which give
    // the same sums.
    if (hasAvx512Gathers())
        return addByGathers(columns, in, n, f);
#endif
    addByClones(columns, in, n, f);
}

template <typename S, typename T>
void moveFromTable(S* columns, const T* in, const T* out, qsizetype n, const S* f) {
#ifdef QUARZO_HAVE_AVX512_GATHERS
    if (hasAvx512Gathers())
        return moveByGathers(columns, in, out, n, f);
#endif
    moveByClones(columns, in, out, n, f);
}

template <typename S, typename T>
void addFromTableWithoutAvx512(S* columns, const T* in, qsizetype n, const S* f) {
    addByClones(columns, in, n, f);
}

template <typename S, typename T>
void moveFromTableWithoutAvx512(S* columns, const T* in, const T* out, qsizetype n, const S* f) {
    moveByClones(columns, in, out, n, f);
}

// These are the only instantiations: any other pair of S and T declared in the header has no
// definition to link against.
#define QUARZO_TABLE_SUMS(S, T)                                                       \
    template void addFromTable<S, T>(S*, const T*, qsizetype, const S*);              \
    template void moveFromTable<S, T>(S*, const T*, const T*, qsizetype, const S*);   \
    template void addFromTableWithoutAvx512<S, T>(S*, const T*, qsizetype, const S*); \
    template void moveFromTableWithoutAvx512<S, T>(S*, const T*, const T*, qsizetype, const S*);
QUARZO_TABLE_SUMS(qint64, quint8)
QUARZO_TABLE_SUMS(qint64, quint16)
QUARZO_TABLE_SUMS(double, quint8)
QUARZO_TABLE_SUMS(double, quint16)
#undef QUARZO_TABLE_SUMS

}  // namespace quarzo::effect_pixels
