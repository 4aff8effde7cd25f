#pragma once

#include "core/Error.h"

#include <QByteArrayView>
#include <QImage>

#include <optional>

namespace quarzo {

// Reads single-image, uncompressed, contiguous baseline TIFF files (8 or 16 bits; gray, gray
// with alpha, RGB, RGBA with unassociated alpha; either byte order) straight into pooled
// memory, rows converted in parallel. Returns nothing for every other TIFF, which Qt's reader
// handles; an error when such a file is damaged (strips out of the file, too short).
std::optional<Result<QImage>> decodeTiffDirect(QByteArrayView data);

}  // namespace quarzo
