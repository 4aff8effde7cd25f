#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace quarzo {

// Device-independent bitmaps as metafiles embed them: a BITMAPINFO (header and colour table)
// and the pixel bits.

// Decodes a DIB; the header's size is checked against the engine's limits and `maxPixels`
// before anything is allocated.
Result<QImage> decodeDib(QByteArrayView info, QByteArrayView bits, const QString& format,
                         qint64 maxPixels);

// A 24-bit bottom-up DIB of an RGB image: header (40 bytes) and bits.
struct DibParts {
    QByteArray info;
    QByteArray bits;
};
DibParts encodeDib24(const QImage& rgb32);

}  // namespace quarzo
