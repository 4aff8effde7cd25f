/*
 * Turns gray samples into 32-bit pixels by looking each byte up in a 256-entry table; 16-bit
 * samples are first reduced to a byte by a multiply and shift that a compile-time check proves
 * equal to to8Bit().
 */
#include "imaging/operations/channels/GrayToColourKernels.h"

#include "imaging/operations/filters/VectorClones.h"
#include "imaging/PixelMath.h"

namespace quarzo::gray_to_colour {

namespace {

// to8Bit() without a division: a multiply and a shift, which vectorise in 32 bits.
constexpr quint32 byteOfWord(quint32 v16) {
    // The product stays within 32 bits: 65535 gives (16711425 + 32895) >> 16 = 255, and 0 gives 0.
    return (v16 * 255u + 32895u) >> 16;
}

constexpr bool byteOfWordIsTo8Bit() {
    for (quint32 v = 0; v <= 65535; ++v)
        if (byteOfWord(v) != to8Bit(v))
            return false;
    return true;
}
// Tries all 65536 inputs during compilation, so changed constants that disagree with to8Bit() fail
// the build.
static_assert(byteOfWordIsTo8Bit());

}  // namespace

QUARZO_VECTOR_CLONES void bytesToPixels(const quint8* __restrict in, QRgb* __restrict out,
                                        qsizetype count, const QRgb* __restrict table) {
    for (qsizetype i = 0; i < count; ++i)
        out[i] = table[in[i]];
}

QUARZO_VECTOR_CLONES void wordsToPixels(const quint16* __restrict in, QRgb* __restrict out,
                                        qsizetype count, const QRgb* __restrict table) {
    // byteOfWord yields 0..255, so the table needs exactly 256 entries.
    for (qsizetype i = 0; i < count; ++i)
        out[i] = table[byteOfWord(in[i])];
}

}  // namespace quarzo::gray_to_colour
