#pragma once

#include <QtGlobal>

#include <vector>

namespace quarzo {

// Counts of the 65536 values of 16-bit samples. Each value has four 32-bit counters side by side
// and consecutive samples go to different ones, so that a run of one value (common in smooth
// images) does not wait on the store of a single counter. The counters are folded into 64-bit
// totals before they could overflow.
class WordTally {
  public:
    // `foldAfter`: the most samples counted between two folds (tests make it small).
    explicit WordTally(quint64 foldAfter = 0xFFFFFFFFu);

    // Counts count samples, every `step`-th one from `samples` on.
    void add(const quint16* samples, qsizetype count, int step);
    // Adds the counts to `totals` (65536 entries).
    void addTo(std::vector<quint64>& totals) const;

  private:
    void foldIntoWide();

    std::vector<quint32> m_counts;  // value v, counter k at 4 * v + k
    std::vector<quint64> m_wide;    // what was folded out of m_counts, when anything was
    quint64 m_foldAfter;
    quint64 m_sinceFold = 0;  // samples counted in m_counts
};

}  // namespace quarzo
