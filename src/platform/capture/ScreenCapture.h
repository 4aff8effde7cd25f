#pragma once

#include <QImage>
#include <QRect>

namespace quarzo {

// The screen-capture seam: the pixels of a rectangle of the screen.
class ScreenCapture {
  public:
    virtual ~ScreenCapture() = default;
    // `area` is in the desktop's logical coordinates; the image has the screen's device pixels.
    // A null image when the screen cannot be read.
    virtual QImage grab(const QRect& area) = 0;
};

// Reads the screen through Qt. Where the platform does not let an application read the screen
// (Wayland, the offscreen platform), the application's own visible windows are composed
// instead: what lies outside them stays white.
class QtScreenCapture : public ScreenCapture {
  public:
    QImage grab(const QRect& area) override;

  private:
    static bool canReadScreen();
    static QImage grabOwnWindows(const QRect& area);
};

}  // namespace quarzo
