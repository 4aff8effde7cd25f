#include "imaging/operations/geometry/Resample.h"

#include "imaging/operations/geometry/GeometryImages.h"
#include "imaging/operations/geometry/Interpolable.h"
#include "imaging/operations/geometry/PixelAccess.h"
#include "imaging/operations/geometry/ResampleKernels.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarzo {

namespace {

using geometry::AxisWeights;

const QString kSource = QStringLiteral("Resize");

// Picks the source pixel under the centre of each output pixel.
std::vector<int> nearestIndices(int inSize, int outSize) {
    std::vector<int> indices(static_cast<std::size_t>(outSize));
    for (int i = 0; i < outSize; ++i)
        indices[std::size_t(i)] =
            int(std::min<qint64>(inSize - 1, (2 * qint64(i) + 1) * inSize / (2 * qint64(outSize))));
    return indices;
}

Result<QImage> resizeNearest(const QImage& image, QSize size, ProgressReporter& progress) {
    Result<QImage> allocated =
        geometry::allocateResult(image, size.width(), size.height(), image.format(), kSource);
    if (!allocated)
        return allocated;
    QImage result = std::move(allocated).value();
    const std::vector<int> columns = nearestIndices(image.width(), size.width());
    const std::vector<int> rows = nearestIndices(image.height(), size.height());
    const uchar* src = image.constBits();
    const qsizetype srcStride = image.bytesPerLine();
    uchar* dst = result.bits();
    const qsizetype dstStride = result.bytesPerLine();
    const bool done = forEachRowBand(
        size.height(),
        [&](int y0, int y1) {
            geometry::withPixelAccess(image.depth(), [&]<typename Pixels>() {
                for (int y = y0; y < y1; ++y) {
                    const uchar* s = src + rows[std::size_t(y)] * srcStride;
                    uchar* d = dst + y * dstStride;
                    for (int x = 0; x < size.width(); ++x)
                        Pixels::put(d, x, Pixels::get(s, columns[std::size_t(x)]));
                }
            });
        },
        &progress);
    if (!done)
        return geometry::cancelled(kSource);
    return result;
}

constexpr int kFixedHalf = 1 << (geometry::kFixedWeightBits - 1);

quint8 fixedTo8(int sum) {
    return quint8(std::clamp(sum >> geometry::kFixedWeightBits, 0, 255));
}
quint16 floatTo16(float sum) {
    return quint16(std::clamp(sum + 0.5f, 0.0f, 65535.0f));
}

// One row through the weights of the horizontal axis: 8-bit samples in 14-bit fixed point,
// 16-bit samples in floating point. `channels` samples per pixel.
template <typename Sample, int channels>
void resampleRow(const Sample* src, Sample* dst, const AxisWeights& w) {
    const int outSize = int(w.first.size());
    const std::size_t taps = std::size_t(w.taps);
    for (int x = 0; x < outSize; ++x) {
        const Sample* s = src + std::size_t(w.first[std::size_t(x)]) * channels;
        if constexpr (sizeof(Sample) == 1) {
            const qint16* k = &w.fixed[std::size_t(x) * taps];
            int sum[channels];
            std::fill(sum, sum + channels, kFixedHalf);
            for (std::size_t t = 0; t < taps; ++t)
                for (int c = 0; c < channels; ++c)
                    sum[c] += k[t] * s[t * channels + c];
            for (int c = 0; c < channels; ++c)
                dst[x * channels + c] = fixedTo8(sum[c]);
        } else {
            const float* k = &w.weights[std::size_t(x) * taps];
            float sum[channels] = {};
            for (std::size_t t = 0; t < taps; ++t)
                for (int c = 0; c < channels; ++c)
                    sum[c] += k[t] * float(s[t * channels + c]);
            for (int c = 0; c < channels; ++c)
                dst[x * channels + c] = floatTo16(sum[c]);
        }
    }
}

// Output row y of the vertical axis: the weighted sum of `w.taps` whole rows of `count` samples.
template <typename Sample>
void resampleColumnRow(const uchar* src, qsizetype srcStride, Sample* dst, std::size_t count,
                       const AxisWeights& w, int y) {
    using Sum = std::conditional_t<sizeof(Sample) == 1, int, float>;
    // Chunks small enough for the sums to stay in the first-level cache.
    constexpr std::size_t kChunk = 2048;
    Sum sums[kChunk];
    const std::size_t taps = std::size_t(w.taps);
    const int first = w.first[std::size_t(y)];
    for (std::size_t start = 0; start < count; start += kChunk) {
        const std::size_t n = std::min(kChunk, count - start);
        std::fill(sums, sums + n, sizeof(Sample) == 1 ? Sum(kFixedHalf) : Sum(0));
        for (std::size_t t = 0; t < taps; ++t) {
            const auto* row =
                reinterpret_cast<const Sample*>(src + (first + qsizetype(t)) * srcStride) + start;
            if constexpr (sizeof(Sample) == 1) {
                const int k = w.fixed[std::size_t(y) * taps + t];
                if (k == 0)
                    continue;
                for (std::size_t i = 0; i < n; ++i)
                    sums[i] += k * row[i];
            } else {
                const float k = w.weights[std::size_t(y) * taps + t];
                if (k == 0.0f)
                    continue;
                for (std::size_t i = 0; i < n; ++i)
                    sums[i] += k * float(row[i]);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if constexpr (sizeof(Sample) == 1)
                dst[start + i] = fixedTo8(sums[i]);
            else
                dst[start + i] = floatTo16(sums[i]);
        }
    }
}

// The two passes over pixels of one sample type and channel count: rows first into an image
// of the new width and the old height, then columns into the result.
template <typename Sample, int channels>
bool resampleSeparable(const QImage& source, QImage& between, QImage& result,
                       const AxisWeights& across, const AxisWeights& down,
                       ProgressReporter& progress) {
    {
        geometry::ProgressStage stage(progress, 1, 50);
        const uchar* src = source.constBits();
        const qsizetype srcStride = source.bytesPerLine();
        uchar* dst = between.bits();
        const qsizetype dstStride = between.bytesPerLine();
        const bool done = forEachRowBand(
            source.height(),
            [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y)
                    resampleRow<Sample, channels>(
                        reinterpret_cast<const Sample*>(src + y * srcStride),
                        reinterpret_cast<Sample*>(dst + y * dstStride), across);
            },
            &stage.reporter());
        if (!done)
            return false;
    }
    geometry::ProgressStage stage(progress, 50, 99);
    const uchar* src = between.constBits();
    const qsizetype srcStride = between.bytesPerLine();
    uchar* dst = result.bits();
    const qsizetype dstStride = result.bytesPerLine();
    const std::size_t count = std::size_t(result.width()) * channels;
    return forEachRowBand(
        result.height(),
        [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                resampleColumnRow<Sample>(
                    src, srcStride, reinterpret_cast<Sample*>(dst + y * dstStride), count, down, y);
        },
        &stage.reporter());
}

Result<QImage> resizeFiltered(const QImage& source, QSize size, int method,
                              ProgressReporter& progress) {
    const AxisWeights across = geometry::axisWeights(method, source.width(), size.width());
    const AxisWeights down = geometry::axisWeights(method, source.height(), size.height());
    Result<QImage> between =
        geometry::allocateResult(source, size.width(), source.height(), source.format(), kSource);
    if (!between)
        return between;
    Result<QImage> result =
        geometry::allocateResult(source, size.width(), size.height(), source.format(), kSource);
    if (!result)
        return result;
    QImage& b = between.value();
    QImage& r = result.value();
    bool done = false;
    switch (source.format()) {
        case QImage::Format_Grayscale8:
            done = resampleSeparable<quint8, 1>(source, b, r, across, down, progress);
            break;
        case QImage::Format_RGB32:
            done = resampleSeparable<quint8, 4>(source, b, r, across, down, progress);
            break;
        case QImage::Format_Grayscale16:
            done = resampleSeparable<quint16, 1>(source, b, r, across, down, progress);
            break;
        case QImage::Format_RGBA64:
            done = resampleSeparable<quint16, 4>(source, b, r, across, down, progress);
            break;
        default:
            Q_UNREACHABLE();
    }
    if (!done)
        return geometry::cancelled(kSource);
    return result;
}

}  // namespace

Result<QSize> resizedSize(QSize current, int width, int height) {
    if (width < 0 || height < 0 || (width == 0 && height == 0))
        return geometry::invalidValue(QStringLiteral("Invalid size %1 x %2").arg(width).arg(height),
                                      kSource);
    if (current.isEmpty())
        return geometry::invalidValue(QStringLiteral("Empty image"), kSource);
    if (height == 0)
        height = std::max(1, int(std::lround(double(width) * current.height() / current.width())));
    else if (width == 0)
        width = std::max(1, int(std::lround(double(height) * current.width() / current.height())));
    return QSize(width, height);
}

Result<Image> resizeImage(const Image& image, int width, int height, int method,
                          ProgressReporter& progress) {
    if (method < 0 || method >= geometry::resize_methods::kCount)
        return geometry::invalidValue(QStringLiteral("Invalid resize method %1").arg(method),
                                      kSource);
    const Result<QSize> size = resizedSize(image.pixels().size(), width, height);
    if (!size)
        return size.error();
    if (method == geometry::resize_methods::kNearest) {
        Result<QImage> picked = resizeNearest(image.pixels(), *size, progress);
        if (!picked)
            return picked.error();
        return geometry::withPixels(image, std::move(picked).value(), image.type());
    }
    Result<geometry::Interpolable> source = geometry::interpolable(image, kSource);
    if (!source)
        return source.error();
    Result<QImage> resized = resizeFiltered(source->pixels, *size, method, progress);
    if (!resized)
        return resized.error();
    return geometry::interpolatedImage(image, *source, std::move(resized).value(), kSource);
}

}  // namespace quarzo
