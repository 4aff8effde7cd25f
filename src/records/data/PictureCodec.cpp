#include "records/data/PictureCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <zstd.h>

#include <cstring>
#include <memory>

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

QImage decodeOwn(const QByteArray& bytes) {
    Reader in(bytes);
    quint64 magic = 0;
    in.u64(magic);
    quint32 format = 0, width = 0, height = 0, rowBytes = 0, dpmX = 0, dpmY = 0, colors = 0;
    if (!in.u32(format) || !in.u32(width) || !in.u32(height) || !in.u32(rowBytes) ||
        !in.u32(dpmX) || !in.u32(dpmY) || !in.u32(colors))
        return {};
    if (format == QImage::Format_Invalid || format >= QImage::NImageFormats || width == 0 ||
        height == 0 || width > 100000 || height > 100000 || colors > 256)
        return {};
    QList<QRgb> table(colors);
    for (QRgb& entry : table)
        if (!in.u32(entry))
            return {};
    quint64 rawSize = 0;
    if (!in.u64(rawSize) || rawSize > kLargestPicture)
        return {};
    // Every size must agree before anything that large is allocated: the header's, the
    // frame's, and what the frame's length can hold at zstd's highest ratio.
    const quint64 bitsPerPixel = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
    const char* frame = bytes.constData() + in.position();
    const size_t frameBytes = size_t(bytes.size() - in.position());
    if (bitsPerPixel == 0 || (quint64(width) * bitsPerPixel + 7) / 8 != rowBytes ||
        quint64(rowBytes) * height != rawSize ||
        rawSize > quint64(frameBytes) * kHighestRatio + kLargestBlock ||
        ZSTD_getFrameContentSize(frame, frameBytes) != rawSize)
        return {};
    QImage image{int(width), int(height), QImage::Format(format)};
    if (image.isNull() || quint64(packedRowBytes(image)) != rowBytes ||
        rawSize != quint64(rowBytes) * height)
        return {};
    if (colors)
        image.setColorTable(table);
    image.setDotsPerMeterX(int(dpmX));
    image.setDotsPerMeterY(int(dpmY));

    // Row by row straight into the image, undoing the differences as each row arrives.
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!context)
        return {};
    ZSTD_inBuffer input{frame, frameBytes, 0};
    size_t pending = 1;
    for (quint32 y = 0; y < height; ++y) {
        uchar* line = image.scanLine(int(y));
        ZSTD_outBuffer output{line, rowBytes, 0};
        while (output.pos < output.size) {
            const size_t inputBefore = input.pos;
            pending = ZSTD_decompressStream(context.get(), &output, &input);
            if (ZSTD_isError(pending) ||
                (input.pos == inputBefore && output.pos < output.size && input.pos == input.size))
                return {};
        }
        if (y > 0)
            addRow(line, image.constScanLine(int(y) - 1), rowBytes);
    }
    // The end of the frame, where its checksum is checked.
    while (pending != 0) {
        ZSTD_outBuffer none{nullptr, 0, 0};
        const size_t inputBefore = input.pos;
        pending = ZSTD_decompressStream(context.get(), &none, &input);
        if (ZSTD_isError(pending) || (pending != 0 && input.pos == inputBefore))
            return {};
    }
    return image;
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

}  // namespace quarzo::picturecodec
