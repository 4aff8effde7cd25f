#pragma once

#include <QPixmap>
#include <QWidget>

namespace quarzo {

// A window's client area painted with the application's background picture, either stretched
// over the whole area or at its natural size in the top-left corner of a white area.
class BackgroundPanel : public QWidget {
  public:
    enum class Placement { Stretched, TopLeftOnWhite };

    BackgroundPanel(Placement placement, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Placement m_placement;
    QPixmap m_picture;
};

}  // namespace quarzo
