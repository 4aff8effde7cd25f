#include "imaging/operations/filters/SampleTables.h"
#include "imaging/operations/filters/VectorClones.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
// GCC 12 takes the intrinsics' own "undefined" source registers for uninitialised values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define QUARZO_HAVE_AVX512_PATHS 1
#endif

namespace quarzo {

namespace {

// The bits a table flips when it is v -> v ^ k for every v.
template <typename Table>
std::optional<quint32> flippedBits(const Table& table) {
    const quint32 flip = table[0];
    for (size_t v = 0; v < table.size(); ++v)
        if (quint32(table[v]) != (quint32(v) ^ flip))
            return std::nullopt;
    return flip;
}

QUARZO_VECTOR_CLONES
void flipBytes(const quint8* in, quint8* out, qsizetype count, quint32 pattern) {
    const qsizetype words = count / 4;
    for (qsizetype i = 0; i < words; ++i) {
        quint32 w;
        std::memcpy(&w, in + 4 * i, 4);
        w ^= pattern;
        std::memcpy(out + 4 * i, &w, 4);
    }
    for (qsizetype i = 4 * words; i < count; ++i)
        out[i] = quint8(in[i] ^ (pattern >> (8 * (i % 4))));
}

QUARZO_VECTOR_CLONES
void flipWords(const quint16* in, quint16* out, qsizetype count, quint16 flip) {
    for (qsizetype i = 0; i < count; ++i)
        out[i] = quint16(in[i] ^ flip);
}

// out = in + offset clamped to 0..65535, as saturating additions or subtractions (|offset| is
// at most 65535 in effect: any larger one saturates every sample alike).
template <bool KeepFourth>
QUARZO_KERNEL_INLINE void offsetWordsOf(const quint16* __restrict in, quint16* __restrict out,
                                        qsizetype count, qint32 offset) {
    const quint16 amount = quint16(std::min<qint64>(std::abs(qint64(offset)), 65535));
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 v = in[i];
        const quint16 shifted = offset >= 0 ? quint16(std::min<quint32>(v + amount, 65535u))
                                            : quint16(v > amount ? v - amount : 0u);
        out[i] = KeepFourth && i % 4 == 3 ? in[i] : shifted;
    }
}
QUARZO_VECTOR_CLONES
void offsetWords(const quint16* in, quint16* out, qsizetype count, qint32 offset) {
    offsetWordsOf<false>(in, out, count, offset);
}
QUARZO_VECTOR_CLONES
void offsetWordsKeepingFourth(const quint16* in, quint16* out, qsizetype count, qint32 offset) {
    offsetWordsOf<true>(in, out, count, offset);
}

// One lookup per sample, four at a time. Kept scalar: the vectoriser's gathers of 16-bit entries
// are slower than plain loads on the processors measured.
__attribute__((optimize("no-tree-vectorize"))) void lookUpWords(const quint16* __restrict in,
                                                                quint16* __restrict out,
                                                                qsizetype count,
                                                                const quint16* __restrict table) {
    qsizetype i = 0;
    for (; i + 4 <= count; i += 4) {
        const quint16 a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]],
                      d = table[in[i + 3]];
        out[i] = a;
        out[i + 1] = b;
        out[i + 2] = c;
        out[i + 3] = d;
    }
    for (; i < count; ++i)
        out[i] = table[in[i]];
}

#ifdef QUARZO_HAVE_AVX512_PATHS
bool hasAvx512Gathers() {
    static const bool has =
        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
    return has;
}

// Thirty-two lookups at a time as gathers of the 32-bit words at the entries (the entry is
// the low half: the table holds one entry past the last value so that the last word is inside
// it). Faster than the plain loads where gathers are (measured on Intel Xeons with AVX-512).
__attribute__((target("avx512f,avx512bw"))) void gatherWords(const quint16* in, quint16* out,
                                                             qsizetype count,
                                                             const quint16* table) {
    const auto* words = reinterpret_cast<const int*>(table);
    qsizetype i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m512i v = _mm512_loadu_si512(in + i);
        const __m512i low = _mm512_i32gather_epi32(
            _mm512_cvtepu16_epi32(_mm512_castsi512_si256(v)), words, 2);
        const __m512i high = _mm512_i32gather_epi32(
            _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(v, 1)), words, 2);
        _mm512_storeu_si512(out + i, _mm512_inserti64x4(
                                         _mm512_castsi256_si512(_mm512_cvtepi32_epi16(low)),
                                         _mm512_cvtepi32_epi16(high), 1));
    }
    // GCC leaves the upper halves of the vector registers dirty before this tail call, and the
    // plain SSE code run after it on this thread (glibc's exp() for the next gamma table, say)
    // then crawls: five times slower measured.
    _mm256_zeroupper();
    lookUpWords(in + i, out + i, count - i, table);
}
#endif

void lookUpBytes(const quint8* in, quint8* out, qsizetype count,
                 const std::array<ByteMap::Table, 4>& tables) {
    qsizetype i = 0;
    for (; i + 4 <= count; i += 4) {
        out[i] = tables[0][in[i]];
        out[i + 1] = tables[1][in[i + 1]];
        out[i + 2] = tables[2][in[i + 2]];
        out[i + 3] = tables[3][in[i + 3]];
    }
    for (; i < count; ++i)
        out[i] = tables[size_t(i % 4)][in[i]];
}

#ifdef QUARZO_HAVE_AVX512_PATHS
bool hasVbmi() {
    static const bool has =
        __builtin_cpu_supports("avx512vbmi") != 0 && __builtin_cpu_supports("avx512bw") != 0;
    return has;
}

// 64 bytes through the 256-entry table held in four registers of 64 entries.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i lookUp64(
    __m512i v, const __m512i table[4]) {
    const __m512i low = _mm512_permutex2var_epi8(table[0], v, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], v, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void lookUpBytesVbmi(
    const quint8* in, quint8* out, qsizetype count, const std::array<ByteMap::Table, 4>& tables) {
    // Positions whose table is the same as an earlier one reuse its lookup.
    __m512i registers[4][4];
    int source[4];
    for (int p = 0; p < 4; ++p) {
        source[p] = p;
        for (int q = 0; q < p; ++q)
            if (tables[size_t(q)] == tables[size_t(p)]) {
                source[p] = q;
                break;
            }
        for (int r = 0; r < 4; ++r)
            registers[p][r] = _mm512_loadu_si512(tables[size_t(p)].data() + 64 * r);
    }
    const bool single = source[1] == 0 && source[2] == 0 && source[3] == 0;
    // Byte positions 0..3 of every 32-bit pixel, as masks of 64 bits.
    constexpr __mmask64 kPosition[4] = {0x1111111111111111ull, 0x2222222222222222ull,
                                        0x4444444444444444ull, 0x8888888888888888ull};
    qsizetype i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i v = _mm512_loadu_si512(in + i);
        __m512i result = lookUp64(v, registers[0]);
        if (!single) {
            __m512i looked[4] = {result, result, result, result};
            for (int p = 1; p < 4; ++p) {
                looked[p] = source[p] == p ? lookUp64(v, registers[p]) : looked[source[p]];
                result = _mm512_mask_blend_epi8(kPosition[p], result, looked[p]);
            }
        }
        _mm512_storeu_si512(out + i, result);
    }
    for (; i < count; ++i)
        out[i] = tables[size_t(i % 4)][in[i]];
}
#endif

}  // namespace

ByteMap::ByteMap(const std::array<Table, 4>& tables) : m_tables(tables) {
    quint32 pattern = 0;
    for (int p = 0; p < 4; ++p) {
        const std::optional<quint32> flip = flippedBits(tables[size_t(p)]);
        if (!flip)
            return;
        pattern |= *flip << (8 * p);
    }
    m_flip = pattern;
}

void ByteMap::apply(const quint8* in, quint8* out, qsizetype count) const {
    if (m_flip) {
        flipBytes(in, out, count, *m_flip);
        return;
    }
#ifdef QUARZO_HAVE_AVX512_PATHS
    if (hasVbmi()) {
        lookUpBytesVbmi(in, out, count, m_tables);
        return;
    }
#endif
    lookUpBytes(in, out, count, m_tables);
}

WordMap::WordMap(std::vector<quint16> table) : m_table(std::move(table)) {
    if (const std::optional<quint32> flip = flippedBits(m_table))
        m_flip = quint16(*flip);
    m_table.push_back(0);  // read, never used, by the gathers of the last value
}

WordMap WordMap::flipping(quint16 bits) {
    WordMap map;
    map.m_flip = bits;
    return map;
}

WordMap WordMap::offsetting(qint32 offset) {
    WordMap map;
    map.m_offset = offset;
    return map;
}

WordMap WordMap::computing(Rows rows) {
    WordMap map;
    map.m_rows = std::move(rows);
    return map;
}

void WordMap::apply(const quint16* in, quint16* out, qsizetype count) const {
    if (m_rows)
        m_rows(in, out, count, false);
    else if (m_offset)
        offsetWords(in, out, count, *m_offset);
    else if (m_flip)
        flipWords(in, out, count, *m_flip);
#ifdef QUARZO_HAVE_AVX512_PATHS
    else if (hasAvx512Gathers())
        gatherWords(in, out, count, m_table.data());
#endif
    else
        lookUpWords(in, out, count, m_table.data());
}

void WordMap::applyOneByOne(const quint16* in, quint16* out, qsizetype count) const {
    lookUpWords(in, out, count, m_table.data());
}

void WordMap::applyKeepingAlpha(const quint16* in, quint16* out, qsizetype pixels) const {
    if (m_rows) {
        m_rows(in, out, 4 * pixels, true);
        return;
    }
    if (m_offset) {
        offsetWordsKeepingFourth(in, out, 4 * pixels, *m_offset);
        return;
    }
    if (m_flip) {
        const quint64 flip = quint64(*m_flip) * 0x0000000100010001ull;  // not the alpha
        for (qsizetype p = 0; p < pixels; ++p) {
            quint64 pixel;
            std::memcpy(&pixel, in + 4 * p, 8);
            pixel ^= flip;
            std::memcpy(out + 4 * p, &pixel, 8);
        }
        return;
    }
    const quint16* table = m_table.data();
    for (qsizetype p = 0; p < pixels; ++p) {
        const qsizetype i = 4 * p;
        out[i] = table[in[i]];
        out[i + 1] = table[in[i + 1]];
        out[i + 2] = table[in[i + 2]];
        out[i + 3] = in[i + 3];
    }
}

}  // namespace quarzo
