/*
 * Renders the magnifier. setPlacement fixes the size and chooses either a fixed spot or following
 * the pointer. track redraws an off-screen snapshot of the image enlarged around the given point,
 * and moves a following window beside the pointer. paintEvent only copies that snapshot and frames
 * it. The snapshot takes the window's size when track runs, so a new size is filled only at the
 * next track.
 */
#include "workspace/view/ZoomWindow.h"

#include "workspace/view/DisplayCache.h"

#include <QPainter>

namespace quarzo {

namespace {
constexpr int kDefaultSide = 192;
constexpr int kPointerGap = 24;
}  // namespace

ZoomWindow::ZoomWindow(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("ZoomWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(kDefaultSide, kDefaultSide);
}

void ZoomWindow::setMagnification(int magnification) {
    m_magnification = qMax(1, magnification);
    update();
}

void ZoomWindow::setPlacement(int left, int top, int width, int height) {
    // Either coordinate below zero switches to following; a width or height of zero or less falls
    // back to the default side.
    m_follow = left < 0 || top < 0;
    resize(width > 0 ? width : kDefaultSide, height > 0 ? height : kDefaultSide);
    if (!m_follow)
        move(left, top);
}

void ZoomWindow::track(DisplayCache& image, QPointF imagePoint, QPoint globalPointer) {
    m_point = imagePoint;
    if (m_follow)
        move(globalPointer + QPoint(kPointerGap, kPointerGap));
    m_snapshot = QImage(size(), QImage::Format_RGB32);
    m_snapshot.fill(Qt::white);
    if (!image.isEmpty()) {
        QPainter painter(&m_snapshot);
        const QSizeF full = QSizeF(image.size()) * m_magnification;
        // Puts imagePoint at the window centre: with side 192, magnification 8 and point (10.5,
        // 20.25), the origin is (96 − 84, 96 − 162) = (12, −66).
        const QPointF origin =
            QPointF(width() / 2.0, height() / 2.0) - imagePoint * double(m_magnification);
        image.draw(painter, QRectF(origin, full), m_snapshot.rect(), false);
        // The pointer's pixel, outlined.
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        // The whole pixel that holds the point; in that example cell (10, 20) is outlined at (12 +
        // 80, −66 + 160) = (92, 94), 8 × 8, around the centre.
        const QPointF cell(std::floor(imagePoint.x()), std::floor(imagePoint.y()));
        painter.drawRect(QRectF(origin + cell * double(m_magnification),
                                QSizeF(m_magnification, m_magnification)));
    }
    update();
}

void ZoomWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, m_snapshot);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace quarzo
