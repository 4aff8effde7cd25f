#pragma once

#include "core/Error.h"

#include <QByteArrayView>
#include <QImage>

#include <optional>

namespace quarzo {

class ReadProgress;

// Decodes a baseline or progressive JPEG with libjpeg-turbo straight into pooled pixel memory:
// gray as Format_Grayscale8, colour as Format_RGB32 (the decoder writes that layout itself).
// A truncated stream is an error, not a gray-filled image. Returns nothing for colour spaces
// it leaves to Qt's reader (CMYK).
// Rows decoded are reported to `progress`, which may stop the decoding (a cancelled error).
std::optional<Result<QImage>> decodeJpegDirect(QByteArrayView data,
                                               ReadProgress* progress = nullptr);

}  // namespace quarzo
