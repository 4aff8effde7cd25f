/*
 * Draws the whole button itself. Colours arrive as BGR integers that colorFromBgr turns into
 * QColor. Enter and leave events toggle the hover flag that shownColor() reads, and paintEvent
 * fills the button, frames it when pressed and draws the caption.
 */
#include "app/FlatButton.h"

#include "core/Colors.h"
#include "core/Twips.h"

#include <QPainter>

namespace quarzo {

FlatButton::FlatButton(const QString& name, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), m_back(colorFromBgr(kLightCyan)) {
    setObjectName(name);
    setFlat(true);
    // This replaces the whole font, not just its size; a later setPointSize does the same.
    setPointSize(kPointSize);
}

void FlatButton::place(double left, double top, double width) {
    // The height is always kHeightTwips, converted together with the position and width by
    // twipsRect.
    setGeometry(twipsRect(left, top, width, kHeightTwips));
}

void FlatButton::setPointSize(double pointSize) {
    QFont comic(QStringLiteral("Comic Sans MS"));
    comic.setPointSizeF(pointSize);
    setFont(comic);
}

void FlatButton::setBackColor(quint32 bgr) {
    m_back = colorFromBgr(bgr);
    update();
}

QColor FlatButton::shownColor() const {
    return m_underPointer ? colorFromBgr(kHover) : m_back;
}

void FlatButton::enterEvent(QEnterEvent* event) {
    m_underPointer = true;
    update();
    QPushButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent* event) {
    m_underPointer = false;
    update();
    QPushButton::leaveEvent(event);
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), shownColor());
    // A pressed button shows only a one-pixel dark frame instead of a bevel.
    if (isDown()) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.setFont(font());
    // TextShowMnemonic draws the character after '&' underlined instead of showing the ampersand.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

}  // namespace quarzo
