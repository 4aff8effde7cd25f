/*
 * Converts rows between QImage storage formats through 16-bit straight RGBA. GenericRowReader
 * unpacks a source row of any of seven storage formats into QRgba64 values, and writeGenericRow
 * packs such values into one of five direct formats. A full conversion calls read and then
 * writeGenericRow for each row. The reader holds a reference to its image, so the image must
 * outlive it, and it fixes its 256-entry palette at construction.
 */
#include "imaging/conversion/GenericRows.h"

#include "imaging/PixelMath.h"

#include <cstring>

namespace quarzo::conversion {

namespace {

// Each channel is rounded to 8 bits on its own, so the result is straight, not premultiplied,
// ARGB.
QRgb toArgb32(QRgba64 c) {
    return qRgba(to8Bit(c.red()), to8Bit(c.green()), to8Bit(c.blue()), to8Bit(c.alpha()));
}

}  // namespace

// m_image is a reference, so the reader is only valid while the caller's image lives.
GenericRowReader::GenericRowReader(const QImage& image) : m_image(image) {
    const QList<QRgb> table = image.colorTable();
    // All 256 slots are filled, so an index past the colour table reads opaque black.
    for (int i = 0; i < 256; ++i)
        m_table[std::size_t(i)] = QRgba64::fromArgb32(i < table.size() ? table[i] : 0xFF000000u);
}

void GenericRowReader::read(int y, QRgba64* out) const {
    const uchar* s = m_image.constScanLine(y);
    const int w = m_image.width();
    switch (m_image.format()) {
        case QImage::Format_Mono:
            for (int x = 0; x < w; ++x)
                out[x] = m_table[(s[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case QImage::Format_Indexed8:
            for (int x = 0; x < w; ++x)
                out[x] = m_table[s[x]];
            break;
        case QImage::Format_Grayscale8:
            for (int x = 0; x < w; ++x) {
                // Multiplying by 257 maps 0..255 exactly onto 0..65535: 255 gives 65535 and 128
                // gives 32896.
                const quint16 v = quint16(s[x] * 257);
                out[x] = QRgba64::fromRgba64(v, v, v, 65535);
            }
            break;
        case QImage::Format_Grayscale16: {
            const auto* g = reinterpret_cast<const quint16*>(s);
            for (int x = 0; x < w; ++x)
                out[x] = QRgba64::fromRgba64(g[x], g[x], g[x], 65535);
            break;
        }
        case QImage::Format_RGBA64:
            // RGBA64 rows already hold QRgba64 values in memory order, so they are copied
            // unchanged.
            std::memcpy(out, s, std::size_t(w) * sizeof(QRgba64));
            break;
        case QImage::Format_RGB32: {
            const auto* p = reinterpret_cast<const QRgb*>(s);
            for (int x = 0; x < w; ++x)
                out[x] = QRgba64::fromArgb32(p[x] | 0xFF000000u);
            break;
        }
        case QImage::Format_ARGB32: {
            const auto* p = reinterpret_cast<const QRgb*>(s);
            for (int x = 0; x < w; ++x)
                out[x] = QRgba64::fromArgb32(p[x]);
            break;
        }
        default:
            // Only the seven formats above may reach the reader; any other is undefined behaviour.
            Q_UNREACHABLE();
    }
}

void writeGenericRow(const QRgba64* in, int w, QImage::Format format, uchar* d) {
    switch (format) {
        case QImage::Format_Grayscale8:
            for (int x = 0; x < w; ++x)
                d[x] = to8Bit(luma16(in[x]));
            break;
        case QImage::Format_Grayscale16: {
            auto* g = reinterpret_cast<quint16*>(d);
            for (int x = 0; x < w; ++x)
                g[x] = luma16(in[x]);
            break;
        }
        case QImage::Format_RGBA64: {
            auto* p = reinterpret_cast<QRgba64*>(d);
            for (int x = 0; x < w; ++x) {
                const quint16 l = luma16(in[x]);
                // The colour collapses to luma while the alpha channel passes through unchanged.
                p[x] = QRgba64::fromRgba64(l, l, l, in[x].alpha());
            }
            break;
        }
        case QImage::Format_RGB32: {
            auto* p = reinterpret_cast<QRgb*>(d);
            for (int x = 0; x < w; ++x)
                p[x] = toArgb32(in[x]) | 0xFF000000u;
            break;
        }
        case QImage::Format_ARGB32: {
            auto* p = reinterpret_cast<QRgb*>(d);
            for (int x = 0; x < w; ++x)
                p[x] = toArgb32(in[x]);
            break;
        }
        default:
            Q_UNREACHABLE();
    }
}

}  // namespace quarzo::conversion
