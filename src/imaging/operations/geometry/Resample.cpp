/*
 * Resizes images in one of two ways. Nearest-neighbour picking works on the stored pixels of any
 * depth. Filtered resampling runs on interpolable pixels in two separable passes with weights
 * precomputed per axis. resizeImage checks the method and size, resizedSize fills a zero side
 * proportionally, and the filtered path converts with interpolable, resamples with 8- or 16-bit
 * samples, and converts back with interpolatedImage. Progress is reported per row band, and
 * stopping early yields a cancelled error.
 */
#include "imaging/operations/geometry/Resample.h"

#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"
#include "imaging/operations/geometry/GeometryImages.h"
#include "imaging/operations/geometry/Interpolable.h"
#include "imaging/operations/geometry/PixelAccess.h"
#include "imaging/operations/geometry/ResampleKernels.h"
#include "imaging/operations/geometry/ResamplePasses.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quarzo {

namespace {

using geometry::AxisWeights;

const QString kSource = QStringLiteral("Resize");

// Picks the source pixel under the centre of each output pixel.
std::vector<int> nearestIndices(int inSize, int outSize) {
    // Example, 4 pixels down to 2: i = 0 gives 1 * 4 / 4 = 1, and i = 1 gives 3 * 4 / 4 = 3. The
    // 64-bit products keep large sizes from overflowing.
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
            // The depth is dispatched per band, so one templated loop serves every storage format.
            geometry::withPixelAccess(image.depth(), [&]<typename Pixels>() {
                for (int y = y0; y < y1; ++y) {
                    const uchar* s = src + rows[std::size_t(y)] * srcStride;
                    uchar* d = dst + y * dstStride;
                    // put on 1-bit rows sets only the bits it is given, so each row is zeroed
                    // first.
                    if (image.depth() == 1)  // the bits past the last pixel stay 0
                        std::memset(d, 0, std::size_t(dstStride));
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

// Runs `rowOf(y, row)` for every row of `to`, in parallel bands.
template <typename Sample, typename RowOf>
bool forEachRowOf(QImage& to, ProgressReporter& progress, RowOf rowOf) {
    uchar* dst = to.bits();
    const qsizetype dstStride = to.bytesPerLine();
    return forEachRowBand(
        to.height(),
        [&](int y0, int y1) {
            // Each row is handed over as typed samples, so callers index channels rather than
            // bytes.
            for (int y = y0; y < y1; ++y)
                rowOf(y, reinterpret_cast<Sample*>(dst + y * dstStride));
        },
        &progress);
}

// The horizontal pass: every row of `from` resampled across into the same row of `to`.
template <typename Sample>
bool resampleAcross(const QImage& from, QImage& to, int channels, const AxisWeights& across,
                    ProgressReporter& progress) {
    const uchar* src = from.constBits();
    const qsizetype srcStride = from.bytesPerLine();
    // Row y of `to` comes from row y of `from`, so both images must have the same height.
    return forEachRowOf<Sample>(to, progress, [&](int y, Sample* row) {
        geometry::resampleRow(reinterpret_cast<const Sample*>(src + y * srcStride), row, channels,
                              across);
    });
}

// The vertical pass: every row of `to` from the rows of `from` its weights name.
template <typename Sample>
bool resampleDown(const QImage& from, QImage& to, int channels, const AxisWeights& down,
                  ProgressReporter& progress) {
    // The number of samples per output row: for example, 500 pixels of 4 channels give 2000.
    const std::size_t count = std::size_t(to.width()) * std::size_t(channels);
    return forEachRowOf<Sample>(to, progress, [&](int y, Sample* row) {
        geometry::resampleColumns(from.constBits(), from.bytesPerLine(), row, count, down, y);
    });
}

// True when the weights copy every source pixel to the same place.
bool isIdentity(const AxisWeights& w, int inSize) {
    // Identity means one tap per output and as many outputs as inputs. Each output must also take
    // exactly its own index.
    if (w.taps != 1 || int(w.first.size()) != inSize)
        return false;
    for (std::size_t i = 0; i < w.first.size(); ++i)
        if (w.first[i] != int(i))
            return false;
    return true;
}

int channelsOf(QImage::Format format) {
    // RGB32 counts as four samples per pixel, the same as RGBA64.
    return format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16 ? 1 : 4;
}

// Both passes. The horizontal pass, the dearer one per pixel, runs on the fewer rows: after
// the vertical pass when the height shrinks, before it otherwise. An axis whose size and
// weights leave it as it is gets no pass.
template <typename Sample>
Result<QImage> resampleSeparable(const QImage& source, QSize size, int method,
                                 ProgressReporter& progress) {
    const AxisWeights across = geometry::axisWeights(method, source.width(), size.width());
    const AxisWeights down = geometry::axisWeights(method, source.height(), size.height());
    const bool skipAcross = isIdentity(across, source.width());
    const bool skipDown = isIdentity(down, source.height());
    const int channels = channelsOf(source.format());
    // Example, 1000x800 to 500x400: the vertical pass first yields 1000x400, so the horizontal
    // pass runs on 400 rows instead of 800.
    const bool downFirst = size.height() < source.height();

    Result<QImage> allocated =
        geometry::allocateResult(source, size.width(), size.height(), source.format(), kSource);
    if (!allocated)
        return allocated;
    QImage result = std::move(allocated).value();
    const auto passAcross = [&](const QImage& from, QImage& to, ProgressReporter& p) {
        return resampleAcross<Sample>(from, to, channels, across, p);
    };
    const auto passDown = [&](const QImage& from, QImage& to, ProgressReporter& p) {
        return resampleDown<Sample>(from, to, channels, down, p);
    };
    bool done = false;
    // When both axes are identity, this vertical pass still runs, with single-tap weights that
    // copy each row.
    if (skipAcross) {
        done = passDown(source, result, progress);
    } else if (skipDown) {
        done = passAcross(source, result, progress);
    } else {
        // The intermediate image has the first pass's new side and the source's other side.
        const QSize middle =
            downFirst ? QSize(source.width(), size.height()) : QSize(size.width(), source.height());
        Result<QImage> between = geometry::allocateResult(source, middle.width(), middle.height(),
                                                          source.format(), kSource);
        if (!between)
            return between;
        // The two passes share the progress range: 1..50 for the first pass, 50..99 for the
        // second.
        geometry::ProgressStage first(progress, 1, 50);
        done = downFirst ? passDown(source, between.value(), first.reporter())
                         : passAcross(source, between.value(), first.reporter());
        // The second pass runs only when the first pass was not cancelled.
        if (done) {
            geometry::ProgressStage second(progress, 50, 99);
            done = downFirst ? passAcross(between.value(), result, second.reporter())
                             : passDown(between.value(), result, second.reporter());
        }
    }
    if (!done)
        return geometry::cancelled(kSource);
    return result;
}

Result<QImage> resizeFiltered(const QImage& source, QSize size, int method,
                              ProgressReporter& progress) {
    // 16- and 64-bit formats (Grayscale16, RGBA64) are resampled as 16-bit samples, the others as
    // bytes.
    if (source.depth() == 16 || source.depth() == 64)
        return resampleSeparable<quint16>(source, size, method, progress);
    return resampleSeparable<quint8>(source, size, method, progress);
}

}  // namespace

Result<QSize> resizedSize(QSize current, int width, int height) {
    // A single zero side means that side is computed from the other. Both sides zero, or any
    // negative side, is refused.
    if (width < 0 || height < 0 || (width == 0 && height == 0))
        return geometry::invalidValue(QStringLiteral("Invalid size %1 x %2").arg(width).arg(height),
                                      kSource);
    if (current.isEmpty())
        return geometry::invalidValue(QStringLiteral("Empty image"), kSource);
    // In floating point and bounded before the conversion: any proportional side beyond the
    // largest result is refused by the size check that follows.
    const auto proportional = [](double side) {
        // Example: a width of 100 for a 4000x3000 image gives a height of 75. The lower bound
        // keeps at least one pixel. The upper bound keeps the int conversion in range, and an
        // oversize result is then refused by the result size check.
        return int(std::clamp(std::round(side), 1.0, double(kMaxResultSide + 1)));
    };
    if (height == 0)
        height = proportional(double(width) * current.height() / current.width());
    else if (width == 0)
        width = proportional(double(height) * current.width() / current.height());
    return QSize(width, height);
}

Result<Image> resizeImage(const Image& image, int width, int height, int method,
                          ProgressReporter& progress) {
    // The method must be a valid index below the kernel count.
    if (method < 0 || method >= geometry::resize_methods::kCount)
        return geometry::invalidValue(QStringLiteral("Invalid resize method %1").arg(method),
                                      kSource);
    const Result<QSize> size = resizedSize(image.pixels().size(), width, height);
    if (!size)
        return size.error();
    // Before any weights are computed for the new size.
    if (Status s = checkResultSize(size->width(), size->height(), kSource); !s)
        return s.error();
    if (Status s = checkImageSize(size->width(), size->height(), image.pixels().depth(),
                                  imaging_errors::kInvalidValue, kSource);
        !s)
        return s.error();
    // Nearest picking copies stored pixels, palette indices included, so the type and palette stay
    // as they are.
    if (method == geometry::resize_methods::kNearest) {
        Result<QImage> picked = resizeNearest(image.pixels(), *size, progress);
        if (!picked)
            return picked.error();
        return geometry::withPixels(image, std::move(picked).value(), image.type());
    }
    // No extra colour is passed, so gray palettes resample as 8-bit gray.
    Result<geometry::Interpolable> source = geometry::interpolable(image, kSource);
    if (!source)
        return source.error();
    Result<QImage> resized = resizeFiltered(source->pixels, *size, method, progress);
    if (!resized)
        return resized.error();
    // Converts the resampled pixels back to the result type chosen by interpolable.
    return geometry::interpolatedImage(image, *source, std::move(resized).value(), kSource);
}

}  // namespace quarzo
