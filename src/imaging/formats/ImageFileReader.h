#pragma once

#include "core/Error.h"
#include "imaging/formats/ReadProgress.h"
#include "imaging/Image.h"

#include <QList>
#include <QString>

namespace quarzo {

// Reads the images of a file, whatever its extension says when its content has a signature.
// Page 0 gives every image in order (TIFF pages, GIF frames, icon entries); page n >= 1 only
// the n-th. Each image carries its file name, format code and name (the file's name without
// folder), with both metadata lists filled and their flags set. Any fault (missing, unreadable,
// truncated or corrupt file, unsupported variant, refused size) gives an error and no image.
// One read brings at most kMaxPagesPerFile pages and 1 GiB of pixels over all of them; a file
// past either is refused before its pixels are decoded. A long read reports its progress to
// `control` when given, and a cancelled read gives an error numbered errors::kIgnored.
Result<QList<Image>> readImageFile(const QString& fileName, int page = 0,
                                   ReadControl* control = nullptr);

// The same from bytes already in memory; `fileName` only serves to guess formats without a
// signature (Targa, WBMP) and to name the images.
Result<QList<Image>> readImageData(const QByteArray& data, const QString& fileName, int page = 0,
                                   ReadControl* control = nullptr);

}  // namespace quarzo
