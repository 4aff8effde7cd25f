/*
 * Pixel accessors, so that loops over rows are written once and instantiated per depth. WordPixels
 * serves depths that are whole bytes, and BitPixels serves 1-bit rows. withPixelAccess chooses
 * between them at run time and calls a templated lambda with the chosen accessor. Each accessor
 * reads, writes and reverses pixels on raw row pointers, indexing by pixel rather than by byte.
 */
#pragma once

#include <QtGlobal>

#include <algorithm>

namespace quarzo::geometry {

// Pixels of 8, 16, 32 or 64 bits, read and written as whole words.
template <typename Word>
struct WordPixels {
    static Word get(const uchar* row, int x) { return reinterpret_cast<const Word*>(row)[x]; }
    static void put(uchar* row, int x, Word value) { reinterpret_cast<Word*>(row)[x] = value; }
    static void reverseRow(const uchar* from, uchar* to, int width) {
        const auto* s = reinterpret_cast<const Word*>(from);
        std::reverse_copy(s, s + width, reinterpret_cast<Word*>(to));
    }
};

// 1-bit pixels, most significant bit first.
struct BitPixels {
    // Example x = 10: byte 1, shifted by 7 - 2 = 5, so the third bit from the top.
    static uchar get(const uchar* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
    static void put(uchar* row, int x, uchar value) {
        const uchar mask = uchar(0x80 >> (x & 7));
        // Only the masked bit changes. The other seven pixels in the byte keep their values.
        row[x >> 3] = value ? uchar(row[x >> 3] | mask) : uchar(row[x >> 3] & ~mask);
    }
    static void reverseRow(const uchar* from, uchar* to, int width) {
        // The row is written one bit at a time through put, so bits of `to` past `width` are left
        // as they were.
        for (int x = 0; x < width; ++x)
            put(to, x, get(from, width - 1 - x));
    }
};

// Calls `work.template operator()<Pixels>()` with the accessor of a depth (1, 8, 16, 32, 64).
template <typename Work>
void withPixelAccess(int depth, Work&& work) {
    // Any depth other than these five is declared unreachable, so callers must pass one of them.
    switch (depth) {
        case 1:
            work.template operator()<BitPixels>();
            break;
        case 8:
            work.template operator()<WordPixels<quint8>>();
            break;
        case 16:
            work.template operator()<WordPixels<quint16>>();
            break;
        case 32:
            work.template operator()<WordPixels<quint32>>();
            break;
        case 64:
            work.template operator()<WordPixels<quint64>>();
            break;
        default:
            Q_UNREACHABLE();
    }
}

}  // namespace quarzo::geometry
