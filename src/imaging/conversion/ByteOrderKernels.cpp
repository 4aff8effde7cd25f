#include "imaging/conversion/ByteOrderKernels.h"

#include "imaging/operations/filters/VectorClones.h"


namespace quarzo::conversion {

// Plain loops for the vectoriser: each output pixel is assembled as one 32-bit word, stored
// little-endian (blue in the lowest byte), as QImage keeps it on the platforms we build for.

QUARZO_VECTOR_CLONES
void rgbBytesToRgb32(const uchar* __restrict source, uchar* __restrict target, qsizetype width) {
    quint32* __restrict out = reinterpret_cast<quint32*>(target);
    for (qsizetype x = 0; x < width; ++x) {
        const uchar* p = source + 3 * x;
        out[x] = 0xFF000000u | quint32(p[0]) << 16 | quint32(p[1]) << 8 | quint32(p[2]);
    }
}

QUARZO_VECTOR_CLONES
void rgbaBytesToArgb32(const uchar* __restrict source, uchar* __restrict target,
                       qsizetype width) {
    const quint32* __restrict in = reinterpret_cast<const quint32*>(source);
    quint32* __restrict out = reinterpret_cast<quint32*>(target);
    for (qsizetype x = 0; x < width; ++x) {
        const quint32 v = in[x];  // red in the lowest byte
        out[x] = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    }
}

}  // namespace quarzo::conversion
