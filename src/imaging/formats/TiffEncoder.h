#pragma once

#include "core/Error.h"

#include <QImage>
#include <QIODevice>

#include <optional>

namespace quarzo {

// Writes baseline uncompressed TIFF (one strip) for RGB32, ARGB32 (unassociated alpha),
// Grayscale8 and Grayscale16 images to `out`, converting rows in parallel, a few megabytes at a
// time. Returns nothing for other formats, which Qt's writer handles.
std::optional<Status> encodeTiffFast(const QImage& image, QIODevice& out);

}  // namespace quarzo
