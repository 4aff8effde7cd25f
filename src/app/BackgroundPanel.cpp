/*
 * Paints the bundled background picture, in one of two placements, on each repaint.
 */
#include "app/BackgroundPanel.h"

#include <QPainter>

namespace quarzo {

BackgroundPanel::BackgroundPanel(Placement placement, QWidget* parent)
    : QWidget(parent),
      m_placement(placement),
      m_picture(QStringLiteral(":/quarzo/background.png")) {}

void BackgroundPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_placement == Placement::Stretched) {
        // The picture is scaled to the whole area, and its aspect ratio is not kept.
        painter.drawPixmap(rect(), m_picture);
        return;
    }
    painter.fillRect(rect(), Qt::white);
    // The picture is drawn at its natural size; any part beyond the area is clipped.
    painter.drawPixmap(0, 0, m_picture);
}

}  // namespace quarzo
