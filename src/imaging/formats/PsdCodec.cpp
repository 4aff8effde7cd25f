// Photoshop reader (flattened composite) and writer. The composite of a transparent document
// holds its colours matted with white; the reader takes the matte out again.
#include "imaging/formats/ByteReader.h"
#include "imaging/formats/Codecs.h"
#include "imaging/formats/CodecSupport.h"
#include "imaging/TypeConversion.h"

#include <algorithm>
#include <vector>

namespace quarzo {

namespace {

// Source tag for every error this codec returns.
const QString kPsd = QStringLiteral("PSD");

// Colour mode numbers as the header stores them. decodePsd accepts only these five, and encodePsd
// writes only Gray or Rgb.
enum Mode { Bitmap = 0, Gray = 1, Indexed = 2, Rgb = 3, Duotone = 8 };

// Unpacks one PackBits row of `rowBytes` bytes from `packed`; false when the data is bad.
bool unpackBits(QByteArrayView packed, uchar* row, qsizetype rowBytes) {
    // A header byte n from 0 to 127 copies the next n + 1 bytes. An n from -1 to -127 repeats the
    // next byte 1 - n times (2 to 128), and -128 is passed over as a no-op. Example: FE 41 02 42
    // 43 44 gives 41 41 41 42 43 44.
    qsizetype in = 0;
    qsizetype out = 0;
    while (out < rowBytes && in < packed.size()) {
        const int n = qint8(packed[in++]);
        if (n >= 0) {
            const qsizetype count = n + 1;
            // A literal that would read past the packed bytes or write past the row fails the
            // whole row; it is never clipped.
            if (in + count > packed.size() || out + count > rowBytes)
                return false;
            std::copy(packed.begin() + in, packed.begin() + in + count, row + out);
            in += count;
            out += count;
        } else if (n != -128) {
            const qsizetype count = 1 - n;
            if (in >= packed.size() || out + count > rowBytes)
                return false;
            std::fill(row + out, row + out + count, uchar(packed[in++]));
            out += count;
        }
    }
    // True only when the row is filled exactly. Packed data that runs out early fails, and bytes
    // left over once the row is full are ignored.
    return out == rowBytes;
}

// A colour channel value over white: v * a + max * (1 - a), and back.
quint32 mattedWithWhite(quint32 v, quint32 a, quint32 max) {
    // Adding max / 2 rounds to nearest. Example: black (v = 0) at a = 128 and max = 255 gives (0 +
    // 255 * 127 + 127) / 255 = 127. The sum is at most max squared plus max / 2, which stays
    // within 32 bits even for max = 65535.
    return (v * a + max * (max - a) + max / 2) / max;
}
quint32 unmattedFromWhite(quint32 m, quint32 a, quint32 max) {
    // A fully transparent pixel keeps no colour under the matte, so the stored value is returned
    // as it is.
    if (a == 0)
        return m;
    // Inverts the matte as v = (m - (max - a)) * max / a, rounded, then clamped, since a value
    // darker than the white share (max - a) goes negative. Example: m = 127, a = 128, max = 255
    // gives (127 - 127) * 255 = 0, back to black. With a = max every value comes back unchanged.
    const qint64 v = (qint64(m) - qint64(max - a)) * qint64(max);
    return quint32(std::clamp<qint64>((v + a / 2) / a, 0, max));
}

// Appends one row to `out` as PackBits, in the form unpackBits reads back. Runs of two or more
// equal bytes, up to 128, become a repeat header 1 - run followed by the byte. All other bytes
// become literals of up to 128 bytes with header length - 1.
void packBits(const uchar* s, qsizetype n, QByteArray& out) {
    qsizetype i = 0;
    while (i < n) {
        qsizetype run = 1;
        while (i + run < n && run < 128 && s[i + run] == s[i])
            ++run;
        if (run >= 2) {
            out.append(char(1 - run));
            out.append(char(s[i]));
            i += run;
            continue;
        }
        // A literal stops just before the next pair of equal bytes, so that pair can start a run.
        // Example: A A A B C encodes as FE A 01 B C.
        qsizetype literal = 1;
        while (i + literal < n && literal < 128 &&
               !(i + literal + 1 < n && s[i + literal] == s[i + literal + 1]))
            ++literal;
        out.append(char(literal - 1));
        out.append(reinterpret_cast<const char*>(s + i), literal);
        i += literal;
    }
}

}  // namespace

Result<QImage> decodePsd(QByteArrayView data) {
    ByteReader in(data);
    if (in.u32be() != 0x38425053u)  // "8BPS"
        return codec::invalid(kPsd, QStringLiteral("not a Photoshop file"));
    const int version = in.u16be();
    // Six reserved bytes lie between the version and the channel count.
    in.skip(6);
    const int channels = in.u16be();
    const quint32 height = in.u32be();
    const quint32 width = in.u32be();
    const int depth = in.u16be();
    const int mode = in.u16be();
    // One check after all the header reads covers a file shorter than the header.
    if (in.failed())
        return codec::truncated(kPsd);
    // Only version 1 is read; any other version value is refused.
    if (version != 1)
        return codec::invalid(kPsd, QStringLiteral("unsupported version %1").arg(version));
    if (channels < 1 || channels > 56)
        return codec::invalid(kPsd, QStringLiteral("invalid channel count %1").arg(channels));
    // Accepted combinations are 1-bit Bitmap, 8- or 16-bit Gray, Duotone and Rgb, and 8-bit
    // Indexed. Every other mode and depth, 32-bit included, is refused.
    const bool supportedDepth =
        (mode == Bitmap && depth == 1) ||
        ((mode == Gray || mode == Duotone || mode == Rgb) && (depth == 8 || depth == 16)) ||
        (mode == Indexed && depth == 8);
    if (!supportedDepth)
        return codec::invalid(
            kPsd, QStringLiteral("unsupported colour mode %1 with %2 bits").arg(mode).arg(depth));
    const int colourChannels = mode == Rgb ? 3 : 1;
    if (channels < colourChannels)
        return codec::invalid(kPsd, QStringLiteral("too few channels"));
    // Only Gray and Rgb documents take the channel after their colours as alpha. Extra channels of
    // Bitmap, Indexed and Duotone documents, and any channel after the alpha, are never decoded.
    const bool alpha = (mode == Gray || mode == Rgb) && channels > colourChannels;
    // The size check uses the decoded depth: 64 bits per pixel for 16-bit samples, 32 otherwise.
    if (Status s = checkImageSize(width, height, depth == 16 ? 64 : 32,
                                  imaging_errors::kInvalidFormat, kPsd);
        !s)
        return s.error();

    // Colour mode data (the palette of indexed documents), resources, layers: skipped but for
    // the palette.
    const quint32 modeDataLength = in.u32be();
    QByteArrayView modeData = in.bytes(modeDataLength);
    // The image resources and then the layer and mask section are each skipped by their own 32-bit
    // length. This leaves the composite's compression field next.
    in.skip(in.u32be());
    in.skip(in.u32be());
    const int compression = in.u16be();
    if (in.failed())
        return codec::truncated(kPsd);
    // Compression 0 is raw and 1 is PackBits; anything else is refused.
    if (compression > 1)
        return codec::invalid(kPsd, QStringLiteral("unsupported compression %1").arg(compression));
    QList<QRgb> table;
    if (mode == Indexed) {
        if (modeData.size() < 768)
            return codec::invalid(kPsd, QStringLiteral("missing palette"));
        // The palette is planar: 256 reds, then 256 greens, then 256 blues. Mode data past 768
        // bytes is ignored.
        const auto* p = reinterpret_cast<const uchar*>(modeData.data());
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(p[i], p[256 + i], p[512 + i]));
    }

    const int used = colourChannels + (alpha ? 1 : 0);
    // Bitmap rows pack 8 pixels per byte, rounded up. Other rows hold width samples of 1 or 2
    // bytes each.
    const qsizetype rowBytes =
        mode == Bitmap ? (qsizetype(width) + 7) / 8 : qsizetype(width) * (depth / 8);
    // Raw data holds every row. RLE needs its count table and, since a PackBits pair gives at
    // most 128 bytes, two bytes per 128 of every row: sizes the data cannot hold are refused
    // before anything is allocated.
    const qint64 rows = qint64(height) * channels;
    // Example: 1000 pixels wide, 100 high, three 8-bit channels with RLE. The 300 rows need 600
    // count bytes plus 300 * 2 * 8 = 4800, so at least 5400 bytes.
    const qint64 minimumData =
        compression == 0 ? rows * rowBytes : rows * 2 + rows * 2 * ((rowBytes + 127) / 128);
    if (minimumData > in.remaining())
        return codec::truncated(kPsd);

    // Planes of the channels used, each height x rowBytes.
    std::vector<std::vector<uchar>> planes(static_cast<std::size_t>(used));
    for (auto& plane : planes)
        plane.resize(std::size_t(rowBytes) * height);
    // Raw planes follow each other in channel order. Only the first `used` planes are read, and
    // the rest stay unread.
    if (compression == 0) {
        for (int c = 0; c < used; ++c) {
            QByteArrayView v = in.bytes(qint64(rowBytes) * height);
            if (in.failed())
                return codec::truncated(kPsd);
            std::copy(v.begin(), v.end(), planes[std::size_t(c)].begin());
        }
    } else {
        // The count table lists the rows of every channel, used or not, so it is read whole before
        // any row data. Row y of channel c finds its byte count at c * height + y.
        std::vector<quint16> counts(static_cast<std::size_t>(rows));
        for (auto& n : counts)
            n = in.u16be();
        if (in.failed())
            return codec::truncated(kPsd);
        for (int c = 0; c < used; ++c) {
            for (quint32 y = 0; y < height; ++y) {
                QByteArrayView packed = in.bytes(counts[std::size_t(c) * height + y]);
                if (in.failed())
                    return codec::truncated(kPsd);
                if (!unpackBits(packed, planes[std::size_t(c)].data() + qsizetype(y) * rowBytes,
                                rowBytes))
                    return codec::invalid(kPsd, QStringLiteral("corrupt compressed data"));
            }
        }
    }

    // Gray with alpha becomes an RGB format, like Rgb, with the gray copied to all three colours.
    // Duotone decodes as plain gray.
    QImage::Format format;
    if (mode == Bitmap)
        format = QImage::Format_Mono;
    else if (mode == Indexed)
        format = QImage::Format_Indexed8;
    else if (depth == 16)
        format = mode == Rgb || alpha ? QImage::Format_RGBA64 : QImage::Format_Grayscale16;
    else if (mode == Rgb || alpha)
        format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    else
        format = QImage::Format_Grayscale8;
    Result<QImage> allocated = codec::allocate(kPsd, width, height, format);
    if (!allocated)
        return allocated.error();
    QImage image = std::move(allocated).value();
    // A bit of 0 shows white and a bit of 1 shows black, so entry 0 of the table is white.
    if (mode == Bitmap)
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    if (mode == Indexed)
        image.setColorTable(table);

    auto sample8 = [&](int c, quint32 y, quint32 x) {
        return planes[std::size_t(c)][std::size_t(y * rowBytes + x)];
    };
    // Samples are stored big-endian, high byte first.
    auto sample16 = [&](int c, quint32 y, quint32 x) {
        const uchar* p = planes[std::size_t(c)].data() + qsizetype(y) * rowBytes + 2 * x;
        return quint16((p[0] << 8) | p[1]);
    };
    for (quint32 y = 0; y < height; ++y) {
        uchar* d = image.scanLine(int(y));
        switch (format) {
            case QImage::Format_Mono:
            case QImage::Format_Indexed8:
            case QImage::Format_Grayscale8:
                // These formats take the plane row byte for byte. 1-bit rows keep their
                // most-significant-bit-first order, which Format_Mono shares, and index or gray
                // bytes map directly.
                std::copy_n(planes[0].data() + qsizetype(y) * rowBytes, rowBytes, d);
                break;
            case QImage::Format_Grayscale16:
                for (quint32 x = 0; x < width; ++x)
                    reinterpret_cast<quint16*>(d)[x] = sample16(0, y, x);
                break;
            case QImage::Format_RGBA64:
                for (quint32 x = 0; x < width; ++x) {
                    const quint16 r = sample16(0, y, x);
                    const quint16 g = mode == Rgb ? sample16(1, y, x) : r;
                    const quint16 b = mode == Rgb ? sample16(2, y, x) : r;
                    // Without an alpha channel a is full, and unmattedFromWhite then returns each
                    // value unchanged.
                    const quint16 a = alpha ? sample16(colourChannels, y, x) : 65535;
                    reinterpret_cast<QRgba64*>(d)[x] =
                        QRgba64::fromRgba64(quint16(unmattedFromWhite(r, a, 65535)),
                                            quint16(unmattedFromWhite(g, a, 65535)),
                                            quint16(unmattedFromWhite(b, a, 65535)), a);
                }
                break;
            default:
                for (quint32 x = 0; x < width; ++x) {
                    const int r = sample8(0, y, x);
                    const int g = mode == Rgb ? sample8(1, y, x) : r;
                    const int b = mode == Rgb ? sample8(2, y, x) : r;
                    const int a = alpha ? sample8(colourChannels, y, x) : 255;
                    reinterpret_cast<QRgb*>(d)[x] =
                        qRgba(int(unmattedFromWhite(quint32(r), quint32(a), 255)),
                              int(unmattedFromWhite(quint32(g), quint32(a), 255)),
                              int(unmattedFromWhite(quint32(b), quint32(a), 255)), a);
                }
                break;
        }
    }
    return image;
}

Result<QByteArray> encodePsd(const Image& source) {
    // Mono and 8-bit gray go to Gray8, and Gray16Alpha stays as it is. Colour-mapped and 24-bit
    // RGB go to Rgb24, and every other type is written as RGBA. Only Gray16Alpha yields 16-bit
    // samples.
    ImageType target;
    switch (source.type()) {
        case ImageType::Mono:
        case ImageType::Gray8:
            target = ImageType::Gray8;
            break;
        case ImageType::Gray16Alpha:
            target = ImageType::Gray16Alpha;
            break;
        case ImageType::Colormapped:
        case ImageType::Rgb24:
            target = ImageType::Rgb24;
            break;
        default:
            target = ImageType::Rgba32;
            break;
    }
    Result<Image> converted = convertImageType(source, target);
    if (!converted)
        return converted.error();
    const QImage& image = converted->pixels();
    const int w = image.width();
    const int h = image.height();
    // Worked number: the widest 8-bit row, 30000 bytes, packs to at most 30000 + 235 literal
    // headers. That fits the 16-bit row counts written at the end.
    if (w > 30000 || h > 30000)
        return imagingError(imaging_errors::kInvalidValue,
                            QStringLiteral("PSD: images over 30000 pixels on a side do not fit"),
                            kPsd);
    const bool gray = target == ImageType::Gray8 || target == ImageType::Gray16Alpha;
    const bool alpha = converted->hasAlpha();
    const int depth = target == ImageType::Gray16Alpha ? 16 : 8;
    // Alpha, when present, is the one channel after the colour channels and is always written
    // last.
    const int channels = (gray ? 1 : 3) + (alpha ? 1 : 0);
    const qsizetype rowBytes = qsizetype(w) * depth / 8;

    QByteArray out;
    out.append("8BPS", 4);
    codec::putU16be(out, 1);
    out.append(QByteArray(6, '\0'));
    codec::putU16be(out, quint32(channels));
    codec::putU32be(out, quint32(h));
    codec::putU32be(out, quint32(w));
    codec::putU16be(out, quint32(depth));
    // The header holds the signature, version 1, six reserved zero bytes, channel count, height,
    // width, depth and then the mode.
    codec::putU16be(out, gray ? Gray : Rgb);
    codec::putU32be(out, 0);  // colour mode data
    codec::putU32be(out, 0);  // resources
    // Row of channel c, big-endian samples.
    std::vector<uchar> row(static_cast<std::size_t>(rowBytes));
    // Row of channel c, big-endian samples. The composite's colours are matted with white
    // where the image is transparent, as Photoshop stores them; layer channels are not.
    auto fillRow = [&](int c, int y, bool matte) {
        const uchar* s = image.constScanLine(y);
        const int colourChannels = gray ? 1 : 3;
        for (int x = 0; x < w; ++x) {
            if (depth == 16) {
                quint32 v;
                // 16-bit rows come from Grayscale16 pixels, copied as they are, or from RGBA64
                // pixels. In RGBA64 the red sample serves as the gray value for channel 0, and
                // alpha serves any other channel.
                if (image.format() == QImage::Format_Grayscale16) {
                    v = reinterpret_cast<const quint16*>(s)[x];
                } else {
                    const QRgba64 p = reinterpret_cast<const QRgba64*>(s)[x];
                    v = c == 0 ? p.red() : p.alpha();
                    if (c == 0 && matte)
                        v = mattedWithWhite(v, p.alpha(), 65535);
                }
                // Written high byte first, the order decodePsd's sample16 reads.
                row[std::size_t(2 * x)] = uchar(v >> 8);
                row[std::size_t(2 * x + 1)] = uchar(v);
            } else if (image.format() == QImage::Format_Grayscale8) {
                row[std::size_t(x)] = s[x];
            } else {
                const QRgb p = reinterpret_cast<const QRgb*>(s)[x];
                // Channels 0 to 2 map to red, green and blue, and the channel equal to the colour
                // count maps to alpha. For gray, channel 0 takes red as the gray value.
                quint32 v = quint32(c == colourChannels ? qAlpha(p)
                                    : c == 0            ? qRed(p)
                                    : c == 1            ? qGreen(p)
                                                        : qBlue(p));
                // Alpha itself is never matted, nor are the colours of an image without alpha.
                if (c < colourChannels && matte && alpha)
                    v = mattedWithWhite(v, quint32(qAlpha(p)), 255);
                row[std::size_t(x)] = uchar(v);
            }
        }
    };

    // Readers take the extra channel of the composite as its transparency only when the
    // layer section says so (a negative layer count); it then holds the image as one layer.
    if (!alpha) {
        codec::putU32be(out, 0);  // layers and masks
    } else {
        // Each layer channel's length counts its 2-byte compression field plus h raw rows.
        const qint64 channelBytes = 2 + qint64(rowBytes) * h;
        QByteArray layers;
        codec::putU16be(layers, 0xFFFF);  // -1 layer: the first alpha is the merged alpha
        // Layer bounds in the order top, left, bottom, right: the layer covers the whole image.
        for (int v : {0, 0, h, w})
            codec::putU32be(layers, quint32(v));
        codec::putU16be(layers, quint32(channels));
        for (int c = 0; c < channels; ++c) {
            // Colour channels get ids 0, 1 and 2. The last channel gets 0xFFFF, read as -1, the
            // transparency mask.
            codec::putU16be(layers, c == channels - 1 ? 0xFFFF : quint32(c));
            codec::putU32be(layers, quint32(channelBytes));
        }
        // The blend signature followed by the blend mode key for normal blending.
        layers.append("8BIMnorm", 8);
        codec::putU8(layers, 255);  // opacity
        // Clipping, flags and a filler byte, all zero.
        codec::putU8(layers, 0);
        codec::putU8(layers, 0);
        codec::putU8(layers, 0);
        // The 12 bytes are a 4-byte mask length (0), a 4-byte blending ranges length (0) and the
        // 4-byte padded name.
        codec::putU32be(layers, 12);  // extra data: mask, blending ranges, name
        codec::putU32be(layers, 0);
        codec::putU32be(layers, 0);
        layers.append("\x01\x30\x00\x00", 4);  // name "0", padded to 4
        for (int c = 0; c < channels; ++c) {
            codec::putU16be(layers, 0);  // raw
            for (int y = 0; y < h; ++y) {
                // Layer channels keep the unmatted values; only the composite written below is
                // matted.
                fillRow(c, y, false);
                layers.append(reinterpret_cast<const char*>(row.data()), rowBytes);
            }
        }
        // The layer info is padded to an even length.
        if (layers.size() & 1)
            layers.append('\0');
        // The section length adds 8 bytes: the layer info length field and the global mask length
        // written after the data.
        codec::putU32be(out, quint32(layers.size() + 8));
        codec::putU32be(out, quint32(layers.size()));
        out.append(layers);
        codec::putU32be(out, 0);  // global mask
    }

    // 16-bit composites are written raw, channel after channel, h rows each.
    if (depth == 16) {
        codec::putU16be(out, 0);  // raw
        out.reserve(out.size() + rowBytes * h * channels);
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < h; ++y) {
                fillRow(c, y, true);
                out.append(reinterpret_cast<const char*>(row.data()), rowBytes);
            }
        return out;
    }
    codec::putU16be(out, 1);  // PackBits
    // The count table, one 16-bit entry per row of each channel, is reserved now. Each entry is
    // filled in as its row is packed, at the same c * h + y index that decodePsd reads.
    const qsizetype countsAt = out.size();
    out.append(QByteArray(qsizetype(channels) * h * 2, '\0'));
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < h; ++y) {
            fillRow(c, y, true);
            const qsizetype before = out.size();
            packBits(row.data(), rowBytes, out);
            const qsizetype n = out.size() - before;
            const qsizetype at = countsAt + (qsizetype(c) * h + y) * 2;
            // Each count is the packed size of its row, written big-endian.
            out[at] = char(n >> 8);
            out[at + 1] = char(n);
        }
    }
    return out;
}

}  // namespace quarzo
