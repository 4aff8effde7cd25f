// Truevision Targa reader and writer.
#include "imaging/formats/ByteReader.h"
#include "imaging/formats/Codecs.h"
#include "imaging/formats/CodecSupport.h"
#include "imaging/TypeConversion.h"

#include <vector>

namespace quarzo {

namespace {

const QString kTga = QStringLiteral("TGA");

// One pixel value of the file as ARGB, from `bytes` bytes of the stream.
QRgb trueColour(const uchar* p, int depth, bool alpha) {
    // 15- and 16-bit pixels are little-endian 5:5:5. Each 5-bit value is widened by repeating its
    // top bits, so 31 gives 248 | 7 = 255 and 0 stays 0. With alpha, a 16-bit pixel whose top bit
    // is clear becomes fully transparent.
    switch (depth) {
        case 15:
        case 16: {
            const int v = p[0] | (p[1] << 8);
            const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            return qRgba((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2),
                         alpha && depth == 16 && !(v & 0x8000) ? 0 : 255);
        }
        // Bytes are stored blue, green, red, then alpha for 32 bits.
        case 24:
            return qRgb(p[2], p[1], p[0]);
        case 32:
            return qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
        default:
            // Any other depth yields transparent black; decodeTga passes only depths it has
            // checked.
            return 0;
    }
}

}  // namespace

Result<QImage> decodeTga(QByteArrayView data) {
    ByteReader in(data);
    const int idLength = in.u8();
    const int mapType = in.u8();
    const int imageType = in.u8();
    const int mapFirst = in.u16le();
    const int mapLength = in.u16le();
    const int mapEntryBits = in.u8();
    in.skip(4);  // origin
    const int width = in.u16le();
    const int height = in.u16le();
    const int depth = in.u8();
    const int descriptor = in.u8();
    if (in.failed())
        return codec::truncated(kTga);

    // Types 9 to 11 are the RLE forms of 1 to 3 (colour-mapped, true-colour, gray). Types 0 and 4
    // to 8, and anything above 11, fall outside 1 to 3 and are refused.
    const bool rle = imageType >= 9;
    const int kind = rle ? imageType - 8 : imageType;
    if (kind < 1 || kind > 3 || mapType > 1)
        return codec::invalid(kTga, QStringLiteral("unsupported image type %1").arg(imageType));
    // The low four descriptor bits give the alpha bits per pixel; bits 4 and 5 give the pixel
    // order used by store.
    const int alphaBits = descriptor & 0x0F;
    bool validDepth = false;
    switch (kind) {
        case 1:
            // Colour-mapped data needs 8-bit indexes and a map.
            validDepth = depth == 8 && mapType == 1;
            break;
        case 2:
            validDepth = depth == 15 || depth == 16 || depth == 24 || depth == 32;
            break;
        case 3:
            validDepth = depth == 8 || depth == 16;
            break;
    }
    if (!validDepth)
        return codec::invalid(kTga, QStringLiteral("unsupported pixel depth %1").arg(depth));
    if (width == 0 || height == 0)
        return codec::invalid(kTga, QStringLiteral("invalid image size"));

    // The image ID field is skipped.
    in.skip(idLength);
    QList<QRgb> table;
    // A map is read and checked for any image type that declares one. Only colour-mapped images
    // build a table from it; for the others it is just stepped over.
    if (mapType == 1) {
        if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
            return codec::invalid(kTga, QStringLiteral("unsupported palette entry size"));
        const int entryBytes = (mapEntryBits + 7) / 8;
        QByteArrayView map = in.bytes(qint64(mapLength) * entryBytes);
        if (in.failed())
            return codec::truncated(kTga);
        if (kind == 1) {
            // Indexes are 8-bit, so the first entry plus the map length may not pass 256.
            if (mapFirst + mapLength > 256)
                return codec::invalid(kTga, QStringLiteral("palette larger than 256 entries"));
            // Entries before mapFirst stay opaque black.
            table.fill(qRgb(0, 0, 0), mapFirst + mapLength);
            for (int i = 0; i < mapLength; ++i)
                table[mapFirst + i] =
                    trueColour(reinterpret_cast<const uchar*>(map.data()) + i * entryBytes,
                               mapEntryBits, mapEntryBits == 32 || mapEntryBits == 16);
        }
    }

    // 16-bit gray is gray and alpha byte pairs, decoded as ARGB. True-colour keeps alpha only when
    // the descriptor declares alpha bits at 16 or 32 bits, so 15- and 24-bit images are opaque.
    const bool grayAlpha = kind == 3 && depth == 16;
    const bool withAlpha =
        (kind == 2 && alphaBits > 0 && (depth == 32 || depth == 16)) || grayAlpha;
    QImage::Format format = kind == 1   ? QImage::Format_Indexed8
                            : grayAlpha ? QImage::Format_ARGB32
                            : kind == 3 ? QImage::Format_Grayscale8
                            : withAlpha ? QImage::Format_ARGB32
                                        : QImage::Format_RGB32;
    const int pixelBytes = (depth + 7) / 8;
    // Every pixel needs at least 1/128 of a packet: refuse sizes the data cannot hold.
    const qint64 pixels = qint64(width) * height;
    // Example: 1000 x 1000 pixels of 24 bits with RLE need at least 1000000 / 128 = 7812 packets
    // of 4 bytes, 31248 bytes in all.
    const qint64 minimumData = rle ? pixels / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    if (minimumData > in.remaining())
        return codec::truncated(kTga);
    Result<QImage> allocated = codec::allocate(kTga, width, height, format);
    if (!allocated)
        return allocated.error();
    QImage image = std::move(allocated).value();
    if (kind == 1)
        image.setColorTable(table);

    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const bool topDown = descriptor & 0x20;
    const bool rightToLeft = descriptor & 0x10;
    // Places the n-th pixel of the file. Rows run bottom-up unless descriptor bit 5 is set, and
    // right to left when bit 4 is set. Example: in a bottom-up 10 x 5 image, n = 23 lands at x =
    // 3, y = 5 - 1 - 2 = 2.
    auto store = [&](qint64 n, const uchar* p) {
        const int row = int(n / width);
        int x = int(n % width);
        const int y = topDown ? row : height - 1 - row;
        if (rightToLeft)
            x = width - 1 - x;
        uchar* line = bits + y * bytesPerLine;
        switch (format) {
            case QImage::Format_Indexed8:
            case QImage::Format_Grayscale8:
                line[x] = p[0];
                break;
            default:
                // 16-bit gray pairs hold gray first, then alpha.
                reinterpret_cast<QRgb*>(line)[x] =
                    grayAlpha ? qRgba(p[0], p[0], p[0], p[1]) : trueColour(p, depth, withAlpha);
                break;
        }
    };

    if (!rle) {
        for (qint64 n = 0; n < pixels; ++n) {
            QByteArrayView v = in.bytes(pixelBytes);
            if (in.failed())
                return codec::truncated(kTga);
            store(n, reinterpret_cast<const uchar*>(v.data()));
        }
    } else {
        // Pixels are counted across the whole image, so packets may cross row ends. A packet
        // reaching past the last pixel is cut short there.
        qint64 n = 0;
        while (n < pixels) {
            const int packet = in.u8();
            const int count = (packet & 0x7F) + 1;
            // A set top bit is a run: one pixel value repeated count times (1 to 128). Otherwise
            // count raw pixel values follow.
            if (packet & 0x80) {
                QByteArrayView v = in.bytes(pixelBytes);
                if (in.failed())
                    return codec::truncated(kTga);
                for (int i = 0; i < count && n < pixels; ++i)
                    store(n++, reinterpret_cast<const uchar*>(v.data()));
            } else {
                for (int i = 0; i < count && n < pixels; ++i) {
                    QByteArrayView v = in.bytes(pixelBytes);
                    if (in.failed())
                        return codec::truncated(kTga);
                    store(n++, reinterpret_cast<const uchar*>(v.data()));
                }
            }
            if (in.failed())
                return codec::truncated(kTga);
        }
    }
    return image;
}

Result<QByteArray> encodeTga(const Image& source) {
    ImageType target;
    // Mono goes to colour-mapped, and Gray16Alpha to RGBA or 8-bit gray, since only 8-bit gray is
    // written. Other types are kept, and any type not mapped, Gray8 or Rgb24 is written at 32
    // bits.
    switch (source.type()) {
        case ImageType::Mono:
        case ImageType::Colormapped:
            target = ImageType::Colormapped;
            break;
        case ImageType::ColormappedAlpha:
            target = ImageType::ColormappedAlpha;
            break;
        case ImageType::Gray8:
            target = ImageType::Gray8;
            break;
        case ImageType::Gray16Alpha:
            target = source.hasAlpha() ? ImageType::Rgba32 : ImageType::Gray8;
            break;
        default:
            target = source.type();
            break;
    }
    Result<Image> converted = convertImageType(source, target);
    if (!converted)
        return converted.error();
    const QImage& image = converted->pixels();
    const int w = image.width();
    const int h = image.height();
    const bool mapped = target == ImageType::Colormapped || target == ImageType::ColormappedAlpha;
    const int mapBits = target == ImageType::ColormappedAlpha ? 32 : 24;
    const int depth = mapped || target == ImageType::Gray8 ? 8
                      : target == ImageType::Rgb24         ? 24
                                                           : 32;
    const QList<QRgb> table = image.colorTable();

    QByteArray out;
    // Room for the 18-byte header, a palette of up to 256 four-byte entries, and the pixels.
    out.reserve(18 + 1024 + qsizetype(w) * h * (depth / 8));
    codec::putU8(out, 0);               // no id
    codec::putU8(out, mapped ? 1 : 0);  // colour map
    // Image types 1, 3 and 2 are colour-mapped, gray and true-colour, all uncompressed.
    codec::putU8(out, mapped ? 1 : target == ImageType::Gray8 ? 3 : 2);
    codec::putU16le(out, 0);
    codec::putU16le(out, mapped ? quint32(table.size()) : 0);
    codec::putU8(out, mapped ? mapBits : 0);
    // Origin x and y, both zero.
    codec::putU16le(out, 0);
    codec::putU16le(out, 0);
    codec::putU16le(out, quint32(w));
    codec::putU16le(out, quint32(h));
    codec::putU8(out, depth);
    const int alphaBits = depth == 32 || mapBits == 32 ? 8 : 0;
    // Bit 5 marks rows as top-down, the order written below. The low bits declare 8 alpha bits for
    // 32-bit pixels or a 32-bit palette, and none for a 24-bit palette.
    codec::putU8(out, 0x20 | (mapped && mapBits != 32 ? 0 : alphaBits));  // top-down
    if (mapped) {
        // Palette entries are written blue, green, red, plus alpha for 32-bit entries: the order
        // trueColour reads.
        for (QRgb c : table) {
            codec::putU8(out, qBlue(c));
            codec::putU8(out, qGreen(c));
            codec::putU8(out, qRed(c));
            if (mapBits == 32)
                codec::putU8(out, qAlpha(c));
        }
    }
    for (int y = 0; y < h; ++y) {
        const uchar* s = image.constScanLine(y);
        if (depth == 8) {
            // 8-bit rows hold palette indexes or gray bytes and are copied as they are.
            out.append(reinterpret_cast<const char*>(s), w);
            continue;
        }
        const auto* p = reinterpret_cast<const QRgb*>(s);
        for (int x = 0; x < w; ++x) {
            codec::putU8(out, qBlue(p[x]));
            codec::putU8(out, qGreen(p[x]));
            codec::putU8(out, qRed(p[x]));
            if (depth == 32)
                codec::putU8(out, qAlpha(p[x]));
        }
    }
    // TGA 2.0 footer, so that readers recognise the file.
    out.append(QByteArray(8, '\0'));
    // The 8 zero bytes before it are the extension and developer area offsets, meaning none. The
    // 18 bytes are the 17 signature characters plus the literal's terminating zero byte.
    out.append("TRUEVISION-XFILE.", 18);
    return out;
}

}  // namespace quarzo
