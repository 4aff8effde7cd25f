/*
 * Keeps the label's colours in the widget palette, and draws its border over the label's own
 * painting.
 */
#include "app/ChoiceLabel.h"

#include <QPainter>

namespace quarzo {

ChoiceLabel::ChoiceLabel(const QString& name, const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    setObjectName(name);
    setAlignment(Qt::AlignCenter);
    // This is needed for the palette's Window colour to be painted as the background.
    setAutoFillBackground(true);
    setMouseTracking(true);
}

QColor ChoiceLabel::foreColor() const {
    return palette().color(QPalette::WindowText);
}
QColor ChoiceLabel::backColor() const {
    return palette().color(QPalette::Window);
}

void ChoiceLabel::setForeColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void ChoiceLabel::setBackColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void ChoiceLabel::setBordered(bool bordered) {
    // Nothing is repainted when the value is unchanged.
    if (m_bordered == bordered)
        return;
    m_bordered = bordered;
    update();
}

void ChoiceLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!m_bordered)
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    // The rectangle is shrunk by one pixel so the 1-pixel right and bottom edges land inside the
    // widget: on a 100x30 label the frame runs from (0,0) to (99,29).
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace quarzo
