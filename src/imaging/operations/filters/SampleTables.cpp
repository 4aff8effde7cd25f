#include "imaging/operations/filters/SampleTables.h"

namespace quarzo {

void mapBytesSameTable(const quint8* in, quint8* out, qsizetype count,
                       const std::array<quint8, 256>& table) {
    for (qsizetype i = 0; i < count; ++i)
        out[i] = table[in[i]];
}

void mapPixelBytes(const quint8* in, quint8* out, qsizetype pixels, const ByteTables& tables) {
    for (qsizetype p = 0; p < pixels; ++p) {
        const qsizetype i = 4 * p;
        out[i] = tables.table[0][in[i]];
        out[i + 1] = tables.table[1][in[i + 1]];
        out[i + 2] = tables.table[2][in[i + 2]];
        out[i + 3] = tables.table[3][in[i + 3]];
    }
}

void mapWords(const quint16* in, quint16* out, qsizetype count, const quint16* table) {
    for (qsizetype i = 0; i < count; ++i)
        out[i] = table[in[i]];
}

void mapWordsKeepingAlpha(const quint16* in, quint16* out, qsizetype pixels, const quint16* table) {
    for (qsizetype p = 0; p < pixels; ++p) {
        const qsizetype i = 4 * p;
        out[i] = table[in[i]];
        out[i + 1] = table[in[i + 1]];
        out[i + 2] = table[in[i + 2]];
        out[i + 3] = in[i + 3];
    }
}

}  // namespace quarzo
