/*
 * Shows the current image of an owned ImagingObject in a scroll area, centred when it fits and
 * scrolled when it does not, and turns mouse gestures into zooming, panning, drawing and a loupe.
 * Changes from the imaging object pass through showNewPixels into the DisplayCache, which paints
 * only the visible part at the current zoom. View and image coordinates are converted through
 * imageOrigin and m_zoom, and zoom changes go through applyZoom or fit, which both reset the
 * scroll ranges. Mouse events are first re-emitted as signals with packed button and modifier
 * flags. The active MouseTool then handles them, and the shape tools collect image-space points in
 * m_shape that finishShape hands to the imaging object's Draw.
 */
#include "workspace/view/ImageView.h"

#include "workspace/view/ZoomWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace quarzo {

namespace mouse {

// Packs the left, right and middle buttons into kLeft, kRight and kMiddle; other buttons are
// dropped, so Left plus Right gives kLeft | kRight.
int buttonsOf(Qt::MouseButtons buttons) {
    int value = 0;
    if (buttons & Qt::LeftButton)
        value |= kLeft;
    if (buttons & Qt::RightButton)
        value |= kRight;
    if (buttons & Qt::MiddleButton)
        value |= kMiddle;
    return value;
}

// Only Shift, Ctrl and Alt are kept; Meta and keypad modifiers are ignored.
int shiftOf(Qt::KeyboardModifiers modifiers) {
    int value = 0;
    if (modifiers & Qt::ShiftModifier)
        value |= kShift;
    if (modifiers & Qt::ControlModifier)
        value |= kCtrl;
    if (modifiers & Qt::AltModifier)
        value |= kAlt;
    return value;
}

}  // namespace mouse

namespace {

// Each click of the zoom tools doubles or halves the zoom.
constexpr double kToolZoomStep = 2.0;
// The loupe is a 200 by 200 view-pixel square showing the image at three times the current zoom.
constexpr int kLoupeSide = 200;
constexpr int kLoupeMagnification = 3;
// A polygon click this close to the first corner closes the polygon, once it has at least three
// corners.
constexpr double kCloseToFirstCorner = 5.0;  // view pixels
// A zoom-area drag narrower or shorter than this is ignored.
constexpr int kMinZoomArea = 4;              // view pixels

// Rounds halves away from zero, so -2.5 gives -3 and 2.5 gives 3.
int rounded(double v) {
    return int(std::lround(v));
}

}  // namespace

ImageView::ImageView(QWidget* parent, ImagingOptions options)
    : QAbstractScrollArea(parent), m_imaging(std::make_unique<ImagingObject>(options)) {
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tracking delivers moves with no button held; the polygon rubber band and the zoom window
    // both depend on them.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole clip itself, so Qt's own background fill is not needed.
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    m_zoomWindow = new ZoomWindow(this);
    m_zoomWindow->hide();
    // Reductions for small zooms come after the first frame; the view paints again with them.
    m_display.setLevelsReadyHandler(this, [this] { viewport()->update(); });

    connect(m_imaging.get(), &ImagingObject::imageChanged, this, &ImageView::onImageChanged);
    connect(m_imaging.get(), &ImagingObject::currentImageChanged, this,
            &ImageView::onCurrentImageChanged);
    // A handler connected directly can set `cancel` and have the value reach the imaging object.
    m_imaging->setProgressCallback([this](int percent, const QString& text, bool& cancel) {
        Q_EMIT progress(percent, text, cancel);
    });
    updateCursor();
}

ImageView::~ImageView() = default;

// An empty view never counts as changed.
bool ImageView::isChanged() const {
    return !isEmpty() && m_imaging->image().isChanged();
}

QImage ImageView::picture() const {
    return isEmpty() ? QImage() : m_imaging->image().pixels();
}

void ImageView::onImageChanged() {
    showNewPixels();
    Q_EMIT imageChanged();
}

void ImageView::onCurrentImageChanged() {
    showNewPixels();
    Q_EMIT currentImageChanged();
}

// The order matters: the cache gets the new source first, fit then reads the new size, and the
// scroll ranges follow the resulting zoom. With auto redraw off, only the repaint is held back
// until setAutoRedraw(true).
void ImageView::showNewPixels() {
    m_display.setSource(picture());
    if (m_autoFit)
        fit();
    updateScrollBars();
    if (m_autoRedraw)
        viewport()->update();
    else
        m_pendingRedisplay = true;
}

// Image size times zoom, e.g. 800 x 600 at zoom 0.25 gives 200 x 150; empty when there is no
// image.
QSizeF ImageView::scaledSize() const {
    if (isEmpty())
        return {};
    const Image& image = m_imaging->image();
    return QSizeF(image.width() * m_zoom, image.height() * m_zoom);
}

// Top-left of the image in view pixels. When the content (image plus a border on each side) fits
// in the port, it is centred. Otherwise it is shifted by the scroll value. For example, a 300-wide
// content in a 500-wide port starts at 100, and the image starts kBorder further in. The floor
// keeps the image on whole pixels.
QPointF ImageView::imageOrigin() const {
    const QSizeF size = scaledSize();
    const QSize port = viewport()->size();
    const double contentW = size.width() + 2 * kBorder;
    const double contentH = size.height() + 2 * kBorder;
    const double x = contentW <= port.width() ? (port.width() - contentW) / 2.0
                                              : -horizontalScrollBar()->value();
    const double y = contentH <= port.height() ? (port.height() - contentH) / 2.0
                                               : -verticalScrollBar()->value();
    return QPointF(std::floor(x) + kBorder, std::floor(y) + kBorder);
}

// Inverse of imageToView; both read the scroll position through imageOrigin, so they change
// whenever the view scrolls.
QPointF ImageView::viewToImage(QPointF viewPoint) const {
    return (viewPoint - imageOrigin()) / m_zoom;
}

QPointF ImageView::imageToView(QPointF imagePoint) const {
    return imagePoint * m_zoom + imageOrigin();
}

// The same mapping as imageToView as a transform, so overlays can be painted in image coordinates.
QTransform ImageView::imageToViewTransform() const {
    const QPointF origin = imageOrigin();
    return QTransform(m_zoom, 0, 0, m_zoom, origin.x(), origin.y());
}

// The range is the content size minus the port size, and 0 when the content fits, which matches
// the centring in imageOrigin. The single step is a twentieth of the port, and at least 1.
void ImageView::updateScrollBars() {
    const QSizeF size = scaledSize();
    const QSize port = viewport()->size();
    const int contentW = int(std::ceil(size.width())) + 2 * kBorder;
    const int contentH = int(std::ceil(size.height())) + 2 * kBorder;
    horizontalScrollBar()->setRange(0, qMax(0, contentW - port.width()));
    verticalScrollBar()->setRange(0, qMax(0, contentH - port.height()));
    horizontalScrollBar()->setPageStep(port.width());
    verticalScrollBar()->setPageStep(port.height());
    horizontalScrollBar()->setSingleStep(qMax(1, port.width() / 20));
    verticalScrollBar()->setSingleStep(qMax(1, port.height() / 20));
}

// The test rejects zero, negative values, infinity and NaN (NaN fails zoom > 0). The image point
// under the anchor is taken before m_zoom changes. The scroll bars then move by the drift to put
// it back, within their clamped range, so near an edge the point can shift.
void ImageView::applyZoom(double zoom, QPointF anchorView) {
    if (!(zoom > 0) || !std::isfinite(zoom))
        return;
    const QPointF anchorImage = viewToImage(anchorView);
    // zoomChanged is emitted only when the value differs, but the view repaints either way.
    const bool changed = zoom != m_zoom;
    m_zoom = zoom;
    updateScrollBars();
    // Keep the image point under the anchor where it was.
    const QPointF drift = imageToView(anchorImage) - anchorView;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + rounded(drift.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rounded(drift.y()));
    viewport()->update();
    if (changed)
        Q_EMIT zoomChanged(m_zoom);
}

// An explicit zoom ends auto fit and keeps the centre of the viewport in place.
void ImageView::setZoom(double zoom) {
    if (!(zoom > 0) || !std::isfinite(zoom))
        return;
    stopAutoFit();
    applyZoom(zoom, QPointF(viewport()->rect().center()));
}

// The factor multiplies the current zoom. Auto fit stops even when applyZoom then rejects the
// result.
void ImageView::zoomAt(QPointF viewPoint, double factor) {
    stopAutoFit();
    applyZoom(m_zoom * factor, viewPoint);
}

void ImageView::stopAutoFit() {
    if (!m_autoFit)
        return;
    m_autoFit = false;
    Q_EMIT autoFitChanged(false);
}

// Zooms so the dragged rectangle fills the port in its tighter direction, then scrolls the
// rectangle's centre to the port centre. For example, port 800 x 600 and area 200 x 100 give
// ratios 4 and 6, so the zoom is multiplied by 4. The second scroll is needed because applyZoom
// anchors at the port centre, not at the area's centre. centreImage is taken before the zoom
// changes.
void ImageView::zoomToArea(const QRectF& viewRect) {
    const QRectF area = viewRect.normalized();
    if (area.width() < kMinZoomArea || area.height() < kMinZoomArea)
        return;
    const QPointF centreImage = viewToImage(area.center());
    const QSize port = viewport()->size();
    stopAutoFit();
    applyZoom(m_zoom * qMin(port.width() / area.width(), port.height() / area.height()),
              QPointF(port.width() / 2.0, port.height() / 2.0));
    const QPointF drift =
        imageToView(centreImage) - QPointF(port.width() / 2.0, port.height() / 2.0);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + rounded(drift.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rounded(drift.y()));
}

// FitWhole takes the smaller ratio so the whole image shows; FitWidth and FitHeight each take one
// ratio. For example, room 1000 x 500 and image 2000 x 2000 give 0.5 by width and 0.25 by height,
// so FitWhole gives 0.25. Unlike applyZoom, no anchor is kept and the scroll values are left as
// they are.
void ImageView::fit() {
    if (isEmpty())
        return;
    const Image& image = m_imaging->image();
    // The room left inside the view, without scroll bars.
    const QSize room = maximumViewportSize() - QSize(2 * kBorder, 2 * kBorder);
    if (room.width() <= 0 || room.height() <= 0 || image.width() <= 0 || image.height() <= 0)
        return;
    const double byWidth = double(room.width()) / image.width();
    const double byHeight = double(room.height()) / image.height();
    double zoom = qMin(byWidth, byHeight);
    if (m_fitStyle == FitWidth)
        zoom = byWidth;
    else if (m_fitStyle == FitHeight)
        zoom = byHeight;
    const bool changed = zoom != m_zoom;
    m_zoom = zoom;
    updateScrollBars();
    viewport()->update();
    if (changed)
        Q_EMIT zoomChanged(m_zoom);
}

// Turning auto fit on fits at once; autoFitChanged is emitted only on a real change.
void ImageView::setAutoFit(bool on) {
    const bool changed = on != m_autoFit;
    m_autoFit = on;
    if (on)
        fit();
    if (changed)
        Q_EMIT autoFitChanged(on);
}

// Out-of-range styles are clamped into FitWhole..FitHeight.
void ImageView::setFitStyle(int style) {
    m_fitStyle = qBound(int(FitWhole), style, int(FitHeight));
    if (m_autoFit)
        fit();
}

QPoint ImageView::scrollOffset() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// QScrollBar clamps each value to its current range.
void ImageView::setScrollOffset(QPoint offset) {
    horizontalScrollBar()->setValue(offset.x());
    verticalScrollBar()->setValue(offset.y());
}

void ImageView::setAntialias(bool on) {
    m_antialias = on;
    viewport()->update();
}

// Turning auto redraw back on runs any redisplay that was held back while it was off.
void ImageView::setAutoRedraw(bool on) {
    m_autoRedraw = on;
    if (on && m_pendingRedisplay)
        redisplay();
}

// Blocks until the background reductions are made and taken in, so the next paint has every level
// it asks for.
void ImageView::finishDisplay() {
    m_display.finishPendingLevels();
}

void ImageView::redisplay() {
    m_pendingRedisplay = false;
    m_display.setSource(picture());
    updateScrollBars();
    viewport()->update();
}

// Switching tools drops any gesture in progress.
void ImageView::setMouseTool(MouseTool tool) {
    cancelGesture();
    m_tool = tool;
    updateCursor();
}

// The Hand cursor closes while a button is down; tools not listed here, including the drawing
// tools, get the cross.
void ImageView::updateCursor() {
    switch (m_tool) {
        case MouseTool::Hand:
            viewport()->setCursor(m_pressed ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
            break;
        case MouseTool::None:
            viewport()->setCursor(Qt::ArrowCursor);
            break;
        case MouseTool::Zoom:
        case MouseTool::ZoomIn:
        case MouseTool::ZoomOut:
            viewport()->setCursor(Qt::PointingHandCursor);
            break;
        default:
            viewport()->setCursor(Qt::CrossCursor);
            break;
    }
}

// The pixmap is made once here and then tiled in every paintEvent.
void ImageView::setBackgroundImage(const QImage& image) {
    m_background = image;
    // Converted once here, not on every repaint.
    m_backgroundTile = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    viewport()->update();
}

// Tracks at the pointer's current position straight away, so the window has content before the
// next move.
void ImageView::showZoomWindow(int left, int top, int width, int height, int magnification) {
    m_zoomWindow->setPlacement(left, top, width, height);
    m_zoomWindow->setMagnification(magnification);
    m_zoomWindow->show();
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    trackZoomWindow(pointer, QCursor::pos());
}

void ImageView::hideZoomWindow() {
    m_zoomWindow->hide();
}

bool ImageView::zoomWindowVisible() const {
    return m_zoomWindow->isVisible();
}

// Does nothing while the zoom window is hidden.
void ImageView::trackZoomWindow(QPointF viewPoint, QPoint globalPoint) {
    if (m_zoomWindow->isVisible())
        m_zoomWindow->track(m_display, viewToImage(viewPoint), globalPoint);
}

// fit updates the scroll bars itself; the second call covers the case with auto fit off.
void ImageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (m_autoFit)
        fit();
    updateScrollBars();
}

// The base class would scroll the viewport pixels. Here imageOrigin reads the scroll values
// directly, so a full repaint is enough.
void ImageView::scrollContentsBy(int, int) {
    viewport()->update();
}

void ImageView::setBackColor(const QColor& color) {
    m_backColor = color;
    viewport()->update();
}

// Paint order: back colour, background tile, border, image, the paintedWithPainter hook, the
// gesture overlay, then painted. The tile offset equals clip.topLeft, so tiles stay aligned to the
// viewport across partial repaints.
void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect clip = event->rect();
    painter.fillRect(clip, m_backColor);
    if (!m_backgroundTile.isNull())
        painter.drawTiledPixmap(clip, m_backgroundTile, clip.topLeft());
    if (!isEmpty()) {
        const QRectF imageRect(imageOrigin(), scaledSize());
        painter.setPen(QPen(Qt::black, kBorder));
        painter.setBrush(Qt::NoBrush);
        // The rectangle is pushed out by half the pen width, so the kBorder-wide stroke lies fully
        // outside the image.
        painter.drawRect(
            imageRect.adjusted(-0.5 * kBorder, -0.5 * kBorder, 0.5 * kBorder, 0.5 * kBorder));
        // m_antialias picks smooth filtering, which also lets the cache use a reduction below 50
        // %.
        m_display.draw(painter, imageRect, clip, m_antialias);
    }
    Q_EMIT paintedWithPainter(painter);
    paintGesture(painter);
    Q_EMIT painted();
}

// Only one overlay is drawn: a zoom-area rectangle first, otherwise the loupe, otherwise the shape
// being dragged.
void ImageView::paintGesture(QPainter& painter) {
    if (m_tool == MouseTool::ZoomArea && !m_zoomArea.isNull()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_zoomArea.normalized());
        return;
    }
    if (m_loupe && !isEmpty()) {
        // The loupe square is centred on the last pointer position.
        const QRect loupe(QPoint(rounded(m_lastView.x()) - kLoupeSide / 2,
                                 rounded(m_lastView.y()) - kLoupeSide / 2),
                          QSize(kLoupeSide, kLoupeSide));
        painter.save();
        painter.setClipRect(loupe);
        painter.fillRect(loupe, Qt::white);
        const double zoom = m_zoom * kLoupeMagnification;
        const QPointF imagePoint = viewToImage(m_lastView);
        // Places the image so the point under the pointer stays under it at the loupe zoom. For
        // example, at zoom 1 with the pointer at (150, 80) over image point (100, 50), zoom 3 puts
        // the origin at (150 - 300, 80 - 150) = (-150, -70).
        const QRectF imageRect(m_lastView - imagePoint * zoom, QSizeF(m_display.size()) * zoom);
        m_display.draw(painter, imageRect, loupe, m_antialias);
        painter.restore();
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(loupe);
        return;
    }
    if (m_shape.isEmpty())
        return;
    // The shape being dragged, shown as it will be drawn, on the screen only.
    const DrawSettings& drawing = m_imaging->draw().settings();
    painter.save();
    // Combined with the existing transform, because m_shape holds image coordinates.
    painter.setTransform(imageToViewTransform(), true);
    painter.setRenderHint(QPainter::Antialiasing, drawing.antialias != 0);
    DrawSettings screen = m_screenDrawing;
    screen.color = drawing.color;
    screen.alpha = drawing.alpha;
    painter.setPen(screen.pen());
    painter.setBrush(screen.brush());
    const QRectF box = QRectF(m_shape.first(), m_shape.last()).normalized();
    switch (m_tool) {
        case MouseTool::Line:
            painter.drawLine(m_shape.first(), m_shape.last());
            break;
        case MouseTool::Rectangle:
            painter.drawRect(box);
            break;
        case MouseTool::Ellipse:
            painter.drawEllipse(box);
            break;
        // While being built, the polygon is shown open and unfilled, with a rubber band to the
        // pointer.
        case MouseTool::Polygon: {
            QPolygonF open = m_shape;
            open << viewToImage(m_lastView);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(open);
            break;
        }
        case MouseTool::Freehand:
            painter.drawPolyline(m_shape);
            break;
        default:
            break;
    }
    painter.restore();
}

// The signal and the press state are recorded before anything else, even with no image. Press uses
// event->button(), the button that changed.
void ImageView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    Q_EMIT mouseDown(mouse::buttonsOf(event->button()), mouse::shiftOf(event->modifiers()),
                     rounded(at.x()), rounded(at.y()));
    m_pressed = true;
    m_pressView = at;
    m_lastView = at;
    m_pressScroll = scrollOffset();
    if (isEmpty())
        return;
    const QPointF imagePoint = viewToImage(at);
    switch (m_tool) {
        case MouseTool::Hand:
            updateCursor();
            break;
        case MouseTool::ZoomArea:
            m_zoomArea = QRectF(at, at);
            break;
        case MouseTool::Zoom:
            // With the Zoom tool, the right button zooms out and any other button zooms in.
            zoomAt(at, event->button() == Qt::RightButton ? 1 / kToolZoomStep : kToolZoomStep);
            break;
        case MouseTool::ZoomIn:
            zoomAt(at, kToolZoomStep);
            break;
        case MouseTool::ZoomOut:
            zoomAt(at, 1 / kToolZoomStep);
            break;
        case MouseTool::Line:
        case MouseTool::Rectangle:
        case MouseTool::Ellipse:
        case MouseTool::Freehand:
            // Only the left button starts a shape. It starts as two equal points, and moves then
            // change or extend it.
            if (event->button() == Qt::LeftButton)
                m_shape = QPolygonF() << imagePoint << imagePoint;
            break;
        case MouseTool::Polygon:
            // Closed by a double click, Enter or a click on its first corner; the right button
            // does nothing here.
            if (event->button() == Qt::LeftButton) {
                // The distance is measured in view pixels, so the closing tolerance does not
                // depend on the zoom.
                const bool closes =
                    m_shape.size() >= 3 &&
                    QLineF(imageToView(m_shape.first()), at).length() <= kCloseToFirstCorner;
                if (closes)
                    finishShape();
                else
                    m_shape << imagePoint;
            }
            break;
        case MouseTool::Magnifier:
            // The loupe shows only while a button is held.
            m_loupe = true;
            break;
        default:
            break;
    }
    viewport()->update();
}

// Moves report event->buttons(), all buttons held, while press and release report the single
// button.
void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    Q_EMIT mouseMoved(mouse::buttonsOf(event->buttons()), mouse::shiftOf(event->modifiers()),
                      rounded(at.x()), rounded(at.y()));
    m_lastView = at;
    trackZoomWindow(at, event->globalPosition().toPoint());
    if (isEmpty())
        return;
    if (m_pressed) {
        switch (m_tool) {
            // The offset is taken from the scroll at press time, so the scroll follows the whole
            // drag: dragging 30 pixels right puts it 30 below its value at press.
            case MouseTool::Hand: {
                const QPointF moved = at - m_pressView;
                setScrollOffset(m_pressScroll - QPoint(rounded(moved.x()), rounded(moved.y())));
                break;
            }
            case MouseTool::ZoomArea:
                m_zoomArea.setBottomRight(at);
                break;
            case MouseTool::Line:
            case MouseTool::Rectangle:
            case MouseTool::Ellipse:
                // Line, rectangle and ellipse keep two points and move the second one; freehand
                // appends every move.
                if (!m_shape.isEmpty())
                    m_shape.last() = viewToImage(at);
                break;
            case MouseTool::Freehand:
                if (!m_shape.isEmpty())
                    m_shape << viewToImage(at);
                break;
            default:
                break;
        }
    }
    // The polygon tool repaints on every move, pressed or not, to follow the rubber band.
    if (m_pressed || m_tool == MouseTool::Polygon)
        viewport()->update();
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    Q_EMIT mouseUp(mouse::buttonsOf(event->button()), mouse::shiftOf(event->modifiers()),
                   rounded(at.x()), rounded(at.y()));
    const bool wasPressed = m_pressed;
    m_pressed = false;
    updateCursor();
    // clicked needs a press seen by this view, must not be the release of a double click, and must
    // end inside the viewport.
    if (wasPressed && !m_afterDoubleClick && viewport()->rect().contains(at.toPoint()))
        Q_EMIT clicked();
    m_afterDoubleClick = false;
    if (isEmpty())
        return;
    switch (m_tool) {
        case MouseTool::ZoomArea:
            // zoomToArea ignores areas smaller than kMinZoomArea.
            if (!m_zoomArea.isNull())
                zoomToArea(m_zoomArea);
            m_zoomArea = QRectF();
            break;
        case MouseTool::Line:
        case MouseTool::Rectangle:
        case MouseTool::Ellipse:
        case MouseTool::Freehand:
            if (!m_shape.isEmpty()) {
                // Freehand keeps its last move point; the other shapes take the release point.
                if (m_tool != MouseTool::Freehand)
                    m_shape.last() = viewToImage(at);
                finishShape();
            }
            break;
        case MouseTool::Magnifier:
            m_loupe = false;
            break;
        default:
            break;
    }
    viewport()->update();
}

void ImageView::finishShape() {
    // The shape is cleared first, so the overlay is gone whatever path the method takes next.
    const QPolygonF shape = m_shape;
    m_shape.clear();
    viewport()->update();
    if (shape.isEmpty())
        return;
    Draw& draw = m_imaging->draw();
    // A press and release at one point give two equal points, so moved is false and no zero-size
    // line, rectangle or ellipse is drawn. Freehand is drawn even then.
    const bool moved = shape.first() != shape.last() || shape.size() > 2;
    switch (m_tool) {
        case MouseTool::Line:
            if (moved)
                draw.line(shape.first(), shape.last());
            break;
        case MouseTool::Rectangle:
            if (moved)
                draw.rectangle(QRectF(shape.first(), shape.last()));
            break;
        case MouseTool::Ellipse:
            if (moved)
                draw.ellipse(QRectF(shape.first(), shape.last()));
            break;
        case MouseTool::Freehand:
            draw.polyline(shape);
            break;
        // Two corners become a line; a single corner draws nothing.
        case MouseTool::Polygon:
            if (shape.size() >= 3)
                draw.polygon(shape);
            else if (shape.size() == 2)
                draw.line(shape.first(), shape.last());
            break;
        default:
            break;
    }
}

void ImageView::cancelGesture() {
    m_shape.clear();
    m_zoomArea = QRectF();
    m_loupe = false;
    m_pressed = false;
    viewport()->update();
}

bool ImageView::polygonInProgress() const {
    return m_tool == MouseTool::Polygon && !m_shape.isEmpty();
}

// m_pressed lets the release that follows end the gesture, and m_afterDoubleClick keeps that
// release from emitting clicked.
void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click raises the double click only; its release ends the
    // gesture but is no click.
    m_pressed = true;
    m_afterDoubleClick = true;
    m_lastView = event->position();
    // A double click closes the polygon being made (its first click set the last corner) and
    // is no double click of the view.
    if (polygonInProgress()) {
        finishShape();
        return;
    }
    Q_EMIT doubleClicked();
}

void ImageView::wheelEvent(QWheelEvent* event) {
    // One notch reports as many units as the system scrolls lines for it (3 by default).
    // Fine-resolution wheels and touchpads send parts of a notch: they add up until a whole
    // notch is reached, and a turn the other way starts afresh.
    const int delta = event->angleDelta().y();
    // A zero vertical delta, as from a purely horizontal scroll, is accepted and ignored, so it
    // never reaches the scroll area.
    if (delta == 0) {
        event->accept();
        return;
    }
    // A turn the other way clears the remainder. Division truncates toward zero, so negative turns
    // build up the same way as positive ones.
    if ((delta > 0) != (m_wheelRemainder > 0))
        m_wheelRemainder = 0;
    m_wheelRemainder += delta;
    const int notches = m_wheelRemainder / kWheelNotch;
    m_wheelRemainder -= notches * kWheelNotch;
    // The signal carries lines, not notches: two notches down with 3 scroll lines gives -6. The
    // event is accepted, so the scroll area does not scroll by itself.
    if (notches != 0)
        Q_EMIT mouseWheel(notches * QApplication::wheelScrollLines());
    event->accept();
}

void ImageView::keyPressEvent(QKeyEvent* event) {
    // Escape acts only while a shape is being made; other keys go to the base class.
    if (event->key() == Qt::Key_Escape && !m_shape.isEmpty()) {
        cancelGesture();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && polygonInProgress()) {
        finishShape();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ImageView::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    // Leaving the view turns the loupe off even while the button is still held.
    m_loupe = false;
}

}  // namespace quarzo
