/*
 * Maps image types to and from their integer codes, and to their names, nominal depths and QImage
 * storage formats. isStorageFormat is the check Image uses to keep its pixels and its type in
 * step.
 */
#include "imaging/ImageType.h"

namespace quarzo {

std::optional<ImageType> imageTypeFromCode(int code) {
    // Codes 0 to 6 map to the enumerators in order; any other code, e.g. 7 or -1, gives no type.
    if (code < 0 || code >= kImageTypeCount)
        return std::nullopt;
    return ImageType(code);
}

QString imageTypeName(ImageType type) {
    switch (type) {
        case ImageType::Mono:
            return QStringLiteral("1-bit");
        case ImageType::Colormapped:
            return QStringLiteral("8-bit Colormapped");
        case ImageType::ColormappedAlpha:
            return QStringLiteral("8-bit Colormapped w/ Alpha");
        case ImageType::Gray8:
            return QStringLiteral("8-bit Grayscale");
        case ImageType::Gray16Alpha:
            return QStringLiteral("16-bit Grayscale w/ Alpha");
        case ImageType::Rgb24:
            return QStringLiteral("24-bit RGB");
        case ImageType::Rgba32:
            return QStringLiteral("32-bit RGB w/ Alpha");
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return {};
}

int imageTypeBitsPerPixel(ImageType type) {
    switch (type) {
        case ImageType::Mono:
            return 1;
        case ImageType::Colormapped:
        case ImageType::ColormappedAlpha:
        case ImageType::Gray8:
            return 8;
        case ImageType::Gray16Alpha:
            return 16;
        case ImageType::Rgb24:
            return 24;
        case ImageType::Rgba32:
            return 32;
    }
    // A value outside the enumerators has no depth and gives 0.
    return 0;
}

QImage::Format storageFormat(ImageType type, bool withAlpha) {
    switch (type) {
        case ImageType::Mono:
            return QImage::Format_Mono;
        case ImageType::Colormapped:
        case ImageType::ColormappedAlpha:
            return QImage::Format_Indexed8;
        case ImageType::Gray8:
            return QImage::Format_Grayscale8;
        case ImageType::Gray16Alpha:
            // Only Gray16Alpha has two storage forms, chosen by whether any of its pixels carries
            // alpha.
            return withAlpha ? QImage::Format_RGBA64 : QImage::Format_Grayscale16;
        case ImageType::Rgb24:
            return QImage::Format_RGB32;
        case ImageType::Rgba32:
            return QImage::Format_ARGB32;
    }
    return QImage::Format_Invalid;
}

bool isStorageFormat(ImageType type, QImage::Format format) {
    // For every type but Gray16Alpha, both calls return the same format, so exactly one format
    // fits. Gray16Alpha accepts either Format_Grayscale16 or Format_RGBA64.
    return format == storageFormat(type, false) || format == storageFormat(type, true);
}

}  // namespace quarzo
