#pragma once

#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace quarzo {

// Maps that send every sample through a table of all its values, prepared for the fastest way
// to apply them: a table that only flips bits (a negative, the identity) becomes an exclusive
// or; byte tables use the processor's 128-byte table lookups when it has them (AVX-512 VBMI);
// otherwise one lookup per sample.

// One table per byte position of a 32-bit pixel in memory (blue, green, red, alpha). Byte i of
// a row goes through table i % 4; a gray row uses four equal tables.
class ByteMap {
  public:
    using Table = std::array<quint8, 256>;
    explicit ByteMap(const std::array<Table, 4>& tables);

    void apply(const quint8* in, quint8* out, qsizetype count) const;

  private:
    std::array<Table, 4> m_tables;
    std::optional<quint32> m_flip;  // bits flipped at the four positions
};

// A table of the 65536 values of a 16-bit sample, for gray rows or rows of red, green, blue and
// alpha samples where alpha is copied.
class WordMap {
  public:
    explicit WordMap(std::vector<quint16> table);
    // v -> v ^ bits, without building the table.
    static WordMap flipping(quint16 bits);
    // v -> v + offset clamped to 0..65535, without building the table.
    static WordMap offsetting(qint32 offset);
    // Samples mapped by `rows(in, out, count, keepFourth)` directly, without a table; with
    // keepFourth every fourth sample is to be copied.
    using Rows = std::function<void(const quint16*, quint16*, qsizetype, bool)>;
    static WordMap computing(Rows rows);

    void apply(const quint16* in, quint16* out, qsizetype count) const;
    // A table map's plain lookups alone, as on processors without AVX-512.
    void applyOneByOne(const quint16* in, quint16* out, qsizetype count) const;
    void applyKeepingAlpha(const quint16* in, quint16* out, qsizetype pixels) const;

  private:
    WordMap() = default;

    std::vector<quint16> m_table;
    std::optional<quint16> m_flip;
    std::optional<qint32> m_offset;
    Rows m_rows;
};

}  // namespace quarzo
