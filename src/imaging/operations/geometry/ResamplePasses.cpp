/*
 * Runs the two passes of a separable resample with the weights from axisWeights: resampleRow
 * weighs source pixels along one row into output pixels, and resampleColumns weighs `taps` source
 * rows into one output row. 8-bit samples use the 14-bit fixed-point weights with a rounding bias
 * of half a unit, and 16-bit samples use the float weights. Each entry point uses AVX2 code when
 * the wide-vector flag is on and the processor has it, else SSE2 code when built with it, else
 * plain loops. The vector code handles whole blocks, returns how many samples it did, and leaves
 * the rest to the plain loops.
 */
#include "imaging/operations/geometry/ResamplePasses.h"

#include "imaging/operations/geometry/ResamplePassesAvx2.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
// Set only when the compiler defines __SSE2__; without it the SSE2 functions below are not built
// and plain loops take their place.
#define QUARZO_RESAMPLE_SSE2 1
#endif

namespace quarzo::geometry {

namespace {

// Cleared through setWideVectors to keep to the SSE2 and plain code even where AVX2 exists; it is
// read on every call, never cached.
bool g_wideVectors = true;

bool useAvx2() {
    return g_wideVectors && avx2::available();
}

// Half of one fixed-point unit, added to every 8-bit sum before the shift so that it rounds to
// nearest instead of down.
constexpr int kFixedHalf = 1 << (kFixedWeightBits - 1);

// The arithmetic shift keeps negative sums negative, so overshooting kernels clamp to 0 rather
// than wrap. Example: a flat 200 under weights summing to 16384 gives 200 * 16384 + 8192, which
// shifts back to exactly 200.
quint8 fixedTo8(int sum) {
    return quint8(std::clamp(sum >> kFixedWeightBits, 0, 255));
}
quint16 floatTo16(float sum) {
    // min and max rather than clamp: they compile to branchless instructions.
    return quint16(std::min(std::max(sum + 0.5f, 0.0f), 65535.0f));
}

// Plain versions, for any channel count and for the ends of SIMD rows.
template <int channels>
void resampleRowPlain(const quint8* src, quint8* dst, const AxisWeights& w, int from, int to) {
    const std::size_t taps = std::size_t(w.taps);
    for (int x = from; x < to; ++x) {
        // axisWeights shifts windows near the right edge so that first[x] + taps never passes the
        // source width, which lets every variant read all taps without a bound check; weights past
        // a pixel's own count are zero.
        const quint8* s = src + std::size_t(w.first[std::size_t(x)]) * channels;
        const qint16* k = &w.fixed[std::size_t(x) * taps];
        int sum[channels];
        // Each sum starts at the rounding bias, so the single shift in fixedTo8 rounds to nearest.
        std::fill(sum, sum + channels, kFixedHalf);
        for (std::size_t t = 0; t < taps; ++t)
            for (int c = 0; c < channels; ++c)
                sum[c] += k[t] * s[t * channels + c];
        for (int c = 0; c < channels; ++c)
            dst[x * channels + c] = fixedTo8(sum[c]);
    }
}

template <int channels>
void resampleRowPlain(const quint16* src, quint16* dst, const AxisWeights& w, int from, int to) {
    const std::size_t taps = std::size_t(w.taps);
    for (int x = from; x < to; ++x) {
        const quint16* s = src + std::size_t(w.first[std::size_t(x)]) * channels;
        // Float weights and sums, rounded only once, by floatTo16.
        const float* k = &w.weights[std::size_t(x) * taps];
        float sum[channels] = {};
        for (std::size_t t = 0; t < taps; ++t)
            for (int c = 0; c < channels; ++c)
                sum[c] += k[t] * float(s[t * channels + c]);
        for (int c = 0; c < channels; ++c)
            dst[x * channels + c] = floatTo16(sum[c]);
    }
}

void resampleColumnsPlain(const uchar* rows, qsizetype stride, quint8* dst, std::size_t from,
                          std::size_t count, const AxisWeights& w, int y) {
    const std::size_t taps = std::size_t(w.taps);
    const qint16* k = &w.fixed[std::size_t(y) * taps];
    // Output row y is the weighed sum of `taps` source rows starting at row first[y], `stride`
    // bytes apart; i counts bytes along the row, from the first one the vector code left undone up
    // to count.
    const uchar* first = rows + w.first[std::size_t(y)] * stride;
    for (std::size_t i = from; i < count; ++i) {
        int sum = kFixedHalf;
        for (std::size_t t = 0; t < taps; ++t)
            sum += k[t] * first[qsizetype(t) * stride + qsizetype(i)];
        dst[i] = fixedTo8(sum);
    }
}

#ifdef QUARZO_RESAMPLE_SSE2

// Two 14-bit weights side by side in every 32-bit lane, for _mm_madd_epi16 on pairs of
// samples.
__m128i weightPair(qint16 first, qint16 second) {
    // The low 16 bits of each lane hold `first` and the high ones `second`; madd multiplies them
    // with the two 16-bit samples in the same positions and adds, e.g. samples 10 and 20 under
    // 8192 and 8192 give 245760.
    return _mm_set1_epi32(int(quint16(first)) | (int(quint16(second)) << 16));
}

// The bias is already in `sums`; the signed 32-to-16 pack and then the unsigned 16-to-8 pack
// saturate to 0..255, like fixedTo8. Only the low four bytes are used.
__m128i toBytes(__m128i sums) {
    const __m128i shifted = _mm_srai_epi32(sums, kFixedWeightBits);
    const __m128i words = _mm_packs_epi32(shifted, shifted);
    return _mm_packus_epi16(words, words);
}

// 4-channel pixels: each 32-bit lane of the sum holds one channel. Source pixels go in pairs
// whose channels are interleaved (b0 b1 g0 g1 ...), so that one multiply-add weighs both.
void resampleRow4(const quint8* src, quint8* dst, const AxisWeights& w) {
    const std::size_t taps = std::size_t(w.taps);
    const int outSize = int(w.first.size());
    const __m128i zero = _mm_setzero_si128();
    for (int x = 0; x < outSize; ++x) {
        const quint8* s = src + std::size_t(w.first[std::size_t(x)]) * 4;
        const qint16* k = &w.fixed[std::size_t(x) * taps];
        __m128i sum = _mm_set1_epi32(kFixedHalf);
        std::size_t t = 0;
        for (; t + 4 <= taps; t += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * t));
            // Dword 0 of this holds the pair k[t], k[t+1] and dword 1 the pair k[t+2], k[t+3],
            // broadcast below by 0x00 and 0x55.
            const __m128i weights = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k + t));
            // p0 p2 p1 p3, then bytes of p0 with p1 and of p2 with p3.
            const __m128i spread = _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 1, 2, 0));
            // Shifting by 8 bytes brings p1 and p3 to the bottom, so the byte interleave pairs
            // each channel of p0 with that of p1 and each of p2 with that of p3.
            const __m128i pairs = _mm_unpacklo_epi8(spread, _mm_srli_si128(spread, 8));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero),
                                                    _mm_shuffle_epi32(weights, 0x00)));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero),
                                                    _mm_shuffle_epi32(weights, 0x55)));
        }
        // A remaining pair of taps, by the same interleave on two pixels.
        for (; t + 2 <= taps; t += 2) {
            const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 4 * t));
            const __m128i pairs = _mm_unpacklo_epi8(two, _mm_srli_si128(two, 4));
            sum = _mm_add_epi32(
                sum, _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), weightPair(k[t], k[t + 1])));
        }
        // An odd last tap: each channel is widened to its own 32-bit lane with a zero partner and
        // weighed by k[t] and 0.
        if (t < taps) {
            int last = 0;
            std::memcpy(&last, s + 4 * t, 4);
            const __m128i one = _mm_unpacklo_epi8(_mm_cvtsi32_si128(last), zero);
            sum = _mm_add_epi32(sum,
                                _mm_madd_epi16(_mm_unpacklo_epi16(one, zero), weightPair(k[t], 0)));
        }
        const int packed = _mm_cvtsi128_si32(toBytes(sum));
        std::memcpy(dst + 4 * x, &packed, 4);
    }
}

// 1-channel pixels: eight taps at a time, summed across the lanes at the end.
void resampleRow1(const quint8* src, quint8* dst, const AxisWeights& w) {
    const std::size_t taps = std::size_t(w.taps);
    // Under eight taps the vector loop would do nothing, so the whole row goes plain.
    if (taps < 8) {
        resampleRowPlain<1>(src, dst, w, 0, int(w.first.size()));
        return;
    }
    const int outSize = int(w.first.size());
    const __m128i zero = _mm_setzero_si128();
    for (int x = 0; x < outSize; ++x) {
        const quint8* s = src + w.first[std::size_t(x)];
        const qint16* k = &w.fixed[std::size_t(x) * taps];
        __m128i sum = _mm_setzero_si128();
        std::size_t t = 0;
        for (; t + 8 <= taps; t += 8) {
            const __m128i eight =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + t)), zero);
            // Eight samples widened to 16 bits against eight weights: four lanes, each the sum of
            // two products.
            sum = _mm_add_epi32(
                sum,
                _mm_madd_epi16(eight, _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + t))));
        }
        // Swapping halves and then neighbours leaves the total of all four lanes in lane 0.
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
        // The bias goes in once, after the vector part; taps past the last multiple of eight
        // follow in scalar.
        int total = _mm_cvtsi128_si32(sum) + kFixedHalf;
        for (; t < taps; ++t)
            total += k[t] * s[t];
        dst[x] = fixedTo8(total);
    }
}

// Sixteen samples at a time; source rows go in pairs whose samples are interleaved, so that
// one multiply-add weighs both rows.
std::size_t resampleColumnsSse2(const uchar* rows, qsizetype stride, quint8* dst, std::size_t count,
                                const AxisWeights& w, int y) {
    const std::size_t taps = std::size_t(w.taps);
    const qint16* k = &w.fixed[std::size_t(y) * taps];
    const uchar* first = rows + w.first[std::size_t(y)] * stride;
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    // Only whole blocks of 16 samples; the returned count tells the caller where its plain loop
    // begins.
    for (; i + 16 <= count; i += 16) {
        __m128i s0 = _mm_set1_epi32(kFixedHalf);
        __m128i s1 = s0;
        __m128i s2 = s0;
        __m128i s3 = s0;
        for (std::size_t t = 0; t < taps; t += 2) {
            // With an odd tap count the last row is paired with a zero vector and a zero weight,
            // so no row past first + taps - 1 is read.
            const bool pair = t + 1 < taps;
            const __m128i weights = weightPair(k[t], pair ? k[t + 1] : qint16(0));
            const uchar* row = first + qsizetype(t) * stride + qsizetype(i);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
            const __m128i b =
                pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + stride)) : zero;
            // Interleaving the two rows puts the samples of row t and row t+1 side by side,
            // matching the weight pair in every lane; s0..s3 then hold samples i..i+3, i+4..i+7,
            // i+8..i+11 and i+12..i+15.
            const __m128i lo = _mm_unpacklo_epi8(a, b);
            const __m128i hi = _mm_unpackhi_epi8(a, b);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), weights));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), weights));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), weights));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), weights));
        }
        const __m128i low = _mm_packs_epi32(_mm_srai_epi32(s0, kFixedWeightBits),
                                            _mm_srai_epi32(s1, kFixedWeightBits));
        const __m128i high = _mm_packs_epi32(_mm_srai_epi32(s2, kFixedWeightBits),
                                             _mm_srai_epi32(s3, kFixedWeightBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
    return i;
}

// 16-bit samples in single precision: four of them as floats.
__m128 fourSamples(const quint16* p) {
    // Eight bytes, exactly four samples, zero-extended to 32 bits; every 16-bit value converts to
    // float exactly.
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                              _mm_setzero_si128()));
}

// Four sums rounded and clamped to 16-bit samples, in the low half of the result (SSE2 has
// no unsigned 32-to-16 pack: the values are packed signed around 32768).
__m128i toSamples(__m128 sums) {
    const __m128 clamped = _mm_min_ps(
        _mm_max_ps(_mm_add_ps(sums, _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(65535.0f));
    // Moves 0..65535 to -32768..32767 so that the signed pack cannot saturate; the xor then flips
    // the top bit back. Example: 65535 becomes 32767 (0x7FFF) and then 0xFFFF, and 0 becomes
    // 0x8000 and then 0.
    const __m128i centred = _mm_sub_epi32(_mm_cvttps_epi32(clamped), _mm_set1_epi32(32768));
    return _mm_xor_si128(_mm_packs_epi32(centred, centred), _mm_set1_epi16(qint16(0x8000)));
}

// 4-channel pixels: the four channels of a pixel side by side, one weight for all.
void resampleRow4(const quint16* src, quint16* dst, const AxisWeights& w) {
    const std::size_t taps = std::size_t(w.taps);
    const int outSize = int(w.first.size());
    for (int x = 0; x < outSize; ++x) {
        const quint16* s = src + std::size_t(w.first[std::size_t(x)]) * 4;
        const float* k = &w.weights[std::size_t(x) * taps];
        // Lane c accumulates channel c, with one broadcast weight per tap.
        __m128 sum = _mm_setzero_ps();
        for (std::size_t t = 0; t < taps; ++t)
            sum = _mm_add_ps(sum, _mm_mul_ps(fourSamples(s + 4 * t), _mm_set1_ps(k[t])));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 4 * x), toSamples(sum));
    }
}

// 1-channel pixels, four output pixels at a time: four taps per multiply, the four partial
// sums of each pixel transposed into one register and added.
void resampleRow1(const quint16* src, quint16* dst, const AxisWeights& w) {
    const std::size_t taps = std::size_t(w.taps);
    // Taps rounded down to a multiple of four; the others are summed in scalar into `rest`.
    const std::size_t vectorTaps = taps / 4 * 4;
    const int outSize = int(w.first.size());
    const auto partial = [&](int x, float& rest) {
        const quint16* s = src + w.first[std::size_t(x)];
        const float* k = &w.weights[std::size_t(x) * taps];
        __m128 sum = _mm_setzero_ps();
        for (std::size_t t = 0; t < vectorTaps; t += 4)
            sum = _mm_add_ps(sum, _mm_mul_ps(fourSamples(s + t), _mm_loadu_ps(k + t)));
        rest = 0.0f;
        for (std::size_t t = vectorTaps; t < taps; ++t)
            rest += k[t] * float(s[t]);
        return sum;
    };
    int x = 0;
    for (; x + 4 <= outSize; x += 4) {
        float r0 = 0.0f;
        float r1 = 0.0f;
        float r2 = 0.0f;
        float r3 = 0.0f;
        __m128 a = partial(x, r0);
        __m128 b = partial(x + 1, r1);
        __m128 c = partial(x + 2, r2);
        __m128 d = partial(x + 3, r3);
        // After the transpose, lane j of a, b, c and d holds the four partial sums of pixel x + j,
        // so adding the registers gives four totals at once.
        _MM_TRANSPOSE4_PS(a, b, c, d);
        // The rests go in from registers: a vector loaded from four floats just stored would
        // wait for the stores.
        const __m128 sums =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(c, d)), _mm_setr_ps(r0, r1, r2, r3));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), toSamples(sums));
    }
    // The last outSize % 4 pixels, summed across lanes one at a time.
    for (; x < outSize; ++x) {
        float rest = 0.0f;
        __m128 sum = partial(x, rest);
        sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
        sum = _mm_add_ss(sum, _mm_shuffle_ps(sum, sum, 1));
        dst[x] = floatTo16(_mm_cvtss_f32(sum) + rest);
    }
}

// Eight samples at a time, every source row weighed in turn.
std::size_t resampleColumnsSse2(const uchar* rows, qsizetype stride, quint16* dst,
                                std::size_t count, const AxisWeights& w, int y) {
    const std::size_t taps = std::size_t(w.taps);
    const float* k = &w.weights[std::size_t(y) * taps];
    const uchar* first = rows + w.first[std::size_t(y)] * stride;
    std::size_t i = 0;
    // Eight samples per block, as two groups of four floats; i counts 16-bit samples while stride
    // stays in bytes.
    for (; i + 8 <= count; i += 8) {
        __m128 low = _mm_setzero_ps();
        __m128 high = _mm_setzero_ps();
        for (std::size_t t = 0; t < taps; ++t) {
            const auto* row = reinterpret_cast<const quint16*>(first + qsizetype(t) * stride) + i;
            const __m128 weight = _mm_set1_ps(k[t]);
            low = _mm_add_ps(low, _mm_mul_ps(fourSamples(row), weight));
            high = _mm_add_ps(high, _mm_mul_ps(fourSamples(row + 4), weight));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_unpacklo_epi64(toSamples(low), toSamples(high)));
    }
    return i;
}

#endif

}  // namespace

// Changes the path of every later call, since the one global flag is read by useAvx2 and by the
// 16-bit column check.
void setWideVectors(bool on) {
    g_wideVectors = on;
}

namespace {

// The widest passes every x86-64 has (the plain ones elsewhere).
template <typename Sample>
void resampleRowBaseline(const Sample* src, Sample* dst, int channels, const AxisWeights& w) {
#ifdef QUARZO_RESAMPLE_SSE2
    // Only 4 is told apart: every other channel count takes the one-channel code.
    if (channels == 4)
        resampleRow4(src, dst, w);
    else
        resampleRow1(src, dst, w);
#else
    const int outSize = int(w.first.size());
    if (channels == 4)
        resampleRowPlain<4>(src, dst, w, 0, outSize);
    else
        resampleRowPlain<1>(src, dst, w, 0, outSize);
#endif
}

}  // namespace

void resampleRow(const quint8* src, quint8* dst, int channels, const AxisWeights& w) {
    if (channels == 4 && useAvx2()) {
        // AVX2 handles as many output pixels as it does and returns that count; the plain loop
        // finishes from there. One-channel 8-bit rows have no AVX2 path.
        const int done = avx2::resampleRow4(src, dst, w);
        resampleRowPlain<4>(src, dst, w, done, int(w.first.size()));
        return;
    }
    resampleRowBaseline(src, dst, channels, w);
}

void resampleRow(const quint16* src, quint16* dst, int channels, const AxisWeights& w) {
    // 16-bit rows never use AVX2; they go straight to the SSE2 or plain code.
    resampleRowBaseline(src, dst, channels, w);
}

void resampleColumns(const uchar* rows, qsizetype stride, quint8* dst, std::size_t count,
                     const AxisWeights& w, int y) {
    std::size_t done = 0;
    // At most one vector path runs; without either, done stays 0 and the plain loop does the whole
    // row.
    if (useAvx2())
        done = avx2::resampleColumns(rows, stride, dst, count, w, y);
#ifdef QUARZO_RESAMPLE_SSE2
    else
        done = resampleColumnsSse2(rows, stride, dst, count, w, y);
#endif
    resampleColumnsPlain(rows, stride, dst, done, count, w, y);
}

void resampleColumns(const uchar* rows, qsizetype stride, quint16* dst, std::size_t count,
                     const AxisWeights& w, int y) {
    std::size_t done = 0;
    // The 16-bit AVX2 column code also needs FMA, so this checks for it separately rather than
    // through useAvx2.
    if (g_wideVectors && avx2::availableWithFma())
        done = avx2::resampleColumns(rows, stride, dst, count, w, y);
#ifdef QUARZO_RESAMPLE_SSE2
    else
        done = resampleColumnsSse2(rows, stride, dst, count, w, y);
#endif
    const std::size_t taps = std::size_t(w.taps);
    const float* k = &w.weights[std::size_t(y) * taps];
    const uchar* first = rows + w.first[std::size_t(y)] * stride;
    // Scalar tail for the samples past the last full vector block, rounded by floatTo16.
    for (std::size_t i = done; i < count; ++i) {
        float sum = 0.0f;
        for (std::size_t t = 0; t < taps; ++t)
            sum += k[t] * float(reinterpret_cast<const quint16*>(first + qsizetype(t) * stride)[i]);
        dst[i] = floatTo16(sum);
    }
}

}  // namespace quarzo::geometry
