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
#include <cstring>
#include <numbers>
#include <type_traits>
#include <vector>

namespace quarzo {

namespace {

using namespace filter_pixels;

// v rounded into 0..maxValue: T(clamp(v, 0, maxValue) + 0.5) for every v that is not NaN.
// The clamp is done on the integer (v first bounded where the conversion cannot overflow), which
// the vectoriser turns into plain minimum and maximum instead of blends under masks.
template <typename T>
QUARZO_KERNEL_INLINE T toSample(float v, float maxValue) {
    constexpr float kBound = 16777216.0f;  // 2^24, far above any sample
    const qint32 rounded = qint32(std::min(std::max(v, -kBound), kBound) + 0.5f);
    return T(std::min(std::max(rounded, qint32(0)), qint32(maxValue)));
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
QUARZO_KERNEL_INLINE void toFloatsOf(const T* __restrict in, float* __restrict out,
                                     qsizetype count) {
    for (qsizetype i = 0; i < count; ++i)
        out[i] = float(in[i]);
}
QUARZO_VECTOR_CLONES
void toFloats(const quint8* in, float* out, qsizetype count) {
    toFloatsOf(in, out, count);
}
QUARZO_VECTOR_CLONES
void toFloats(const quint16* in, float* out, qsizetype count) {
    toFloatsOf(in, out, count);
}

// One output row from `Taps` weighted samples of rows turned into floats, the sum kept in a
// register: out[i] = sample(sum of weights[t] * rows[offsets[t] + i], t = 0, 1, .., then
// * scale + bias). Zero weights are left out of the taps: adding their products changes no sum.
template <int Taps, typename T>
QUARZO_KERNEL_INLINE void convolveRowOf(const float* __restrict rows, const qsizetype* offsets,
                                        const float* weights, T* __restrict out, qsizetype count,
                                        float scale, float bias) {
    constexpr float kMax = float(std::numeric_limits<T>::max());
    float w[Taps];
    const float* tap[Taps];
    for (int t = 0; t < Taps; ++t) {
        w[t] = weights[t];
        tap[t] = rows + offsets[t];
    }
    for (qsizetype i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int t = 0; t < Taps; ++t)
            sum += w[t] * tap[t][i];
        out[i] = toSample<T>(sum * scale + bias, kMax);
    }
}

template <typename T>
using ConvolveRow = void (*)(const float*, const qsizetype*, const float*, T*, qsizetype, float,
                             float);

// A pass of its own for every count of taps up to a full 5 x 5 kernel.
constexpr int kMaxTapsInOnePass = 25;

#define QUARZO_CONVOLVE_ROW(N)                                                                     \
    QUARZO_VECTOR_CLONES                                                                           \
    void convolveRow##N(const float* rows, const qsizetype* offsets, const float* w, quint8* out,  \
                        qsizetype count, float scale, float bias) {                                \
        convolveRowOf<N>(rows, offsets, w, out, count, scale, bias);                               \
    }                                                                                              \
    QUARZO_VECTOR_CLONES                                                                           \
    void convolveRow##N(const float* rows, const qsizetype* offsets, const float* w, quint16* out, \
                        qsizetype count, float scale, float bias) {                                \
        convolveRowOf<N>(rows, offsets, w, out, count, scale, bias);                               \
    }
QUARZO_CONVOLVE_ROW(1)
QUARZO_CONVOLVE_ROW(2)
QUARZO_CONVOLVE_ROW(3)
QUARZO_CONVOLVE_ROW(4)
QUARZO_CONVOLVE_ROW(5)
QUARZO_CONVOLVE_ROW(6)
QUARZO_CONVOLVE_ROW(7)
QUARZO_CONVOLVE_ROW(8)
QUARZO_CONVOLVE_ROW(9)
QUARZO_CONVOLVE_ROW(10)
QUARZO_CONVOLVE_ROW(11)
QUARZO_CONVOLVE_ROW(12)
QUARZO_CONVOLVE_ROW(13)
QUARZO_CONVOLVE_ROW(14)
QUARZO_CONVOLVE_ROW(15)
QUARZO_CONVOLVE_ROW(16)
QUARZO_CONVOLVE_ROW(17)
QUARZO_CONVOLVE_ROW(18)
QUARZO_CONVOLVE_ROW(19)
QUARZO_CONVOLVE_ROW(20)
QUARZO_CONVOLVE_ROW(21)
QUARZO_CONVOLVE_ROW(22)
QUARZO_CONVOLVE_ROW(23)
QUARZO_CONVOLVE_ROW(24)
QUARZO_CONVOLVE_ROW(25)
#undef QUARZO_CONVOLVE_ROW

// The pass for `taps` taps (1..kMaxTapsInOnePass).
template <typename T>
ConvolveRow<T> convolveRowFor(int taps) {
    static constexpr ConvolveRow<T> kPasses[kMaxTapsInOnePass] = {
        convolveRow1,  convolveRow2,  convolveRow3,  convolveRow4,  convolveRow5,
        convolveRow6,  convolveRow7,  convolveRow8,  convolveRow9,  convolveRow10,
        convolveRow11, convolveRow12, convolveRow13, convolveRow14, convolveRow15,
        convolveRow16, convolveRow17, convolveRow18, convolveRow19, convolveRow20,
        convolveRow21, convolveRow22, convolveRow23, convolveRow24, convolveRow25};
    return kPasses[taps - 1];
}

// Other shapes a weight at a time: sums[i] += weight * in[i], then out[i] = sample(sums[i] *
// scale + bias); the same operations in the same order as the passes above.
QUARZO_VECTOR_CLONES
void accumulate(const float* __restrict in, float* __restrict sums, qsizetype count, float weight) {
    for (qsizetype i = 0; i < count; ++i)
        sums[i] += weight * in[i];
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

// out = the first three samples of `filtered` with the fourth of `in`, per 4-sample pixel.
template <typename Pixel>
QUARZO_KERNEL_INLINE void withFourthOf(const Pixel* __restrict in, Pixel* __restrict out,
                                       qsizetype pixels) {
    constexpr Pixel kFourth = Pixel(Pixel(~Pixel(0)) << (sizeof(Pixel) * 6));
    for (qsizetype p = 0; p < pixels; ++p)
        out[p] = Pixel((out[p] & ~kFourth) | (in[p] & kFourth));
}
QUARZO_VECTOR_CLONES
void withFourth(const quint32* in, quint32* out, qsizetype pixels) {
    withFourthOf(in, out, pixels);
}
QUARZO_VECTOR_CLONES
void withFourth(const quint64* in, quint64* out, qsizetype pixels) {
    withFourthOf(in, out, pixels);
}

// The fourth sample of a 4-sample pixel is alpha (ARGB32, RGBA64) or the constant 255 of RGB32:
// neither is filtered.
template <typename T>
void keepFourthSample(const SampleRows<T>& rows, int y) {
    if (rows.layout().step != 4)
        return;
    using Pixel = std::conditional_t<sizeof(T) == 1, quint32, quint64>;
    withFourth(reinterpret_cast<const Pixel*>(rows.source(y)),
               reinterpret_cast<Pixel*>(rows.target(y)), rows.width());
}

// Row y padded with `radius` pixels mirrored at each end, as floats.
template <typename T>
void floatRow(const SampleRows<T>& rows, int y, int radius, float* padded) {
    const int step = rows.layout().step;
    const int width = rows.width();
    toFloats(rows.source(y), padded + qsizetype(radius) * step, rows.samplesPerRow());
    const size_t pixelBytes = size_t(step) * sizeof(float);
    for (int r = 1; r <= radius; ++r) {
        std::memcpy(padded + qsizetype(radius - r) * step,
                    padded + qsizetype(radius + SampleRows<T>::mirrored(-r, width)) * step,
                    pixelBytes);
        std::memcpy(
            padded + qsizetype(radius + width - 1 + r) * step,
            padded + qsizetype(radius + SampleRows<T>::mirrored(width - 1 + r, width)) * step,
            pixelBytes);
    }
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
        const int kernelRows = int(weights.size());
        const int columnRadius = int(weights[0].size()) / 2;
        const int rowRadius = kernelRows / 2;
        const int step = rows.layout().step;
        const qsizetype count = rows.samplesPerRow();
        const qsizetype length = rows.paddedLength(columnRadius);
        // Rows y - rowRadius .. y + rowRadius padded and turned into floats once each, in a
        // ring of slots.
        std::vector<float> ring(static_cast<size_t>(length * kernelRows));
        const auto slot = [&](int y) {
            return length * ((y % kernelRows + kernelRows) % kernelRows);
        };
        const auto load = [&](int y) { floatRow(rows, y, columnRadius, ring.data() + slot(y)); };
        for (int y = first - rowRadius; y < first + rowRadius; ++y)
            load(y);
        // The taps: the non-zero weights row by row, and where their samples lie in a slot.
        std::vector<float> tapWeights;
        std::vector<int> tapRows;
        std::vector<qsizetype> tapColumns;
        for (int j = 0; j < kernelRows; ++j)
            for (size_t i = 0; i < weights[size_t(j)].size(); ++i)
                if (weights[size_t(j)][i] != 0) {
                    tapWeights.push_back(weights[size_t(j)][i]);
                    tapRows.push_back(j);
                    tapColumns.push_back(qsizetype(i) * step);
                }
        const int taps = int(tapWeights.size());
        const ConvolveRow<T> pass =
            taps >= 1 && taps <= kMaxTapsInOnePass ? convolveRowFor<T>(taps) : nullptr;
        std::vector<float> sums(pass ? 0 : static_cast<size_t>(count));
        std::vector<qsizetype> offsets(tapWeights.size());
        const float scaledBias = bias * float(std::numeric_limits<T>::max() / 255);
        for (int y = first; y < end; ++y) {
            load(y + kernelRows - 1 - rowRadius);
            for (size_t t = 0; t < offsets.size(); ++t)
                offsets[t] = slot(y + tapRows[t] - rowRadius) + tapColumns[t];
            if (pass) {
                pass(ring.data(), offsets.data(), tapWeights.data(), rows.target(y), count, scale,
                     scaledBias);
            } else {
                // No taps at all, or more than one pass holds: a tap at a time.
                std::fill(sums.begin(), sums.end(), 0.0f);
                for (size_t t = 0; t < offsets.size(); ++t)
                    accumulate(ring.data() + offsets[t], sums.data(), count, tapWeights[t]);
                finish(sums.data(), rows.target(y), count, scale, scaledBias);
            }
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
