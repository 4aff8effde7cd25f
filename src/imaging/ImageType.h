#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace quarzo {

// The seven image types, by their codes.
enum class ImageType {
    Mono = 0,              // 1 bit, two palette colours
    Colormapped = 1,       // 8-bit palette, opaque
    ColormappedAlpha = 2,  // 8-bit palette whose entries carry alpha
    Gray8 = 3,             // 8-bit grayscale
    Gray16Alpha = 4,       // 16-bit grayscale, with a 16-bit alpha when any pixel is not opaque
    Rgb24 = 5,             // 8 bits per colour channel, no alpha
    Rgba32 = 6,            // 8 bits per colour channel and alpha
};

constexpr int kImageTypeCount = 7;

std::optional<ImageType> imageTypeFromCode(int code);
inline int imageTypeCode(ImageType type) {
    return int(type);
}

// The engine's name of a type, as the new-image list shows it ("24-bit RGB").
QString imageTypeName(ImageType type);

// Nominal bits per pixel of a type (1, 8, 8, 8, 16, 24, 32).
int imageTypeBitsPerPixel(ImageType type);

// How pixels of a type are stored. Type 4 keeps its gray in Format_Grayscale16 while every
// pixel is opaque and in Format_RGBA64 (red = green = blue) once it has alpha; type 5 is held
// as Format_RGB32, Qt's fastest opaque format.
QImage::Format storageFormat(ImageType type, bool withAlpha = false);

// True when `format` is a storage format of `type`.
bool isStorageFormat(ImageType type, QImage::Format format);

}  // namespace quarzo
