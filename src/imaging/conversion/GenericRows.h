#pragma once

#include <QImage>
#include <QRgba64>

#include <array>

namespace quarzo::conversion {

// The plain conversion path: any storage format is read into 16-bit straight RGBA rows, and
// such rows are written into any direct storage format. Every faster kernel gives the same
// bytes as this path; it also computes the entries of palette lookups.
class GenericRowReader {
  public:
    explicit GenericRowReader(const QImage& image);

    // Reads row y (width() pixels) into `out`.
    void read(int y, QRgba64* out) const;

    // Palette entry i as this reader sees it (opaque black past the end of the table).
    QRgba64 tableEntry(int i) const { return m_table[std::size_t(i)]; }

  private:
    const QImage& m_image;
    std::array<QRgba64, 256> m_table;
};

// Writes `w` pixels of 16-bit straight RGBA into a row of a direct format (Grayscale8,
// Grayscale16, RGBA64 as gray with alpha, RGB32, ARGB32). Colour becomes gray through BT.601
// luma; 16 bits become 8 rounded to nearest.
void writeGenericRow(const QRgba64* in, int w, QImage::Format format, uchar* out);

}  // namespace quarzo::conversion
