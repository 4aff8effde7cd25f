/*
 * Checks sizes before any pixel memory is taken. checkResultSize bounds the sizes an operation
 * chooses, and checkImageSize bounds the sides and the padded byte count. allocateImage runs
 * checkImageSize before asking PixelMemory for the image. The caller therefore gets an error
 * Status or Result rather than an oversized or failed allocation.
 */
#include "imaging/ImageLimits.h"

#include "imaging/ImagingErrors.h"
#include "imaging/PixelMemory.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace quarzo {

Status checkResultSize(qint64 width, qint64 height, const QString& source) {
    // Each side can pass alone while the area fails: 20000 x 20000 is 400,000,000 pixels, above
    // 2^28 = 268,435,456.
    if (width < 1 || height < 1 || width > kMaxResultSide || height > kMaxResultSide ||
        width * height > kMaxResultArea)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("Image size %1 x %2 out of range: each side must be "
                                           "1 to %3 pixels, the area at most %4 pixels")
                                .arg(width)
                                .arg(height)
                                .arg(kMaxResultSide)
                                .arg(kMaxResultArea),
                            source);
    return Status::success();
}

Status checkImageSize(qint64 width, qint64 height, int bitsPerPixel, qint64 errorNumber,
                      const QString& source) {
    if (width <= 0 || height <= 0)
        return imagingError(errorNumber,
                            QStringLiteral("Invalid image size %1 x %2").arg(width).arg(height),
                            source);
    if (width > kMaxImageSide || height > kMaxImageSide)
        return imagingError(errorNumber,
                            QStringLiteral("Image size %1 x %2 exceeds %3 pixels on a side")
                                .arg(width)
                                .arg(height)
                                .arg(kMaxImageSide),
                            source);
    // Rows are padded to whole 32-bit words, as QImage lays them out. At 24 bits per pixel, a
    // 65535-wide row takes (1572840 + 31) / 32 * 4 = 196608 bytes, so 5461 rows fit in 1 GiB and
    // 5462 do not. Both sides are bounded above, so the qint64 product stays in range.
    const qint64 bytes = (width * bitsPerPixel + 31) / 32 * 4 * height;
    if (bytes > kMaxImageBytes)
        return imagingError(
            errorNumber,
            QStringLiteral("Image size %1 x %2 exceeds 1 GiB of pixels").arg(width).arg(height),
            source);
    return Status::success();
}

Result<QImage> allocateImage(qint64 width, qint64 height, QImage::Format format, qint64 errorNumber,
                             const QString& source) {
    // The depth comes from the format itself, so the byte check matches the real allocation, e.g.
    // 64 bits per pixel for Format_RGBA64.
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (Status s = checkImageSize(width, height, depth, errorNumber, source); !s)
        return s.error();
    // checkImageSize has limited both sides to 65535, so the conversions to int lose nothing.
    QImage image = PixelMemory::instance().createImage(int(width), int(height), format);
    if (image.isNull())
        return imagingError(imaging_errors::kOutOfMemory, QStringLiteral("Out of memory"), source);
    return image;
}

Result<std::vector<float>> allocatePlane(qint64 count, const QString& source) {
    try {
        // A negative count gives an empty plane rather than a huge size_t. Allocation failure and
        // a size beyond the vector's limit both become error 7.
        return std::vector<float>(size_t(std::max<qint64>(0, count)), 0.0f);
    } catch (const std::bad_alloc&) {
        return imagingError(imaging_errors::kOutOfMemory, QStringLiteral("Out of memory"), source);
    } catch (const std::length_error&) {
        return imagingError(imaging_errors::kOutOfMemory, QStringLiteral("Out of memory"), source);
    }
}

}  // namespace quarzo
