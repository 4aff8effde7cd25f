#pragma once

#include "core/Error.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

#include <QImage>
#include <QString>

namespace quarzo {

// Shared plumbing of the filter functions.
namespace filter_pixels {

// An uninitialised image of the same size and format as `pixels` (with its colour table), from
// PixelMemory; a null image when memory is short.
QImage createLike(const QImage& pixels);

// `image` with its pixels replaced by `pixels` of type `type`; every attribute is kept.
Image withPixels(const Image& image, QImage pixels, ImageType type);

Error cancelledError(const QString& source);
Error outOfMemoryError(const QString& source);
Error invalidValueError(const QString& description, const QString& source);

// True when every palette entry is an opaque gray.
bool isGrayPalette(const QImage& pixels);

// The type a neighbourhood filter works in: the image's own type unless it is a 1-bit or palette
// image, which becomes 8-bit gray (gray, opaque palette), RGBA (palette with alpha) or RGB.
ImageType neighbourhoodType(const Image& image);

}  // namespace filter_pixels
}  // namespace quarzo
