/*
 * Supplies specialised row kernels for pairs of QImage storage formats. Each kernel is a plain
 * loop over one row using the folded fixed-point formulas below. directRowKernel switches on the
 * source format, then on the target, and returns nullptr for every pair it does not cover. Pixels
 * are read as native words: the 32-bit formats as 0xAARRGGBB, and RGBA64 with red in the low 16
 * bits and alpha in the top 16.
 */
#include "imaging/conversion/ConversionKernels.h"

#include "imaging/operations/filters/VectorClones.h"

#include <QRgba64>

#include <cstring>

namespace quarzo::conversion {

namespace {

// The plain loops below are what the vectoriser turns into wide integer code; their
// arithmetic is that of the generic path, folded:
//
// - BT.601 luma of 8-bit samples widened to 16 bits (v * 257), rounded to 8 bits again, is
//   (19595 r + 38470 g + 7471 b + 32768) >> 16 for every r, g, b;
// - the same luma kept at 16 bits is (257 * (19595 r + 38470 g + 7471 b) + 32768) >> 16,
//   which fits 32 bits;
// - a 16-bit sample rounded to 8 bits, (v * 255 + 32767) / 65535, is
//   ((v + 128) * 65281) >> 24 for every v.

QUARZO_KERNEL_INLINE quint32 weightedSum8(quint32 pixel) {
    // The weights add up to 65536, so white gives 255 × 65536 = 16711680, which leaves room for
    // the ×257 below.
    return 19595u * ((pixel >> 16) & 0xFFu) + 38470u * ((pixel >> 8) & 0xFFu) +
           7471u * (pixel & 0xFFu);
}

QUARZO_KERNEL_INLINE quint32 luma16Of8(quint32 pixel) {
    // For white, 16711680 × 257 + 32768 = 4294934528, still below 2^32, and shifting by 16 gives
    // 65535.
    return (weightedSum8(pixel) * 257u + 32768u) >> 16;
}

QUARZO_KERNEL_INLINE quint32 to8(quint32 v16) {
    // At the top end, (65535 + 128) × 65281 = 4286546303 fits 32 bits and shifts down to 255; v =
    // 0 gives 128 × 65281 >> 24 = 0.
    return ((v16 + 128u) * 65281u) >> 24;
}

QUARZO_KERNEL_INLINE quint32 luma16Of16(quint64 pixel) {
    const quint32 r = quint32(pixel & 0xFFFFu);
    const quint32 g = quint32((pixel >> 16) & 0xFFFFu);
    const quint32 b = quint32((pixel >> 32) & 0xFFFFu);
    // With 16-bit samples the weighted sum is at most 65535 × 65536, so adding 32768 still stays
    // below 2^32.
    return (19595u * r + 38470u * g + 7471u * b + 32768u) >> 16;
}

QUARZO_KERNEL_INLINE quint32 grayPixel(quint32 v8) {
    // Multiplying by 0x010101 copies the byte into blue, green and red: 0x80 gives 0x808080, then
    // alpha is set to 0xFF.
    return 0xFF000000u | (v8 * 0x010101u);
}

template <typename T>
QUARZO_KERNEL_INLINE const T* as(const uchar* p) {
    return reinterpret_cast<const T*>(p);
}
template <typename T>
QUARZO_KERNEL_INLINE T* as(uchar* p) {
    return reinterpret_cast<T*>(p);
}

QUARZO_VECTOR_CLONES void rgb32ToGray8(const uchar* s, uchar* __restrict d, int w) {
    const quint32* __restrict p = as<quint32>(s);
    for (int x = 0; x < w; ++x)
        d[x] = uchar((weightedSum8(p[x]) + 32768u) >> 16);
}

QUARZO_VECTOR_CLONES void rgb32ToGray16(const uchar* s, uchar* d, int w) {
    const quint32* __restrict p = as<quint32>(s);
    quint16* __restrict g = as<quint16>(d);
    for (int x = 0; x < w; ++x)
        g[x] = quint16(luma16Of8(p[x]));
}

QUARZO_VECTOR_CLONES void argb32ToGray16Alpha(const uchar* s, uchar* d, int w) {
    const quint32* __restrict p = as<quint32>(s);
    quint64* __restrict q = as<quint64>(d);
    for (int x = 0; x < w; ++x) {
        const quint64 l = luma16Of8(p[x]);
        // 8-bit alpha becomes 16-bit by ×257, so 255 maps to 65535; the luma goes into all three
        // colour channels.
        const quint64 a = (p[x] >> 24) * 257u;
        q[x] = l | (l << 16) | (l << 32) | (a << 48);
    }
}

QUARZO_VECTOR_CLONES void opaqueCopy32(const uchar* s, uchar* d, int w) {
    const quint32* __restrict p = as<quint32>(s);
    quint32* __restrict q = as<quint32>(d);
    // Alpha is forced to 255 and the colour bytes are copied unchanged, without any compositing.
    for (int x = 0; x < w; ++x)
        q[x] = p[x] | 0xFF000000u;
}

// Source and target share the 32-bit layout here, so the row is a byte copy of width × 4 bytes.
void copy32(const uchar* s, uchar* d, int w) {
    std::memcpy(d, s, std::size_t(w) * 4);
}

QUARZO_VECTOR_CLONES void gray8ToGray16(const uchar* s, uchar* d, int w) {
    quint16* __restrict g = as<quint16>(d);
    // ×257 repeats the byte (0x7F becomes 0x7F7F), which to8 maps back to the same 8-bit value.
    for (int x = 0; x < w; ++x)
        g[x] = quint16(s[x] * 257u);
}

QUARZO_VECTOR_CLONES void gray8ToRgb32(const uchar* s, uchar* d, int w) {
    quint32* __restrict q = as<quint32>(d);
    for (int x = 0; x < w; ++x)
        q[x] = grayPixel(s[x]);
}

QUARZO_VECTOR_CLONES void gray16ToGray8(const uchar* s, uchar* __restrict d, int w) {
    const quint16* __restrict g = as<quint16>(s);
    for (int x = 0; x < w; ++x)
        d[x] = uchar(to8(g[x]));
}

QUARZO_VECTOR_CLONES void gray16ToRgb32(const uchar* s, uchar* d, int w) {
    const quint16* __restrict g = as<quint16>(s);
    quint32* __restrict q = as<quint32>(d);
    for (int x = 0; x < w; ++x)
        q[x] = grayPixel(to8(g[x]));
}

QUARZO_VECTOR_CLONES void rgba64ToGray8(const uchar* s, uchar* __restrict d, int w) {
    const quint64* __restrict p = as<quint64>(s);
    for (int x = 0; x < w; ++x)
        d[x] = uchar(to8(luma16Of16(p[x])));
}

QUARZO_VECTOR_CLONES void rgba64ToGray16(const uchar* s, uchar* d, int w) {
    const quint64* __restrict p = as<quint64>(s);
    quint16* __restrict g = as<quint16>(d);
    for (int x = 0; x < w; ++x)
        g[x] = quint16(luma16Of16(p[x]));
}

template <bool keepAlpha>
QUARZO_KERNEL_INLINE void rgba64To32(const uchar* s, uchar* d, int w) {
    const quint64* __restrict p = as<quint64>(s);
    quint32* __restrict q = as<quint32>(d);
    for (int x = 0; x < w; ++x) {
        const quint64 v = p[x];
        const quint32 r = to8(quint32(v & 0xFFFFu));
        const quint32 g = to8(quint32((v >> 16) & 0xFFFFu));
        const quint32 b = to8(quint32((v >> 32) & 0xFFFFu));
        // keepAlpha is fixed at compile time; without it the pixel is written fully opaque.
        const quint32 a = keepAlpha ? to8(quint32(v >> 48)) : 0xFFu;
        q[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

QUARZO_VECTOR_CLONES void rgba64ToRgb32(const uchar* s, uchar* d, int w) {
    rgba64To32<false>(s, d, w);
}

QUARZO_VECTOR_CLONES void rgba64ToArgb32(const uchar* s, uchar* d, int w) {
    rgba64To32<true>(s, d, w);
}

}  // namespace

RowKernel directRowKernel(QImage::Format source, QImage::Format target) {
    // to32 covers both 32-bit targets; any pair not matched below returns nullptr.
    const bool to32 = target == QImage::Format_RGB32 || target == QImage::Format_ARGB32;
    switch (source) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            if (target == QImage::Format_Grayscale8)
                return rgb32ToGray8;
            if (target == QImage::Format_Grayscale16)
                return rgb32ToGray16;
            // Only ARGB32 reaches the gray-with-alpha kernel, which writes luma into red, green
            // and blue; RGB32 gets no kernel for RGBA64.
            if (target == QImage::Format_RGBA64)
                return source == QImage::Format_ARGB32 ? argb32ToGray16Alpha : nullptr;
            // Alpha is kept only from ARGB32 to ARGB32; every other pair makes the pixels opaque.
            if (source == QImage::Format_ARGB32 && target == QImage::Format_ARGB32)
                return copy32;
            // This also covers RGB32 to RGB32 and RGB32 to ARGB32, both of which force alpha to
            // 255.
            return to32 ? opaqueCopy32 : nullptr;
        case QImage::Format_Grayscale8:
            if (target == QImage::Format_Grayscale16)
                return gray8ToGray16;
            // A same-format pair such as Grayscale8 to Grayscale8 gets no kernel.
            return to32 ? gray8ToRgb32 : nullptr;
        case QImage::Format_Grayscale16:
            if (target == QImage::Format_Grayscale8)
                return gray16ToGray8;
            return to32 ? gray16ToRgb32 : nullptr;
        case QImage::Format_RGBA64:
            if (target == QImage::Format_Grayscale8)
                return rgba64ToGray8;
            if (target == QImage::Format_Grayscale16)
                return rgba64ToGray16;
            if (target == QImage::Format_RGB32)
                return rgba64ToRgb32;
            if (target == QImage::Format_ARGB32)
                return rgba64ToArgb32;
            // RGBA64 to RGBA64 and every other target are left to the generic path.
            return nullptr;
        default:
            return nullptr;
    }
}

}  // namespace quarzo::conversion
