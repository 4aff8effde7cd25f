#pragma once

#include "core/Error.h"
#include "imaging/Image.h"

#include <QByteArray>
#include <QString>

namespace quarzo {

// Writes an image in the format of `formatCode` (1..10), keeping what the format can hold:
// alpha where the format has it, 16-bit gray in PNG, TIFF and PSD. Types a format cannot hold
// are converted on the way (to RGB, gray or 1 bit). `option` is the JPEG quality (1..100,
// 0 for 90). The target is replaced only when the whole file was written.
Status writeImageFile(const Image& image, const QString& fileName, int formatCode, int option = 0);

// The bytes of the file writeImageFile would write.
Result<QByteArray> encodeImage(const Image& image, int formatCode, int option = 0);

}  // namespace quarzo
