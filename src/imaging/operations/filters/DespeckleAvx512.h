#pragma once

#include <QtGlobal>

namespace quarzo::row_kernels::avx512 {

// The despeckle row kernel of RowKernels.h with 512-bit vectors, for processors with AVX-512BW
// (compiled for it function by function; call it only when available() is true). Same inputs,
// same results: each column of three samples is sorted once and its sorted values serve the
// pixel to its left, itself and the pixel to its right. Steps of 1 and 4 samples; for others
// it does nothing and returns false.
bool available();

bool despeckle(const quint8* above, const quint8* middle, const quint8* below, quint8* out,
               qsizetype count, int step);
bool despeckle(const quint16* above, const quint16* middle, const quint16* below, quint16* out,
               qsizetype count, int step);

}  // namespace quarzo::row_kernels::avx512
