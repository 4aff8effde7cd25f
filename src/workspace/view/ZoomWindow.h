#pragma once

#include <QImage>
#include <QWidget>

namespace quarzo {

class DisplayCache;

// A floating magnifier over the image view: shows the image around the pointer, enlarged.
class ZoomWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ZoomWindow(QWidget* owner);

    int magnification() const { return m_magnification; }
    void setMagnification(int magnification);
    // Placement: -1 in a value lets the window follow the pointer.
    void setPlacement(int left, int top, int width, int height);
    bool followsPointer() const { return m_follow; }

    // The image point under the pointer and the pointer's place on the screen.
    void track(DisplayCache& image, QPointF imagePoint, QPoint globalPointer);
    QPointF trackedPoint() const { return m_point; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_snapshot;  // the enlarged neighbourhood, as shown
    QPointF m_point;
    int m_magnification = 8;
    bool m_follow = true;
};

}  // namespace quarzo
