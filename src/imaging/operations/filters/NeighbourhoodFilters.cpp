// Neighbourhood filters: each output sample depends on the samples around it. Rows are read
// through padded copies (mirrored at the border), so the inner loops have no edge cases, and
// all arithmetic is on integers, so a band gives the same result whichever thread runs it.

#include "imaging/operations/filters/FilterImages.h"
#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/NeighbourhoodRuns.h"
#include "imaging/operations/filters/RowKernels.h"
#include "imaging/operations/filters/SampleRows.h"
#include "imaging/RowBands.h"
#include "imaging/TypeConversion.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

namespace quarzo {

namespace {

using namespace filter_pixels;

// Sample weights of one axis of a separable blur: binomial (1 2 1, 1 4 6 4 1 ...) or flat.
std::vector<quint32> blurWeights(int size, bool weighted) {
    std::vector<quint32> weights(size_t(size), 1);
    if (weighted) {
        for (int k = 1; k < size; ++k)
            weights[size_t(k)] = weights[size_t(k - 1)] * quint32(size - k) / quint32(k);
    }
    return weights;
}

// numerator / denominator rounded to nearest, halves up (denominator > 0).
inline qint64 roundedDivision(qint64 numerator, qint64 denominator) {
    const qint64 shifted = numerator + denominator / 2;
    const qint64 quotient = shifted / denominator;
    return quotient * denominator > shifted ? quotient - 1 : quotient;
}

// Runs a 3-wide row kernel over the rows `ys` (one output row): `part(sources, at, length)`
// computes the samples at..at + length - 1, each source pointing one pixel before sample `at`
// of its row. The pixels between the first and the last are read in place; those two through
// mirrored copies of their neighbours.
template <typename T, size_t N, typename Part>
void forEachRowPart(const SampleRows<T>& rows, const std::array<int, N>& ys, const Part& part) {
    const int step = rows.layout().step;
    const qsizetype inner = rows.samplesPerRow() - 2 * step;
    std::array<const T*, N> sources;
    if (inner > 0) {
        for (size_t k = 0; k < N; ++k)
            sources[k] = rows.source(ys[k]);
        part(sources, step, inner);
    }
    T three[N][12];  // three pixels of at most four samples
    for (int x : {0, rows.width() - 1}) {
        for (size_t k = 0; k < N; ++k) {
            rows.threePixels(ys[k], x, three[k]);
            sources[k] = three[k];
        }
        part(sources, qsizetype(x) * step, step);
    }
}

// Sum type of a 1 2 1 row of samples: 16 bits hold 4 * 255 * 4, 32 bits 4 * 65535 * 4.
template <typename T>
using BinomialSum = std::conditional_t<sizeof(T) == 1, quint16, quint32>;

// out = v + percent% * (blur(v) - v), clamped: soften with a positive percent, sharpen (unsharp
// masking) with a negative one.
struct BlurBlend {
    std::vector<quint32> weights;
    int percent = 0;

    template <typename T>
    void operator()(const SampleRows<T>& rows, int first, int end) const {
        if (weights == std::vector<quint32>{1, 2, 1})
            binomial3(rows, first, end);
        else
            anySize(rows, first, end);
    }

    // The common 3x3 binomial case through the vectorised row kernels.
    template <typename T>
    void binomial3(const SampleRows<T>& rows, int first, int end) const {
        using Sum = BinomialSum<T>;
        const qsizetype count = rows.samplesPerRow();
        const int step = rows.layout().step;
        std::vector<Sum> sums(size_t(3 * count));
        Sum* ring[3] = {sums.data(), sums.data() + count, sums.data() + 2 * count};
        auto horizontal = [&](int y, Sum* target) {
            forEachRowPart(rows, std::array<int, 1>{y},
                           [&](const auto& source, qsizetype at, qsizetype length) {
                               row_kernels::binomialSums(source[0], target + at, length, step);
                           });
        };
        horizontal(first - 1, ring[0]);
        horizontal(first, ring[1]);
        for (int y = first; y < end; ++y) {
            horizontal(y + 1, ring[2]);
            row_kernels::blendWithBinomialBlur(ring[0], ring[1], ring[2], rows.source(y),
                                               rows.target(y), count, percent);
            rows.keepAlpha(y);
            std::rotate(ring, ring + 1, ring + 3);
        }
    }

    template <typename T>
    void anySize(const SampleRows<T>& rows, int first, int end) const {
        const int radius = int(weights.size() / 2);
        const int window = int(weights.size());
        const qsizetype count = rows.samplesPerRow();
        const int step = rows.layout().step;
        quint64 weightSum = 0;
        for (quint32 w : weights)
            weightSum += w;
        const qint64 area = qint64(weightSum * weightSum);
        const qint64 maxValue = SampleRows<T>::kMaxValue;

        std::vector<T> padded(size_t(rows.paddedLength(radius)));
        // Horizontal sums of the rows y - radius .. y + radius, in a ring indexed by row mod
        // window.
        std::vector<std::vector<quint32>> ring(size_t(window),
                                               std::vector<quint32>(size_t(count), 0));
        auto slot = [window](int y) { return size_t((y % window + window) % window); };
        auto horizontal = [&](int y) {
            rows.padRow(y, radius, padded.data());
            quint32* sums = ring[slot(y)].data();
            for (qsizetype i = 0; i < count; ++i) {
                quint32 s = 0;
                for (int k = 0; k < window; ++k)
                    s += weights[size_t(k)] * padded[size_t(i + qsizetype(k) * step)];
                sums[i] = s;
            }
        };
        for (int y = first - radius; y < first + radius; ++y)
            horizontal(y);
        for (int y = first; y < end; ++y) {
            horizontal(y + radius);
            const T* in = rows.source(y);
            T* out = rows.target(y);
            for (qsizetype i = 0; i < count; ++i) {
                quint64 s = 0;
                for (int k = 0; k < window; ++k)
                    s += quint64(weights[size_t(k)]) * ring[slot(y - radius + k)][size_t(i)];
                const qint64 v = in[i];
                const qint64 scaled = v * area;
                const qint64 value =
                    roundedDivision(scaled * 100 + (qint64(s) - scaled) * percent, 100 * area);
                out[i] = T(std::clamp<qint64>(value, 0, maxValue));
            }
            rows.keepAlpha(y);
        }
    }
};

struct Despeckle {
    template <typename T>
    void operator()(const SampleRows<T>& rows, int first, int end) const {
        const int step = rows.layout().step;
        for (int y = first; y < end; ++y) {
            T* out = rows.target(y);
            forEachRowPart(rows, std::array<int, 3>{y - 1, y, y + 1},
                           [&](const auto& source, qsizetype at, qsizetype length) {
                               row_kernels::despeckle(source[0], source[1], source[2], out + at,
                                                      length, step);
                           });
            rows.keepAlpha(y);
        }
    }
};

}  // namespace

Result<Image> sharpenImage(const Image& image, int amount, int size, bool weighted,
                           ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Sharpen");
    if (amount < 0 || amount > 1000)
        return invalidValueError(QStringLiteral("Sharpen amount must be 0..1000"), source);
    if (size < 3 || size > 9 || size % 2 == 0)
        return invalidValueError(QStringLiteral("Sharpen size must be 3, 5, 7 or 9"), source);
    return runOnSamples(image, BlurBlend{blurWeights(size, weighted), -amount}, progress, source);
}

Result<Image> softenImage(const Image& image, int amount, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Soften");
    if (amount < 0 || amount > 100)
        return invalidValueError(QStringLiteral("Soften amount must be 0..100"), source);
    return runOnSamples(image, BlurBlend{blurWeights(3, true), amount}, progress, source);
}

Result<Image> despeckleImage(const Image& image, ProgressReporter& progress) {
    return runOnSamples(image, Despeckle{}, progress, QStringLiteral("Filters.Despeckle"));
}

}  // namespace quarzo
