/*
 * Writes a TIFF for four QImage formats by building a directory of entries in memory and patching
 * two of them with offsets derived from the directory's size. The header, directory, any
 * out-of-line BitsPerSample values and zero padding up to a 16-byte boundary go out in a single
 * write. Pixel rows follow in chunks of about four megabytes, each filled in parallel by
 * forEachRowBand and written before the buffer is reused. Any other format, or a big-endian host,
 * returns nullopt so the caller falls back.
 */
#include "imaging/formats/TiffEncoder.h"

#include "imaging/formats/CodecSupport.h"

#include <algorithm>
#include "imaging/RowBands.h"

#include <cstring>
#include <vector>

namespace quarzo {

namespace {

// One 12-byte directory entry before it is serialised.
struct Entry {
    quint16 tag;
    quint16 type;  // 3 SHORT, 4 LONG
    quint32 count;
    quint32 value;  // the value, or the offset of the values
};

}  // namespace

std::optional<Status> encodeTiffFast(const QImage& image, QIODevice& device) {
    int samples;
    int bits;
    // RGB32 is written as 3 samples, dropping its unused byte.
    switch (image.format()) {
        case QImage::Format_Grayscale8:
            samples = 1, bits = 8;
            break;
        case QImage::Format_Grayscale16:
            samples = 1, bits = 16;
            break;
        case QImage::Format_RGB32:
            samples = 3, bits = 8;
            break;
        case QImage::Format_ARGB32:
            samples = 4, bits = 8;
            break;
        default:
            return std::nullopt;
    }
    // Grayscale16 rows are copied unchanged into a file marked little-endian ("II"), so the host
    // must be little-endian too.
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        return std::nullopt;
    const int w = image.width();
    const int h = image.height();
    // A 1000-pixel RGB32 row becomes 1000 × 3 × 8 / 8 = 3000 bytes.
    const qsizetype rowBytes = qsizetype(w) * samples * bits / 8;
    const qint64 dataBytes = qint64(rowBytes) * h;

    // Entries are kept in ascending tag order, as TIFF directories require.
    std::vector<Entry> entries = {
        {256, 4, 1, quint32(w)},
        {257, 4, 1, quint32(h)},
        {258, 3, quint32(samples), quint32(bits)},
        {259, 3, 1, 1},                       // no compression
        {262, 3, 1, samples >= 3 ? 2u : 1u},  // RGB or black is zero
        {273, 4, 1, 0},                       // strip offset, set below
        {277, 3, 1, quint32(samples)},
        {278, 4, 1, quint32(h)},
        {279, 4, 1, quint32(dataBytes)},
        {284, 3, 1, 1},  // contiguous samples
    };
    // Appended after 284, so ascending order is kept.
    if (samples == 4)
        entries.push_back({338, 3, 1, 2});  // unassociated alpha
    const quint32 ifdAt = 8;
    // 2-byte count, 12 bytes per entry, 4-byte next offset: 10 entries take 126 bytes and 11 take
    // 138.
    const quint32 ifdBytes = quint32(2 + entries.size() * 12 + 4);
    const quint32 bitsAt = ifdAt + ifdBytes;  // BitsPerSample values when more than two
    // The data starts after one 2-byte value per sample, rounded up to a multiple of 16. For RGB:
    // 8 + 126 = 134, plus 6 is 140, which rounds up to 144.
    const quint32 dataAt = (bitsAt + 2 * quint32(samples) + 15) & ~15u;
    for (Entry& e : entries) {
        if (e.tag == 273)
            e.value = dataAt;
        // Three or four SHORTs do not fit in the slot, so the value becomes their offset; one
        // sample stays inline.
        if (e.tag == 258 && samples > 2)
            e.value = bitsAt;
    }

    QByteArray out;
    out.append("II*\0", 4);
    codec::putU32le(out, ifdAt);
    codec::putU16le(out, quint32(entries.size()));
    for (const Entry& e : entries) {
        codec::putU16le(out, e.tag);
        codec::putU16le(out, e.type);
        codec::putU32le(out, e.count);
        // One or two SHORTs fit in the 4-byte slot left-aligned; a single value is followed by a
        // zero.
        if (e.type == 3 && e.count <= 2) {
            codec::putU16le(out, e.value);
            codec::putU16le(out, e.count == 2 ? e.value : 0);
        } else {
            codec::putU32le(out, e.value);
        }
    }
    codec::putU32le(out, 0);  // no next image
    if (samples > 2)
        for (int i = 0; i < samples; ++i)
            codec::putU16le(out, quint32(bits));
    // Zero padding makes the pixel rows begin exactly at the strip offset written above.
    out.append(QByteArray(dataAt - out.size(), '\0'));
    const Error writeFailed =
        imagingError(imaging_errors::kPathAccess, QStringLiteral("TIFF: cannot write the file"),
                     QStringLiteral("TIFF"));
    if (device.write(out) != out.size())
        return Status(writeFailed);

    // Rows go out a few megabytes at a time through one reused buffer.
    const int rowsPerChunk = int(std::max<qsizetype>(1, (qsizetype(4) << 20) / rowBytes));
    std::vector<uchar> chunk(static_cast<std::size_t>(rowBytes) * std::size_t(rowsPerChunk));
    for (int first = 0; first < h; first += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, h - first);
        forEachRowBand(rows, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const uchar* s = image.constScanLine(first + y);
                uchar* d = chunk.data() + qsizetype(y) * rowBytes;
                // Gray rows already match the file layout.
                if (samples <= 1) {
                    std::memcpy(d, s, std::size_t(rowBytes));
                    continue;
                }
                // QRgb pixels are unpacked into the file's R, G, B (and A) byte order.
                const auto* p = reinterpret_cast<const QRgb*>(s);
                for (int x = 0; x < w; ++x) {
                    *d++ = uchar(qRed(p[x]));
                    *d++ = uchar(qGreen(p[x]));
                    *d++ = uchar(qBlue(p[x]));
                    if (samples == 4)
                        *d++ = uchar(qAlpha(p[x]));
                }
            }
        });
        const qint64 n = qint64(rows) * rowBytes;
        if (device.write(reinterpret_cast<const char*>(chunk.data()), n) != n)
            return Status(writeFailed);
    }
    return Status::success();
}

}  // namespace quarzo
