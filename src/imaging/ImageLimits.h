#pragma once

#include "core/Error.h"

#include <QImage>

namespace quarzo {

// The largest images the engine accepts, checked before any pixel memory is allocated.
constexpr int kMaxImageSide = 65535;
constexpr qint64 kMaxImageBytes = qint64(1) << 30;

// Succeeds when an image of this size and depth (bits per pixel) may be allocated; otherwise
// an error naming the size, with the given number and source.
Status checkImageSize(qint64 width, qint64 height, int bitsPerPixel, qint64 errorNumber,
                      const QString& source);

// Allocates an image through PixelMemory after checking its size; errors are numbered
// `errorNumber` for refused sizes and 7 (out of memory) when the allocation fails.
Result<QImage> allocateImage(qint64 width, qint64 height, QImage::Format format, qint64 errorNumber,
                             const QString& source);

}  // namespace quarzo
