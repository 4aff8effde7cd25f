/*
 * Shows a picture converted once for the screen, with a transparent drawing layer of dots and
 * lines painted over it, and turns mouse positions into screen millimetres. Drawing calls paint
 * into the layer and schedule a repaint, and paintEvent stacks background, picture and layer.
 * Mouse presses and releases are reported as pressed and released, and also as clicked when they
 * pair up.
 */
#include "measurement/MeasuringSurface.h"

#include "imaging/conversion/DisplayRange.h"

#include "core/Colors.h"
#include "core/Twips.h"

#include <QMouseEvent>
#include <QPainter>

namespace quarzo {

namespace {

// Twips per millimetre, from 25.4 millimetres per inch.
constexpr double kTwipsPerMillimetre = kTwipsPerInch / 25.4;

}  // namespace

MeasuringSurface::MeasuringSurface(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Picture1"));
    // Allowed because paintEvent fills the whole rect with the back color before drawing anything
    // else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor MeasuringSurface::backColor() {
    return colorFromBgr(0x00F7F7F0);
}

QColor MeasuringSurface::foreColor() {
    return colorFromBgr(0x000000C0);
}

void MeasuringSurface::setPicture(const QImage& picture) {
    m_picture = picture;
    // Converted for the screen once here, not at every repaint: 16-bit gray through its own
    // display range, as the workspace shows it.
    m_shown = display::shown(picture);
    update();
}

QPen MeasuringSurface::drawingPen() const {
    QPen pen(foreColor(), kDrawWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

void MeasuringSurface::drawDot(geometry::Point at) {
    QPainter painter(&layer());
    painter.setPen(drawingPen());
    painter.drawPoint(toPixels(at));
    update();
}

void MeasuringSurface::drawLine(geometry::Point from, geometry::Point to) {
    QPainter painter(&layer());
    painter.setPen(drawingPen());
    painter.drawLine(toPixels(from), toPixels(to));
    update();
}

void MeasuringSurface::clearDrawing() {
    layer().fill(Qt::transparent);
    update();
}

// Pixels times twips per pixel gives twips, and dividing by twips per millimetre gives
// millimetres. If a pixel were 15 twips and an inch 1440 twips, pixel 100 would come out near
// 26.46 mm. The result is narrowed to float.
geometry::Point MeasuringSurface::toMillimetres(QPointF pixels) const {
    return {float(pixels.x() * screenTwipsPerPixelX() / kTwipsPerMillimetre),
            float(pixels.y() * screenTwipsPerPixelY() / kTwipsPerMillimetre)};
}

// The inverse of toMillimetres, apart from the float rounding of the point.
QPointF MeasuringSurface::toPixels(geometry::Point millimetres) const {
    return {millimetres.x * kTwipsPerMillimetre / screenTwipsPerPixelX(),
            millimetres.y * kTwipsPerMillimetre / screenTwipsPerPixelY()};
}

void MeasuringSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backColor());
    if (!m_shown.isNull())
        painter.drawImage(QPoint(0, 0), m_shown);
    painter.drawImage(QPoint(0, 0), layer());
}

// Created or resized lazily at the surface's current size. The old drawing is copied to the
// top-left, so growing keeps it and shrinking crops whatever falls outside.
QImage& MeasuringSurface::layer() {
    if (m_layer.size() != size()) {
        QImage resized(size(), QImage::Format_ARGB32_Premultiplied);
        resized.fill(Qt::transparent);
        if (!m_layer.isNull()) {
            QPainter painter(&resized);
            painter.drawImage(QPoint(0, 0), m_layer);
        }
        m_layer = resized;
    }
    return m_layer;
}

void MeasuringSurface::mousePressEvent(QMouseEvent* event) {
    m_pressedButton = event->button();
    Q_EMIT pressed(event->button(), toMillimetres(event->position()));
}

void MeasuringSurface::mouseReleaseEvent(QMouseEvent* event) {
    const geometry::Point at = toMillimetres(event->position());
    Q_EMIT released(event->button(), at);
    // A click is a press and a release of the same button over the surface.
    if (event->button() == m_pressedButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked(event->button(), at);
    // Cleared after each release, so a later release without its own press cannot count as a
    // click.
    m_pressedButton = Qt::NoButton;
}

}  // namespace quarzo
