#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace quarzo {

// Writes baseline uncompressed TIFF (one strip) for RGB32, ARGB32 (unassociated alpha),
// Grayscale8 and Grayscale16 images, converting rows in parallel. Returns nothing for other
// formats, which Qt's writer handles.
std::optional<Result<QByteArray>> encodeTiffFast(const QImage& image);

}  // namespace quarzo
