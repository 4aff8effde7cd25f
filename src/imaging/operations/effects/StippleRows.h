#pragma once

// The rows the stipple's neighbourhood filters read and write, with the helpers they share:
// mirrored borders, the channel that is copied rather than filtered, and the dots.

#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/operations/filters/SampleRows.h"

#include <QImage>

#include <cstring>
#include <vector>

namespace quarzo::stipple {

inline int mirrored(int i, int n) {
    return SampleRows<quint8>::mirrored(i, n);
}

// The rows of an image that bands write from several threads: its buffer is taken once.
struct TargetRows {
    explicit TargetRows(QImage& image) : bits(image.bits()), stride(image.bytesPerLine()) {}
    template <typename T>
    T* row(int y) const {
        return reinterpret_cast<T*>(bits + stride * y);
    }
    uchar* bits;
    qsizetype stride;
};

// The rows a filter reads, by row number; beyond the top and bottom the image is mirrored.
class SourceRows {
  public:
    explicit SourceRows(const QImage& pixels) : m_pixels(pixels) {}
    virtual ~SourceRows() = default;
    int width() const { return m_pixels.width(); }
    int height() const { return m_pixels.height(); }
    template <typename T>
    const T* row(int y) {
        return reinterpret_cast<const T*>(rowBytes(y));
    }

  protected:
    virtual const uchar* rowBytes(int y) = 0;
    const QImage& m_pixels;
};

// The image's own rows.
class ImageRows : public SourceRows {
  public:
    using SourceRows::SourceRows;

  protected:
    const uchar* rowBytes(int y) override;
};

// Sets the dots of rows, darkening them to half their value (one buffer of dots: one object
// per thread).
class RowDots {
  public:
    RowDots(int width, const effect_pixels::ChannelOrder& order);

    // Row y of the image from `in` into `out`, which may be the same row.
    void copyDotted(const uchar* in, uchar* out, int y);

  private:
    std::vector<quint8> m_dots;
    effect_pixels::ChannelOrder m_order;
};

// The image's rows with their dots, made as they are asked for into a ring of `held` rows, so
// that dots set before the filter never make a dotted copy of the whole image: the filter reads
// rows that are still in the cache. Row y goes to slot y mod held (a number beyond the image is
// a row of its own, though its mirror was made before): a pointer stays valid while the rows
// in use lie within `held` consecutive numbers.
class DottedRows : public SourceRows {
  public:
    DottedRows(const QImage& pixels, const effect_pixels::ChannelOrder& order, int held);

  protected:
    const uchar* rowBytes(int y) override;

  private:
    qsizetype m_rowBytes;
    std::vector<uchar> m_ring;
    std::vector<int> m_made;  // the row number each slot holds
    RowDots m_dots;
};

// Alpha, and the constant fourth byte of RGB32, are copied rather than filtered.
inline bool isCopied(const effect_pixels::ChannelOrder& order, qsizetype sample) {
    const int c = int(sample % order.step);
    return c == order.alpha || (order.step == 4 && order.alpha < 0 && c == 3);
}

// Every fourth sample (whole pixels of four) put back from `in`.
void restoreLastByte(const quint32* in, quint32* out, int width);
void restoreLastWord(const quint64* in, quint64* out, int width);

// Puts back the copied channel (alpha, or RGB32's constant byte) of one row from the source.
template <typename T>
void restoreCopied(const T* in, T* out, int width, const effect_pixels::ChannelOrder& order) {
    if (order.step != 4 || !isCopied(order, 3))
        return;
    // Rows of four-sample pixels are aligned to their pixels.
    if constexpr (sizeof(T) == 1)
        restoreLastByte(reinterpret_cast<const quint32*>(in), reinterpret_cast<quint32*>(out),
                        width);
    else
        restoreLastWord(reinterpret_cast<const quint64*>(in), reinterpret_cast<quint64*>(out),
                        width);
}

// A row of `width` pixels of `channels` samples that starts `radius` pixels into `padded`,
// given the mirrored pixels of `radius` beyond both ends.
template <typename S>
void padEdges(S* padded, int width, int channels, int radius) {
    const S* line = padded + qsizetype(radius) * channels;
    for (int r = 1; r <= radius; ++r) {
        std::memcpy(padded + qsizetype(radius - r) * channels,
                    line + qsizetype(mirrored(-r, width)) * channels, size_t(channels) * sizeof(S));
        std::memcpy(padded + qsizetype(radius + width - 1 + r) * channels,
                    line + qsizetype(mirrored(width - 1 + r, width)) * channels,
                    size_t(channels) * sizeof(S));
    }
}

// `line`, one pixel of `channels` samples after the other, padded with the mirrored pixels of
// `radius` beyond both ends into `padded`.
template <typename S>
void padLine(const S* line, int width, int channels, int radius, S* padded) {
    std::memcpy(padded + qsizetype(radius) * channels, line,
                size_t(width) * size_t(channels) * sizeof(S));
    padEdges(padded, width, channels, radius);
}

}  // namespace quarzo::stipple
