#pragma once

#include <QByteArray>
#include <QImage>

namespace quarzo {

// How a picture is kept in `TeleRX`. Lossless and fast for large radiographs: the pixels of the
// image exactly as they are, in their own format (8 or 16-bit grayscale, indexed, RGB, RGBA,
// premultiplied ...), with each row stored as its difference from the row above and the whole
// compressed with zstd. A 20 MB image is encoded in well under a tenth of a second, where PNG
// takes several.
//
// Layout (little-endian): the 8 bytes "QZPIC\x01\r\n"; format, width, height, bytes per row,
// dots per metre across and down, colour count (32 bits each); the colour table (32 bits per
// entry); the size of the row data (64 bits); the zstd frame of the row data, with its checksum.
namespace picturecodec {

QByteArray encode(const QImage& image);
// Reads what encode() wrote, and any image file format that Qt reads (PNG, JPEG, BMP ...),
// so that pictures put into the archive by other means are shown too. A null image for empty
// or unreadable bytes.
QImage decode(const QByteArray& bytes);

// What stored bytes hold: no picture (empty), a picture that decode() reads, or bytes that
// cannot be read (a damaged frame, sizes that do not agree, cut short, no image at all).
// Pictures of our own are read through without building the image.
enum class Content { None, Picture, Unreadable };
Content inspect(const QByteArray& bytes);

}  // namespace picturecodec
}  // namespace quarzo
