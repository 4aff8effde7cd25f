#include "imaging/operations/channels/GrayToColourKernels.h"

#include "imaging/operations/filters/VectorClones.h"
#include "imaging/PixelMath.h"

namespace quarzo::gray_to_colour {

QUARZO_VECTOR_CLONES void bytesToPixels(const quint8* __restrict in, QRgb* __restrict out,
                                        qsizetype count, const QRgb* __restrict table) {
    for (qsizetype i = 0; i < count; ++i)
        out[i] = table[in[i]];
}

QUARZO_VECTOR_CLONES void wordsToPixels(const quint16* __restrict in, QRgb* __restrict out,
                                        qsizetype count, const QRgb* __restrict table) {
    for (qsizetype i = 0; i < count; ++i)
        out[i] = table[to8Bit(in[i])];
}

}  // namespace quarzo::gray_to_colour
