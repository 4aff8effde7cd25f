#include "imaging/operations/effects/EffectImages.h"
#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/operations/effects/ExtremeFilters.h"
#include "imaging/operations/effects/GeometricMeanSamples.h"
#include "imaging/operations/effects/SampleKernels.h"
#include "imaging/operations/effects/StippleRows.h"
#include "imaging/operations/effects/TableColumnSums.h"
#include "imaging/operations/filters/VectorClones.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace quarzo {

using namespace effect_pixels;
using namespace stipple;

namespace {

enum Filter { ArithmeticMean = 0, Minimum = 1, Maximum = 2, GeometricMean = 3, YpMean = 4 };

// lround() of a value already clamped to 0..max (halves away from zero), without a call.
inline double roundNonNegative(double v) {
    const double whole = double(qint64(v));
    return whole + double(v - whole >= 0.5);
}

// ----- the means -----

// Running sums along a padded row of column sums of one channel: `sums` gets the sum over the
// window of each output sample. The additions are made in a fixed order (the first window from
// its left end, then one sample in, one out), so sums of doubles come out the same to the last
// bit as in any plain loop that adds in that order.
template <typename S>
QUARZO_KERNEL_INLINE void windowSumsOfSamples(const S* padded, int width, int radius, S* sums) {
    S sum = 0;
    for (int k = 0; k < 2 * radius + 1; ++k)
        sum += padded[k];
    for (int x = 0; x + 1 < width; ++x) {
        sums[x] = sum;
        sum += padded[x + 2 * radius + 1] - padded[x];
    }
    sums[width - 1] = sum;
}

// The same for pixels of four channels, one vector of four sums per pixel: lane by lane the
// same operations in the same order.
template <typename S>
QUARZO_KERNEL_INLINE void windowSumsOfPixels(const S* padded, int width, int radius, S* sums) {
    typedef S Lanes __attribute__((vector_size(4 * sizeof(S))));
    Lanes sum, entering, leaving;
    std::memcpy(&sum, padded, sizeof sum);
    for (int k = 1; k < 2 * radius + 1; ++k) {
        std::memcpy(&entering, padded + qsizetype(k) * 4, sizeof entering);
        sum += entering;
    }
    for (int x = 0; x + 1 < width; ++x) {
        std::memcpy(sums + qsizetype(x) * 4, &sum, sizeof sum);
        std::memcpy(&entering, padded + qsizetype(x + 2 * radius + 1) * 4, sizeof entering);
        std::memcpy(&leaving, padded + qsizetype(x) * 4, sizeof leaving);
        sum += entering - leaving;
    }
    std::memcpy(sums + qsizetype(width - 1) * 4, &sum, sizeof sum);
}

// The same for one channel of whole numbers, through the row's prefix sums (exact, as every
// window sum fits its type).
template <typename S>
inline void slidingSumsOf(const S* padded, int width, int radius, S* sums) {
    // Sums of logs are never negative: signed sums have the same bits as unsigned ones.
    using Unsigned = std::make_unsigned_t<S>;
    sample_kernels::slidingSums(reinterpret_cast<const Unsigned*>(padded), width + 2 * radius,
                                2 * radius + 1, reinterpret_cast<Unsigned*>(sums));
}

template <typename S>
QUARZO_KERNEL_INLINE void windowSumsOfAny(const S* padded, int width, int channels, int radius,
                                          S* sums) {
    if (channels == 4)
        windowSumsOfPixels<S>(padded, width, radius, sums);
    else if constexpr (std::is_integral_v<S>)
        slidingSumsOf(padded, width, radius, sums);
    else
        windowSumsOfSamples<S>(padded, width, radius, sums);
}

// The clones give the four channels of a pixel one vector.
QUARZO_VECTOR_CLONES void windowSumsOf(const quint32* padded, int width, int channels, int radius,
                                       quint32* sums) {
    windowSumsOfAny(padded, width, channels, radius, sums);
}
QUARZO_VECTOR_CLONES void windowSumsOf(const quint64* padded, int width, int channels, int radius,
                                       quint64* sums) {
    windowSumsOfAny(padded, width, channels, radius, sums);
}
QUARZO_VECTOR_CLONES void windowSumsOf(const qint64* padded, int width, int channels, int radius,
                                       qint64* sums) {
    windowSumsOfAny(padded, width, channels, radius, sums);
}
QUARZO_VECTOR_CLONES void windowSumsOf(const double* padded, int width, int channels, int radius,
                                       double* sums) {
    windowSumsOfAny(padded, width, channels, radius, sums);
}

// The means of a square window: the column sums of a band are kept from row to row (one row
// in, one row out) and each output row is a running sum along them, so the cost per sample
// is constant for any window. Beyond the border the image is mirrored. `S` is the type of the
// sums: an integer for the arithmetic mean (exact, rounded once) and for the fixed-point logs of
// the geometric mean, a double for the squares of the power mean. `add(column, v)` adds f(v),
// `move(column, in, out)` adds f(in) - f(out), and `finish(sums, out, n)` turns window sums
// into samples.
template <typename T, typename S, typename Add, typename Move, typename Finish>
void meanBand(SourceRows& source, const TargetRows& result, const ChannelOrder& order, int radius,
              int first, int end, Add add, Move move, Finish finish) {
    const int width = source.width();
    const int channels = order.step;
    const qsizetype rowSamples = qsizetype(width) * channels;
    const auto row = [&](int y) { return source.row<T>(y); };
    // The column sums lie between their mirrored pixels, which are filled in for each row.
    std::vector<S> padded(size_t(qsizetype(width + 2 * radius) * channels), S(0));
    S* const columns = padded.data() + qsizetype(radius) * channels;
    std::vector<S> sums(static_cast<size_t>(rowSamples));
    for (int y = first - radius; y <= first + radius; ++y)
        add(columns, row(y), rowSamples);
    for (int y = first; y < end; ++y) {
        T* out = result.row<T>(y);
        padEdges(padded.data(), width, channels, radius);
        windowSumsOf(padded.data(), width, channels, radius, sums.data());
        finish(sums.data(), out, rowSamples);
        restoreCopied(row(y), out, width, order);
        if (y + 1 < end)
            move(columns, row(y + radius + 1), row(y - radius), rowSamples);
    }
}

// The arithmetic mean, in integers: the sums are exact, and (sum + (n - 1) / 2) / n for an odd
// count n rounds as lround(sum / n) does (no window mean lies on a half).
template <typename T, typename S>
void arithmeticMeanBand(SourceRows& source, const TargetRows& result, const ChannelOrder& order,
                        int radius, int first, int end) {
    const qint64 count = qint64(2 * radius + 1) * (2 * radius + 1);
    const double divisor = double(count);
    const S half = S(count / 2);
    const auto add = [](S* columns, const T* in, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            columns[i] += in[i];
    };
    const auto move = [](S* columns, const T* in, const T* out, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            columns[i] += S(in[i]) - S(out[i]);
    };
    if constexpr (sizeof(S) == 4) {
        if (sample_kernels::meansByReciprocalAreExact(count, order.maxValue())) {
            return meanBand<T, S>(source, result, order, radius, first, end, add, move,
                                  [=](const S* sums, T* out, qsizetype n) {
                                      sample_kernels::meansByReciprocal(sums, out, n,
                                                                        qint32(count));
                                  });
        }
    }
    meanBand<T, S>(source, result, order, radius, first, end, add, move,
                   [=](const S* sums, T* out, qsizetype n) {
                       // The quotient of integers below 2^53 by a divisor below 2^33 in
                       // doubles: the truncated double quotient is the integer one.
                       for (qsizetype i = 0; i < n; ++i)
                           out[i] = T(qint64(double(sums[i] + half) / divisor));
                   });
}

// The geometric and power means: sums of f(v) (doubles, or fixed point in integers), f from a
// table of every sample value, and `finish(sums, out, n)` back to samples.
template <typename T, typename S, typename Finish>
void transformedMeanBand(SourceRows& source, const TargetRows& result, const ChannelOrder& order,
                         int radius, const S* f, int first, int end, Finish finish) {
    meanBand<T, S>(
        source, result, order, radius, first, end,
        [f](S* columns, const T* in, qsizetype n) { addFromTable(columns, in, n, f); },
        [f](S* columns, const T* in, const T* out, qsizetype n) {
            moveFromTable(columns, in, out, n, f);
        },
        finish);
}

// g(sum / count), rounded and bounded to the sample range.
template <typename T, typename Back>
auto finishThrough(int radius, const ChannelOrder& order, Back back) {
    const double count = double(2 * radius + 1) * double(2 * radius + 1);
    const double maxValue = order.maxValue();
    return [=](const double* sums, T* out, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = T(roundNonNegative(std::clamp(back(sums[i] / count), 0.0, maxValue)));
    };
}

template <typename T>
std::vector<double> valueTable(const ChannelOrder& order, double (*forward)(double)) {
    std::vector<double> table(size_t(order.maxValue()) + 1);
    for (size_t v = 0; v < table.size(); ++v)
        table[v] = forward(double(v));
    return table;
}

// The neighbourhood filter of one band of rows, from `pixels` into `result`.
template <typename T>
class NeighbourhoodFilter {
  public:
    NeighbourhoodFilter(const ChannelOrder& order, int radius, int filter)
        : m_order(order), m_radius(radius), m_filter(filter) {
        if (filter == GeometricMean) {
            // exp(mean(log(v + 1))) - 1: zeros take part without a log of 0.
            m_geometric = GeometricMeanSamples::shared(order.maxValue(),
                                                       qint64(2 * radius + 1) * (2 * radius + 1));
        }
        else if (filter == YpMean)
            m_table = valueTable<T>(order, [](double v) { return v * v; });
        const qint64 count = qint64(2 * radius + 1) * (2 * radius + 1);
        m_wideSums = double(order.maxValue() + 1) * double(count) >= 4294967295.0;
    }

    // How many consecutive source rows a band of `bandRows` rows uses at once.
    int rowsInUse(int bandRows) const {
        if (m_filter == Minimum || m_filter == Maximum)
            return extremeRowsInUse(m_radius, bandRows);
        return 2 * m_radius + 2;  // the window and the row that enters it
    }

    void run(SourceRows& source, const TargetRows& result, int first, int end) const {
        switch (m_filter) {
            case Minimum:
            case Maximum:
                return extremeBand<T>(source, result, m_order, m_radius, m_filter == Maximum, first,
                                      end);
            case GeometricMean:
                return transformedMeanBand<T>(
                    source, result, m_order, m_radius, m_geometric->logs(), first, end,
                    [this](const qint64* sums, T* out, qsizetype n) {
                        m_geometric->samples(sums, out, n);
                    });
            case YpMean:
                return transformedMeanBand<T>(
                    source, result, m_order, m_radius, m_table.data(), first, end,
                    finishThrough<T>(m_radius, m_order,
                                     [](double m) { return std::sqrt(std::max(0.0, m)); }));
            default:
                if (m_wideSums)
                    return arithmeticMeanBand<T, quint64>(source, result, m_order, m_radius, first,
                                                          end);
                return arithmeticMeanBand<T, quint32>(source, result, m_order, m_radius, first,
                                                      end);
        }
    }

  private:
    ChannelOrder m_order;
    int m_radius;
    int m_filter;
    bool m_wideSums = false;
    std::vector<double> m_table;
    std::shared_ptr<const GeometricMeanSamples> m_geometric;
};

}  // namespace

Result<Image> stippleImage(const Image& image, int size, int filter, bool filterFirst,
                           ProgressReporter& progress) {
    const QString source = QStringLiteral("Effects.Stipple");
    if (filter < ArithmeticMean || filter > YpMean)
        return invalidValue(QStringLiteral("Invalid stipple filter %1").arg(filter), source);
    Result<Image> working = workingImage(image, source);
    if (!working)
        return working;
    const QImage& pixels = working->pixels();
    const ChannelOrder order = channelOrder(pixels.format());
    // The window's radius, bounded by the image so that the mirrored border stays defined.
    const int radius = std::clamp(std::max(0, size) / 10, 0,
                                  std::max(0, std::min(pixels.width(), pixels.height()) - 1));
    Result<QImage> allocated = allocateLike(pixels, source);
    if (!allocated)
        return allocated.error();
    QImage result = std::move(allocated).value();
    if (!progress.report(10))
        return cancelled(source);
    const TargetRows target(result);
    const bool done = withSampleType(order, [&](auto sample) {
        using T = decltype(sample);
        const NeighbourhoodFilter<T> neighbourhood(order, radius, filter);
        return forEachRowBandStepwise(
            pixels.height(),
            [&](int first, int end) {
                if (filterFirst) {
                    ImageRows rows(pixels);
                    neighbourhood.run(rows, target, first, end);
                    RowDots dots(pixels.width(), order);
                    for (int y = first; y < end; ++y)
                        dots.copyDotted(target.row<uchar>(y), target.row<uchar>(y), y);
                } else {
                    // The filter reads the dots in its neighbours.
                    DottedRows rows(pixels, order, neighbourhood.rowsInUse(end - first));
                    neighbourhood.run(rows, target, first, end);
                }
            },
            progress, 10, 90);
    });
    if (!done || !progress.report(90))
        return cancelled(source);
    return withPixels(*working, std::move(result));
}

}  // namespace quarzo
