#pragma once

#include "imaging/Image.h"

#include <QFrame>

namespace quarzo {

// One thumbnail slot: holds a parked image as it is (type, attributes and pixels shared with
// the image it came from) and paints it fitted from a reduced copy made once per park. It keeps
// no undo history.
class ThumbnailSlot : public QFrame {
    Q_OBJECT
  public:
    explicit ThumbnailSlot(QWidget* parent = nullptr);

    bool isEmpty() const { return m_image.isNull(); }
    const Image& image() const { return m_image; }
    // The copy the slot paints.
    const QImage& reducedCopy() const { return m_reduced; }

    // Parks `image` in the slot, replacing what it held.
    void park(const Image& image);

    // A reduction of `pixels` that fits inside `box` (proportions kept, never enlarged): each
    // pixel the mean of a grid of up to 8 x 8 samples of its area. 8-bit gray for gray images,
    // 32-bit RGB (with alpha when the image has it) for the others.
    static QImage reduceToFit(const QImage& pixels, QSize box);

  Q_SIGNALS:
    // Left button pressed and released on the slot.
    void clicked();
    // Right button pressed with no other button held.
    void rightPressed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Image m_image;
    QImage m_reduced;
    bool m_leftPressed = false;
};

}  // namespace quarzo
