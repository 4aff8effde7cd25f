#pragma once

#include <QtGlobal>

namespace quarzo::sample_kernels {

// Copies `count` samples, those within [low, low + span] replaced by `colour`: one unsigned
// compare per sample in a loop built for AVX-512, AVX2 and the baseline.
void replaceInterval(const quint8* in, quint8* out, qsizetype count, quint8 low, quint8 span,
                     quint8 colour);
void replaceInterval(const quint16* in, quint16* out, qsizetype count, quint16 low, quint16 span,
                     quint16 colour);

}  // namespace quarzo::sample_kernels
