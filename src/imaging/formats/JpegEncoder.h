#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace quarzo {

// Encodes RGB32 and Grayscale8 images with libjpeg-turbo, reading QImage rows as they are
// (BGRX needs no conversion). `quality` 1..100. Returns nothing for other formats.
std::optional<Result<QByteArray>> encodeJpegDirect(const QImage& image, int quality);

}  // namespace quarzo
