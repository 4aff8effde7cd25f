/*
 * Copies one row with non-temporal 16-byte stores when SSE2 is compiled in, and with memcpy
 * otherwise. The stores need a 16-byte-aligned target, so the copy is split into a memcpy head,
 * aligned blocks and a memcpy tail.
 */
#include "imaging/operations/geometry/RowCopy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarzo::geometry {

void copyRowPastCache(uchar* target, const uchar* source, std::size_t bytes) {
#if defined(__SSE2__)
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(target) & 15u;
    // The bytes until the target reaches a 16-byte boundary: an address 5 past a boundary gives
    // 11, an aligned one gives (16 - 0) & 15 = 0, and a shorter row stops at its own length.
    const std::size_t head = std::min(bytes, (16 - misalignment) & 15u);
    std::memcpy(target, source, head);
    std::size_t i = head;
    // Loads stay unaligned, since the source need not share the target's alignment. The loop moves
    // 64 bytes per step, then 16.
    for (; i + 64 <= bytes; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + i + 48), d);
    }
    for (; i + 16 <= bytes; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
    // Fewer than 16 bytes remain here.
    std::memcpy(target + i, source + i, bytes - i);
    // Streaming stores are weakly ordered: make them visible before anyone reads the rows.
    _mm_sfence();
#else
    std::memcpy(target, source, bytes);
#endif
}

}  // namespace quarzo::geometry
