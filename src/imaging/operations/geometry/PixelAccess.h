#pragma once

#include <QtGlobal>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarzo::geometry {

// Pixels of 8, 16, 32 or 64 bits, read and written as whole words.
template <typename Word>
struct WordPixels {
    static Word get(const uchar* row, int x) { return reinterpret_cast<const Word*>(row)[x]; }
    static void put(uchar* row, int x, Word value) { reinterpret_cast<Word*>(row)[x] = value; }
    static void reverseRow(const uchar* from, uchar* to, int width) {
        const auto* s = reinterpret_cast<const Word*>(from);
        auto* d = reinterpret_cast<Word*>(to);
        int x = 0;
#if defined(__SSE2__)
        // Sixteen bytes at a time, their words reversed in the register.
        if constexpr (sizeof(Word) == 2 || sizeof(Word) == 4) {
            constexpr int perVector = 16 / int(sizeof(Word));
            for (; x + perVector <= width; x += perVector) {
                __m128i v =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + width - perVector - x));
                if constexpr (sizeof(Word) == 2) {
                    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
                    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
                    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
                } else {
                    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), v);
            }
        }
#endif
        std::reverse_copy(s, s + width - x, d + x);
    }
};

// 1-bit pixels, most significant bit first.
struct BitPixels {
    static uchar get(const uchar* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
    static void put(uchar* row, int x, uchar value) {
        const uchar mask = uchar(0x80 >> (x & 7));
        row[x >> 3] = value ? uchar(row[x >> 3] | mask) : uchar(row[x >> 3] & ~mask);
    }
    static void reverseRow(const uchar* from, uchar* to, int width) {
        for (int x = 0; x < width; ++x)
            put(to, x, get(from, width - 1 - x));
    }
};

// Calls `work.template operator()<Pixels>()` with the accessor of a depth (1, 8, 16, 32, 64).
template <typename Work>
void withPixelAccess(int depth, Work&& work) {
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
