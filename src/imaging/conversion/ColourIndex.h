#pragma once

#include <QRgb>

#include <array>

namespace quarzo::conversion {

// The palette indices of up to 257 distinct colours (one more than a palette holds, so that a
// caller can tell that an image has too many), in the order they were added. Open addressing in
// a table four times larger than that: a lookup is a multiply, a shift and a compare or two.
class ColourIndex {
  public:
    static constexpr int kCapacity = 257;

    ColourIndex() { m_used.fill(false); }

    int size() const { return m_size; }

    // The index of `colour`, added as the next one when it is new and there is room; -1 when it
    // is new and the index is full.
    int indexOrAdd(QRgb colour) {
        std::size_t slot = slotOf(colour);
        while (m_used[slot]) {
            if (m_colours[slot] == colour)
                return m_indices[slot];
            slot = (slot + 1) & kMask;
        }
        if (m_size == kCapacity)
            return -1;
        m_used[slot] = true;
        m_colours[slot] = colour;
        m_indices[slot] = qint16(m_size);
        return m_size++;
    }

    // The index of a colour added before; -1 for any other.
    int indexOf(QRgb colour) const {
        for (std::size_t slot = slotOf(colour); m_used[slot]; slot = (slot + 1) & kMask)
            if (m_colours[slot] == colour)
                return m_indices[slot];
        return -1;
    }

  private:
    static constexpr std::size_t kSlots = 1024;
    static constexpr std::size_t kMask = kSlots - 1;

    static std::size_t slotOf(QRgb colour) { return (colour * 2654435761u) >> 22; }

    std::array<QRgb, kSlots> m_colours{};
    std::array<qint16, kSlots> m_indices{};
    std::array<bool, kSlots> m_used{};
    int m_size = 0;
};

}  // namespace quarzo::conversion
