#pragma once

// Small writers of TIFF and GIF files for tests and measurements: hostile files (thousands of
// pages, huge screens, huge compressed pages) are made in a few kilobytes of code instead of
// being stored.

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QtEndian>

#include <algorithm>

namespace quarzo::testfiles {

// A little-endian TIFF file built page by page; strips may be shared between pages.
class TiffBuilder {
  public:
    TiffBuilder() { m_out = QByteArray("II*\0\0\0\0\0", 8); }

    // Appends bytes (word aligned) and returns their offset.
    quint32 addBlob(const QByteArray& bytes) {
        if (m_out.size() % 2)
            m_out.append('\0');
        const auto at = quint32(m_out.size());
        m_out.append(bytes);
        return at;
    }

    // A page of 8-bit gray (samples 1) or RGB (samples 3) whose strips of `rowsPerStrip` rows
    // are at `offsets` with `counts` bytes. Compression 1 is none, 8 is deflate.
    void addPage(quint32 width, quint32 height, int samples, int compression, quint32 rowsPerStrip,
                 const QList<quint32>& offsets, const QList<quint32>& counts) {
        const quint32 offsetsAt = offsets.size() > 1 ? addLongs(offsets) : offsets.value(0);
        const quint32 countsAt = counts.size() > 1 ? addLongs(counts) : counts.value(0);
        if (samples == 3 && m_rgbBits == 0)
            m_rgbBits = addBlob(QByteArray("\x08\0\x08\0\x08\0", 6));
        QList<Entry> entries = {
            {256, 4, 1, width},
            {257, 4, 1, height},
            {258, 3, quint32(samples), samples == 3 ? m_rgbBits : 8u},
            {259, 3, 1, quint32(compression)},
            {262, 3, 1, samples == 3 ? 2u : 1u},
            {273, 4, quint32(offsets.size()), offsetsAt},
            {277, 3, 1, quint32(samples)},
            {278, 4, 1, rowsPerStrip},
            {279, 4, quint32(counts.size()), countsAt},
            {284, 3, 1, 1},
        };
        QByteArray ifd;
        put(ifd, quint16(entries.size()));
        for (const Entry& e : entries) {
            put(ifd, e.tag);
            put(ifd, e.type);
            put(ifd, e.count);
            put(ifd, e.value);
        }
        put(ifd, quint32(0));
        const quint32 at = addBlob(ifd);
        qToLittleEndian<quint32>(at, m_out.data() + m_nextSlot);
        m_nextSlot = at + 2 + 12 * quint32(entries.size());
    }

    // A page of one strip of uncompressed gray samples.
    void addGrayPage(quint32 width, quint32 height, const QByteArray& samples) {
        const quint32 at = addBlob(samples);
        addPage(width, height, 1, 1, height, {at}, {quint32(samples.size())});
    }

    // Links the last page back to the first, as damaged files do.
    void loopBack() {
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(m_out.constData() + 4),
                                 m_out.data() + m_nextSlot);
    }

    QByteArray bytes() const { return m_out; }

  private:
    struct Entry {
        quint16 tag;
        quint16 type;
        quint32 count;
        quint32 value;
    };

    template <typename T>
    static void put(QByteArray& out, T v) {
        char b[sizeof(T)];
        qToLittleEndian<T>(v, b);
        out.append(b, sizeof(T));
    }

    quint32 addLongs(const QList<quint32>& values) {
        QByteArray bytes;
        for (quint32 v : values)
            put(bytes, v);
        return addBlob(bytes);
    }

    QByteArray m_out;
    qsizetype m_nextSlot = 4;
    quint32 m_rgbBits = 0;
};

// `pages` pages of `side` x `side` gray; every sample of page i is i % 251, and the first two
// samples hold i itself (low byte, high byte), so that pages can be told apart and ordered.
inline QByteArray numberedPagesTiff(int pages, quint32 side, bool looping = false) {
    TiffBuilder tiff;
    for (int i = 0; i < pages; ++i) {
        QByteArray samples(qsizetype(side * side), char(i % 251));
        samples[0] = char(i & 0xFF);
        if (samples.size() > 1)
            samples[1] = char(i >> 8);
        tiff.addGrayPage(side, side, samples);
    }
    if (looping)
        tiff.loopBack();
    return tiff.bytes();
}

// `pages` RGB pages of `side` x `side` black pixels, deflate-compressed, all sharing one
// compressed row: a few kilobytes of file that decode to `pages` x side x side x 4 bytes.
inline QByteArray hugeCompressedPagesTiff(int pages, quint32 side) {
    TiffBuilder tiff;
    // qCompress puts the length before the zlib stream.
    const QByteArray row = qCompress(QByteArray(qsizetype(side) * 3, '\0'), 9).mid(4);
    const quint32 rowAt = tiff.addBlob(row);
    const QList<quint32> offsets(side, rowAt);
    const QList<quint32> counts(side, quint32(row.size()));
    for (int i = 0; i < pages; ++i)
        tiff.addPage(side, side, 3, 8, 1, offsets, counts);
    return tiff.bytes();
}

// LZW data of a frame of `pixels` palette indices 0..3, as codes of 3 bits: a clear code before
// every second index keeps the code width from growing.
inline QByteArray gifPixels(const QList<int>& pixels) {
    QList<int> codes;
    for (qsizetype i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0)
            codes.append(4);  // clear
        codes.append(pixels[i]);
    }
    codes.append(5);  // end of information
    QByteArray data;
    quint32 bits = 0;
    int held = 0;
    for (int code : codes) {
        bits |= quint32(code) << held;
        held += 3;
        while (held >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            held -= 8;
        }
    }
    if (held > 0)
        data.append(char(bits & 0xFF));
    QByteArray out(1, '\x02');  // minimum code size
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append('\0');
    return out;
}

struct GifFrame {
    QPoint at;
    QSize size{1, 1};
    int colour = 0;       // palette index 0..3: black, white, red, green
    int dataPixels = -1;  // pixels the LZW data hold; -1 all, fewer for a damaged frame
};

// A GIF89a file with a logical screen of `screen` and solid frames.
inline QByteArray gifFile(QSize screen, const QList<GifFrame>& frames) {
    QByteArray out("GIF89a");
    auto put16 = [&](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    put16(screen.width());
    put16(screen.height());
    out.append(char(0x81));  // global table of 4 colours
    out.append('\0');
    out.append('\0');
    out.append(QByteArray("\0\0\0\xFF\xFF\xFF\xFF\0\0\0\xFF\0", 12));
    for (const GifFrame& frame : frames) {
        out.append(QByteArray("\x21\xF9\x04\x00\x00\x00\x00\x00", 8));  // no disposal, no delay
        out.append(char(0x2C));
        put16(frame.at.x());
        put16(frame.at.y());
        put16(frame.size.width());
        put16(frame.size.height());
        out.append('\0');
        const int pixels =
            frame.dataPixels >= 0 ? frame.dataPixels : frame.size.width() * frame.size.height();
        out.append(gifPixels(QList<int>(pixels, frame.colour)));
    }
    out.append(char(0x3B));
    return out;
}

// The three files of the first report of the problem: 65,536 pages of 1 x 1; a 16000 x 16000
// screen with four 1 x 1 frames (in its corners, so that they need the whole screen); twelve
// deflate-compressed RGB pages of 8000 x 8000.
inline QByteArray manyPagesTiff() {
    return numberedPagesTiff(65536, 1);
}
inline QByteArray giantScreenGif() {
    return gifFile(QSize(16000, 16000), {{{0, 0}}, {{15999, 0}}, {{0, 15999}}, {{15999, 15999}}});
}
inline QByteArray giantPagesTiff() {
    return hugeCompressedPagesTiff(12, 8000);
}

}  // namespace quarzo::testfiles
