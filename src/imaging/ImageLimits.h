#pragma once

#include "core/Error.h"

#include <QImage>

#include <vector>

namespace quarzo {

// The largest images the engine accepts, checked before any pixel memory is allocated.
constexpr int kMaxImageSide = 65535;
constexpr qint64 kMaxImageBytes = qint64(1) << 30;

// The largest result an operation that chooses a new size (resize, canvas, rotation) may make.
constexpr qint64 kMaxResultSide = 32767;
constexpr qint64 kMaxResultArea = qint64(1) << 28;

// Succeeds when an operation may make a result of width x height: both sides 1..32767 and at
// most 2^28 pixels; otherwise an error numbered 380 (invalid value) naming the size.
Status checkResultSize(qint64 width, qint64 height, const QString& source);

// Succeeds when an image of this size and depth (bits per pixel) may be allocated; otherwise
// an error naming the size, with the given number and source.
Status checkImageSize(qint64 width, qint64 height, int bitsPerPixel, qint64 errorNumber,
                      const QString& source);

// Allocates an image through PixelMemory after checking its size; errors are numbered
// `errorNumber` for refused sizes and 7 (out of memory) when the allocation fails.
Result<QImage> allocateImage(qint64 width, qint64 height, QImage::Format format, qint64 errorNumber,
                             const QString& source);

// A working plane of `count` zeroed floats for an operation, or an error numbered 7 (out of
// memory) when it cannot be had: never an exception that would end the program.
Result<std::vector<float>> allocatePlane(qint64 count, const QString& source);

}  // namespace quarzo
