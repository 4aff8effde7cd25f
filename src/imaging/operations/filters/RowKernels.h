#pragma once

#include <QtGlobal>

namespace quarzo::row_kernels {

// Inner loops of the 3x3 neighbourhood filters, one row at a time. They are plain loops over
// integers that the compiler vectorises; on x86-64 each is built for AVX-512, AVX2 and the
// baseline and the best one for the processor is picked at load time, so the binary stays
// portable and every variant gives the same result.
//
// Input rows start one pixel before the first sample computed (`step` samples per pixel) and
// reach one pixel beyond the last: a padded copy, or the image row itself between its first and
// last pixel. `count` is the number of samples computed.

// sums[i] = p[i - step] + 2 p[i] + p[i + step] (horizontal 1 2 1).
void binomialSums(const quint8* padded, quint16* sums, qsizetype count, int step);
void binomialSums(const quint16* padded, quint32* sums, qsizetype count, int step);

// out[i] = v + (blur - v) * percent / 100 rounded half up and clamped, where v = in[i] and
// blur = (above[i] + 2 middle[i] + below[i]) / 16 from three rows of binomialSums.
void blendWithBinomialBlur(const quint16* above, const quint16* middle, const quint16* below,
                           const quint8* in, quint8* out, qsizetype count, int percent);
void blendWithBinomialBlur(const quint32* above, const quint32* middle, const quint32* below,
                           const quint16* in, quint16* out, qsizetype count, int percent);

// out[i] = the median of the 3x3 neighbourhood when the centre is strictly above or below all
// eight neighbours, else the centre. On processors with AVX-512BW, steps of 1 and 4 go through
// the column-sharing kernel of DespeckleAvx512.h.
void despeckle(const quint8* above, const quint8* middle, const quint8* below, quint8* out,
               qsizetype count, int step);
void despeckle(const quint16* above, const quint16* middle, const quint16* below, quint16* out,
               qsizetype count, int step);
// The same through the loop built for every processor (what despeckle runs without AVX-512BW).
void despeckleOnAnyProcessor(const quint8* above, const quint8* middle, const quint8* below,
                             quint8* out, qsizetype count, int step);
void despeckleOnAnyProcessor(const quint16* above, const quint16* middle, const quint16* below,
                             quint16* out, qsizetype count, int step);

// The value offset that keeps the blend's numerator positive (so that the division rounds down).
constexpr qint64 kBlendBias = qint64(1) << 20;

}  // namespace quarzo::row_kernels
