/*
 * Plays metafile drawing calls through a QPainter kept open on the caller's canvas for the
 * player's whole life. Every coordinate passes through one transform that maps logical units to
 * device units and then applies the fixed device-to-canvas transform. applyTransform rebuilds it
 * whenever the mapping mode, window or viewport changes. Pens, brushes and fonts are stored by
 * index and copied into the current context when selected, so deleting an entry leaves the
 * selection in force. Between beginPath and endPath, most drawing calls add to a pending path
 * instead of painting, and the fill and stroke calls paint that path and clear it.
 */
#include "imaging/formats/GdiPlayer.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace quarzo {

namespace {
// Pens wider than this many canvas pixels are drawn this wide.
constexpr double kMaxPenWidth = 2048;
// Calls to save beyond this depth are dropped; restore still pops whatever states remain.
constexpr std::size_t kMaxSavedStates = 1024;
}  // namespace

// The canvas must outlive the player, because painting on it only ends in the destructor. The
// default pen is cosmetic with width 0, so it draws one pixel wide under any transform. With the
// default mapping state, the first applyTransform yields deviceToCanvas alone.
GdiPlayer::GdiPlayer(QImage& canvas, const QTransform& deviceToCanvas)
    : m_painter(&canvas), m_deviceToCanvas(deviceToCanvas) {
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_pen = QPen(Qt::black, 0);
    m_pen.setCosmetic(true);
    m_brush = QBrush(Qt::white);
    applyTransform();
}

GdiPlayer::~GdiPlayer() {
    m_painter.end();
}

QRectF GdiPlayer::rectFromCorners(double left, double top, double right, double bottom) {
    return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
}

// Only modes 7 and 8 scale, and only with nonzero window extents; every other case only translates
// by viewport origin minus window origin. Example: window extent 1000x500 and viewport extent
// 200x-200 give sx 0.2 and sy -0.4, and isotropic mode keeps the sign but uses the smaller
// magnitude, so sy becomes -0.2. The product applies logical-to-device first, then
// device-to-canvas.
QTransform GdiPlayer::logicalToCanvas() const {
    QTransform logicalToDevice;
    if ((m_mapMode == 7 || m_mapMode == 8) && m_windowExt.width() != 0 &&
        m_windowExt.height() != 0) {
        const double sx = m_viewportExt.width() / m_windowExt.width();
        double sy = m_viewportExt.height() / m_windowExt.height();
        if (m_mapMode == 7)  // isotropic: the same scale on both axes
            sy = std::copysign(std::min(std::abs(sx), std::abs(sy)), sy);
        logicalToDevice = QTransform(sx, 0, 0, sy, m_viewportOrg.x() - m_windowOrg.x() * sx,
                                     m_viewportOrg.y() - m_windowOrg.y() * sy);
    } else {
        logicalToDevice = QTransform::fromTranslate(m_viewportOrg.x() - m_windowOrg.x(),
                                                    m_viewportOrg.y() - m_windowOrg.y());
    }
    return logicalToDevice * m_deviceToCanvas;
}

void GdiPlayer::applyTransform() {
    m_painter.setTransform(logicalToCanvas());
}

// Each mapping setter reapplies the transform at once, so later drawing uses the new mapping.
void GdiPlayer::setMapMode(int mode) {
    m_mapMode = mode;
    applyTransform();
}
void GdiPlayer::setWindowOrg(double x, double y) {
    m_windowOrg = {x, y};
    applyTransform();
}
void GdiPlayer::setWindowExt(double x, double y) {
    m_windowExt = {x, y};
    applyTransform();
}
void GdiPlayer::setViewportOrg(double x, double y) {
    m_viewportOrg = {x, y};
    applyTransform();
}
void GdiPlayer::setViewportExt(double x, double y) {
    m_viewportExt = {x, y};
    applyTransform();
}

// Inserting at an index that is already taken replaces the old object.
void GdiPlayer::storeObject(quint32 index, GdiObject object) {
    m_objects.insert(index, object);
}

// Linear scan from 0; for example, objects at 0, 1 and 3 give 2.
quint32 GdiPlayer::lowestFreeIndex() const {
    quint32 i = 0;
    while (m_objects.contains(i))
        ++i;
    return i;
}

// Unknown indices are ignored, and a Font entry is copied whole into m_font.
void GdiPlayer::selectObject(quint32 index) {
    const auto it = m_objects.constFind(index);
    if (it == m_objects.constEnd())
        return;
    switch (it->kind) {
        case GdiObject::Pen:
            m_pen = it->pen;
            break;
        case GdiObject::Brush:
            m_brush = it->brush;
            break;
        case GdiObject::Font:
            m_font = *it;
            break;
        case GdiObject::Empty:
            break;
    }
}

// Stock values 0 to 4 are brushes from white through greys to black, 5 is no brush, 6 and 7 are
// cosmetic white and black pens, 8 is no pen, and any other value resets the font to defaults.
void GdiPlayer::selectStockObject(quint32 stock) {
    switch (stock) {
        case 0:
            m_brush = QBrush(Qt::white);
            break;
        case 1:
            m_brush = QBrush(QColor(192, 192, 192));
            break;
        case 2:
            m_brush = QBrush(QColor(128, 128, 128));
            break;
        case 3:
            m_brush = QBrush(QColor(64, 64, 64));
            break;
        case 4:
            m_brush = QBrush(Qt::black);
            break;
        case 5:
            m_brush = Qt::NoBrush;
            break;
        case 6:
        case 7:
            m_pen = QPen(stock == 6 ? Qt::white : Qt::black, 0);
            m_pen.setCosmetic(true);
            break;
        case 8:
            m_pen = Qt::NoPen;
            break;
        default:
            m_font = GdiObject{};
            break;  // stock fonts
    }
}

void GdiPlayer::deleteObject(quint32 index) {
    m_objects.remove(index);
}

// The snapshot holds the mapping and selection state but not the object table or the pending path.
void GdiPlayer::save() {
    if (m_saved.size() >= kMaxSavedStates)
        return;
    m_saved.push_back(State{m_mapMode, m_windowOrg, m_windowExt, m_viewportOrg, m_viewportExt,
                            m_pen, m_brush, m_font, m_textColour, m_backgroundColour,
                            m_opaqueBackground, m_textAlign, m_fillRule, m_position});
}

// An empty stack is ignored; after restoring, the transform is rebuilt from the restored mapping
// fields.
void GdiPlayer::restore() {
    if (m_saved.empty())
        return;
    const State s = m_saved.back();
    m_saved.pop_back();
    m_mapMode = s.mapMode;
    m_windowOrg = s.windowOrg;
    m_windowExt = s.windowExt;
    m_viewportOrg = s.viewportOrg;
    m_viewportExt = s.viewportExt;
    m_pen = s.pen;
    m_brush = s.brush;
    m_font = s.font;
    m_textColour = s.textColour;
    m_backgroundColour = s.backgroundColour;
    m_opaqueBackground = s.opaqueBackground;
    m_textAlign = s.textAlign;
    m_fillRule = s.fillRule;
    m_position = s.position;
    applyTransform();
}

// Caps only non-cosmetic pens, using the square root of the determinant as the average scale.
// Example: a transform scaling both axes by 4 gives a scale of 4, so a pen 1000 units wide (4000
// pixels) is narrowed to 512 units, which is 2048 pixels.
QPen GdiPlayer::scaledPen() const {
    QPen pen = m_pen;
    if (pen.style() != Qt::NoPen && !pen.isCosmetic()) {
        const double scale = std::sqrt(std::abs(m_painter.transform().determinant()));
        if (pen.widthF() * scale > kMaxPenWidth && scale > 0)
            pen.setWidthF(kMaxPenWidth / scale);
    }
    return pen;
}

void GdiPlayer::moveTo(QPointF p) {
    m_position = p;
    if (m_inPath)
        m_path.moveTo(p);
}

void GdiPlayer::lineTo(QPointF p) {
    if (m_inPath) {
        // An empty path would otherwise start the line at an undefined point, so it begins at the
        // current position.
        if (m_path.elementCount() == 0)
            m_path.moveTo(m_position);
        m_path.lineTo(p);
    } else {
        m_painter.setPen(scaledPen());
        m_painter.drawLine(m_position, p);
    }
    m_position = p;
}

// Each segment goes through lineTo, so each one is drawn separately and advances the current
// position.
void GdiPlayer::polylineTo(const QPolygonF& points) {
    for (const QPointF& p : points)
        lineTo(p);
}

// Points are taken in groups of three, and one or two trailing points are ignored; for example, 7
// points give two curves. Outside a path, the curve is drawn without a brush so it is not filled.
void GdiPlayer::polyBezierTo(const QPolygonF& points) {
    QPainterPath curve(m_position);
    if (m_inPath && m_path.elementCount() == 0)
        m_path.moveTo(m_position);
    for (qsizetype i = 0; i + 2 < points.size(); i += 3) {
        curve.cubicTo(points[i], points[i + 1], points[i + 2]);
        if (m_inPath)
            m_path.cubicTo(points[i], points[i + 1], points[i + 2]);
        m_position = points[i + 2];
    }
    if (!m_inPath) {
        m_painter.setPen(scaledPen());
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawPath(curve);
    }
}

void GdiPlayer::polyBezier(const QPolygonF& points) {
    if (points.isEmpty())
        return;
    // Outside a path, the current position is put back so that this call leaves it unchanged.
    const QPointF saved = m_position;
    moveTo(points.first());
    polyBezierTo(points.mid(1));
    if (!m_inPath)
        m_position = saved;
}

void GdiPlayer::beginPath() {
    m_inPath = true;
    m_path = QPainterPath();
}

void GdiPlayer::closeFigure() {
    if (m_inPath)
        m_path.closeSubpath();
}

// The fill, stroke and stroke-and-fill calls all paint whatever path has been collected and then
// empty it.
void GdiPlayer::fillPath() {
    m_path.setFillRule(m_fillRule);
    m_painter.fillPath(m_path, m_brush);
    m_path = QPainterPath();
}

void GdiPlayer::strokePath() {
    m_painter.strokePath(m_path, scaledPen());
    m_path = QPainterPath();
}

void GdiPlayer::strokeAndFillPath() {
    m_path.setFillRule(m_fillRule);
    m_painter.setPen(scaledPen());
    m_painter.setBrush(m_brush);
    m_painter.drawPath(m_path);
    m_path = QPainterPath();
}

void GdiPlayer::polyline(const QPolygonF& points) {
    if (m_inPath) {
        m_path.addPolygon(points);
        return;
    }
    m_painter.setPen(scaledPen());
    m_painter.drawPolyline(points);
}

void GdiPlayer::polygon(const QPolygonF& points) {
    if (m_inPath) {
        m_path.addPolygon(points);
        m_path.closeSubpath();
        return;
    }
    m_painter.setPen(scaledPen());
    m_painter.setBrush(m_brush);
    m_painter.drawPolygon(points, m_fillRule);
}

// All polygons go into one path, so the fill rule applies across them; under odd-even filling, an
// inner polygon cuts a hole.
void GdiPlayer::polyPolygon(const std::vector<QPolygonF>& polygons) {
    QPainterPath path;
    path.setFillRule(m_fillRule);
    for (const QPolygonF& p : polygons) {
        path.addPolygon(p);
        path.closeSubpath();
    }
    m_painter.setPen(scaledPen());
    m_painter.setBrush(m_brush);
    m_painter.drawPath(path);
}

void GdiPlayer::rectangle(const QRectF& rect) {
    if (m_inPath) {
        m_path.addRect(rect);
        return;
    }
    m_painter.setPen(scaledPen());
    m_painter.setBrush(m_brush);
    m_painter.drawRect(rect);
}

// The corner size gives the full width and height of the corner ellipse; halving gives Qt's radii,
// and abs accepts negative sizes.
void GdiPlayer::roundRect(const QRectF& rect, QSizeF corner) {
    m_painter.setPen(scaledPen());
    m_painter.setBrush(m_brush);
    m_painter.drawRoundedRect(rect, std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
}

void GdiPlayer::ellipse(const QRectF& rect) {
    if (m_inPath) {
        m_path.addEllipse(rect);
        return;
    }
    m_painter.setPen(scaledPen());
    m_painter.setBrush(m_brush);
    m_painter.drawEllipse(rect);
}

void GdiPlayer::fillWithBrush(const QRectF& rect) {
    m_painter.fillRect(rect, m_brush);
}

void GdiPlayer::text(QPointF at, const QString& text, const QRectF& opaqueRect) {
    if (opaqueRect.isValid())
        m_painter.fillRect(opaqueRect, QColor(m_backgroundColour));
    if (text.isEmpty())
        return;
    // Text is drawn in canvas space with the transform reset, so glyphs are never stretched by
    // unequal axis scales; only the font size follows the vertical scale.
    const QTransform toCanvas = m_painter.transform();
    const QPointF anchor = toCanvas.map(at);
    const double scale = std::abs(toCanvas.m22()) > 0 ? std::abs(toCanvas.m22()) : 1.0;
    // Example: a font height of -16 with m22 equal to 0.5 gives an 8-pixel font; height 0 falls
    // back to 12 logical units.
    const int logicalHeight = m_font.fontHeight == 0 ? 12 : std::abs(m_font.fontHeight);
    QFont font(m_font.face.isEmpty() ? QStringLiteral("DejaVu Sans") : m_font.face);
    font.setPixelSize(std::clamp(int(std::lround(logicalHeight * scale)), 1, 2048));
    font.setWeight(QFont::Weight(std::clamp(m_font.weight, 100, 900)));
    font.setItalic(m_font.italic);
    font.setUnderline(m_font.underline);
    font.setStrikeOut(m_font.strikeOut);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    double dx = 0;
    // Bit 2 alone means right-aligned; bits 2 and 4 together mean centred; neither means
    // left-aligned, where dx stays 0.
    if ((m_textAlign & 6) == 6)
        dx = -width / 2;  // TA_CENTER
    else if (m_textAlign & 2)
        dx = -width;               // TA_RIGHT
    // drawText places the baseline at the point, so shifting down by the ascent puts the top of
    // the text at the anchor, and shifting up by the descent puts the bottom there.
    double dy = metrics.ascent();  // TA_TOP
    if ((m_textAlign & 24) == 24)
        dy = 0;  // TA_BASELINE
    else if (m_textAlign & 8)
        dy = -metrics.descent();  // TA_BOTTOM

    m_painter.save();
    m_painter.resetTransform();
    m_painter.translate(anchor);
    // Escapement is in tenths of a degree counterclockwise, while Qt rotates clockwise on a y-down
    // canvas; for example, 900 becomes -90 degrees.
    if (m_font.escapement != 0)
        m_painter.rotate(-m_font.escapement / 10.0);
    m_painter.setFont(font);
    m_painter.setPen(QColor(m_textColour));
    m_painter.drawText(QPointF(dx, dy), text);
    m_painter.restore();
}

// A null image or a zero-sized destination draws nothing.
void GdiPlayer::bitmap(const QImage& source, const QRectF& destination, const QRectF& sourceRect) {
    if (source.isNull() || destination.width() == 0 || destination.height() == 0)
        return;
    const bool mirrorX = destination.width() < 0;
    const bool mirrorY = destination.height() < 0;
    const QImage image = mirrorX || mirrorY ? source.mirrored(mirrorX, mirrorY) : source;
    // An invalid source rectangle means the whole image. When the image is mirrored, the rectangle
    // is reflected into the mirrored coordinates: with width 100, a source from 10 to 30 moves to
    // 70 to 90.
    QRectF from = sourceRect.isValid() ? sourceRect : QRectF(image.rect());
    if (mirrorX)
        from.moveLeft(image.width() - from.right());
    if (mirrorY)
        from.moveTop(image.height() - from.bottom());
    m_painter.drawImage(destination.normalized(), image, from);
}

}  // namespace quarzo
