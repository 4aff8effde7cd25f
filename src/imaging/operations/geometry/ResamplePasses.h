#pragma once

#include "imaging/operations/geometry/ResampleKernels.h"

#include <QtGlobal>

#include <cstddef>

namespace quarzo::geometry {

// The two passes of separable resampling, one output row at a time. 8-bit samples are weighed
// in 14-bit fixed point (SSE2 on x86-64, AVX2 where available), 16-bit samples in single precision;
// results are rounded and clamped to the sample range.

// Whether the 8-bit passes use AVX2 where the processor has it (the default); off, they use
// SSE2. For tests that check both.
void setWideVectors(bool on);

// Output row of the horizontal pass: `src` is one source row of pixels of `channels` samples
// (1 or 4), `dst` receives w.first.size() pixels.
void resampleRow(const quint8* src, quint8* dst, int channels, const AxisWeights& w);
void resampleRow(const quint16* src, quint16* dst, int channels, const AxisWeights& w);

// Output row `y` of the vertical pass: the weighted sum of the source rows
// w.first[y] .. w.first[y] + w.taps - 1 (`rows` points at row 0, `stride` bytes apart), over
// `count` samples.
void resampleColumns(const uchar* rows, qsizetype stride, quint8* dst, std::size_t count,
                     const AxisWeights& w, int y);
void resampleColumns(const uchar* rows, qsizetype stride, quint16* dst, std::size_t count,
                     const AxisWeights& w, int y);

}  // namespace quarzo::geometry
