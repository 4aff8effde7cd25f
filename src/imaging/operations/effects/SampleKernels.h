#pragma once

#include <QtGlobal>

namespace quarzo::sample_kernels {

// Copies `count` samples, those within [low, low + span] replaced by `colour`: one unsigned
// compare per sample in a loop built for AVX-512, AVX2 and the baseline.
void replaceInterval(const quint8* in, quint8* out, qsizetype count, quint8 low, quint8 span,
                     quint8 colour);
void replaceInterval(const quint16* in, quint16* out, qsizetype count, quint16 low, quint16 span,
                     quint16 colour);

// Rounded means of window sums, (sum + count / 2) / count, by multiplying with the reciprocal
// instead of dividing. Exact when `meansByReciprocalAreExact(count, maxValue)`: windows of at
// most 2047 samples of at most `maxValue`, whose sums plus half a count stay below 2^31.
bool meansByReciprocalAreExact(qint64 count, qint64 maxValue);
void meansByReciprocal(const quint32* sums, quint8* out, qsizetype n, qint32 count);
void meansByReciprocal(const quint32* sums, quint16* out, qsizetype n, qint32 count);

// Sums of every window of `window` consecutive values of a row of `count` whole numbers:
// sums[x] = values[x] + ... + values[x + window - 1] for x in 0 .. count - window, through the
// row's prefix sums, in the wrapping arithmetic of the type: exact whenever each window's sum
// fits the type, however large the whole row's. With AVX-512 the prefix sums take a few vector
// instructions per eight or sixteen values instead of one dependent addition each; the plain
// loop otherwise (and for the tests, by `withoutAvx512`).
void slidingSums(const quint64* values, qsizetype count, int window, quint64* sums,
                 bool withoutAvx512 = false);
void slidingSums(const quint32* values, qsizetype count, int window, quint32* sums,
                 bool withoutAvx512 = false);

}  // namespace quarzo::sample_kernels
