#pragma once

#include <QImage>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <limits>

namespace quarzo {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixel byte positions assume little endian");

// How the samples of a storage format lie in a row.
struct SampleLayout {
    bool wordSamples = false;  // 16-bit samples (else bytes)
    int step = 1;              // samples per pixel
    int alphaIndex = -1;       // position of alpha within a pixel, -1 when there is none
};

// Layouts of the formats neighbourhood filters work on: 8-bit gray, 16-bit gray, 16-bit gray
// with alpha (RGBA64), RGB32 and ARGB32.
inline SampleLayout sampleLayout(QImage::Format format) {
    switch (format) {
        case QImage::Format_Grayscale16:
            return {true, 1, -1};
        case QImage::Format_RGBA64:
            return {true, 4, 3};
        case QImage::Format_RGB32:
            // The fourth byte is 255 throughout, and every filter keeps a constant constant.
            return {false, 4, -1};
        case QImage::Format_ARGB32:
            return {false, 4, 3};
        default:
            return {false, 1, -1};
    }
}

// Row access for a filter that reads `source` and writes `target` (same size and format). The
// target's buffer is taken once, so bands may write their rows from several threads.
template <typename T>
class SampleRows {
  public:
    static constexpr qint64 kMaxValue = std::numeric_limits<T>::max();

    SampleRows(const QImage& source, QImage& target, SampleLayout layout)
        : m_source(source.constBits()),
          m_target(target.bits()),
          m_sourceStride(source.bytesPerLine()),
          m_targetStride(target.bytesPerLine()),
          m_width(source.width()),
          m_height(source.height()),
          m_layout(layout) {}

    const SampleLayout& layout() const { return m_layout; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    qsizetype samplesPerRow() const { return qsizetype(m_width) * m_layout.step; }

    // Row y of the source; rows outside the image are mirrored at the border.
    const T* source(int y) const {
        return reinterpret_cast<const T*>(m_source + m_sourceStride * mirrored(y, m_height));
    }
    T* target(int y) const { return reinterpret_cast<T*>(m_target + m_targetStride * y); }

    // Samples of a row padded with `radius` pixels on each side.
    qsizetype paddedLength(int radius) const {
        return (qsizetype(m_width) + 2 * radius) * m_layout.step;
    }
    // Fills `padded` with row y and `radius` pixels beyond each end, mirrored at the border.
    void padRow(int y, int radius, T* padded) const {
        const T* row = source(y);
        const int step = m_layout.step;
        const size_t pixelBytes = size_t(step) * sizeof(T);
        std::memcpy(padded + qsizetype(radius) * step, row, size_t(samplesPerRow()) * sizeof(T));
        for (int r = 1; r <= radius; ++r) {
            std::memcpy(padded + qsizetype(radius - r) * step,
                        row + qsizetype(mirrored(-r, m_width)) * step, pixelBytes);
            std::memcpy(padded + qsizetype(radius + m_width - 1 + r) * step,
                        row + qsizetype(mirrored(m_width - 1 + r, m_width)) * step, pixelBytes);
        }
    }

    // Pixels x - 1, x and x + 1 of row y (mirrored at the border) into `three`: the input of a
    // 3-wide kernel for pixel x alone, used for the first and last pixel of a row while the
    // pixels between are read in place.
    void threePixels(int y, int x, T* three) const {
        const T* row = source(y);
        const int step = m_layout.step;
        const size_t pixelBytes = size_t(step) * sizeof(T);
        for (int k = 0; k < 3; ++k)
            std::memcpy(three + k * step, row + qsizetype(mirrored(x - 1 + k, m_width)) * step,
                        pixelBytes);
    }

    // Index i of 0..n-1 mirrored about the first and last index, which are not repeated
    // (-1 -> 1, n -> n - 2).
    static int mirrored(int i, int n) {
        if (n == 1)
            return 0;
        const int period = 2 * n - 2;
        i %= period;
        if (i < 0)
            i += period;
        return i < n ? i : period - i;
    }

    // Copies the alpha samples of row y from source to target (no-op without alpha).
    void keepAlpha(int y) const {
        if (m_layout.alphaIndex < 0)
            return;
        const T* in = source(y);
        T* out = target(y);
        const qsizetype count = samplesPerRow();
        for (qsizetype i = m_layout.alphaIndex; i < count; i += m_layout.step)
            out[i] = in[i];
    }

  private:
    const uchar* m_source;
    uchar* m_target;
    qsizetype m_sourceStride;
    qsizetype m_targetStride;
    int m_width;
    int m_height;
    SampleLayout m_layout;
};

}  // namespace quarzo
