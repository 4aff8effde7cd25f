#include "imaging/operations/filters/DespeckleAvx512.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// GCC 12 reports the undefined pass-through operand inside its own valignd/valignq intrinsics as
// maybe uninitialized; every lane of their results is defined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#define QUARZO_AVX512 __attribute__((target("avx512f,avx512bw"), always_inline)) inline

namespace quarzo::row_kernels::avx512 {

namespace {

constexpr qsizetype kVectorBytes = 64;
// How far ahead the row below is fetched into the cache. Measured on 6000 x 4000 RGB, one
// thread, process time: none 11.5 ms, 512 bytes 10.3 ms, 2 KiB 9.6 ms, 4 KiB 8-9 ms, 8 and
// 16 KiB no better.
constexpr qsizetype kPrefetchDistance = 4096;

// Min, max, compare and blend of one sample width.
struct Bytes {
    using Mask = __mmask64;
    static QUARZO_AVX512 __m512i min(__m512i a, __m512i b) { return _mm512_min_epu8(a, b); }
    static QUARZO_AVX512 __m512i max(__m512i a, __m512i b) { return _mm512_max_epu8(a, b); }
    static QUARZO_AVX512 Mask above(__m512i a, __m512i b) { return _mm512_cmpgt_epu8_mask(a, b); }
    static QUARZO_AVX512 Mask below(__m512i a, __m512i b) { return _mm512_cmplt_epu8_mask(a, b); }
    static QUARZO_AVX512 __m512i blend(Mask m, __m512i a, __m512i b) {
        return _mm512_mask_blend_epi8(m, a, b);
    }
};

struct Words {
    using Mask = __mmask32;
    static QUARZO_AVX512 __m512i min(__m512i a, __m512i b) { return _mm512_min_epu16(a, b); }
    static QUARZO_AVX512 __m512i max(__m512i a, __m512i b) { return _mm512_max_epu16(a, b); }
    static QUARZO_AVX512 Mask above(__m512i a, __m512i b) { return _mm512_cmpgt_epu16_mask(a, b); }
    static QUARZO_AVX512 Mask below(__m512i a, __m512i b) { return _mm512_cmplt_epu16_mask(a, b); }
    static QUARZO_AVX512 __m512i blend(Mask m, __m512i a, __m512i b) {
        return _mm512_mask_blend_epi16(m, a, b);
    }
};

// The vector one pixel (Shift bytes) to the left of `current`: the last bytes of `previous`
// followed by the first of `current`; and the one to the right, from `current` and `next`.
// Whole 4- and 8-byte pixels move across the vector in one step; 1- and 2-byte ones by 128-bit
// lanes first, then bytes within each lane.
template <int Shift>
QUARZO_AVX512 __m512i fromLeft(__m512i previous, __m512i current) {
    if constexpr (Shift == 8)
        return _mm512_alignr_epi64(current, previous, 7);
    else if constexpr (Shift == 4)
        return _mm512_alignr_epi32(current, previous, 15);
    else
        return _mm512_alignr_epi8(current, _mm512_alignr_epi64(current, previous, 6), 16 - Shift);
}

template <int Shift>
QUARZO_AVX512 __m512i fromRight(__m512i current, __m512i next) {
    if constexpr (Shift == 8)
        return _mm512_alignr_epi64(next, current, 1);
    else if constexpr (Shift == 4)
        return _mm512_alignr_epi32(next, current, 1);
    else
        return _mm512_alignr_epi8(_mm512_alignr_epi64(next, current, 2), current, Shift);
}

// A vector of columns (above, middle, below at each position) sorted into low <= mid <= high,
// with the smaller and larger of above and below (the centre's neighbours in its column).
struct Columns {
    __m512i low, mid, high;
    __m512i outerLow, outerHigh;
    __m512i centre;
};

template <typename Ops>
QUARZO_AVX512 Columns sorted(__m512i above, __m512i middle, __m512i below) {
    Columns c;
    c.outerLow = Ops::min(above, below);
    c.outerHigh = Ops::max(above, below);
    c.low = Ops::min(c.outerLow, middle);
    const __m512i upper = Ops::max(c.outerLow, middle);
    c.mid = Ops::min(c.outerHigh, upper);
    c.high = Ops::max(c.outerHigh, upper);
    c.centre = middle;
    return c;
}

// The sorted columns one pixel to the left or right of a centre vector.
struct Side {
    __m512i low, mid, high;
};

template <int Shift>
QUARZO_AVX512 Side leftOf(const Columns& previous, const Columns& current) {
    return {fromLeft<Shift>(previous.low, current.low), fromLeft<Shift>(previous.mid, current.mid),
            fromLeft<Shift>(previous.high, current.high)};
}

template <int Shift>
QUARZO_AVX512 Side rightOf(const Columns& current, const Columns& next) {
    return {fromRight<Shift>(current.low, next.low), fromRight<Shift>(current.mid, next.mid),
            fromRight<Shift>(current.high, next.high)};
}

QUARZO_AVX512 __mmask64 firstBytes(qsizetype bytes) {
    if (bytes <= 0)
        return 0;
    return bytes >= kVectorBytes ? ~__mmask64(0) : (__mmask64(1) << bytes) - 1;
}

// The bytes of the vector at `offset` that lie in 0 .. length - 1.
QUARZO_AVX512 __mmask64 bytesWithin(qsizetype offset, qsizetype length) {
    return firstBytes(length - offset) & ~firstBytes(-offset);
}

// The three input rows, read a vector at a time from a byte offset.
struct Rows {
    const char* above;
    const char* middle;
    const char* below;
    qsizetype length;  // readable bytes of each row

    template <typename Ops>
    QUARZO_AVX512 Columns at(qsizetype offset) const {
        return sorted<Ops>(_mm512_loadu_si512(above + offset), _mm512_loadu_si512(middle + offset),
                           _mm512_loadu_si512(below + offset));
    }
    // The same for a vector that may reach outside the rows (before their start too): only
    // the bytes within them are read, the others are zero.
    template <typename Ops>
    QUARZO_AVX512 Columns within(qsizetype offset) const {
        const __mmask64 mask = bytesWithin(offset, length);
        return sorted<Ops>(_mm512_maskz_loadu_epi8(mask, above + offset),
                           _mm512_maskz_loadu_epi8(mask, middle + offset),
                           _mm512_maskz_loadu_epi8(mask, below + offset));
    }
};

// The output of the centre vector `c` between its side columns: the median of nine is the
// median of the largest low, the middle mid and the smallest high; the eight neighbours are
// the centre column's outer samples and both side columns.
template <typename Ops>
QUARZO_AVX512 __m512i despeckled(const Side& left, const Columns& c, const Side& right) {
    const __m512i largestLow = Ops::max(Ops::max(left.low, right.low), c.low);
    const __m512i smallestHigh = Ops::min(Ops::min(left.high, right.high), c.high);
    const __m512i sideLow = Ops::min(left.mid, right.mid);
    const __m512i sideHigh = Ops::max(left.mid, right.mid);
    const __m512i middleMid = Ops::max(sideLow, Ops::min(sideHigh, c.mid));
    const __m512i lower = Ops::min(largestLow, smallestHigh);
    const __m512i upper = Ops::max(largestLow, smallestHigh);
    const __m512i median = Ops::max(lower, Ops::min(upper, middleMid));

    const __m512i lowest = Ops::min(Ops::min(left.low, right.low), c.outerLow);
    const __m512i highest = Ops::max(Ops::max(left.high, right.high), c.outerHigh);
    const typename Ops::Mask speck = Ops::above(c.centre, highest) | Ops::below(c.centre, lowest);
    return Ops::blend(speck, c.centre, median);
}

// One output vector that may reach outside the rows and the output, then on to the next.
template <typename Ops, int Shift>
QUARZO_AVX512 void maskedVector(const Rows& rows, char* out, qsizetype outBytes, qsizetype& at,
                                Side& left, Columns& current) {
    const Columns next = rows.within<Ops>(at + Shift + kVectorBytes);
    _mm512_mask_storeu_epi8(out + at, bytesWithin(at, outBytes),
                            despeckled<Ops>(left, current, rightOf<Shift>(current, next)));
    left = leftOf<Shift>(current, next);
    current = next;
    at += kVectorBytes;
}

// `outBytes` bytes of output; the rows hold Shift more before and after them.
template <typename Ops, int Shift>
__attribute__((target("avx512f,avx512bw"))) void despeckleRow(const Rows rows, char* out,
                                                              qsizetype outBytes) {
    // The output bytes at .. at + 63 come from the centre vector read at at + Shift, its left
    // side one pixel before (sorted from the row itself the first time), its right side from
    // the vector after it. The vectors are placed so that the centre ones start on a 64-byte
    // boundary of the middle row (of the output too when both rows lie alike): the first one
    // may begin before the row, and it and the last are read and written under a mask.
    qsizetype at = -qsizetype((quintptr(rows.middle) + Shift) % kVectorBytes);
    Side left;
    {
        const Columns start = rows.within<Ops>(at);
        left = {start.low, start.mid, start.high};
    }
    Columns current = rows.within<Ops>(at + Shift);
    if (at < 0)
        maskedVector<Ops, Shift>(rows, out, outBytes, at, left, current);
    // Whole vectors while the next one can be read unmasked.
    for (; at + Shift + 2 * kVectorBytes <= rows.length; at += kVectorBytes) {
        const Columns next = rows.at<Ops>(at + Shift + kVectorBytes);
        // The row below is the only one not read for the row before: asked for ahead of
        // time, past its end into the next row (a prefetch never faults).
        _mm_prefetch(rows.below + at + kPrefetchDistance, _MM_HINT_T0);
        _mm512_storeu_si512(out + at,
                            despeckled<Ops>(left, current, rightOf<Shift>(current, next)));
        left = leftOf<Shift>(current, next);
        current = next;
    }
    while (at < outBytes)
        maskedVector<Ops, Shift>(rows, out, outBytes, at, left, current);
}

template <typename Ops, int Shift, typename Sample>
void despeckleSamples(const Sample* above, const Sample* middle, const Sample* below, Sample* out,
                      qsizetype count) {
    const qsizetype outBytes = count * qsizetype(sizeof(Sample));
    const Rows rows{reinterpret_cast<const char*>(above), reinterpret_cast<const char*>(middle),
                    reinterpret_cast<const char*>(below), outBytes + 2 * Shift};
    despeckleRow<Ops, Shift>(rows, reinterpret_cast<char*>(out), outBytes);
}

}  // namespace

bool available() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}

bool despeckle(const quint8* above, const quint8* middle, const quint8* below, quint8* out,
               qsizetype count, int step) {
    if (step == 1)
        despeckleSamples<Bytes, 1>(above, middle, below, out, count);
    else if (step == 4)
        despeckleSamples<Bytes, 4>(above, middle, below, out, count);
    else
        return false;
    return true;
}

bool despeckle(const quint16* above, const quint16* middle, const quint16* below, quint16* out,
               qsizetype count, int step) {
    if (step == 1)
        despeckleSamples<Words, 2>(above, middle, below, out, count);
    else if (step == 4)
        despeckleSamples<Words, 8>(above, middle, below, out, count);
    else
        return false;
    return true;
}

}  // namespace quarzo::row_kernels::avx512

#else

namespace quarzo::row_kernels::avx512 {

bool available() {
    return false;
}

bool despeckle(const quint8*, const quint8*, const quint8*, quint8*, qsizetype, int) {
    return false;
}

bool despeckle(const quint16*, const quint16*, const quint16*, quint16*, qsizetype, int) {
    return false;
}

}  // namespace quarzo::row_kernels::avx512
#endif
