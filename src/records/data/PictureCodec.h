#pragma once

#include <QByteArray>
#include <QImage>

namespace quarzo {

// How a picture is kept in `TeleRX`: PNG, which is lossless and keeps 8-bit and 16-bit
// grayscale, indexed, RGB and RGBA images, 8 or 16 bits per channel. Formats that PNG cannot
// hold as they are (premultiplied alpha, 16-bit RGB without alpha ...) are stored in the
// nearest format that keeps every pixel.
namespace picturecodec {

QByteArray encode(const QImage& image);
// A null image for empty or unreadable bytes.
QImage decode(const QByteArray& bytes);

}  // namespace picturecodec
}  // namespace quarzo
