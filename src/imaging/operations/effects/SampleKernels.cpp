#include "imaging/operations/effects/SampleKernels.h"

#include "imaging/operations/filters/VectorClones.h"

namespace quarzo::sample_kernels {

namespace {

template <typename T>
QUARZO_KERNEL_INLINE void replaceIntervalOf(const T* __restrict in, T* __restrict out,
                                            qsizetype count, T low, T span, T colour) {
    for (qsizetype i = 0; i < count; ++i) {
        const T v = in[i];
        // Below `low` wraps round to a large difference.
        out[i] = T(v - low) <= span ? colour : v;
    }
}

}  // namespace

QUARZO_VECTOR_CLONES void replaceInterval(const quint8* in, quint8* out, qsizetype count,
                                          quint8 low, quint8 span, quint8 colour) {
    replaceIntervalOf<quint8>(in, out, count, low, span, colour);
}

QUARZO_VECTOR_CLONES void replaceInterval(const quint16* in, quint16* out, qsizetype count,
                                          quint16 low, quint16 span, quint16 colour) {
    replaceIntervalOf<quint16>(in, out, count, low, span, colour);
}

}  // namespace quarzo::sample_kernels
