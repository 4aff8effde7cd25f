/*
 * Captures a rectangle of the desktop. grab reads the screen under the rectangle's centre when the
 * platform allows it. Otherwise, or when that read yields no pixels, it paints the application's
 * own visible top-level windows onto a white image.
 */
#include "platform/capture/ScreenCapture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace quarzo {

bool QtScreenCapture::canReadScreen() {
    const QString platform = QGuiApplication::platformName();
    return !platform.startsWith(QLatin1String("wayland")) &&
           platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QImage QtScreenCapture::grab(const QRect& area) {
    if (area.isEmpty())
        return {};
    if (canReadScreen()) {
        if (QScreen* screen = QGuiApplication::screenAt(area.center())) {
            // grabWindow takes coordinates relative to the screen, so the area is moved by the
            // screen's origin; only the screen under the centre is read.
            const QRect onScreen = area.translated(-screen->geometry().topLeft());
            const QPixmap pixels = screen->grabWindow(0, onScreen.x(), onScreen.y(),
                                                      onScreen.width(), onScreen.height());
            if (!pixels.isNull())
                return pixels.toImage();
        }
    }
    return grabOwnWindows(area);
}

QImage QtScreenCapture::grabOwnWindows(const QRect& area) {
    qreal ratio = 1;
    if (QScreen* screen = QGuiApplication::screenAt(area.center()))
        ratio = screen->devicePixelRatio();
    else if (QScreen* primary = QGuiApplication::primaryScreen())
        ratio = primary->devicePixelRatio();
    // Sized in device pixels: a 100×50 area at ratio 2 gives 200×100, while the painter works in
    // logical coordinates through the ratio.
    QImage composed(area.size() * ratio, QImage::Format_RGB32);
    composed.setDevicePixelRatio(ratio);
    composed.fill(Qt::white);
    bool any = false;
    QPainter painter(&composed);
    // Back to front as the stacking order is not known to Qt: the active window last.
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && w != QApplication::activeWindow())
            windows.append(w);
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        windows.append(active);
    for (QWidget* w : windows) {
        const QRect frame(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QRect part = frame.intersected(area);
        if (part.isEmpty())
            continue;
        // Each window's part is grabbed in widget coordinates and drawn at its offset inside the
        // area.
        painter.drawPixmap(part.topLeft() - area.topLeft(),
                           w->grab(part.translated(-frame.topLeft())));
        any = true;
    }
    painter.end();
    // No window overlapping the area gives a null image rather than a blank white one; the ratio
    // is then reset to 1 so the image reads as plain device pixels.
    if (!any)
        return {};
    composed.setDevicePixelRatio(1);
    return composed;
}

}  // namespace quarzo
