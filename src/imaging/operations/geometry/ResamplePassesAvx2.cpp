/*
 * Runs the 8-bit resampling passes and the 16-bit vertical pass with 256-bit vectors; each
 * function is compiled for AVX2 alone, so the rest of the program keeps the baseline instruction
 * set. Each function returns how far along the row it got, and the caller finishes the remainder
 * with narrower code. Call available(), or availableWithFma() for the 16-bit pass, first: the
 * functions use instructions the processor may lack.
 */
#include "imaging/operations/geometry/ResamplePassesAvx2.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include <cstring>

#define QUARZO_AVX2 __attribute__((target("avx2")))

namespace quarzo::geometry::avx2 {

namespace {

// Half of one unit of the fixed-point weights. It is added to each sum before the arithmetic shift
// by kFixedWeightBits, so the shift rounds to nearest instead of truncating.
constexpr int kFixedHalf = 1 << (kFixedWeightBits - 1);

// Puts two 16-bit weights in every 32-bit lane, the first in the low half, so _mm256_madd_epi16
// multiplies an interleaved sample pair by them and adds the products. Going through quint16 stops
// a negative first weight from sign-extending over the second.
QUARZO_AVX2 __m256i weightPair(qint16 first, qint16 second) {
    return _mm256_set1_epi32(int(quint16(first)) | (int(quint16(second)) << 16));
}

}  // namespace

bool available() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool availableWithFma() {
    static const bool has = available() && __builtin_cpu_supports("fma");
    return has;
}

// Two output pixels at once, one in each 128-bit lane, each weighed as the SSE2 pass does.
QUARZO_AVX2 int resampleRow4(const quint8* src, quint8* dst, const AxisWeights& w) {
    const std::size_t taps = std::size_t(w.taps);
    const int outSize = int(w.first.size());
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    // Output pixel x goes in the low 128-bit lane and x + 1 in the high one. An odd last pixel is
    // left to the caller.
    for (; x + 2 <= outSize; x += 2) {
        const quint8* s0 = src + std::size_t(w.first[std::size_t(x)]) * 4;
        const quint8* s1 = src + std::size_t(w.first[std::size_t(x) + 1]) * 4;
        const qint16* k0 = &w.fixed[std::size_t(x) * taps];
        const qint16* k1 = k0 + taps;
        __m256i sum = _mm256_set1_epi32(kFixedHalf);
        std::size_t t = 0;
        for (; t + 4 <= taps; t += 4) {
            // Four taps at once: four source pixels (16 bytes) per lane, with their four 16-bit
            // weights in the low 8 bytes of each lane.
            const __m256i four = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(s1 + 4 * t),
                                                     reinterpret_cast<const __m128i*>(s0 + 4 * t));
            const __m256i weights =
                _mm256_set_m128i(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(k1 + t)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k0 + t)));
            // The dword shuffle orders the pixels 0, 2, 1, 3, and the byte shift brings 1 and 3
            // down, so the byte unpack interleaves pixel 0 with 1 and pixel 2 with 3, channel by
            // channel. Zero-extended, the first half meets (w0, w1) broadcast by 0x00 and the
            // second meets (w2, w3) by 0x55, so each 32-bit sum gains w0*p0 + w1*p1 + w2*p2 +
            // w3*p3 for its channel.
            const __m256i spread = _mm256_shuffle_epi32(four, _MM_SHUFFLE(3, 1, 2, 0));
            const __m256i pairs = _mm256_unpacklo_epi8(spread, _mm256_srli_si256(spread, 8));
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_unpacklo_epi8(pairs, zero),
                                                          _mm256_shuffle_epi32(weights, 0x00)));
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_unpackhi_epi8(pairs, zero),
                                                          _mm256_shuffle_epi32(weights, 0x55)));
        }
        // The remaining one to three taps, one at a time: each channel lane holds (sample, 0) and
        // the weight lane holds (weight, 0), so madd gives sample times weight alone.
        for (; t < taps; ++t) {
            int p0 = 0;
            int p1 = 0;
            std::memcpy(&p0, s0 + 4 * t, 4);
            std::memcpy(&p1, s1 + 4 * t, 4);
            const __m256i one = _mm256_unpacklo_epi8(
                _mm256_set_m128i(_mm_cvtsi32_si128(p1), _mm_cvtsi32_si128(p0)), zero);
            const __m256i weights =
                _mm256_set_m128i(_mm_set1_epi32(quint16(k1[t])), _mm_set1_epi32(quint16(k0[t])));
            sum =
                _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_unpacklo_epi16(one, zero), weights));
        }
        // Dropping the fraction and then packing with saturation clamps each sum to 0..255: a
        // negative sum becomes 0 and an overshoot becomes 255. The packs work within a lane, so
        // dword 0 and dword 4 each hold one pixel's four bytes.
        const __m256i shifted = _mm256_srai_epi32(sum, kFixedWeightBits);
        const __m256i words = _mm256_packs_epi32(shifted, shifted);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const int first = _mm256_extract_epi32(bytes, 0);
        const int second = _mm256_extract_epi32(bytes, 4);
        std::memcpy(dst + 4 * x, &first, 4);
        std::memcpy(dst + 4 * x + 4, &second, 4);
    }
    return x;
}

// Thirty-two samples at a time; the lane-wise unpacks and packs put them back in order.
QUARZO_AVX2 std::size_t resampleColumns(const uchar* rows, qsizetype stride, quint8* dst,
                                        std::size_t count, const AxisWeights& w, int y) {
    const std::size_t taps = std::size_t(w.taps);
    const qint16* k = &w.fixed[std::size_t(y) * taps];
    const uchar* first = rows + w.first[std::size_t(y)] * stride;
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    // 32 samples per step in four accumulators. The per-lane unpacks put samples 0-3 and 16-19 in
    // s0, 4-7 and 20-23 in s1, 8-11 and 24-27 in s2, and 12-15 and 28-31 in s3.
    for (; i + 32 <= count; i += 32) {
        __m256i s0 = _mm256_set1_epi32(kFixedHalf);
        __m256i s1 = s0;
        __m256i s2 = s0;
        __m256i s3 = s0;
        // Two source rows per step, their bytes interleaved so that one madd applies both taps'
        // weights.
        for (std::size_t t = 0; t < taps; t += 2) {
            // With an odd tap count the last step has no partner row: it pairs a zero weight with
            // zero samples, so no row past the window is read.
            const bool pair = t + 1 < taps;
            const __m256i weights = weightPair(k[t], pair ? k[t + 1] : qint16(0));
            const uchar* row = first + qsizetype(t) * stride + qsizetype(i);
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
            const __m256i b =
                pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + stride)) : zero;
            const __m256i lo = _mm256_unpacklo_epi8(a, b);
            const __m256i hi = _mm256_unpackhi_epi8(a, b);
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), weights));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), weights));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), weights));
            s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), weights));
        }
        // packs_epi32 gives 0-7 and 8-15 in the low lanes and 16-23 and 24-31 in the high lanes.
        // packus, also per lane, then lays them out as 0-31 while clamping to 0..255.
        const __m256i low = _mm256_packs_epi32(_mm256_srai_epi32(s0, kFixedWeightBits),
                                               _mm256_srai_epi32(s1, kFixedWeightBits));
        const __m256i high = _mm256_packs_epi32(_mm256_srai_epi32(s2, kFixedWeightBits),
                                                _mm256_srai_epi32(s3, kFixedWeightBits));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(low, high));
    }
    return i;
}

// 16-bit samples, sixteen at a time in single precision with fused multiply-adds.
__attribute__((target("avx2,fma"))) std::size_t resampleColumns(const uchar* rows, qsizetype stride,
                                                                quint16* dst, std::size_t count,
                                                                const AxisWeights& w, int y) {
    const std::size_t taps = std::size_t(w.taps);
    const float* k = &w.weights[std::size_t(y) * taps];
    const uchar* first = rows + w.first[std::size_t(y)] * stride;
    // Starting at 0.5 makes the truncating conversion round half up: a sum of 1234.6 ends at
    // 1235.1 and converts to 1235.
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 top = _mm256_set1_ps(65535.0f);
    std::size_t i = 0;
    // Samples 0-7 (the low 128 bits) feed low, and samples 8-15 feed high, zero-extended to 32
    // bits and converted to float.
    for (; i + 16 <= count; i += 16) {
        __m256 low = half;
        __m256 high = half;
        for (std::size_t t = 0; t < taps; ++t) {
            const auto* row = reinterpret_cast<const quint16*>(first + qsizetype(t) * stride) + i;
            const __m256i samples = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
            const __m256 weight = _mm256_set1_ps(k[t]);
            low = _mm256_fmadd_ps(
                _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(samples))), weight,
                low);
            high = _mm256_fmadd_ps(
                _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(samples, 1))),
                weight, high);
        }
        // Clamping to 0..65535 first keeps the value inside the unsigned pack. Permute 0xD8 takes
        // the 64-bit blocks in the order 0, 2, 1, 3.
        const __m256i a =
            _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(low, _mm256_setzero_ps()), top));
        const __m256i b =
            _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(high, _mm256_setzero_ps()), top));
        // The lane-wise pack interleaves the halves of a and b: put them back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), packed);
    }
    return i;
}

}  // namespace quarzo::geometry::avx2

#else

namespace quarzo::geometry::avx2 {

// Without GCC or Clang on x86-64 there is no AVX2 path: both checks answer no and every pass
// returns 0, leaving the whole row to the caller.
bool available() {
    return false;
}
bool availableWithFma() {
    return false;
}
int resampleRow4(const quint8*, quint8*, const AxisWeights&) {
    return 0;
}
std::size_t resampleColumns(const uchar*, qsizetype, quint8*, std::size_t, const AxisWeights&,
                            int) {
    return 0;
}
std::size_t resampleColumns(const uchar*, qsizetype, quint16*, std::size_t, const AxisWeights&,
                            int) {
    return 0;
}

}  // namespace quarzo::geometry::avx2

#endif
