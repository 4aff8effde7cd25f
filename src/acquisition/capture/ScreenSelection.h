#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace quarzo {

// A frameless window over the whole desktop where the user drags a rectangle: a crosshair
// follows the pointer and a rubber band shows the rectangle. Releasing the button ends the
// selection; Esc or a right click cancels it. The rectangle is reported in desktop
// coordinates, normalised whichever way it was dragged.
class ScreenSelection : public QWidget {
    Q_OBJECT
  public:
    // `background`: the desktop as it looked when the selection started (may be null).
    explicit ScreenSelection(const QImage& background = {});

    // The whole desktop, all screens.
    static QRect desktopArea();

  Q_SIGNALS:
    void finished(const QRect& area);
    void cancelled();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QRect selection() const;
    void end(bool cancelled);

    QImage m_background;
    QPoint m_pointer;  // desktop coordinates
    QPoint m_anchor;
    bool m_dragging = false;
    bool m_ended = false;
};

}  // namespace quarzo
