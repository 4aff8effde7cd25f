/*
 * Converts one source row at a time into a target format. The constructor picks a way once: a
 * palette lookup for Indexed8 and Mono sources, a direct row kernel when one exists for the format
 * pair, and otherwise the generic read-then-write path. convertRow is const and takes a per-thread
 * scratch buffer, so one converter serves several threads.
 */
#include "imaging/conversion/RowConverter.h"

#include <cstring>

namespace quarzo::conversion {

// The reader is built on every route, because both the palette lookup and the generic path use it.
RowConverter::RowConverter(const QImage& source, QImage::Format target, Route route)
    : m_source(source), m_target(target), m_reader(source) {
    // The Generic route keeps m_way at its default, Way::Generic.
    if (route == Route::Generic)
        return;
    // Palette sources take the lookup even when a direct kernel exists for the pair.
    if (source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono) {
        buildPaletteLookup();
        m_way = Way::PaletteLookup;
        return;
    }
    m_kernel = directRowKernel(source.format(), target);
    // Without a kernel for the pair, m_way stays Generic.
    if (m_kernel)
        m_way = Way::Kernel;
}

// All 256 entries are converted once through writeGenericRow, so each looked-up pixel has exactly
// the generic path's bytes. 256 pixels of at most 8 bytes fill m_lookup's 2048 bytes.
void RowConverter::buildPaletteLookup() {
    std::array<QRgba64, 256> entries;
    for (int i = 0; i < 256; ++i)
        entries[std::size_t(i)] = m_reader.tableEntry(i);
    writeGenericRow(entries.data(), 256, m_target, m_lookup.data());
}

template <typename Pixel>
void RowConverter::lookUpRow(const uchar* s, uchar* out) const {
    // m_lookup is read as an array of target pixels, 256 of them of the Pixel width.
    const auto* lookup = reinterpret_cast<const Pixel*>(m_lookup.data());
    auto* d = reinterpret_cast<Pixel*>(out);
    const int w = m_source.width();
    if (m_source.format() == QImage::Format_Indexed8) {
        for (int x = 0; x < w; ++x)
            d[x] = lookup[s[x]];
        return;
    }
    // Mono indexes only entries 0 and 1, with the leftmost pixel in bit 7.
    for (int x = 0; x < w; ++x)
        d[x] = lookup[(s[x >> 3] >> (7 - (x & 7))) & 1];
}

void RowConverter::convertRow(int y, uchar* out, std::vector<QRgba64>& scratch) const {
    const uchar* s = m_source.constScanLine(y);
    switch (m_way) {
        case Way::Kernel:
            m_kernel(s, out, m_source.width());
            return;
        case Way::PaletteLookup:
            // The target's pixel width picks the lookup type, and 64-bit RGBA64 falls to the
            // default.
            switch (QImage::toPixelFormat(m_target).bitsPerPixel()) {
                case 8:
                    lookUpRow<quint8>(s, out);
                    return;
                case 16:
                    lookUpRow<quint16>(s, out);
                    return;
                case 32:
                    lookUpRow<quint32>(s, out);
                    return;
                default:
                    lookUpRow<quint64>(s, out);
                    return;
            }
        case Way::Generic:
            // The buffer belongs to the calling thread, so the const converter writes into no
            // shared state.
            scratch.resize(std::size_t(m_source.width()) + 1);
            m_reader.read(y, scratch.data());
            writeGenericRow(scratch.data(), m_source.width(), m_target, out);
            return;
    }
}

}  // namespace quarzo::conversion
