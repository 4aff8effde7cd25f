#include "records/data/PictureCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace quarzo::picturecodec {

namespace {

// zlib level 1: large radiographs are written quickly; the size is close to the default.
constexpr int kPngQuality = 80;

QImage storable(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBA8888_Premultiplied:
        case QImage::Format_ARGB8565_Premultiplied:
        case QImage::Format_ARGB6666_Premultiplied:
        case QImage::Format_ARGB8555_Premultiplied:
        case QImage::Format_ARGB4444_Premultiplied:
        case QImage::Format_A2BGR30_Premultiplied:
        case QImage::Format_A2RGB30_Premultiplied:
            return image.convertToFormat(QImage::Format_ARGB32);
        case QImage::Format_RGBA64_Premultiplied:
        case QImage::Format_RGBA16FPx4_Premultiplied:
        case QImage::Format_RGBA32FPx4_Premultiplied:
            return image.convertToFormat(QImage::Format_RGBA64);
        default:
            return image;
    }
}

}  // namespace

QByteArray encode(const QImage& image) {
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(kPngQuality);
    if (!writer.write(storable(image)))
        return {};
    return bytes;
}

QImage decode(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(0);
    return reader.read();
}

}  // namespace quarzo::picturecodec
