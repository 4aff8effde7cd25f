#pragma once

#include <QtGlobal>

namespace quarzo::effect_pixels {

// Column sums of f(v), f a table of one entry per sample value: add() adds f of a row's
// samples, move() adds f(in) - f(out) of a row entering the window and one leaving it. Each
// sum gets the same operations in the same order as a plain loop, so sums of doubles agree with
// it to the last bit. S is qint64 (fixed point) or double, T quint8 or quint16.
template <typename S, typename T>
void addFromTable(S* columns, const T* in, qsizetype n, const S* f);
template <typename S, typename T>
void moveFromTable(S* columns, const T* in, const T* out, qsizetype n, const S* f);

// The same without the AVX-512 gathers (for the tests that compare both).
template <typename S, typename T>
void addFromTableWithoutAvx512(S* columns, const T* in, qsizetype n, const S* f);
template <typename S, typename T>
void moveFromTableWithoutAvx512(S* columns, const T* in, const T* out, qsizetype n, const S* f);

}  // namespace quarzo::effect_pixels
