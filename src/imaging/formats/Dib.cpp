/*
 * Decodes and encodes device-independent bitmaps. decodeDib reads the header's size and depth,
 * checks them against the engine's limits and the caller's pixel limit, and confirms that
 * uncompressed bits are complete. It then adds a BMP file header in front and lets Qt's BMP reader
 * decode the whole. encodeDib24 writes a 40-byte header and bottom-up 24-bit rows.
 */
#include "imaging/formats/Dib.h"

#include "imaging/formats/ByteReader.h"
#include "imaging/formats/CodecSupport.h"

#include <QBuffer>
#include <QImageReader>

namespace quarzo {

Result<QImage> decodeDib(QByteArrayView info, QByteArrayView bits, const QString& format,
                         qint64 maxPixels) {
    ByteReader in(info);
    const quint32 headerSize = in.u32le();
    qint64 width = 0;
    qint64 height = 0;
    int bitCount = 0;
    // A 12-byte header stores unsigned 16-bit sizes, while a header of 40 or more bytes stores
    // signed 32-bit sizes.
    if (headerSize == 12) {
        width = in.u16le();
        height = in.u16le();
        // Skips the plane count.
        in.skip(2);
        bitCount = in.u16le();
    } else if (headerSize >= 40) {
        width = in.i32le();
        height = in.i32le();
        in.skip(2);
        bitCount = in.u16le();
    } else {
        return codec::invalid(format, QStringLiteral("unknown bitmap header"));
    }
    if (in.failed())
        return codec::truncated(format);
    // A negative height marks top-down rows; only its magnitude matters for the size checks.
    height = height < 0 ? -height : height;
    if (Status s = checkImageSize(width, height, 32, imaging_errors::kInvalidFormat, format); !s)
        return s.error();
    // maxPixels is the caller's own limit, on top of the engine-wide one.
    if (width * height > maxPixels)
        return codec::invalid(format, QStringLiteral("bitmap too large"));
    // Depths 2, 3 and others are refused here, before Qt sees the data.
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return codec::invalid(format, QStringLiteral("unsupported bitmap depth %1").arg(bitCount));
    // Uncompressed bits must be all there.
    const qint64 stride = (width * bitCount + 31) / 32 * 4;
    if (headerSize >= 40) {
        in.seek(16);
        const quint32 compression = in.u32le();
        // Only uncompressed bits (compression 0) can be measured this way; compressed data is left
        // to Qt's reader.
        if (compression == 0 && stride * height > bits.size())
            return codec::truncated(format);
    }

    // Qt's BMP reader does the decoding, given a file header in front.
    QByteArray file;
    file.reserve(14 + info.size() + bits.size());
    // The 14-byte file header holds "BM", the file size, 4 reserved zero bytes and the offset of
    // the bits, which sit right after the info block.
    file.append("BM", 2);
    codec::putU32le(file, quint32(14 + info.size() + bits.size()));
    codec::putU32le(file, 0);
    codec::putU32le(file, quint32(14 + info.size()));
    file.append(info.data(), info.size());
    file.append(bits.data(), bits.size());
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image;
    // Any failure of Qt's reader is reported as a corrupt bitmap.
    if (!reader.read(&image) || image.isNull())
        return codec::invalid(format, QStringLiteral("corrupt bitmap"));
    return image;
}

DibParts encodeDib24(const QImage& rgb32) {
    const int w = rgb32.width();
    const int h = rgb32.height();
    // Same 4-byte padding as the decoder: 3 pixels take 9 bytes, padded to 12.
    const qsizetype stride = (qsizetype(w) * 24 + 31) / 32 * 4;
    DibParts dib;
    codec::putU32le(dib.info, 40);
    codec::putU32le(dib.info, quint32(w));
    // A positive height means bottom-up rows, which is why row y is taken from source row h - 1 -
    // y.
    codec::putU32le(dib.info, quint32(h));
    codec::putU16le(dib.info, 1);
    codec::putU16le(dib.info, 24);
    codec::putU32le(dib.info, 0);  // BI_RGB
    codec::putU32le(dib.info, quint32(stride * h));
    // 3780 pixels per metre is about 96 / 0.0254.
    codec::putU32le(dib.info, 3780);  // 96 dpi
    codec::putU32le(dib.info, 3780);
    codec::putU32le(dib.info, 0);
    codec::putU32le(dib.info, 0);
    // The padding bytes at the end of each row stay zero.
    dib.bits.resize(stride * h, '\0');
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(rgb32.constScanLine(h - 1 - y));
        auto* d = reinterpret_cast<uchar*>(dib.bits.data() + stride * y);
        for (int x = 0; x < w; ++x) {
            // DIB pixels are stored blue, green, red.
            d[3 * x] = uchar(qBlue(s[x]));
            d[3 * x + 1] = uchar(qGreen(s[x]));
            d[3 * x + 2] = uchar(qRed(s[x]));
        }
    }
    return dib;
}

}  // namespace quarzo
