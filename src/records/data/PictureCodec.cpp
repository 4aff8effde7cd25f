#include "records/data/PictureCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <zstd.h>

#include <cstring>
#include <memory>
#include <optional>

namespace quarzo::picturecodec {

namespace {

constexpr char kMagic[8] = {'Q', 'Z', 'P', 'I', 'C', '\x01', '\r', '\n'};
constexpr int kLevel = 1;
// Row data beyond this size is taken for damage (a 16-bit RGBA image of 16000 x 16000 fits).
// No zstd frame holds more than this many bytes per byte of its own (one-byte blocks that
// repeat a byte 128 KB times), plus one block.
constexpr quint64 kHighestRatio = 32768;
constexpr quint64 kLargestBlock = 128 * 1024;
constexpr quint64 kLargestPicture =
    quint64(2) << 30;  // zstd's fast end: large radiographs are written quickly

class Writer {
  public:
    explicit Writer(QByteArray& out) : m_out(out) {}
    void u32(quint32 v) { append(qToLittleEndian(v)); }
    void u64(quint64 v) { append(qToLittleEndian(v)); }

  private:
    template <typename T>
    void append(T v) {
        m_out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    QByteArray& m_out;
};

class Reader {
  public:
    explicit Reader(const QByteArray& in) : m_in(in) {}
    bool u32(quint32& v) { return take(v); }
    bool u64(quint64& v) { return take(v); }
    qsizetype position() const { return m_at; }

  private:
    template <typename T>
    bool take(T& v) {
        if (m_at + qsizetype(sizeof v) > m_in.size())
            return false;
        std::memcpy(&v, m_in.constData() + m_at, sizeof v);
        v = qFromLittleEndian(v);
        m_at += sizeof v;
        return true;
    }
    const QByteArray& m_in;
    qsizetype m_at = 0;
};

// The row differences, in loops the compiler can vectorise (the rows never overlap).
void subtractRow(uchar* __restrict out, const uchar* __restrict line, const uchar* __restrict above,
                 qsizetype n) {
    for (qsizetype b = 0; b < n; ++b)
        out[b] = uchar(line[b] - above[b]);
}

void addRow(uchar* __restrict line, const uchar* __restrict above, qsizetype n) {
    for (qsizetype b = 0; b < n; ++b)
        line[b] = uchar(line[b] + above[b]);
}

qsizetype packedRowBytes(const QImage& image) {
    return (qsizetype(image.width()) * image.depth() + 7) / 8;
}

// The header of a picture of our own, once every size in it agrees: the header's, the
// frame's, and what the frame's length can hold at zstd's highest ratio.
struct Header {
    QImage::Format format = QImage::Format_Invalid;
    quint32 width = 0, height = 0, rowBytes = 0, dpmX = 0, dpmY = 0;
    QList<QRgb> table;
    const char* frame = nullptr;
    size_t frameBytes = 0;
};

std::optional<Header> readHeader(const QByteArray& bytes) {
    Reader in(bytes);
    quint64 magic = 0;
    in.u64(magic);
    Header h;
    quint32 format = 0, colors = 0;
    if (!in.u32(format) || !in.u32(h.width) || !in.u32(h.height) || !in.u32(h.rowBytes) ||
        !in.u32(h.dpmX) || !in.u32(h.dpmY) || !in.u32(colors))
        return std::nullopt;
    if (format == QImage::Format_Invalid || format >= QImage::NImageFormats || h.width == 0 ||
        h.height == 0 || h.width > 100000 || h.height > 100000 || colors > 256)
        return std::nullopt;
    h.format = QImage::Format(format);
    h.table.resize(colors);
    for (QRgb& entry : h.table)
        if (!in.u32(entry))
            return std::nullopt;
    quint64 rawSize = 0;
    if (!in.u64(rawSize) || rawSize > kLargestPicture)
        return std::nullopt;
    // Every size must agree before anything that large is allocated.
    const quint64 bitsPerPixel = QImage::toPixelFormat(h.format).bitsPerPixel();
    h.frame = bytes.constData() + in.position();
    h.frameBytes = size_t(bytes.size() - in.position());
    if (bitsPerPixel == 0 || (quint64(h.width) * bitsPerPixel + 7) / 8 != h.rowBytes ||
        quint64(h.rowBytes) * h.height != rawSize ||
        rawSize > quint64(h.frameBytes) * kHighestRatio + kLargestBlock ||
        ZSTD_getFrameContentSize(h.frame, h.frameBytes) != rawSize)
        return std::nullopt;
    return h;
}

// Inflates the frame row by row into the rows that `rowAt(y)` gives, calling `rowDone(y)` as
// each row is complete, and checks the frame's end and checksum. False for a damaged frame.
template <typename RowAt, typename RowDone>
bool inflateRows(const Header& h, RowAt&& rowAt, RowDone&& rowDone) {
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!context)
        return false;
    ZSTD_inBuffer input{h.frame, h.frameBytes, 0};
    size_t pending = 1;
    for (quint32 y = 0; y < h.height; ++y) {
        ZSTD_outBuffer output{rowAt(y), h.rowBytes, 0};
        while (output.pos < output.size) {
            const size_t inputBefore = input.pos;
            pending = ZSTD_decompressStream(context.get(), &output, &input);
            if (ZSTD_isError(pending) ||
                (input.pos == inputBefore && output.pos < output.size && input.pos == input.size))
                return false;
        }
        rowDone(y);
    }
    // The end of the frame, where its checksum is checked.
    while (pending != 0) {
        ZSTD_outBuffer none{nullptr, 0, 0};
        const size_t inputBefore = input.pos;
        pending = ZSTD_decompressStream(context.get(), &none, &input);
        if (ZSTD_isError(pending) || (pending != 0 && input.pos == inputBefore))
            return false;
    }
    return true;
}

QImage decodeOwn(const QByteArray& bytes) {
    const std::optional<Header> h = readHeader(bytes);
    if (!h)
        return {};
    QImage image{int(h->width), int(h->height), h->format};
    if (image.isNull() || quint64(packedRowBytes(image)) != h->rowBytes)
        return {};
    if (!h->table.isEmpty())
        image.setColorTable(h->table);
    image.setDotsPerMeterX(int(h->dpmX));
    image.setDotsPerMeterY(int(h->dpmY));
    // Row by row straight into the image, undoing the differences as each row arrives.
    const bool whole = inflateRows(
        *h, [&](quint32 y) { return image.scanLine(int(y)); },
        [&](quint32 y) {
            if (y > 0)
                addRow(image.scanLine(int(y)), image.constScanLine(int(y) - 1), h->rowBytes);
        });
    return whole ? image : QImage();
}

// The same reading as decodeOwn() into one row's room: the frame's checksum covers the row
// differences, so they need not be undone.
bool ownIsReadable(const QByteArray& bytes) {
    const std::optional<Header> h = readHeader(bytes);
    if (!h)
        return false;
    QByteArray row(qsizetype(h->rowBytes), Qt::Uninitialized);
    return inflateRows(
        *h, [&](quint32) { return reinterpret_cast<uchar*>(row.data()); }, [](quint32) {});
}

}  // namespace

QByteArray encode(const QImage& image) {
    if (image.isNull())
        return {};
    const qsizetype rowBytes = packedRowBytes(image);
    const qsizetype rawSize = rowBytes * image.height();

    QByteArray out;
    const QList<QRgb> table = image.colorTable();
    const size_t bound = ZSTD_compressBound(size_t(rawSize));
    out.reserve(qsizetype(sizeof kMagic + 64 + table.size() * 4 + bound));
    out.append(kMagic, sizeof kMagic);
    Writer header(out);
    header.u32(quint32(image.format()));
    header.u32(quint32(image.width()));
    header.u32(quint32(image.height()));
    header.u32(quint32(rowBytes));
    header.u32(quint32(image.dotsPerMeterX()));
    header.u32(quint32(image.dotsPerMeterY()));
    header.u32(quint32(table.size()));
    for (QRgb entry : table)
        header.u32(entry);
    header.u64(quint64(rawSize));

    // The frame carries its size and a checksum, so damaged pictures are refused.
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), &ZSTD_freeCCtx);
    if (!context)
        return {};
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, kLevel);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_contentSizeFlag, 1);
    ZSTD_CCtx_setPledgedSrcSize(context.get(), quint64(rawSize));

    const qsizetype start = out.size();
    out.resize(start + qsizetype(bound));
    ZSTD_outBuffer output{out.data() + start, bound, 0};
    // Each row as its difference from the row above: smooth images compress well.
    QByteArray delta(rowBytes, Qt::Uninitialized);
    auto* d = reinterpret_cast<uchar*>(delta.data());
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        if (y == 0) {
            std::memcpy(d, line, size_t(rowBytes));
        } else {
            subtractRow(d, line, image.constScanLine(y - 1), rowBytes);
        }
        ZSTD_inBuffer input{d, size_t(rowBytes), 0};
        while (input.pos < input.size)
            if (ZSTD_isError(ZSTD_compressStream2(context.get(), &output, &input, ZSTD_e_continue)))
                return {};
    }
    ZSTD_inBuffer none{nullptr, 0, 0};
    for (;;) {
        const size_t left = ZSTD_compressStream2(context.get(), &output, &none, ZSTD_e_end);
        if (ZSTD_isError(left))
            return {};
        if (left == 0)
            break;
    }
    out.resize(start + qsizetype(output.pos));
    return out;
}

QImage decode(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    if (bytes.startsWith(QByteArray::fromRawData(kMagic, sizeof kMagic)))
        return decodeOwn(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(0);
    return reader.read();
}

Content inspect(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return Content::None;
    if (bytes.startsWith(QByteArray::fromRawData(kMagic, sizeof kMagic)))
        return ownIsReadable(bytes) ? Content::Picture : Content::Unreadable;
    return decode(bytes).isNull() ? Content::Unreadable : Content::Picture;
}

}  // namespace quarzo::picturecodec
