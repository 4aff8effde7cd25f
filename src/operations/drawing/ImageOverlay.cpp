/*
 * Runs the picture overlay mode on the workspace's view. place asks for a file, start loads it
 * into the workspace's overlay image and takes the view's mouse tool away, the view's mouse
 * signals drag it while m_on is set, and paint draws it with its frame at each repaint. merge or
 * cancel end the mode through stop, which gives the saved tool back. The position is held in image
 * pixels and is mapped to the view only in viewRect, so the mouse handlers convert pointer
 * positions back with viewToImage.
 */
#include "operations/drawing/ImageOverlay.h"

#include "imaging/ImagingObject.h"
#include "platform/Prompts.h"
#include "workspace/menus/FileMenu.h"
#include "workspace/menus/ImageFileTypes.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace quarzo {

namespace {

const QColor kFrameColor(255, 0, 0);  // &H000000FF

}  // namespace

ImageOverlay::ImageOverlay(WorkspaceWindow& workspace)
    : QObject(&workspace), m_workspace(workspace) {
    // The connections and the filter are made once, for the object's whole life; each handler
    // checks m_on itself, so they do nothing while the mode is off.
    ImageView& v = view();
    connect(&v, &ImageView::mouseDown, this, &ImageOverlay::onMouseDown);
    connect(&v, &ImageView::mouseMoved, this, &ImageOverlay::onMouseMoved);
    connect(&v, &ImageView::mouseUp, this, [this] { m_dragging = false; });
    connect(&v, &ImageView::paintedWithPainter, this, &ImageOverlay::paint);
    v.installEventFilter(this);
}

ImageView& ImageOverlay::view() {
    return m_workspace.view();
}

void ImageOverlay::place() {
    prompts().message(QStringLiteral("Seleziona un'immagine da sovrapporre, definisci la posizione "
                                     "col mouse, doppio click per finalizzare."),
                      MessageIcon::Information);
    // The workspace's image open dialog, with its settings kept from one use to the next.
    FileDialogRequest& dialog = m_workspace.fileMenu().dialog();
    dialog.filter = imagefiles::openFilter();
    dialog.flags = imagefiles::kOpenFlags;
    dialog.typeChanged = nullptr;
    const FileDialogResult chosen = prompts().openFile(dialog);
    // The chosen filter is kept even when the dialog is cancelled, while the file name is kept
    // only when a file was chosen.
    dialog.filterIndex = chosen.filterIndex;
    if (chosen.cancelled)
        return;
    dialog.fileName = chosen.fileName;
    start(chosen.fileName);
}

bool ImageOverlay::start(const QString& fileName) {
    // The file is imported into a local object first, so a file that fails to load leaves the
    // overlay image, the display and the mode exactly as they were.
    ImagingObject loaded(ImagingOptions{0, true});
    loaded.setProgressCallback(view().imaging().progressCallback());
    if (Status s = loaded.importer().FromFile(fileName, 0, QStringLiteral("no undo")); !s) {
        WorkspaceWindow::RaiseError(s.error());
        return false;
    }
    ImagingObject& demo = m_workspace.overlayImage();
    if (Status s = demo.importer().FromObject(loaded, QStringLiteral("no undo")); !s) {
        WorkspaceWindow::RaiseError(s.error());
        return false;
    }
    m_display.setSource(demo.image().pixels());
    m_dragging = false;
    // A second picture chosen during the mode replaces the first; the tool saved at the start
    // is the one to give back.
    if (!m_on) {
        m_savedTool = view().mouseTool();
        view().setMouseTool(MouseTool::None);
        m_on = true;
        Q_EMIT modeChanged(true);
    }
    view().viewport()->update();
    return true;
}

void ImageOverlay::stop() {
    m_on = false;
    m_dragging = false;
    view().setMouseTool(m_savedTool);
    view().viewport()->update();
    Q_EMIT modeChanged(false);
}

void ImageOverlay::merge() {
    if (!m_on)
        return;
    // The mode ends before the checks below, so an empty picture or view, or a failed draw, still
    // leaves the mode off with the tool restored.
    stop();
    const ImagingObject& demo = m_workspace.overlayImage();
    if (demo.isEmpty() || view().isEmpty())
        return;
    if (Status s = view().imaging().draw().image(demo.image(), m_position); !s)
        WorkspaceWindow::RaiseError(s.error());
}

void ImageOverlay::cancel() {
    if (m_on)
        stop();
}

void ImageOverlay::setPosition(QPoint position) {
    m_position = position;
    if (m_on)
        view().viewport()->update();
}

QRectF ImageOverlay::viewRect() const {
    // The cast only lets this const method reach view(), which is not const.
    ImageView& v = const_cast<ImageOverlay*>(this)->view();
    const ImagingObject& demo = m_workspace.overlayImage();
    if (demo.isEmpty())
        return {};
    return v.imageToViewTransform().mapRect(
        QRectF(m_position, QSizeF(demo.image().width(), demo.image().height())));
}

void ImageOverlay::onMouseDown(int, int, int x, int y) {
    if (!m_on)
        return;
    const QRectF r = viewRect();
    // Strictly inside: a press on the frame or the picture's edge does not drag.
    if (r.left() < x && x < r.right() && r.top() < y && y < r.bottom()) {
        m_dragging = true;
        // The grab is the pointer's offset from the corner in image pixels: a corner at (100, 50)
        // and a pointer at image (130, 70) give (30, 20), so the picture does not jump to the
        // pointer when a drag begins.
        m_grab = view().viewToImage(QPointF(x, y)) - QPointF(m_position);
    }
}

void ImageOverlay::onMouseMoved(int, int, int x, int y) {
    if (!m_on || !m_dragging)
        return;
    // Continuing the example, a pointer at image (200, 90) puts the corner at (170, 70); fractions
    // that come from the zoom are rounded to whole image pixels.
    const QPointF corner = view().viewToImage(QPointF(x, y)) - m_grab;
    setPosition(QPoint(int(std::lround(corner.x())), int(std::lround(corner.y()))));
}

void ImageOverlay::paint(QPainter& painter) {
    if (!m_on || m_workspace.overlayImage().isEmpty())
        return;
    const QRectF r = viewRect();
    painter.save();
    m_display.draw(painter, r, painter.viewport(), view().antialias());
    // The frame: a band of kFrameWidth view pixels just outside the picture.
    const double half = kFrameWidth / 2.0;
    painter.setPen(QPen(kFrameColor, kFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The rect grows by half the pen width on each side and the pen is centred on that outline, so
    // with a width of 4 the stroke covers the band from 0 to 4 view pixels outside the picture and
    // never covers the picture itself; antialiasing is off so the band's edges stay sharp.
    painter.drawRect(r.adjusted(-half, -half, half, half));
    painter.restore();
}

bool ImageOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Esc is consumed only while the mode is on; every other event, and Esc outside the mode, goes
    // on to the view as usual.
    if (m_on && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quarzo
