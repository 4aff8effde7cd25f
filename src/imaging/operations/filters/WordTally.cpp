/*
 * Tallies 16-bit sample values into 65536 groups of four interleaved 32-bit counters. Within each
 * run of four samples, sample i goes to counter i mod 4. Whenever m_foldAfter samples have been
 * counted since the last fold, the counters are added into the 64-bit totals of m_wide and zeroed.
 * add() counts and triggers folds. addTo() sums both layers into the caller's totals without
 * clearing either. m_wide is allocated only on the first fold.
 */
#include "imaging/operations/filters/WordTally.h"
#include "imaging/operations/filters/VectorClones.h"

#include <algorithm>
#include <limits>

namespace quarzo {

namespace {
constexpr size_t kValues = 65536;
constexpr size_t kCounters = 4;
// totals[v] += the four counters of v, for every v, in vector registers.
QUARZO_VECTOR_CLONES
void addCounters(const quint32* __restrict counts, quint64* __restrict totals) {
    for (size_t v = 0; v < kValues; ++v)
        totals[v] += quint64(counts[kCounters * v]) + counts[kCounters * v + 1] +
                     counts[kCounters * v + 2] + counts[kCounters * v + 3];
}

}  // namespace

WordTally::WordTally(quint64 foldAfter)
    : m_counts(kValues * kCounters, 0),
      m_foldAfter(std::clamp<quint64>(foldAfter, 1, std::numeric_limits<quint32>::max())) {}

void WordTally::add(const quint16* samples, qsizetype count, int step) {
    while (count > 0) {
        if (m_sinceFold == m_foldAfter)
            foldIntoWide();
        // Counts only as many samples as fit before the next fold: with m_foldAfter 10,
        // m_sinceFold 7 and count 5, part is 3, then a fold, then part 2.
        const qsizetype part =
            qsizetype(std::min<quint64>(quint64(count), m_foldAfter - m_sinceFold));
        quint32* const counts = m_counts.data();
        qsizetype i = 0;
        for (; i + 4 <= part; i += 4) {
            ++counts[kCounters * samples[step * i]];
            ++counts[kCounters * samples[step * (i + 1)] + 1];
            ++counts[kCounters * samples[step * (i + 2)] + 2];
            ++counts[kCounters * samples[step * (i + 3)] + 3];
        }
        for (; i < part; ++i)
            ++counts[kCounters * samples[step * i]];
        m_sinceFold += quint64(part);
        samples += step * part;
        count -= part;
    }
}

void WordTally::foldIntoWide() {
    if (m_wide.empty())
        m_wide.assign(kValues, 0);
    for (size_t v = 0; v < kValues; ++v)
        for (size_t k = 0; k < kCounters; ++k) {
            m_wide[v] += m_counts[kCounters * v + k];
            m_counts[kCounters * v + k] = 0;
        }
    m_sinceFold = 0;
}

void WordTally::addTo(std::vector<quint64>& totals) const {
    addCounters(m_counts.data(), totals.data());
    if (!m_wide.empty())
        for (size_t v = 0; v < kValues; ++v)
            totals[v] += m_wide[v];
}

}  // namespace quarzo
