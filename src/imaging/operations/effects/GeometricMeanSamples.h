#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace quarzo::effect_pixels {

// The geometric mean of windows of `count` samples, exp(mean(log(v + 1))) - 1 rounded and
// bounded to 0..maxValue, in integers: log(v + 1) in fixed point with `fractionBits()` bits
// (a table of every sample value), window sums of those in 64 bits, and each sum turned into its
// sample by a vectorised exponential, checked where it falls near a rounding boundary against
// the thresholds count * log(k + 0.5) at which sample k begins. The fixed-point sums are
// within count * 2^-(bits + 1) of the exact sum of logs, far below the gaps between thresholds,
// so the samples are those of the exact means except for a mean within about 1e-13 of a
// threshold, where a sum of doubles is no nearer the truth.
class GeometricMeanSamples {
  public:
    GeometricMeanSamples(int maxValue, qint64 count);

    // The tables for `maxValue` and `count`, made once and shared: the 16-bit ones take about a
    // millisecond to make, as long as a small stipple itself. The last few are kept.
    static std::shared_ptr<const GeometricMeanSamples> shared(int maxValue, qint64 count);

    int fractionBits() const { return m_bits; }
    // log(v + 1) in fixed point for every sample value v.
    const qint64* logs() const { return m_logs.data(); }

    // The samples of `n` window sums.
    void samples(const qint64* sums, quint8* out, qsizetype n) const;
    void samples(const qint64* sums, quint16* out, qsizetype n) const;

    // The smallest window sum of sample k (1 .. maxValue).
    qint64 threshold(int k) const { return m_thresholds[size_t(k)]; }

    // The sample of one window sum, found by bisection of the thresholds: the plain form that
    // samples() must agree with.
    int sampleBySearch(qint64 sum) const;

  private:
    // Each sample checked against the thresholds beside it.
    template <typename T>
    void settleNearBoundaries(const qint64* sums, T* out, qsizetype n) const;

    int m_maxValue;
    qint64 m_count;
    int m_bits;
    double m_toExponent;               // sum -> log2 of exp(mean)
    std::vector<qint64> m_logs;        // maxValue + 1 entries
    std::vector<qint64> m_thresholds;  // maxValue + 2: sample k for [thresholds[k], [k + 1])
};

}  // namespace quarzo::effect_pixels
