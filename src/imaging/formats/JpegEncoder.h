#pragma once

#include "core/Error.h"

#include <QImage>
#include <QIODevice>

#include <optional>

namespace quarzo {

// Encodes RGB32 and Grayscale8 images with libjpeg-turbo, reading QImage rows as they are
// (BGRX needs no conversion), writing to `out` as it goes. `quality` 1..100. Returns nothing for
// other formats.
std::optional<Status> encodeJpegDirect(const QImage& image, int quality, QIODevice& out);

}  // namespace quarzo
