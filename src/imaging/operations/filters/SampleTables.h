#pragma once

#include <QtGlobal>

#include <array>

namespace quarzo {

// Row kernels that send every sample through a table of all its values.

// One table per byte position of a 32-bit pixel in memory (blue, green, red, alpha).
struct ByteTables {
    std::array<std::array<quint8, 256>, 4> table{};
};

// out[i] = table[in[i]] for `count` bytes.
void mapBytesSameTable(const quint8* in, quint8* out, qsizetype count,
                       const std::array<quint8, 256>& table);

// `pixels` 32-bit pixels: byte k of each pixel goes through tables.table[k].
void mapPixelBytes(const quint8* in, quint8* out, qsizetype pixels, const ByteTables& tables);

// out[i] = table[in[i]] for `count` 16-bit samples (table of 65536 entries).
void mapWords(const quint16* in, quint16* out, qsizetype count, const quint16* table);

// `pixels` pixels of four 16-bit samples (red, green, blue, alpha): the first three go through
// the table, alpha is copied.
void mapWordsKeepingAlpha(const quint16* in, quint16* out, qsizetype pixels, const quint16* table);

}  // namespace quarzo
