/*
 * Shared helpers of the filter functions: they create output images matching the input through
 * PixelMemory, rebuild an Image around new pixels, build the errors the filters return, and pick
 * the type a neighbourhood filter works in, based on the palette.
 */
#include "imaging/operations/filters/FilterPixels.h"

#include "imaging/ImagingErrors.h"
#include "imaging/PixelMemory.h"

namespace quarzo::filter_pixels {

QImage createLike(const QImage& pixels) {
    QImage created =
        PixelMemory::instance().createImage(pixels.width(), pixels.height(), pixels.format());
    // Without this check, a null image from a memory shortage would get a colour table; callers
    // test isNull to report out of memory.
    if (!created.isNull() && !pixels.colorTable().isEmpty())
        created.setColorTable(pixels.colorTable());
    return created;
}

Image withPixels(const Image& image, QImage pixels, ImageType type) {
    Image result = image;
    result.setPixels(std::move(pixels), type);
    return result;
}

Error cancelledError(const QString& source) {
    return imagingError(imaging_errors::kCancelled, QStringLiteral("Operation cancelled"), source);
}

Error outOfMemoryError(const QString& source) {
    return imagingError(imaging_errors::kOutOfMemory, QStringLiteral("Out of memory"), source);
}

Error invalidValueError(const QString& description, const QString& source) {
    return imagingError(imaging_errors::kInvalidValue, description, source);
}

// An empty colour table passes, since the loop never runs.
bool isGrayPalette(const QImage& pixels) {
    for (QRgb entry : pixels.colorTable())
        if (qAlpha(entry) != 255 || qRed(entry) != qGreen(entry) || qGreen(entry) != qBlue(entry))
            return false;
    return true;
}

ImageType neighbourhoodType(const Image& image) {
    switch (image.type()) {
        case ImageType::Mono:
        case ImageType::Colormapped:
        case ImageType::ColormappedAlpha:
            // A mono palette of opaque black and white passes, so it becomes 8-bit gray.
            if (isGrayPalette(image.pixels()))
                return ImageType::Gray8;
            // Reached when some entry is coloured or not opaque.
            return image.hasAlpha() ? ImageType::Rgba32 : ImageType::Rgb24;
        default:
            return image.type();
    }
}

}  // namespace quarzo::filter_pixels
