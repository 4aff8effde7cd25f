/*
 * Helpers shared by the effects bring an image to a working type, describe where each channel lies
 * in a working QImage format, and turn a Color into samples of that format. They also allocate an
 * empty image that matches a source and build the errors the effects return. A caller first takes
 * workingImage or workingImageShowing, then channelOrder of the result's pixel format, then
 * colourSamples with that order, so that a colour matches the sample width and channel count.
 */
#include "imaging/operations/effects/EffectPixels.h"

#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"
#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/PixelMath.h"
#include "imaging/TypeConversion.h"

namespace quarzo::effect_pixels {

// Formats not listed fall to the default, which is read as one 8-bit gray sample per pixel.
ChannelOrder channelOrder(QImage::Format format) {
    switch (format) {
        case QImage::Format_Grayscale16:
            return {true, 1, 1, {0, 0, 0}, -1};
        case QImage::Format_RGBA64:
            return {true, 4, 3, {0, 1, 2}, 3};
        case QImage::Format_RGB32:
            return {false, 4, 3, {2, 1, 0}, -1};
        case QImage::Format_ARGB32:
            return {false, 4, 3, {2, 1, 0}, 3};
        default:
            return {false, 1, 1, {0, 0, 0}, -1};
    }
}

// When neighbourhoodType already names the image's own type, the image comes back unconverted. A
// failed conversion keeps its error number and description but is reported under `source`.
Result<Image> workingImage(const Image& image, const QString& source) {
    const ImageType type = filter_pixels::neighbourhoodType(image);
    if (type == image.type())
        return image;
    Result<Image> converted = convertImageType(image, type);
    if (!converted)
        return imagingError(converted.error().number, converted.error().description, source);
    return converted;
}

Result<Image> workingImageShowing(const Image& image, const Color& colour, const QString& source) {
    Result<Image> working = workingImage(image, source);
    if (!working)
        return working;
    const bool gray =
        working->type() == ImageType::Gray8 || working->type() == ImageType::Gray16Alpha;
    // A gray colour, with equal red, green and blue, fits the gray types Gray8 and Gray16Alpha, so
    // they stay as they are.
    if (!gray || (colour.red == colour.green && colour.green == colour.blue))
        return working;
    // The new colour is not a gray: only a colour type can hold it.
    Result<Image> coloured =
        convertImageType(*working, working->hasAlpha() ? ImageType::Rgba32 : ImageType::Rgb24);
    if (!coloured)
        return imagingError(coloured.error().number, coloured.error().description, source);
    return coloured;
}

std::array<quint32, 4> colourSamples(const Color& colour, const ChannelOrder& order) {
    // For 16-bit samples alpha is scaled by 257, so 255 becomes 65535 and 128 becomes 32896.
    const quint32 alpha = quint32(colour.alpha) * (order.words ? 257 : 1);
    // The 16-bit formats belong to 16-bit gray, which holds grays only.
    if (order.colours == 1 || order.words) {
        // The luma is always taken at 16 bits and is narrowed with to8Bit only for 8-bit gray.
        const quint16 gray = luma16(quint32(colour.red) * 257, quint32(colour.green) * 257,
                                    quint32(colour.blue) * 257);
        const quint32 v = order.words ? gray : to8Bit(gray);
        return {v, v, v, alpha};
    }
    return {quint32(colour.red), quint32(colour.green), quint32(colour.blue), alpha};
}

// A failed allocation reports kInvalidValue. Only the size, format, colour table (when the source
// has one) and resolution are carried over, not the pixels.
Result<QImage> allocateLike(const QImage& pixels, const QString& source) {
    Result<QImage> allocated = allocateImage(pixels.width(), pixels.height(), pixels.format(),
                                             imaging_errors::kInvalidValue, source);
    if (!allocated)
        return allocated;
    QImage image = std::move(allocated).value();
    if (!pixels.colorTable().isEmpty())
        image.setColorTable(pixels.colorTable());
    image.setDotsPerMeterX(pixels.dotsPerMeterX());
    image.setDotsPerMeterY(pixels.dotsPerMeterY());
    return image;
}

Error cancelled(const QString& source) {
    return imagingError(imaging_errors::kCancelled, QStringLiteral("Operation cancelled"), source);
}

Error invalidValue(const QString& description, const QString& source) {
    return imagingError(imaging_errors::kInvalidValue, description, source);
}

}  // namespace quarzo::effect_pixels
