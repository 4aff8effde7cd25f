// ZSoft PCX reader and writer.
#include "imaging/formats/ByteReader.h"
#include "imaging/formats/Codecs.h"
#include "imaging/formats/CodecSupport.h"
#include "imaging/TypeConversion.h"

#include <vector>

namespace quarzo {

namespace {

const QString kPcx = QStringLiteral("PCX");
// The fixed header length; pixel data starts at this offset.
constexpr int kHeaderSize = 128;

// Fields taken from the 128-byte header. width and height are derived from the inclusive window
// bounds, and egaPalette always ends up with 16 entries.
struct PcxHeader {
    int version = 0;
    int encoding = 0;
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
    int planes = 0;
    int bytesPerLine = 0;
    QList<QRgb> egaPalette;
};

// The size check up front covers every fixed read that follows, so the individual reads need no
// failure checks. The function always finishes by seeking to offset 128.
Result<PcxHeader> readHeader(ByteReader& in) {
    if (in.size() < kHeaderSize)
        return codec::truncated(kPcx);
    PcxHeader h;
    if (in.u8() != 0x0A)
        return codec::invalid(kPcx, QStringLiteral("not a PCX file"));
    h.version = in.u8();
    h.encoding = in.u8();
    h.bitsPerPixel = in.u8();
    const int xMin = in.u16le();
    const int yMin = in.u16le();
    const int xMax = in.u16le();
    const int yMax = in.u16le();
    in.skip(4);  // resolution
    for (int i = 0; i < 16; ++i) {
        const int r = in.u8();
        const int g = in.u8();
        const int b = in.u8();
        h.egaPalette.append(qRgb(r, g, b));
    }
    in.skip(1);
    h.planes = in.u8();
    h.bytesPerLine = in.u16le();
    in.seek(kHeaderSize);
    // The bounds are inclusive: xMin 0 and xMax 639 give a width of 640. An xMax below xMin gives
    // zero or less, which is refused below.
    h.width = xMax - xMin + 1;
    h.height = yMax - yMin + 1;
    // Encoding 0 means raw rows and 1 means run-length; larger values are refused.
    if (h.encoding > 1)
        return codec::invalid(kPcx, QStringLiteral("unknown encoding %1").arg(h.encoding));
    if (h.width <= 0 || h.height <= 0)
        return codec::invalid(kPcx, QStringLiteral("invalid image size"));
    return h;
}

// Decodes one scan line (all planes) of `length` bytes.
bool readScanLine(ByteReader& in, bool rle, uchar* line, int length) {
    // Uncompressed lines are copied straight from the input; a short read fails the line.
    if (!rle) {
        QByteArrayView raw = in.bytes(length);
        if (in.failed())
            return false;
        std::copy(raw.begin(), raw.end(), line);
        return true;
    }
    int filled = 0;
    while (filled < length) {
        const quint8 b = in.u8();
        if (in.failed())
            return false;
        // A byte with both top bits set is a run header: its low six bits give the count (0..63)
        // and the next byte gives the value. For example, 0xC5 0x10 writes five 0x10 bytes. Any
        // other byte is a literal.
        if ((b & 0xC0) == 0xC0) {
            const int count = b & 0x3F;
            const quint8 value = in.u8();
            if (in.failed())
                return false;
            // A run may reach into the next line; the rest is dropped as other readers do.
            for (int i = 0; i < count && filled < length; ++i)
                line[filled++] = value;
        } else {
            line[filled++] = b;
        }
    }
    return true;
}

// The 256-colour palette occupies the last 769 bytes: a 0x0C marker followed by 768 RGB bytes. If
// the data is too short or the marker is absent, an empty list is returned, which decodePcx
// reports as a missing palette.
QList<QRgb> trailingPalette(QByteArrayView data) {
    if (data.size() < kHeaderSize + 769 || data[data.size() - 769] != 0x0C)
        return {};
    QList<QRgb> table;
    const auto* p = reinterpret_cast<const uchar*>(data.data() + data.size() - 768);
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
    return table;
}

}  // namespace

Result<QImage> decodePcx(QByteArrayView data) {
    ByteReader in(data);
    Result<PcxHeader> header = readHeader(in);
    if (!header)
        return header.error();
    const PcxHeader& h = header.value();
    const int bpp = h.bitsPerPixel;
    const int planes = h.planes;

    QImage::Format format;
    // Accepted layouts: 1 bit in 1 plane decodes as mono. 2, 4 or 8 bits in one plane, or 1 bit in
    // 2..4 planes, decode as indexed. 8 bits in 3 or 4 planes decode as RGB or ARGB.
    if (planes == 1 && bpp == 1)
        format = QImage::Format_Mono;
    else if ((planes == 1 && (bpp == 2 || bpp == 4 || bpp == 8)) ||
             (bpp == 1 && planes >= 2 && planes <= 4))
        format = QImage::Format_Indexed8;
    else if (bpp == 8 && planes == 3)
        format = QImage::Format_RGB32;
    else if (bpp == 8 && planes == 4)
        format = QImage::Format_ARGB32;
    else
        return codec::invalid(
            kPcx, QStringLiteral("unsupported variant: %1 bits in %2 planes").arg(bpp).arg(planes));
    // Each plane line must hold width × bpp bits; for example, width 100 at 4 bits needs at least
    // 50 bytes per line.
    if (qint64(h.bytesPerLine) * 8 < qint64(h.width) * bpp)
        return codec::invalid(kPcx, QStringLiteral("line length too short for the width"));
    if (Status s = checkImageSize(h.width, h.height, 32, imaging_errors::kInvalidFormat, kPcx); !s)
        return s.error();
    // A run of two bytes gives at most 63 bytes: refuse sizes the data cannot possibly hold
    // before allocating.
    const qint64 lineBytes = qint64(h.bytesPerLine) * planes;
    // Under RLE each two-byte pair yields at most 63 bytes. A 640-byte line over 480 rows
    // therefore needs at least 307200 / 63 * 2 = 9752 bytes, with the division done first. Raw
    // data needs every byte.
    const qint64 minimumData = h.encoding ? lineBytes * h.height / 63 * 2 : lineBytes * h.height;
    if (minimumData > data.size())
        return codec::truncated(kPcx);

    Result<QImage> allocated = codec::allocate(kPcx, h.width, h.height, format);
    if (!allocated)
        return allocated.error();
    QImage image = std::move(allocated).value();

    // One decoded line holds all planes back to back, bytesPerLine bytes each.
    std::vector<uchar> line(static_cast<std::size_t>(lineBytes));
    const bool rle = h.encoding == 1;
    for (int y = 0; y < h.height; ++y) {
        if (!readScanLine(in, rle, line.data(), int(lineBytes)))
            return codec::truncated(kPcx);
        uchar* d = image.scanLine(y);
        const uchar* s = line.data();
        const int bpl = h.bytesPerLine;
        switch (format) {
            case QImage::Format_Mono:
                // Mono rows are copied byte for byte, since both PCX and Format_Mono put the
                // leftmost pixel in the highest bit.
                std::copy(s, s + (h.width + 7) / 8, d);
                break;
            case QImage::Format_Indexed8:
                if (planes == 1) {
                    // Packed pixels store the leftmost pixel in the high bits. At 2 bits, x = 5
                    // lies in byte 1 with shift 8 - 2*(1+1) = 4.
                    const int perByte = 8 / bpp;
                    const int mask = (1 << bpp) - 1;
                    for (int x = 0; x < h.width; ++x) {
                        const int shift = 8 - bpp * (x % perByte + 1);
                        d[x] = uchar((s[x / perByte] >> shift) & mask);
                    }
                } else {
                    for (int x = 0; x < h.width; ++x) {
                        int index = 0;
                        for (int p = 0; p < planes; ++p)
                            index |= ((s[p * bpl + x / 8] >> (7 - x % 8)) & 1) << p;
                        d[x] = uchar(index);
                    }
                }
                break;
            default: {
                // The three or four planes hold red, green, blue and optionally alpha, each
                // bytesPerLine long. With three planes, alpha is fully opaque.
                auto* p = reinterpret_cast<QRgb*>(d);
                for (int x = 0; x < h.width; ++x)
                    p[x] =
                        qRgba(s[x], s[bpl + x], s[2 * bpl + x], planes == 4 ? s[3 * bpl + x] : 255);
                break;
            }
        }
    }

    if (format == QImage::Format_Mono) {
        // Version 5 writers usually leave the header palette black; then 1 is white.
        const bool blank = h.egaPalette[0] == h.egaPalette[1];
        image.setColorTable(blank ? QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}
                                  : QList<QRgb>{h.egaPalette[0], h.egaPalette[1]});
    } else if (format == QImage::Format_Indexed8) {
        // The colour count is 1 << bpp for one plane (16 for 4 bits) or 1 << planes for bit planes
        // (8 for three planes).
        const int colours = planes == 1 ? 1 << bpp : 1 << planes;
        QList<QRgb> table;
        if (bpp == 8) {
            table = trailingPalette(data);
            if (table.isEmpty())
                return codec::invalid(kPcx, QStringLiteral("the palette is missing"));
        } else {
            // Indexed images under 8 bits take the first entries of the 16-entry header palette,
            // capped at 16.
            table = h.egaPalette.first(std::min<qsizetype>(colours, 16));
        }
        image.setColorTable(table);
    }
    return image;
}

namespace {

// Writes PCX run-length data. A run of up to 63 equal bytes becomes a 0xC0|count header followed
// by the value. A lone byte with both top bits set also needs a count-1 header so it is not read
// as a header itself; 0xC5 alone is written as 0xC1 0xC5.
void appendRle(QByteArray& out, const uchar* s, int n) {
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 63 && s[i + run] == s[i])
            ++run;
        if (run > 1 || (s[i] & 0xC0) == 0xC0)
            codec::putU8(out, 0xC0 | run);
        codec::putU8(out, s[i]);
        i += run;
    }
}

}  // namespace

Result<QByteArray> encodePcx(const Image& source) {
    ImageType target;
    // Mono and palette images keep their type, palette images with alpha lose the alpha, and gray
    // types become 8-bit gray. Everything else becomes 24-bit RGB, written as three planes.
    switch (source.type()) {
        case ImageType::Mono:
        case ImageType::Colormapped:
            target = source.type();
            break;
        case ImageType::ColormappedAlpha:
            target = ImageType::Colormapped;
            break;
        case ImageType::Gray8:
        case ImageType::Gray16Alpha:
            target = ImageType::Gray8;
            break;
        default:
            target = ImageType::Rgb24;
            break;
    }
    Result<Image> converted = convertImageType(source, target);
    if (!converted)
        return converted.error();
    const QImage& image = converted->pixels();
    const int w = image.width();
    const int h = image.height();
    const int planes = target == ImageType::Rgb24 ? 3 : 1;
    const int bitsPerPixel = target == ImageType::Mono ? 1 : 8;
    // Bytes per plane line are rounded up to an even count: width 101 at 1 bit gives 13 bytes,
    // then 14.
    int bytesPerLine = (w * bitsPerPixel + 7) / 8;
    bytesPerLine += bytesPerLine & 1;  // even

    QByteArray out;
    // The reserved size is only a hint: header, uncompressed data and trailing palette.
    out.reserve(kHeaderSize + qsizetype(bytesPerLine) * planes * h + 769);
    codec::putU8(out, 0x0A);
    // Version 5, then encoding 1 (RLE), which the encoder always uses.
    codec::putU8(out, 5);
    codec::putU8(out, 1);
    codec::putU8(out, bitsPerPixel);
    codec::putU16le(out, 0);
    codec::putU16le(out, 0);
    // The window runs from 0..w-1 by 0..h-1, so the decoder's max - min + 1 recovers w and h. A
    // resolution of 72 by 72 follows.
    codec::putU16le(out, quint32(w - 1));
    codec::putU16le(out, quint32(h - 1));
    codec::putU16le(out, 72);
    codec::putU16le(out, 72);
    // This is the 16-entry EGA palette area. Only mono images fill it, with their two colours,
    // which decodePcx reads back for Format_Mono.
    QByteArray ega(48, '\0');
    if (target == ImageType::Mono) {
        const QList<QRgb> table = image.colorTable();
        for (int i = 0; i < 2 && i < table.size(); ++i) {
            ega[3 * i] = char(qRed(table[i]));
            ega[3 * i + 1] = char(qGreen(table[i]));
            ega[3 * i + 2] = char(qBlue(table[i]));
        }
    }
    out.append(ega);
    codec::putU8(out, 0);
    codec::putU8(out, planes);
    codec::putU16le(out, quint32(bytesPerLine));
    // The palette info field is 2 for gray and 1 otherwise.
    codec::putU16le(out, target == ImageType::Gray8 ? 2 : 1);
    // Zero padding fills the header up to 128 bytes.
    out.append(QByteArray(kHeaderSize - out.size(), '\0'));

    std::vector<uchar> line(static_cast<std::size_t>(bytesPerLine) * planes);
    for (int y = 0; y < h; ++y) {
        // Clearing each line keeps the pad bytes beyond the width at zero.
        std::fill(line.begin(), line.end(), 0);
        const uchar* s = image.constScanLine(y);
        if (planes == 3) {
            const auto* p = reinterpret_cast<const QRgb*>(s);
            for (int x = 0; x < w; ++x) {
                line[std::size_t(x)] = uchar(qRed(p[x]));
                line[std::size_t(bytesPerLine + x)] = uchar(qGreen(p[x]));
                line[std::size_t(2 * bytesPerLine + x)] = uchar(qBlue(p[x]));
            }
        } else {
            std::copy(s, s + (w * bitsPerPixel + 7) / 8, line.begin());
        }
        for (int p = 0; p < planes; ++p)
            appendRle(out, line.data() + p * bytesPerLine, bytesPerLine);
    }

    // 8-bit single-plane output gets the trailing 0x0C marker and a 768-byte palette. Gray images
    // get a gray ramp; palette images get their own table, padded with black.
    if (bitsPerPixel == 8 && planes == 1) {
        codec::putU8(out, 0x0C);
        const QList<QRgb> table = image.colorTable();
        for (int i = 0; i < 256; ++i) {
            const QRgb c = target == ImageType::Gray8 ? qRgb(i, i, i)
                           : i < table.size()         ? table[i]
                                                      : 0;
            codec::putU8(out, qRed(c));
            codec::putU8(out, qGreen(c));
            codec::putU8(out, qBlue(c));
        }
    }
    return out;
}

}  // namespace quarzo
