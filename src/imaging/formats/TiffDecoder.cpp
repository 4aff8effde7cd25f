/*
 * Decodes the narrow class of TIFF files it can read on its own straight into a QImage, and
 * returns nullopt for everything else so the caller falls back to Qt's reader. TiffReader reads
 * 16- and 32-bit values at absolute offsets in the file's byte order. The first directory is
 * parsed into a table indexed by tag number that records each field's type, count and value
 * position. After unsupported layouts are turned away, every strip is checked against the file
 * size and the image is allocated. Rows are then converted band by band through forEachRowBand,
 * each source row located from its strip's start and its index within that strip.
 */
#include "imaging/formats/TiffDecoder.h"

#include "imaging/formats/ByteReader.h"
#include "imaging/formats/CodecSupport.h"
#include "imaging/RowBands.h"

#include <QRgba64>

#include <vector>

namespace quarzo {

namespace {

const QString kTiff = QStringLiteral("TIFF");
// Caps the entry count read from the file before the directory loop runs.
constexpr int kMaxEntries = 4096;
// Bounds the strip count, and with it the size of the stripAt vector built from file values.
constexpr qint64 kMaxStrips = 1 << 20;

// Where a tag's values live: valueAt points at the entry's own 4-byte slot when the values fit
// there, otherwise at the offset stored in that slot.
struct Field {
    quint16 type = 0;
    quint32 count = 0;
    quint32 valueAt = 0;  // offset of the values in the file
};

class TiffReader {
  public:
    // Every read seeks first, so reads are random access; callers check failed() after a batch of
    // reads rather than after each one.
    TiffReader(QByteArrayView data, bool bigEndian) : m_in(data), m_big(bigEndian) {}

    quint16 u16(qsizetype at) {
        m_in.seek(at);
        return m_big ? m_in.u16be() : m_in.u16le();
    }
    quint32 u32(qsizetype at) {
        m_in.seek(at);
        return m_big ? m_in.u32be() : m_in.u32le();
    }
    // Value i of a SHORT or LONG field.
    quint32 value(const Field& f, quint32 i) {
        // SHORT values are 2 bytes and LONG values 4, laid out from valueAt; for example, value 2
        // of a LONG field at 100 is read at 108.
        if (f.type == 3)
            return u16(qsizetype(f.valueAt) + 2 * qsizetype(i));
        if (f.type == 4)
            return u32(qsizetype(f.valueAt) + 4 * qsizetype(i));
        // Any other field type yields 0 and moves the reader to offset -1.
        m_in.seek(-1);
        return 0;
    }
    bool failed() const { return m_in.failed(); }
    qsizetype size() const { return m_in.size(); }

  private:
    ByteReader m_in;
    bool m_big;
};

}  // namespace

std::optional<Result<QImage>> decodeTiffDirect(QByteArrayView data) {
    if (data.size() < 8)
        return std::nullopt;
    // Only a leading 'M' selects big-endian; any other first byte is read as little-endian.
    const bool big = data[0] == 'M';
    TiffReader in(data, big);
    if (in.u16(2) != 42)
        return std::nullopt;
    const quint32 ifd = in.u32(4);
    // The entry count sits at the first directory's offset; an offset outside the data shows up in
    // failed().
    const int count = in.u16(ifd);
    if (in.failed() || count > kMaxEntries)
        return std::nullopt;
    // Indexed by tag number; a count of 0 marks an absent tag, tags from 340 up are not kept, and
    // a repeated tag keeps its last entry.
    Field fields[340];
    for (int i = 0; i < count; ++i) {
        // Entries are 12 bytes each after the 2-byte count: tag, type, count, then the value or
        // offset slot.
        const qsizetype at = qsizetype(ifd) + 2 + 12 * qsizetype(i);
        const quint16 tag = in.u16(at);
        Field f{in.u16(at + 2), in.u32(at + 4), quint32(at + 8)};
        const int unit = f.type == 3 ? 2 : f.type == 4 ? 4 : 0;
        // Values over four bytes are stored elsewhere and the slot holds their offset: three
        // SHORTs (6 bytes) are out of line, two (4 bytes) are inline. The multiplication is done
        // in 64 bits so a huge count cannot overflow.
        if (unit > 0 && qint64(f.count) * unit > 4)
            f.valueAt = in.u32(at + 8);
        if (tag < 340)
            fields[tag] = f;
        else if (tag == 322)  // tiles
            return std::nullopt;
    }
    // The next-directory offset follows the last entry; non-zero means further images.
    const quint32 next = in.u32(qsizetype(ifd) + 2 + 12 * qsizetype(count));
    if (in.failed() || next != 0)
        return std::nullopt;  // several images, or damage: Qt's reader decides
    // The first value of a tag, or the fallback when the tag is absent.
    auto single = [&](int tag, quint32 fallback) {
        return fields[tag].count ? in.value(fields[tag], 0) : fallback;
    };
    const quint32 width = single(256, 0);
    const quint32 height = single(257, 0);
    const quint32 compression = single(259, 1);
    // A missing photometric tag falls back to 99, which fails the check below.
    const quint32 photometric = single(262, 99);
    const quint32 samples = single(277, 1);
    const quint32 planar = single(284, 1);
    const quint32 sampleFormat = single(339, 1);
    // Defaults to one strip covering the whole height, and is clamped to the height.
    const quint32 rowsPerStrip = std::min<quint32>(single(278, height), height);
    const quint32 bits = single(258, 1);
    const quint32 extra = single(338, 0);
    // Requires uncompressed, contiguous, unsigned samples of 8 or 16 bits, gray or RGB, with strip
    // offsets (273) and byte counts (279). Rejecting rowsPerStrip 0 also keeps the divisions below
    // defined.
    if (in.failed() || compression != 1 || planar != 1 || sampleFormat != 1 ||
        (bits != 8 && bits != 16) || (photometric != 1 && photometric != 2) ||
        fields[273].count == 0 || fields[279].count == 0 || rowsPerStrip == 0)
        return std::nullopt;
    // Every sample must have the same depth, so the remaining BitsPerSample values are compared
    // with the first.
    for (quint32 i = 1; i < fields[258].count && i < samples; ++i)
        if (in.value(fields[258], i) != bits)
            return std::nullopt;
    const quint32 colours = photometric == 2 ? 3 : 1;
    // Alpha means exactly one sample beyond the colours, for example RGBA with 4 samples and 3
    // colours; ExtraSamples (338) must then be 2.
    const bool alpha = samples == colours + 1;
    if ((samples != colours && !alpha) || (alpha && extra != 2))
        return std::nullopt;  // associated alpha and other extras go to Qt

    // 64 or 32 bits per pixel matches the output formats chosen below.
    if (Status s = checkImageSize(width, height, bits == 16 ? 64 : 32,
                                  imaging_errors::kInvalidFormat, kTiff);
        !s)
        return Result<QImage>(s.error());
    // For example, 1000 pixels of 16-bit RGB take 1000 × 3 × 2 = 6000 bytes.
    const qsizetype rowBytes = qsizetype(width) * samples * (bits / 8);
    // Ceiling division: height 100 with 32 rows per strip gives 4 strips, the last holding 4 rows.
    const qint64 strips = (qint64(height) + rowsPerStrip - 1) / rowsPerStrip;
    if (strips > kMaxStrips || fields[273].count < strips || fields[279].count < strips)
        return Result<QImage>(codec::invalid(kTiff, QStringLiteral("missing strips")));
    std::vector<qsizetype> stripAt(static_cast<std::size_t>(strips));
    for (qint64 s = 0; s < strips; ++s) {
        const quint32 offset = in.value(fields[273], quint32(s));
        const quint32 bytes = in.value(fields[279], quint32(s));
        // Rows in strip s; only the last strip may be shorter.
        const qint64 rows = std::min<qint64>(rowsPerStrip, qint64(height) - s * rowsPerStrip);
        // Each strip must hold all its rows and lie inside the file, because the conversion loop
        // reads the file bytes without further bounds checks. In the example above, strip 3 needs
        // 4 × 6000 bytes from its offset.
        if (in.failed() || qint64(bytes) < rows * rowBytes ||
            qint64(offset) + rows * rowBytes > in.size())
            return Result<QImage>(codec::truncated(kTiff));
        stripAt[std::size_t(s)] = qsizetype(offset);
    }

    // 16-bit gray becomes Grayscale16; other 16-bit layouts, including gray with alpha, become
    // RGBA64; 8-bit gray becomes Grayscale8; other 8-bit layouts become ARGB32 with alpha or RGB32
    // without.
    QImage::Format format;
    if (bits == 16)
        format = colours == 1 && !alpha ? QImage::Format_Grayscale16 : QImage::Format_RGBA64;
    else if (colours == 1 && !alpha)
        format = QImage::Format_Grayscale8;
    else
        format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    Result<QImage> allocated = codec::allocate(kTiff, width, height, format);
    if (!allocated)
        return allocated;
    QImage image = std::move(allocated).value();
    uchar* const bitsOut = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const auto* file = reinterpret_cast<const uchar*>(data.data());

    // Each row writes only its own output line, so bands can run independently.
    forEachRowBand(int(height), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // With 32 rows per strip, y = 70 lies in strip 2 at row 6.
            const uchar* s = file + stripAt[std::size_t(quint32(y) / rowsPerStrip)] +
                             qsizetype(quint32(y) % rowsPerStrip) * rowBytes;
            uchar* d = bitsOut + qsizetype(y) * bytesPerLine;
            auto sample16 = [&](quint32 x, quint32 c) {
                const uchar* p = s + 2 * (qsizetype(x) * samples + c);
                // Assembles the two bytes in the file's byte order.
                return quint16(big ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
            };
            switch (format) {
                case QImage::Format_Grayscale8:
                    std::copy_n(s, width, d);
                    break;
                case QImage::Format_Grayscale16:
                    for (quint32 x = 0; x < width; ++x)
                        reinterpret_cast<quint16*>(d)[x] = sample16(x, 0);
                    break;
                case QImage::Format_RGBA64:
                    for (quint32 x = 0; x < width; ++x) {
                        const quint16 r = sample16(x, 0);
                        // Gray is copied into red, green and blue; the alpha sample follows the
                        // colour samples, and without it pixels are opaque.
                        const quint16 g = colours == 3 ? sample16(x, 1) : r;
                        const quint16 b = colours == 3 ? sample16(x, 2) : r;
                        const quint16 a = alpha ? sample16(x, colours) : 65535;
                        reinterpret_cast<QRgba64*>(d)[x] = QRgba64::fromRgba64(r, g, b, a);
                    }
                    break;
                default: {
                    auto* p = reinterpret_cast<QRgb*>(d);
                    for (quint32 x = 0; x < width; ++x) {
                        // One byte per sample in 8-bit data, so pixel x starts at x × samples.
                        const uchar* q = s + qsizetype(x) * samples;
                        const int r = q[0];
                        const int g = colours == 3 ? q[1] : r;
                        const int b = colours == 3 ? q[2] : r;
                        p[x] = qRgba(r, g, b, alpha ? q[colours] : 255);
                    }
                    break;
                }
            }
        }
    });
    return Result<QImage>(std::move(image));
}

}  // namespace quarzo
