#pragma once

#include "workspace/view/DisplayCache.h"
#include "workspace/view/MouseTool.h"

#include <QObject>
#include <QPoint>
#include <QRectF>

class QPainter;

namespace quarzo {

class ImageView;
class WorkspaceWindow;

// Laying a picture over the working image: the picture, held in the workspace's DemoImg2, is
// shown over the view with a red frame, dragged with the mouse and merged into the working image
// with its alpha on a double click. Its position is kept in image pixels, from one overlay to the
// next, and shown through the view's mapping, so the picture lands where it was seen at any
// zoom. While the mode is on the view has no mouse tool, so that clicks neither pan nor draw.
class ImageOverlay : public QObject {
    Q_OBJECT
  public:
    explicit ImageOverlay(WorkspaceWindow& workspace);

    // "Immagine...": explains, asks for a picture and starts the mode with it.
    void place();
    // Loads `fileName` as the overlay and turns the mode on. A picture that cannot be loaded is
    // reported and leaves everything as it was.
    bool start(const QString& fileName);
    // The double click: merges the picture into the working image (one undo step), turns the
    // mode off and gives the view its mouse tool back.
    void merge();
    // Esc: leaves the mode without merging.
    void cancel();

    // DragDemo, the mode flag.
    bool DragDemo() const { return m_on; }
    bool isDragging() const { return m_dragging; }
    // The picture's top left corner in image pixels.
    QPoint position() const { return m_position; }
    void setPosition(QPoint position);
    // The picture's place on the view (without its frame).
    QRectF viewRect() const;
    // The mouse tool the view gets back when the mode ends.
    MouseTool savedTool() const { return m_savedTool; }

    static constexpr int kFrameWidth = 4;  // view pixels

  Q_SIGNALS:
    void modeChanged(bool on);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void stop();
    void onMouseDown(int button, int shift, int x, int y);
    void onMouseMoved(int button, int shift, int x, int y);
    void paint(QPainter& painter);
    ImageView& view();

    WorkspaceWindow& m_workspace;
    DisplayCache m_display;
    bool m_on = false;
    bool m_dragging = false;
    QPoint m_position;
    QPointF m_grab;  // image pixels from the picture's corner to the pointer
    MouseTool m_savedTool = MouseTool::Hand;
};

}  // namespace quarzo
