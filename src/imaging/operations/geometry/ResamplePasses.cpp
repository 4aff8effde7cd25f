#include "imaging/operations/geometry/ResamplePasses.h"

#include "imaging/operations/geometry/ResamplePassesAvx2.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUARZO_RESAMPLE_SSE2 1
#endif

namespace quarzo::geometry {

namespace {

bool g_wideVectors = true;

bool useAvx2() {
    return g_wideVectors && avx2::available();
}

constexpr int kFixedHalf = 1 << (kFixedWeightBits - 1);

quint8 fixedTo8(int sum) {
    return quint8(std::clamp(sum >> kFixedWeightBits, 0, 255));
}
quint16 floatTo16(float sum) {
    return quint16(std::clamp(sum + 0.5f, 0.0f, 65535.0f));
}

// Plain versions, for any channel count and for the ends of SIMD rows.
template <int channels>
void resampleRowPlain(const quint8* src, quint8* dst, const AxisWeights& w, int from, int to) {
    const std::size_t taps = std::size_t(w.taps);
    for (int x = from; x < to; ++x) {
        const quint8* s = src + std::size_t(w.first[std::size_t(x)]) * channels;
        const qint16* k = &w.fixed[std::size_t(x) * taps];
        int sum[channels];
        std::fill(sum, sum + channels, kFixedHalf);
        for (std::size_t t = 0; t < taps; ++t)
            for (int c = 0; c < channels; ++c)
                sum[c] += k[t] * s[t * channels + c];
        for (int c = 0; c < channels; ++c)
            dst[x * channels + c] = fixedTo8(sum[c]);
    }
}

template <int channels>
void resampleRowPlain(const quint16* src, quint16* dst, const AxisWeights& w) {
    const std::size_t taps = std::size_t(w.taps);
    const int outSize = int(w.first.size());
    for (int x = 0; x < outSize; ++x) {
        const quint16* s = src + std::size_t(w.first[std::size_t(x)]) * channels;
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
    return _mm_set1_epi32(int(quint16(first)) | (int(quint16(second)) << 16));
}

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
            const __m128i weights = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k + t));
            // p0 p2 p1 p3, then bytes of p0 with p1 and of p2 with p3.
            const __m128i spread = _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 1, 2, 0));
            const __m128i pairs = _mm_unpacklo_epi8(spread, _mm_srli_si128(spread, 8));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero),
                                                    _mm_shuffle_epi32(weights, 0x00)));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero),
                                                    _mm_shuffle_epi32(weights, 0x55)));
        }
        for (; t + 2 <= taps; t += 2) {
            const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 4 * t));
            const __m128i pairs = _mm_unpacklo_epi8(two, _mm_srli_si128(two, 4));
            sum = _mm_add_epi32(
                sum, _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), weightPair(k[t], k[t + 1])));
        }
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
            sum = _mm_add_epi32(
                sum,
                _mm_madd_epi16(eight, _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + t))));
        }
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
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
    for (; i + 16 <= count; i += 16) {
        __m128i s0 = _mm_set1_epi32(kFixedHalf);
        __m128i s1 = s0;
        __m128i s2 = s0;
        __m128i s3 = s0;
        for (std::size_t t = 0; t < taps; t += 2) {
            const bool pair = t + 1 < taps;
            const __m128i weights = weightPair(k[t], pair ? k[t + 1] : qint16(0));
            const uchar* row = first + qsizetype(t) * stride + qsizetype(i);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
            const __m128i b =
                pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + stride)) : zero;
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

#endif

}  // namespace

void setWideVectors(bool on) {
    g_wideVectors = on;
}

void resampleRow(const quint8* src, quint8* dst, int channels, const AxisWeights& w) {
    if (channels == 4 && useAvx2()) {
        const int done = avx2::resampleRow4(src, dst, w);
        resampleRowPlain<4>(src, dst, w, done, int(w.first.size()));
        return;
    }
#ifdef QUARZO_RESAMPLE_SSE2
    if (channels == 4)
        resampleRow4(src, dst, w);
    else
        resampleRow1(src, dst, w);
#else
    if (channels == 4)
        resampleRowPlain<4>(src, dst, w, 0, int(w.first.size()));
    else
        resampleRowPlain<1>(src, dst, w, 0, int(w.first.size()));
#endif
}

void resampleRow(const quint16* src, quint16* dst, int channels, const AxisWeights& w) {
    if (channels == 4)
        resampleRowPlain<4>(src, dst, w);
    else
        resampleRowPlain<1>(src, dst, w);
}

void resampleColumns(const uchar* rows, qsizetype stride, quint8* dst, std::size_t count,
                     const AxisWeights& w, int y) {
    std::size_t done = 0;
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
    // Chunks small enough for the sums to stay in the first-level cache.
    constexpr std::size_t kChunk = 1024;
    float sums[kChunk];
    const std::size_t taps = std::size_t(w.taps);
    const float* k = &w.weights[std::size_t(y) * taps];
    const uchar* first = rows + w.first[std::size_t(y)] * stride;
    for (std::size_t start = 0; start < count; start += kChunk) {
        const std::size_t n = std::min(kChunk, count - start);
        std::fill(sums, sums + n, 0.0f);
        for (std::size_t t = 0; t < taps; ++t) {
            if (k[t] == 0.0f)
                continue;
            const auto* row =
                reinterpret_cast<const quint16*>(first + qsizetype(t) * stride) + start;
            for (std::size_t i = 0; i < n; ++i)
                sums[i] += k[t] * float(row[i]);
        }
        for (std::size_t i = 0; i < n; ++i)
            dst[start + i] = floatTo16(sums[i]);
    }
}

}  // namespace quarzo::geometry
