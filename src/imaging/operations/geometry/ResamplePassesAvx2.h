#pragma once

#include "imaging/operations/geometry/ResampleKernels.h"

#include <QtGlobal>

#include <cstddef>

namespace quarzo::geometry::avx2 {

// The 8-bit passes of ResamplePasses.h with 256-bit vectors, for processors that have AVX2
// (compiled for it function by function; call them only when available() is true). They give
// the same results as the SSE2 and plain passes.
bool available();

// Each returns how much of the row it did: pixels (a multiple of 2), samples (a multiple of 32).
int resampleRow4(const quint8* src, quint8* dst, const AxisWeights& w);
std::size_t resampleColumns(const uchar* rows, qsizetype stride, quint8* dst, std::size_t count,
                            const AxisWeights& w, int y);
// 16-bit samples with fused multiply-adds: needs FMA as well (availableWithFma()); a multiple
// of 16 samples.
bool availableWithFma();
std::size_t resampleColumns(const uchar* rows, qsizetype stride, quint16* dst, std::size_t count,
                            const AxisWeights& w, int y);

}  // namespace quarzo::geometry::avx2
