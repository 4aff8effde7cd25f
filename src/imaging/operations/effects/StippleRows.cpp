#include "imaging/operations/effects/StippleRows.h"

#include "imaging/operations/filters/VectorClones.h"

#include <cstring>
#include <limits>

namespace quarzo::stipple {

using effect_pixels::ChannelOrder;
using effect_pixels::isStippleDot;
using effect_pixels::stippleRowKey;

namespace {

// The last sample of every four-sample pixel put back from `in`, whole pixels at a time so
// that the loop vectorises.
template <typename W>
QUARZO_KERNEL_INLINE void restoreLastSample(const W* __restrict in, W* __restrict out, int width,
                                            W last) {
    for (int x = 0; x < width; ++x)
        out[x] = W((out[x] & W(~last)) | (in[x] & last));
}

// 1 where a dot falls in row y, 0 elsewhere.
QUARZO_VECTOR_CLONES void dotRow(quint8* dots, int width, int y) {
    const quint16 key = stippleRowKey(quint32(y));
    for (int x = 0; x < width; ++x)
        dots[x] = quint8(isStippleDot(quint32(x), key));
}

// Samples, or whole pixels of four samples (colours in the first three, alpha or RGB32's
// constant byte last), copied from `in` to `out` (or in place) and halved where `dots` is 1:
// the selections are masks, which the vectoriser takes without variable shifts.
template <typename W>
QUARZO_KERNEL_INLINE void halveDotted(const W* in, W* out, int count, const quint8* dots, W halving,
                                      W kept) {
    for (int x = 0; x < count; ++x) {
        const W v = in[x];
        const W mask = W(W(0) - W(dots[x]));
        out[x] = W((v & W(~mask)) | (((W(v >> 1) & halving) | (v & kept)) & mask));
    }
}

QUARZO_VECTOR_CLONES void halveDotted8(const quint8* in, quint8* out, int count,
                                       const quint8* dots) {
    halveDotted<quint8>(in, out, count, dots, 0x7F, 0);
}
QUARZO_VECTOR_CLONES void halveDotted16(const quint16* in, quint16* out, int count,
                                        const quint8* dots) {
    halveDotted<quint16>(in, out, count, dots, 0x7FFF, 0);
}
QUARZO_VECTOR_CLONES void halveDottedPixels8(const quint32* in, quint32* out, int count,
                                             const quint8* dots) {
    halveDotted<quint32>(in, out, count, dots, 0x007F7F7Fu, 0xFF000000u);
}
QUARZO_VECTOR_CLONES void halveDottedPixels16(const quint64* in, quint64* out, int count,
                                              const quint8* dots) {
    halveDotted<quint64>(in, out, count, dots, 0x00007FFF7FFF7FFFull, 0xFFFF000000000000ull);
}

// Rows of 16-bit gray: the dots worked out and set in one pass, the column, its hash and the
// samples all 16-bit lanes, thirty-two to a vector where the processor has 512-bit ones.
QUARZO_VECTOR_CLONES void copyDottedWords(const quint16* in, quint16* out, int width, quint16 key) {
    typedef quint16 Words __attribute__((vector_size(64)));
    constexpr int kLanes = int(sizeof(Words) / sizeof(quint16));
    Words columns;
    for (int i = 0; i < kLanes; ++i)
        columns[i] = quint16(i);
    int x = 0;
    for (; x + kLanes <= width; x += kLanes) {
        // mixedHalfWord() lane by lane
        Words h = (columns + quint16(x)) ^ key;
        h ^= h >> 8;
        h *= quint16(0xA3D3);
        h ^= h >> 7;
        h *= quint16(0x4B2D);
        h ^= h >> 9;
        const Words dot = (Words)((h >> 13) == 0);  // all ones where a dot falls
        Words v;
        std::memcpy(&v, in + x, sizeof v);
        v ^= (v ^ (v >> 1)) & dot;
        std::memcpy(out + x, &v, sizeof v);
    }
    for (; x < width; ++x)
        out[x] = isStippleDot(quint32(x), key) ? quint16(in[x] >> 1) : in[x];
}

}  // namespace

QUARZO_VECTOR_CLONES void restoreLastByte(const quint32* in, quint32* out, int width) {
    restoreLastSample<quint32>(in, out, width, 0xFF000000u);
}
QUARZO_VECTOR_CLONES void restoreLastWord(const quint64* in, quint64* out, int width) {
    restoreLastSample<quint64>(in, out, width, 0xFFFF000000000000ull);
}

const uchar* ImageRows::rowBytes(int y) {
    return m_pixels.constScanLine(mirrored(y, height()));
}

RowDots::RowDots(int width, const ChannelOrder& order) : m_dots(size_t(width)), m_order(order) {}

void RowDots::copyDotted(const uchar* in, uchar* out, int y) {
    const int width = int(m_dots.size());
    if (m_order.words && m_order.step == 1)
        return copyDottedWords(reinterpret_cast<const quint16*>(in),
                               reinterpret_cast<quint16*>(out), width, stippleRowKey(quint32(y)));
    dotRow(m_dots.data(), width, y);
    const quint8* dots = m_dots.data();
    if (m_order.step == 4 && m_order.words)
        halveDottedPixels16(reinterpret_cast<const quint64*>(in), reinterpret_cast<quint64*>(out),
                            width, dots);
    else if (m_order.step == 4)
        halveDottedPixels8(reinterpret_cast<const quint32*>(in), reinterpret_cast<quint32*>(out),
                           width, dots);
    else if (m_order.words)
        halveDotted16(reinterpret_cast<const quint16*>(in), reinterpret_cast<quint16*>(out), width,
                      dots);
    else
        halveDotted8(in, out, width, dots);
}

DottedRows::DottedRows(const QImage& pixels, const ChannelOrder& order, int held)
    : SourceRows(pixels),
      m_rowBytes(qsizetype(pixels.width()) * order.step * (order.words ? 2 : 1)),
      m_ring(size_t(m_rowBytes) * size_t(held)),
      m_made(size_t(held), std::numeric_limits<int>::min()),
      m_dots(pixels.width(), order) {}

const uchar* DottedRows::rowBytes(int y) {
    const int held = int(m_made.size());
    const size_t slot = size_t(((y % held) + held) % held);
    uchar* row = m_ring.data() + qsizetype(slot) * m_rowBytes;
    if (m_made[slot] != y) {
        const int imageRow = mirrored(y, height());
        m_dots.copyDotted(m_pixels.constScanLine(imageRow), row, imageRow);
        m_made[slot] = y;
    }
    return row;
}

}  // namespace quarzo::stipple
