#pragma once

// Row kernels that map 16-bit samples through the tonal formulas directly, in vector registers,
// instead of through a table of the 65536 values (random loads into 128 KB cost several times
// a formula of a few operations). Each gives exactly the formula of ToneFormulas.h for every
// sample. With `keepFourth` every fourth sample (the alpha of gray with alpha held as RGBA64)
// is copied.

#include "imaging/operations/filters/ToneFormulas.h"

#include <QtGlobal>

namespace quarzo::word_kernels {

void solarize(const quint16* in, quint16* out, qsizetype count, quint16 level, bool keepFourth);

void brightnessContrast(const quint16* in, quint16* out, qsizetype count,
                        const tone_formulas::BrightnessContrast& formula, bool keepFourth);
// The same from the vectoriser's variants alone, as on processors without AVX-512.
void brightnessContrastWithoutAvx512(const quint16* in, quint16* out, qsizetype count,
                                     const tone_formulas::BrightnessContrast& formula);

// stretchedSample() of every sample (two divisions each: for building tables).
void stretch(const quint16* in, quint16* out, qsizetype count,
             const tone_formulas::Stretch& formula);

// spreadSample() of every sample v with the share shares[v] (65536 entries).
void spread(const quint16* in, quint16* out, qsizetype count, const double* shares,
            const tone_formulas::Spread& formula);

// linearSample() of every sample.
void linear(const quint16* in, quint16* out, qsizetype count, const tone_formulas::Linear& formula,
            bool keepFourth);
// Whether linear() gives table[v] for every 16-bit v (65536 entries).
bool linearMatches(const tone_formulas::Linear& formula, const quint16* table);
// The same from the vectoriser's variants alone, as on processors without AVX-512.
void linearWithoutAvx512(const quint16* in, quint16* out, qsizetype count,
                         const tone_formulas::Linear& formula);

// Every 16-bit value in order: 0, 1, ..., 65535.
const quint16* everyWord();

}  // namespace quarzo::word_kernels
