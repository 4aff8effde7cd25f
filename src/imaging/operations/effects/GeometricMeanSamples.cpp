#include "imaging/operations/effects/GeometricMeanSamples.h"

#include "imaging/operations/filters/VectorClones.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

namespace quarzo::effect_pixels {

namespace {

// Room for the largest window sum: below 2^62, so that running sums never overflow.
constexpr int kSumBits = 62;
constexpr int kMostFractionBits = 56;

int fractionBitsFor(int maxValue, qint64 count) {
    const long double largest = std::log(static_cast<long double>(maxValue) + 1.0L) * count;
    int bits = kMostFractionBits;
    while (bits > 0 && std::ldexp(largest, bits) >= std::ldexp(1.0L, kSumBits))
        --bits;
    return bits;
}

// The natural logs the fixed-point tables are scaled from, worked out once per sample size.
struct NaturalLogs {
    explicit NaturalLogs(int maxValue)
        : ofNext(size_t(maxValue) + 1), ofHalf(size_t(maxValue) + 1) {
        for (int v = 0; v <= maxValue; ++v) {
            ofNext[size_t(v)] = std::log(static_cast<long double>(v) + 1.0L);
            ofHalf[size_t(v)] = std::log(static_cast<long double>(v) + 0.5L);
        }
    }
    std::vector<long double> ofNext;  // log(v + 1)
    std::vector<long double> ofHalf;  // log(v + 0.5)
};

// The logs of every sample value up to `maxValue` (at most 65535).
const NaturalLogs& naturalLogs(int maxValue) {
    static const NaturalLogs bytes(255);
    static const NaturalLogs words(65535);
    return maxValue <= 255 ? bytes : words;
}

// Rounding boundaries nearer than this to exp(mean) - 1 are settled by the thresholds instead.
constexpr double kNearBoundary = 1e-7;

// The sample of each window sum from exp(mean) = 2^t, t split into a whole power of two and a
// remainder within half a step whose exponential is a series of ten terms: within 3e-13 relative
// of the exponential of the fixed-point mean, so under 2e-8 from it for any 16-bit sample. Only
// values closer than kNearBoundary to a rounding boundary could round the wrong way: the
// function returns whether there were any, for a second look through the thresholds. No table
// lookups, so the loop vectorises whole.
template <typename T>
QUARZO_KERNEL_INLINE bool samplesOf(const qint64* __restrict sums, T* __restrict out, qsizetype n,
                                    double toExponent, int maxValue) {
    constexpr double kLn2 = 0.6931471805599453;
    qint32 near = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Sums are never negative, nor are their exponents (0 .. 16).
        const double t = double(sums[i]) * toExponent;
        const qint32 whole = qint32(t + 0.5);
        const double g = (t - double(whole)) * kLn2;  // |g| <= ln 2 / 2
        double series = 1.0 / 3628800;
        series = series * g + 1.0 / 362880;
        series = series * g + 1.0 / 40320;
        series = series * g + 1.0 / 5040;
        series = series * g + 1.0 / 720;
        series = series * g + 1.0 / 120;
        series = series * g + 1.0 / 24;
        series = series * g + 1.0 / 6;
        series = series * g + 1.0 / 2;
        series = series * g + 1.0;
        series = series * g + 1.0;
        const double power = std::bit_cast<double>(quint64(qint64(whole) + 1023) << 52);
        // exp(mean) - 1 rounds to k for exp(mean) in [k + 0.5, k + 1.5).
        const double shifted = series * power - 0.5;
        const qint32 k = qint32(shifted);
        const double fraction = shifted - double(k);
        near |= qint32(fraction < kNearBoundary) | qint32(fraction > 1.0 - kNearBoundary);
        out[i] = T(std::min(k, qint32(maxValue)));
    }
    return near != 0;
}

// Rounding boundaries nearer than this to exp(mean) - 1 are settled by the thresholds instead,
// for bytesOf() below.
constexpr float kNearBoundaryInFloats = 2e-3f;

// The byte of each window sum as samplesOf() finds it, in floats, sixteen to a vector. For
// samples up to 255 floats are within about 3e-4 of the exponential (the sum and the scale
// rounded to 24 bits, under 2e-7 relative on an exponent of at most 8, so under 1.2e-6
// relative on the power; a series of eight terms, its remainder under 6e-9; the roundings of
// the series): `near` marks the samples within kNearBoundaryInFloats of a rounding boundary,
// which the thresholds settle one by one.
QUARZO_KERNEL_INLINE void bytesOf(const qint64* __restrict sums, quint8* __restrict out,
                                  quint8* __restrict near, qsizetype n, float toExponent) {
    constexpr float kLn2 = 0.6931471805599453f;
    for (qsizetype i = 0; i < n; ++i) {
        const float t = float(sums[i]) * toExponent;  // 0 .. 8
        const qint32 whole = qint32(t + 0.5f);
        const float g = (t - float(whole)) * kLn2;  // |g| <= ln 2 / 2
        float series = 1.0f / 5040;
        series = series * g + 1.0f / 720;
        series = series * g + 1.0f / 120;
        series = series * g + 1.0f / 24;
        series = series * g + 1.0f / 6;
        series = series * g + 1.0f / 2;
        series = series * g + 1.0f;
        series = series * g + 1.0f;
        const float power = std::bit_cast<float>(quint32(whole + 127) << 23);
        const float shifted = series * power - 0.5f;
        const qint32 k = qint32(shifted);
        const float fraction = shifted - float(k);
        near[i] = quint8(fraction < kNearBoundaryInFloats) |
                  quint8(fraction > 1.0f - kNearBoundaryInFloats);
        out[i] = quint8(std::min(k, qint32(255)));
    }
}

QUARZO_VECTOR_CLONES void samples8(const qint64* sums, quint8* out, quint8* near, qsizetype n,
                                   float toExponent) {
    bytesOf(sums, out, near, n, toExponent);
}
QUARZO_VECTOR_CLONES bool samples16(const qint64* sums, quint16* out, qsizetype n,
                                    double toExponent, int maxValue) {
    return samplesOf<quint16>(sums, out, n, toExponent, maxValue);
}

}  // namespace

GeometricMeanSamples::GeometricMeanSamples(int maxValue, qint64 count)
    : m_maxValue(maxValue),
      m_count(count),
      m_bits(fractionBitsFor(maxValue, count)),
      m_logs(size_t(maxValue) + 1),
      m_thresholds(size_t(maxValue) + 2) {
    const NaturalLogs& natural = naturalLogs(maxValue);
    const long double one = std::ldexp(1.0L, m_bits);
    for (int v = 0; v <= maxValue; ++v)
        m_logs[size_t(v)] = qint64(std::floor(natural.ofNext[size_t(v)] * one + 0.5L));
    // Sample k >= 1 begins where the sum of logs reaches count * log(k + 0.5).
    m_thresholds.front() = 0;
    for (int k = 1; k <= maxValue; ++k)
        m_thresholds[size_t(k)] = qint64(std::ceil(natural.ofHalf[size_t(k)] * one * count));
    m_thresholds.back() = std::numeric_limits<qint64>::max();
    m_toExponent = double(1.0L / (one * count * std::log(2.0L)));
}

std::shared_ptr<const GeometricMeanSamples> GeometricMeanSamples::shared(int maxValue,
                                                                         qint64 count) {
    constexpr size_t kKept = 4;
    static std::mutex mutex;
    static std::deque<std::shared_ptr<const GeometricMeanSamples>> kept;
    const std::lock_guard lock(mutex);
    for (const auto& tables : kept)
        if (tables->m_maxValue == maxValue && tables->m_count == count)
            return tables;
    kept.push_front(std::make_shared<const GeometricMeanSamples>(maxValue, count));
    if (kept.size() > kKept)
        kept.pop_back();
    return kept.front();
}

void GeometricMeanSamples::samples(const qint64* sums, quint8* out, qsizetype n) const {
    static thread_local std::vector<quint8> near;
    near.resize(size_t(n));
    samples8(sums, out, near.data(), n, float(m_toExponent));
    const qint64* thresholds = m_thresholds.data();
    const quint8* const first = near.data();
    const quint8* const end = first + n;
    for (const quint8* at = first; at < end; ++at) {
        at = static_cast<const quint8*>(std::memchr(at, 1, size_t(end - at)));
        if (!at)
            break;
        const qsizetype i = at - first;
        int k = out[i];
        k += int(sums[i] >= thresholds[k + 1]) - int(sums[i] < thresholds[k]);
        out[i] = quint8(k);
    }
}

void GeometricMeanSamples::samples(const qint64* sums, quint16* out, qsizetype n) const {
    if (samples16(sums, out, n, m_toExponent, m_maxValue))
        settleNearBoundaries(sums, out, n);
}

template <typename T>
void GeometricMeanSamples::settleNearBoundaries(const qint64* sums, T* out, qsizetype n) const {
    const qint64* thresholds = m_thresholds.data();
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 sum = sums[i];
        int k = out[i];
        // The series lands within one of the sample.
        k += int(sum >= thresholds[k + 1]) - int(sum < thresholds[k]);
        out[i] = T(k);
    }
}

int GeometricMeanSamples::sampleBySearch(qint64 sum) const {
    const auto past = std::upper_bound(m_thresholds.begin(), m_thresholds.end(), sum);
    return int(past - m_thresholds.begin()) - 1;
}

}  // namespace quarzo::effect_pixels
