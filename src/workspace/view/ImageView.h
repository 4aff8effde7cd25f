#pragma once

#include "imaging/ImagingObject.h"
#include "imaging/operations/Draw.h"
#include "workspace/view/DisplayCache.h"
#include "workspace/view/MouseTool.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

namespace quarzo {

class ZoomWindow;

// Mouse buttons and shift keys as the view's events report them.
namespace mouse {
constexpr int kLeft = 1, kRight = 2, kMiddle = 4;
constexpr int kShift = 1, kCtrl = 2, kAlt = 4;
int buttonsOf(Qt::MouseButtons buttons);
int shiftOf(Qt::KeyboardModifiers modifiers);
}  // namespace mouse

// The image view: shows the current image of its imaging object centred, with a border, at a
// zoom or fitted to the view, and lets the mouse pan, zoom and draw on it.
class ImageView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    enum FitStyle { FitWhole = 1, FitWidth = 2, FitHeight = 3 };

    explicit ImageView(QWidget* parent = nullptr, ImagingOptions options = {});
    ~ImageView() override;

    ImagingObject& imaging() { return *m_imaging; }
    const ImagingObject& imaging() const { return *m_imaging; }
    bool isEmpty() const { return m_imaging->isEmpty(); }
    // The changed mark of the current image.
    bool isChanged() const;
    // The current image as a picture (null when empty).
    QImage picture() const;

    double zoom() const { return m_zoom; }
    // Sets the zoom (1 is 100 %) and switches automatic fit off, as every zoom by hand does
    // (autoFitChanged tells). A zoom that is not positive is refused.
    void setZoom(double zoom);
    bool autoFit() const { return m_autoFit; }
    void setAutoFit(bool on);
    int fitStyle() const { return m_fitStyle; }
    void setFitStyle(int style);

    QPoint scrollOffset() const;
    void setScrollOffset(QPoint offset);

    bool antialias() const { return m_antialias; }
    void setAntialias(bool on);
    // Painting always goes through a back buffer; the setting is kept for callers that set it.
    bool doubleBuffer() const { return m_doubleBuffer; }
    void setDoubleBuffer(bool on) { m_doubleBuffer = on; }
    // With automatic redraw off, image changes are shown only at the next redisplay().
    bool autoRedraw() const { return m_autoRedraw; }
    void setAutoRedraw(bool on);
    void redisplay();
    // 16-bit gray images are shown through this display range instead of their own (a preview
    // shows its results with the range of the image they are made from); nothing for their own.
    // Takes effect at the next change or redisplay().
    void setDisplayRange(std::optional<DisplayRange> range) { m_display.setFixedRange(range); }
    // Waits for the display's reductions still being made in the background and takes them in
    // (a repaint uses them at once).
    void finishDisplay();

    MouseTool mouseTool() const { return m_tool; }
    void setMouseTool(MouseTool tool);

    // The colour around the image (white unless set).
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor& color);

    QImage backgroundImage() const { return m_background; }
    void setBackgroundImage(const QImage& image);
    void clearBackgroundImage() { setBackgroundImage(QImage()); }

    // The floating magnifier: placement values of -1 let it follow the pointer.
    void showZoomWindow(int left, int top, int width, int height, int magnification);
    void hideZoomWindow();
    bool zoomWindowVisible() const;
    ZoomWindow* zoomWindow() const { return m_zoomWindow; }

    // Settings of the drawing on the screen (the shapes being dragged, overlays): thickness,
    // line style and fill. The colour, alpha and antialias are those of the image's drawing.
    DrawSettings& screenDrawing() { return m_screenDrawing; }

    int imageBorder() const { return kBorder; }
    // Where the image's top-left pixel is drawn, in view (viewport) pixels.
    QPointF imageOrigin() const;
    QPointF viewToImage(QPointF viewPoint) const;
    QPointF imageToView(QPointF imagePoint) const;
    // The same mapping for a painter on the view: image pixels to view pixels.
    QTransform imageToViewTransform() const;

    // The shape being made with a shape tool, in image pixels (empty when none).
    const QPolygonF& pendingShape() const { return m_shape; }

  Q_SIGNALS:
    void clicked();
    void doubleClicked();
    void mouseDown(int button, int shift, int x, int y);
    void mouseMoved(int button, int shift, int x, int y);
    void mouseUp(int button, int shift, int x, int y);
    void painted();
    // After the image is drawn: the receiver may draw over it with the painter.
    void paintedWithPainter(QPainter& painter);
    void imageChanged();
    void currentImageChanged();
    void zoomChanged(double zoom);
    // Automatic fit was switched on or off (by setAutoFit, or off by a zoom by hand).
    void autoFitChanged(bool on);
    void mouseWheel(int delta);
    void progress(int percent, const QString& text, bool& cancel);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    static constexpr int kBorder = 1;
    static constexpr int kWheelNotch = 120;  // angle-delta units of one wheel notch

    void onImageChanged();
    void onCurrentImageChanged();
    // Shows the pixels of the current image (at the next redisplay when redraw is off).
    void showNewPixels();
    void applyZoom(double zoom, QPointF anchorView);
    void stopAutoFit();
    void zoomAt(QPointF viewPoint, double factor);
    void zoomToArea(const QRectF& viewRect);
    void fit();
    void updateScrollBars();
    QSizeF scaledSize() const;
    void updateCursor();
    void finishShape();
    bool polygonInProgress() const;
    void cancelGesture();
    void paintGesture(QPainter& painter);
    void trackZoomWindow(QPointF viewPoint, QPoint globalPoint);

    std::unique_ptr<ImagingObject> m_imaging;
    DisplayCache m_display;
    double m_zoom = 1.0;
    bool m_autoFit = false;
    int m_fitStyle = FitWhole;
    bool m_antialias = false;
    bool m_doubleBuffer = true;
    bool m_autoRedraw = true;
    bool m_pendingRedisplay = false;
    MouseTool m_tool = MouseTool::None;
    QColor m_backColor = Qt::white;
    QImage m_background;
    QPixmap m_backgroundTile;  // m_background as drawn
    int m_wheelRemainder = 0;  // wheel units short of a whole notch
    ZoomWindow* m_zoomWindow = nullptr;
    DrawSettings m_screenDrawing;

    // The gesture in progress.
    bool m_pressed = false;
    QPointF m_pressView;
    QPointF m_lastView;
    QPoint m_pressScroll;
    QPolygonF m_shape;  // image pixels
    QRectF m_zoomArea;  // view pixels
    bool m_loupe = false;
    bool m_afterDoubleClick = false;
};

}  // namespace quarzo
