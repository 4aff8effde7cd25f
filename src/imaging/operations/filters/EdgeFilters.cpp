// Filters that look at differences between neighbours: Sobel edge detection, emboss and the
// general convolution. Rows are read through padded copies mirrored at the border; the inner
// loops are plain float loops built for AVX-512, AVX2 and the baseline (VectorClones.h), and
// every pixel is computed with the same operations in the same order, so the result does not
// depend on the number of threads.

#include "imaging/operations/filters/AdjustmentImages.h"
#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/NeighbourhoodRuns.h"
#include "imaging/operations/filters/SampleRows.h"
#include "imaging/operations/filters/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quarzo {

namespace {

using namespace filter_pixels;

template <typename T>
QUARZO_KERNEL_INLINE T toSample(float v, float maxValue) {
    return T(std::clamp(v, 0.0f, maxValue) + 0.5f);
}

// Rows a, m, b point at the pixel of sample 0 in padded rows (one pixel of padding each side).
template <typename T>
QUARZO_KERNEL_INLINE void sobelRowOf(const T* __restrict a, const T* __restrict m,
                                     const T* __restrict b, T* __restrict out, qsizetype count,
                                     int step, float scale) {
    constexpr float kMax = float(std::numeric_limits<T>::max());
    for (qsizetype i = 0; i < count; ++i) {
        const qint32 gx = (qint32(a[i + step]) + 2 * qint32(m[i + step]) + qint32(b[i + step])) -
                          (qint32(a[i - step]) + 2 * qint32(m[i - step]) + qint32(b[i - step]));
        const qint32 gy = (qint32(b[i - step]) + 2 * qint32(b[i]) + qint32(b[i + step])) -
                          (qint32(a[i - step]) + 2 * qint32(a[i]) + qint32(a[i + step]));
        const float fx = float(gx), fy = float(gy);
        out[i] = toSample<T>(std::sqrt(fx * fx + fy * fy) * scale, kMax);
    }
}

QUARZO_VECTOR_CLONES
void sobelRow(const quint8* a, const quint8* m, const quint8* b, quint8* out, qsizetype count,
              int step, float scale) {
    sobelRowOf(a, m, b, out, count, step, scale);
}
QUARZO_VECTOR_CLONES
void sobelRow(const quint16* a, const quint16* m, const quint16* b, quint16* out, qsizetype count,
              int step, float scale) {
    sobelRowOf(a, m, b, out, count, step, scale);
}

// out = base + (ahead - behind) * factor; base is the sample itself when `self` is given.
template <typename T>
QUARZO_KERNEL_INLINE void embossRowOf(const T* __restrict ahead, const T* __restrict behind,
                                      const T* __restrict self, T* __restrict out, qsizetype count,
                                      float factor, float base) {
    constexpr float kMax = float(std::numeric_limits<T>::max());
    if (self) {
        for (qsizetype i = 0; i < count; ++i)
            out[i] =
                toSample<T>(float(self[i]) + (float(ahead[i]) - float(behind[i])) * factor, kMax);
    } else {
        for (qsizetype i = 0; i < count; ++i)
            out[i] = toSample<T>(base + (float(ahead[i]) - float(behind[i])) * factor, kMax);
    }
}

QUARZO_VECTOR_CLONES
void embossRow(const quint8* ahead, const quint8* behind, const quint8* self, quint8* out,
               qsizetype count, float factor, float base) {
    embossRowOf(ahead, behind, self, out, count, factor, base);
}
QUARZO_VECTOR_CLONES
void embossRow(const quint16* ahead, const quint16* behind, const quint16* self, quint16* out,
               qsizetype count, float factor, float base) {
    embossRowOf(ahead, behind, self, out, count, factor, base);
}

template <typename T>
QUARZO_KERNEL_INLINE void accumulateOf(const T* __restrict in, float* __restrict sums,
                                       qsizetype count, float weight) {
    for (qsizetype i = 0; i < count; ++i)
        sums[i] += weight * float(in[i]);
}
QUARZO_VECTOR_CLONES
void accumulate(const quint8* in, float* sums, qsizetype count, float weight) {
    accumulateOf(in, sums, count, weight);
}
QUARZO_VECTOR_CLONES
void accumulate(const quint16* in, float* sums, qsizetype count, float weight) {
    accumulateOf(in, sums, count, weight);
}

// One kernel row of `Columns` weights in one pass: sums[i] += sum of w[k] * in[i + k * step].
template <int Columns, typename T>
QUARZO_KERNEL_INLINE void accumulateRowOf(const T* __restrict in, float* __restrict sums,
                                          qsizetype count, const float* __restrict weights,
                                          int step) {
    float w[Columns];
    for (int k = 0; k < Columns; ++k)
        w[k] = weights[k];
    for (qsizetype i = 0; i < count; ++i) {
        float sum = sums[i];
        for (int k = 0; k < Columns; ++k)
            sum += w[k] * float(in[i + qsizetype(k) * step]);
        sums[i] = sum;
    }
}
QUARZO_VECTOR_CLONES
void accumulateRow3(const quint8* in, float* sums, qsizetype count, const float* w, int step) {
    accumulateRowOf<3>(in, sums, count, w, step);
}
QUARZO_VECTOR_CLONES
void accumulateRow3(const quint16* in, float* sums, qsizetype count, const float* w, int step) {
    accumulateRowOf<3>(in, sums, count, w, step);
}
QUARZO_VECTOR_CLONES
void accumulateRow5(const quint8* in, float* sums, qsizetype count, const float* w, int step) {
    accumulateRowOf<5>(in, sums, count, w, step);
}
QUARZO_VECTOR_CLONES
void accumulateRow5(const quint16* in, float* sums, qsizetype count, const float* w, int step) {
    accumulateRowOf<5>(in, sums, count, w, step);
}

template <typename T>
QUARZO_KERNEL_INLINE void finishOf(const float* __restrict sums, T* __restrict out, qsizetype count,
                                   float scale, float bias) {
    constexpr float kMax = float(std::numeric_limits<T>::max());
    for (qsizetype i = 0; i < count; ++i)
        out[i] = toSample<T>(sums[i] * scale + bias, kMax);
}
QUARZO_VECTOR_CLONES
void finish(const float* sums, quint8* out, qsizetype count, float scale, float bias) {
    finishOf(sums, out, count, scale, bias);
}
QUARZO_VECTOR_CLONES
void finish(const float* sums, quint16* out, qsizetype count, float scale, float bias) {
    finishOf(sums, out, count, scale, bias);
}

// The fourth sample of a 4-sample pixel is alpha (ARGB32, RGBA64) or the constant 255 of RGB32:
// neither is filtered.
template <typename T>
void keepFourthSample(const SampleRows<T>& rows, int y) {
    if (rows.layout().step != 4)
        return;
    const T* in = rows.source(y);
    T* out = rows.target(y);
    const qsizetype count = rows.samplesPerRow();
    for (qsizetype i = 3; i < count; i += 4)
        out[i] = in[i];
}

struct Sobel {
    float scale;

    template <typename T>
    void operator()(const SampleRows<T>& rows, int first, int end) const {
        const qsizetype length = rows.paddedLength(1);
        const int step = rows.layout().step;
        std::vector<T> buffer(size_t(3 * length));
        T* ring[3] = {buffer.data(), buffer.data() + length, buffer.data() + 2 * length};
        rows.padRow(first - 1, 1, ring[0]);
        rows.padRow(first, 1, ring[1]);
        for (int y = first; y < end; ++y) {
            rows.padRow(y + 1, 1, ring[2]);
            sobelRow(ring[0] + step, ring[1] + step, ring[2] + step, rows.target(y),
                     rows.samplesPerRow(), step, scale);
            keepFourthSample(rows, y);
            std::rotate(ring, ring + 1, ring + 3);
        }
    }
};

struct Emboss {
    int dx;
    int dy;
    float factor;
    bool asTexture;

    template <typename T>
    void operator()(const SampleRows<T>& rows, int first, int end) const {
        const int radius = std::abs(dx);
        const int step = rows.layout().step;
        const qsizetype length = rows.paddedLength(radius);
        std::vector<T> ahead(static_cast<size_t>(length)), behind(static_cast<size_t>(length));
        const float base = 128.0f * float(std::numeric_limits<T>::max() / 255);
        for (int y = first; y < end; ++y) {
            rows.padRow(y + dy, radius, ahead.data());
            rows.padRow(y - dy, radius, behind.data());
            embossRow(ahead.data() + qsizetype(radius + dx) * step,
                      behind.data() + qsizetype(radius - dx) * step,
                      asTexture ? rows.source(y) : nullptr, rows.target(y), rows.samplesPerRow(),
                      factor, base);
            keepFourthSample(rows, y);
        }
    }
};

struct Convolution {
    // weights[j][i]: row offset j - rowRadius, column offset i - columnRadius.
    std::vector<std::vector<float>> weights;
    float scale;
    float bias;  // 8-bit scale

    template <typename T>
    void operator()(const SampleRows<T>& rows, int first, int end) const {
        const int rowRadius = int(weights.size()) / 2;
        const int columnRadius = int(weights[0].size()) / 2;
        const int step = rows.layout().step;
        const qsizetype count = rows.samplesPerRow();
        const qsizetype length = rows.paddedLength(columnRadius);
        const int kernelRows = int(weights.size());
        // Padded rows y - rowRadius .. y + rowRadius in a ring: each row is padded once.
        std::vector<T> ring(static_cast<size_t>(length * kernelRows));
        const auto slot = [&](int y) {
            return ring.data() + length * ((y % kernelRows + kernelRows) % kernelRows);
        };
        for (int y = first - rowRadius; y < first + rowRadius; ++y)
            rows.padRow(y, columnRadius, slot(y));
        std::vector<float> sums(static_cast<size_t>(count));
        const float scaledBias = bias * float(std::numeric_limits<T>::max() / 255);
        for (int y = first; y < end; ++y) {
            rows.padRow(y + kernelRows - 1 - rowRadius, columnRadius,
                        slot(y + kernelRows - 1 - rowRadius));
            std::fill(sums.begin(), sums.end(), 0.0f);
            for (size_t j = 0; j < weights.size(); ++j) {
                const T* padded = slot(y + int(j) - rowRadius);
                // Rows of 3 or 5 weights in one pass; others one pass per weight.
                if (weights[j].size() == 3) {
                    accumulateRow3(padded, sums.data(), count, weights[j].data(), step);
                } else if (weights[j].size() == 5) {
                    accumulateRow5(padded, sums.data(), count, weights[j].data(), step);
                } else {
                    for (size_t i = 0; i < weights[j].size(); ++i)
                        if (weights[j][i] != 0)
                            accumulate(padded + qsizetype(i) * step, sums.data(), count,
                                       weights[j][i]);
                }
            }
            finish(sums.data(), rows.target(y), count, scale, scaledBias);
            keepFourthSample(rows, y);
        }
    }
};

}  // namespace

Result<Image> edgeDetectionImage(const Image& image, int amount, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.EdgeDetection");
    if (amount < 0 || amount > 1000)
        return invalidValueError(QStringLiteral("Edge detection amount must be 0..1000"), source);
    return runOnSamples(image, Sobel{float(amount) / 25.0f}, progress, source);
}

Result<Image> embossImage(const Image& image, int angle, int depth, int offset, bool asTexture,
                          ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Emboss");
    const double radians = double(angle % 360) * std::numbers::pi / 180.0;
    const double distance = std::clamp(offset, 0, 1024);
    // Counter-clockwise from the right on the screen, where y grows downwards.
    const int dx = int(std::lround(distance * std::cos(radians)));
    const int dy = int(-std::lround(distance * std::sin(radians)));
    const float factor = float(std::clamp(depth, -1000, 1000)) / 10.0f;
    return runOnSamples(image, Emboss{dx, dy, factor, asTexture}, progress, source);
}

Result<Image> convolveImage(const Image& image, const std::vector<std::vector<double>>& matrix,
                            double divisor, double bias, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Convolve");
    constexpr size_t kMaxSide = 31;
    if (matrix.empty() || matrix.size() > kMaxSide || matrix[0].empty() ||
        matrix[0].size() > kMaxSide)
        return invalidValueError(QStringLiteral("The matrix must be 1x1 to 31x31"), source);
    Convolution convolution;
    convolution.weights.assign(matrix[0].size(), std::vector<float>(matrix.size(), 0.0f));
    for (size_t i = 0; i < matrix.size(); ++i) {
        if (matrix[i].size() != matrix[0].size())
            return invalidValueError(QStringLiteral("The matrix rows differ in length"), source);
        for (size_t j = 0; j < matrix[i].size(); ++j) {
            if (!std::isfinite(matrix[i][j]))
                return invalidValueError(QStringLiteral("The matrix holds no number"), source);
            convolution.weights[j][i] = float(std::clamp(matrix[i][j], -1e6, 1e6));
        }
    }
    if (!std::isfinite(divisor) || !std::isfinite(bias))
        return invalidValueError(QStringLiteral("Divisor and bias must be numbers"), source);
    // A divisor of 0 would divide by zero: it counts as 1.
    const double by = divisor == 0 ? 1.0 : divisor;
    convolution.scale = float(std::clamp(1.0 / by, -1e6, 1e6));
    convolution.bias = float(std::clamp(bias, -1e6, 1e6));
    return runOnSamples(image, convolution, progress, source);
}

}  // namespace quarzo
