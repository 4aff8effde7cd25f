#pragma once

#include "core/Error.h"
#include "imaging/formats/FileFormat.h"
#include "imaging/Image.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace quarzo {

// The engine's own codecs, for the formats Qt cannot read or write. Decoders work on the bytes
// of a whole file, never read past them, check every size before allocating, and return pixels
// in a storage format of an image type (see Image::fromQImage). Encoders return the bytes of a
// whole file. Errors carry number 321 (invalid format) with a description of the fault.

// ZSoft PCX: 1, 2, 4 and 8 bits in one plane, 1 bit in 2 to 4 planes (EGA), 8 bits in 3 or
// 4 planes (RGB, RGBA). Written as 1 bit, 8-bit palette or 24-bit RGB.
Result<QImage> decodePcx(QByteArrayView data);
Result<QByteArray> encodePcx(const Image& image);

// Truevision Targa: colour-mapped, true-colour (15/16/24/32 bits) and grayscale, raw or RLE,
// either origin. Written raw: 8-bit palette (24- or 32-bit entries), 8-bit gray, 24-bit and
// 32-bit with alpha.
Result<QImage> decodeTga(QByteArrayView data);
Result<QByteArray> encodeTga(const Image& image);

// Photoshop: the flattened composite of bitmap, gray, indexed and RGB documents, 8 and 16 bits,
// with the first extra channel as alpha, raw or RLE. Written as gray or RGB, 8 or 16 bits, with
// alpha when the image has it, RLE for 8 bits.
Result<QImage> decodePsd(QByteArrayView data);
Result<QByteArray> encodePsd(const Image& image);

// Windows metafiles, rendered at their frame size: bitmap records and the common vector
// records. Written as one device-independent bitmap record.
Result<QImage> decodeWmf(QByteArrayView data);
Result<QImage> decodeEmf(QByteArrayView data);
Result<QByteArray> encodeWmf(const Image& image);
Result<QByteArray> encodeEmf(const Image& image);

// One of our own codecs.
struct OwnCodec {
    Result<QImage> (*decode)(QByteArrayView data);
    Result<QByteArray> (*encode)(const Image& image);
};

// Our own codec of a format; null for the formats Qt reads and writes.
const OwnCodec* ownCodec(FileFormat format);

}  // namespace quarzo
