#include "imaging/operations/filters/WordKernels.h"
#include "imaging/operations/filters/VectorClones.h"

#include <array>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
// GCC 12 takes the intrinsics' own "undefined" source registers for uninitialised values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define QUARZO_HAVE_AVX512_WORDS 1
#endif

namespace quarzo::word_kernels {

namespace {

using namespace tone_formulas;

constexpr double kWordMax = 65535.0;

// The formulas as function objects whose calls are compiled into every vector variant.
struct Solarized {
    quint32 level;
    QUARZO_KERNEL_INLINE quint32 operator()(quint32 v) const {
        return solarizedSample(v, level, 65535u);
    }
};
struct BrightnessContrasted {
    BrightnessContrast formula;
    QUARZO_KERNEL_INLINE quint32 operator()(quint32 v) const {
        return brightnessContrastSample(formula, v, kWordMax);
    }
};

struct Stretched {
    Stretch formula;
    QUARZO_KERNEL_INLINE quint32 operator()(quint32 v) const {
        return stretchedSample(formula, v, kWordMax);
    }
};
struct Linearly {
    Linear formula;
    QUARZO_KERNEL_INLINE quint32 operator()(quint32 v) const { return linearSample(formula, v); }
};

// out[i] = mapped(in[i]).
template <typename Mapped>
QUARZO_KERNEL_INLINE void mapWordsOf(const quint16* __restrict in, quint16* __restrict out,
                                     qsizetype count, const Mapped mapped) {
    for (qsizetype i = 0; i < count; ++i)
        out[i] = quint16(mapped(in[i]));
}

QUARZO_VECTOR_CLONES
void solarizeWords(const quint16* in, quint16* out, qsizetype count, Solarized f) {
    mapWordsOf(in, out, count, f);
}
QUARZO_VECTOR_CLONES
void brightnessContrastWords(const quint16* in, quint16* out, qsizetype count,
                             BrightnessContrasted f) {
    mapWordsOf(in, out, count, f);
}

QUARZO_VECTOR_CLONES
void stretchWords(const quint16* in, quint16* out, qsizetype count, Stretched f) {
    mapWordsOf(in, out, count, f);
}
QUARZO_VECTOR_CLONES
void spreadWords(const quint16* __restrict in, quint16* __restrict out, qsizetype count,
                 const double* __restrict shares, Spread f) {
    for (qsizetype i = 0; i < count; ++i)
        out[i] = quint16(spreadSample(f, shares[in[i]], kWordMax));
}
QUARZO_VECTOR_CLONES
void linearWords(const quint16* in, quint16* out, qsizetype count, Linearly f) {
    mapWordsOf(in, out, count, f);
}

#ifdef QUARZO_HAVE_AVX512_WORDS
// The double formula written out for AVX-512, eight samples a register: the same operations in
// the same order as the scalar formulas (the vectoriser's version of the clamps and the rounding
// takes twice the instructions).
#define QUARZO_AVX512_WORDS __attribute__((target("avx512f,avx512vl")))

bool hasAvx512Words() {
    static const bool has =
        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0;
    return has;
}

// roundedSample() of eight values, as eight 32-bit integers: floor(x + 0.5) within 0..65535.
// For 0.5 <= x < 2^52 the sum is exact or, where it reaches the next power of two, rounds to a
// value with the same whole part; larger x end at the maximum. Below 0.5 (and NaN) the result
// is 0, where x + 0.5 alone would give 1 for the double just under 0.5.
QUARZO_AVX512_WORDS inline __m256i rounded(__m512d x) {
    const __mmask8 positive = _mm512_cmp_pd_mask(x, _mm512_set1_pd(0.5), _CMP_GE_OQ);
    const __m512d up = _mm512_min_pd(_mm512_add_pd(x, _mm512_set1_pd(0.5)),
                                     _mm512_set1_pd(kWordMax));
    return _mm512_maskz_cvttpd_epi32(positive, up);
}

// out[i] for sixteen samples at a time from `mapped` (eight samples widened to 32 bits in, eight
// 32-bit results out), the rest one by one from `scalar`.
template <typename Mapped, typename Scalar>
QUARZO_AVX512_WORDS inline void mapWordsAvx512(const quint16* in, quint16* out, qsizetype count,
                                               const Mapped& mapped, const Scalar& scalar) {
    qsizetype i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i v = _mm512_cvtepu16_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
        const __m512i result = _mm512_inserti64x4(
            _mm512_castsi256_si512(mapped(_mm512_castsi512_si256(v))),
            mapped(_mm512_extracti64x4_epi64(v, 1)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm512_cvtepi32_epi16(result));
    }
    for (; i < count; ++i)
        out[i] = quint16(scalar(in[i]));
}

QUARZO_AVX512_WORDS void brightnessContrastAvx512(const quint16* in, quint16* out,
                                                  qsizetype count, const BrightnessContrast& f) {
    const __m512d pivot = _mm512_set1_pd(f.pivot);
    const __m512d factor = _mm512_set1_pd(f.factor);
    const __m512d shift = _mm512_set1_pd(f.shift);
    const auto mapped = [&](__m256i v) QUARZO_AVX512_WORDS {
        const __m512d x = _mm512_cvtepi32_pd(v);
        return rounded(
            _mm512_add_pd(_mm512_add_pd(pivot, _mm512_mul_pd(factor, _mm512_sub_pd(x, pivot))),
                          shift));
    };
    mapWordsAvx512(in, out, count, mapped,
                   [&](quint16 v) { return brightnessContrastSample(f, v, kWordMax); });
}

// linearSample() of sixteen samples at a time: one fused multiply-add, two clamps and a
// truncation per eight.
QUARZO_AVX512_WORDS void linearAvx512(const quint16* in, quint16* out, qsizetype count,
                                      const Linear& f) {
    const __m512d scale = _mm512_set1_pd(f.scale);
    const __m512d offset = _mm512_set1_pd(f.offset);
    const __m512d low = _mm512_set1_pd(f.low);
    const __m512d high = _mm512_set1_pd(f.high);
    const auto mapped = [&](__m256i v) QUARZO_AVX512_WORDS {
        const __m512d y = _mm512_fmadd_pd(_mm512_cvtepi32_pd(v), scale, offset);
        // y > low ? y : low, then ... < high ? : high, as linearSample() selects.
        return _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(y, low), high));
    };
    mapWordsAvx512(in, out, count, mapped, [&](quint16 v) { return linearSample(f, v); });
}
#endif

// Every fourth sample copied back over its mapped value (the row is still in the cache).
void restoreFourth(const quint16* in, quint16* out, qsizetype count) {
    for (qsizetype i = 3; i < count; i += 4)
        out[i] = in[i];
}

}  // namespace

void solarize(const quint16* in, quint16* out, qsizetype count, quint16 level, bool keepFourth) {
    solarizeWords(in, out, count, Solarized{level});
    if (keepFourth)
        restoreFourth(in, out, count);
}

void brightnessContrast(const quint16* in, quint16* out, qsizetype count,
                        const BrightnessContrast& formula, bool keepFourth) {
#ifdef QUARZO_HAVE_AVX512_WORDS
    if (hasAvx512Words())
        brightnessContrastAvx512(in, out, count, formula);
    else
#endif
        brightnessContrastWords(in, out, count, BrightnessContrasted{formula});
    if (keepFourth)
        restoreFourth(in, out, count);
}

void brightnessContrastWithoutAvx512(const quint16* in, quint16* out, qsizetype count,
                                     const BrightnessContrast& formula) {
    brightnessContrastWords(in, out, count, BrightnessContrasted{formula});
}

void stretch(const quint16* in, quint16* out, qsizetype count, const Stretch& formula) {
    stretchWords(in, out, count, Stretched{formula});
}

void spread(const quint16* in, quint16* out, qsizetype count, const double* shares,
            const Spread& formula) {
    spreadWords(in, out, count, shares, formula);
}

void linear(const quint16* in, quint16* out, qsizetype count, const Linear& formula,
            bool keepFourth) {
#ifdef QUARZO_HAVE_AVX512_WORDS
    if (hasAvx512Words())
        linearAvx512(in, out, count, formula);
    else
#endif
        linearWords(in, out, count, Linearly{formula});
    if (keepFourth)
        restoreFourth(in, out, count);
}

bool linearMatches(const Linear& formula, const quint16* table) {
    constexpr qsizetype kPart = 4096;  // a stretch of results on the stack at a time
    quint16 results[kPart];
    for (qsizetype first = 0; first < 65536; first += kPart) {
        linear(everyWord() + first, results, kPart, formula, false);
        if (std::memcmp(results, table + first, sizeof results) != 0)
            return false;
    }
    return true;
}

void linearWithoutAvx512(const quint16* in, quint16* out, qsizetype count, const Linear& formula) {
    linearWords(in, out, count, Linearly{formula});
}

const quint16* everyWord() {
    static const std::array<quint16, 65536> words = [] {
        std::array<quint16, 65536> all;
        for (size_t v = 0; v < all.size(); ++v)
            all[v] = quint16(v);
        return all;
    }();
    return words.data();
}

}  // namespace quarzo::word_kernels
