#pragma once

#include <QImage>
#include <QRectF>

#include <vector>

class QPainter;

namespace quarzo {

// What the screen shows of an image: a copy in a format the painter draws fast (opaque or
// premultiplied 8-bit RGB; shared, not copied, when the image is already in one) and, for small
// zooms, reductions to a half, a quarter ... made once per image. No copy is ever made for a
// zoom level: scaling happens while painting, on the visible part only.
class DisplayCache {
  public:
    void setSource(const QImage& pixels);
    void clear();
    bool isEmpty() const { return m_source.isNull(); }
    QSize size() const { return m_source.size(); }

    // The full-size display copy.
    const QImage& base();
    // The image halved `n` times (0 is the base); built on first use.
    const QImage& level(int n);
    int levelCount() const;

    // Draws the part of the image that falls into `clip`, with the whole image placed at
    // `imageRect` (view pixels). Smooth drawing filters (and uses a reduction below 50 %);
    // otherwise pixels are repeated or skipped, which keeps single pixels sharp.
    void draw(QPainter& painter, const QRectF& imageRect, const QRect& clip, bool smooth);

    // Halves an opaque or premultiplied 32-bit image, averaging each 2 x 2 block.
    static QImage halve(const QImage& image);

  private:
    QImage m_source;
    std::vector<QImage> m_levels;  // [0] is the base
};

}  // namespace quarzo
