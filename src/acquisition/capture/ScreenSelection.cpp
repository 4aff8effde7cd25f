/*
 * Lets the user pick a desktop rectangle with one window spread over every screen. The constructor
 * sizes the window to the union of all screen geometries. Mouse events keep the anchor and the
 * pointer in desktop coordinates, and paintEvent shifts them by the window's origin to draw the
 * crosshair and the rubber band over the snapshot. Every way out goes through end(), which acts at
 * most once: it hides the window, emits finished or cancelled, then closes the window, which
 * deletes it.
 */
#include "acquisition/capture/ScreenSelection.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace quarzo {

ScreenSelection::ScreenSelection(const QImage& background)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::BypassWindowManagerHint),
      m_background(background) {
    setObjectName(QStringLiteral("ScreenSelection"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    // Without tracking, move events would arrive only while a button is held, and the crosshair
    // would not follow the pointer.
    setMouseTracking(true);
    // Window coordinates are desktop coordinates minus this area's top-left corner, which
    // paintEvent relies on.
    setGeometry(desktopArea());
}

// This is the bounding box of all screens, so it also covers the gaps between screens of unequal
// size; with no screens it stays a null rectangle.
QRect ScreenSelection::desktopArea() {
    QRect area;
    for (const QScreen* screen : QGuiApplication::screens())
        area = area.united(screen->geometry());
    return area;
}

// Dragging from (20,20) back to (10,10) gives the corners (10,10) and (20,20), an inclusive 11x11
// rectangle, which the trim turns into 10x10 at (10,10); a click with no movement yields an empty
// rectangle.
QRect ScreenSelection::selection() const {
    // From corner to corner, whichever way the pointer went: the pixels between them.
    return QRect(
               QPoint(std::min(m_anchor.x(), m_pointer.x()), std::min(m_anchor.y(), m_pointer.y())),
               QPoint(std::max(m_anchor.x(), m_pointer.x()), std::max(m_anchor.y(), m_pointer.y())))
        .adjusted(0, 0, -1, -1);
}

void ScreenSelection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawImage(rect(), m_background);
    else
        painter.fillRect(rect(), QColor(0, 0, 0, 40));
    const QPoint origin = geometry().topLeft();
    const QPoint at = m_pointer - origin;
    painter.setPen(QPen(Qt::red, 1, Qt::DotLine));
    painter.drawLine(0, at.y(), width(), at.y());
    painter.drawLine(at.x(), 0, at.x(), height());
    if (m_dragging) {
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(selection().translated(-origin));
    }
}

void ScreenSelection::mousePressEvent(QMouseEvent* event) {
    // A right click cancels even in the middle of a drag.
    if (event->button() == Qt::RightButton) {
        end(true);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Both points start at the press, so the rubber band grows from nothing.
    m_anchor = m_pointer = event->globalPosition().toPoint();
    m_dragging = true;
    update();
}

void ScreenSelection::mouseMoveEvent(QMouseEvent* event) {
    m_pointer = event->globalPosition().toPoint();
    update();
}

void ScreenSelection::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no left press seen by this window, such as one from a press made before the
    // window appeared, is ignored.
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_pointer = event->globalPosition().toPoint();
    end(false);
}

void ScreenSelection::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        end(true);
    else
        QWidget::keyPressEvent(event);
}

// Outside the window manager's care the window gets no keyboard focus of its own: Esc must
// still reach it.
void ScreenSelection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    activateWindow();
    grabKeyboard();
}

void ScreenSelection::end(bool cancel) {
    // Only the first call acts, so a later key or button cannot emit a second signal.
    if (m_ended)
        return;
    m_ended = true;
    releaseKeyboard();
    const QRect area = selection();
    // Hidden first, so that the capture sees what lies under it.
    hide();
    if (cancel)
        Q_EMIT cancelled();
    else
        Q_EMIT finished(area);
    // Because the constructor set WA_DeleteOnClose, closing also deletes the widget; the signal
    // went out while the widget was still alive.
    close();
}

}  // namespace quarzo
