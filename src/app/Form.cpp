/*
 * A top-level window whose closing is handed to the WindowRegistry: Qt's close request is always
 * ignored and, unless the window is already unloading, passed to the registry's unload.
 */
#include "app/Form.h"

#include "app/WindowRegistry.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>

namespace quarzo {

Form::Form(WindowRegistry& windows, const QString& objectName, QWidget* parent)
    : QWidget(parent, Qt::Window), m_windows(windows) {
    setObjectName(objectName);
    // This is off so that a close never deletes the form by itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void Form::centreOnScreen() {
    // Uses the form's current size, so call it after sizing; without a primary screen nothing
    // moves.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void Form::onCloseBox() {
    m_windows.unload(*this);
}

void Form::closeEvent(QCloseEvent* event) {
    // Closing is decided by the window's own close-box rule, never by Qt.
    event->ignore();
    if (!m_unloading)
        onCloseBox();
}

void Form::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Spontaneous hides come from the window system, for example on minimising; only hides done by
    // the program emit dismissed.
    if (!event->spontaneous())
        Q_EMIT dismissed();
}

}  // namespace quarzo
