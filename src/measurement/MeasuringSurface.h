#pragma once

#include "measurement/Geometry.h"

#include <QImage>
#include <QWidget>

namespace quarzo {

// Picture1, the measuring surface: a picture shown at natural size from the top-left corner
// (what exceeds the surface is not shown), and over it a kept drawing layer of dots and lines.
// Positions are in millimetres of the screen. One click delivers pressed, released and clicked,
// in that order.
class MeasuringSurface : public QWidget {
    Q_OBJECT
  public:
    explicit MeasuringSurface(QWidget* parent);

    static QColor backColor();
    static QColor foreColor();
    static constexpr int kDrawWidth = 2;

    // The picture under the drawing (null when none).
    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);
    void clearPicture() { setPicture(QImage()); }

    // The drawing over the picture, one pixel per surface pixel.
    const QImage& drawing() { return layer(); }
    void drawDot(geometry::Point at);
    void drawLine(geometry::Point from, geometry::Point to);
    void clearDrawing();

    geometry::Point toMillimetres(QPointF pixels) const;
    QPointF toPixels(geometry::Point millimetres) const;

  Q_SIGNALS:
    void pressed(Qt::MouseButton button, geometry::Point at);
    void released(Qt::MouseButton button, geometry::Point at);
    void clicked(Qt::MouseButton button, geometry::Point at);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPen drawingPen() const;
    // The drawing layer, kept at the surface's size.
    QImage& layer();

    QImage m_picture;
    QImage m_shown;  // m_picture as the screen shows it
    QImage m_layer;
    Qt::MouseButton m_pressedButton = Qt::NoButton;
};

}  // namespace quarzo
