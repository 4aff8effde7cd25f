#pragma once

#include <QRgb>
#include <QtGlobal>

namespace quarzo::gray_to_colour {

// 32-bit pixels from gray samples through a table of 256 pixels; 16-bit samples are first
// rounded to their byte as the type conversion does. Loops built for AVX-512, AVX2 (whose
// gathers take the table) and the baseline.
void bytesToPixels(const quint8* in, QRgb* out, qsizetype count, const QRgb* table);
void wordsToPixels(const quint16* in, QRgb* out, qsizetype count, const QRgb* table);

}  // namespace quarzo::gray_to_colour
