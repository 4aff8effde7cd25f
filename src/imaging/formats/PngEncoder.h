#pragma once

#include "core/Error.h"

#include <QImage>
#include <QIODevice>

#include <optional>

namespace quarzo {

// Encodes RGB32, ARGB32, Grayscale8 and Grayscale16 images with libpng tuned for speed (zlib
// level 1, run-length strategy, Sub filter: the settings OpenCV uses); 16-bit gray stays 16-bit.
// Writes to `out` as it goes. Returns nothing for other formats, which Qt's writer handles.
std::optional<Status> encodePngFast(const QImage& image, QIODevice& out);

}  // namespace quarzo
