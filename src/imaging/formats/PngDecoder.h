#pragma once

#include "core/Error.h"

#include <QByteArrayView>
#include <QImage>

#include <optional>

namespace quarzo {

class ReadProgress;

// Decodes non-interlaced 8-bit RGB, RGBA and gray and 16-bit gray PNG files with libspng
// straight into pooled memory (16-bit gray stays 16-bit), with their text chunks and
// resolution. Returns nothing for the other variants (palettes, gray with alpha, 16-bit colour,
// colour keys, interlacing), which Qt's reader handles; an error for a damaged file.
// Rows decoded are reported to `progress`, which may stop the decoding (a cancelled error).
std::optional<Result<QImage>> decodePngDirect(QByteArrayView data,
                                              ReadProgress* progress = nullptr);

}  // namespace quarzo
