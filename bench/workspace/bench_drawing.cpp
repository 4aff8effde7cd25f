// Drawing on a 24-megapixel photo: the commit of a shape or a text into the image (with its
// undo snapshot, measured apart as the copy of the image), and the repaints while a shape's
// rubber band or an overlay picture follows the mouse, at the zooms a user works at. The
// workspace runs offscreen on a throw-away archive, its view enlarged to full HD.
#include "app/Application.h"
#include "app/SplashWindow.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "imaging/ImagingObject.h"
#include "operations/drawing/DrawingMenu.h"
#include "operations/drawing/ImageOverlay.h"
#include "platform/ScriptedPrompts.h"
#include "records/data/Archive.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quarzo;

namespace {

// Set in main before any benchmark runs and shared by both repaint benchmarks. The back buffer is
// sized to the viewport once there and reused as the render target, so the timed repaints never
// allocate it.
WorkspaceWindow* g_workspace = nullptr;
QString g_overlayFile;
QImage g_backBuffer;

// Fills the whole RGB32 image with a diagonal gradient from dark blue to light beige.
QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(30, 60, 90));
    gradient.setColorAt(1, QColor(230, 200, 160));
    painter.fillRect(image.rect(), gradient);
    return image;
}

// Built once, 6000 x 4000, and shared by the commit and repaint benchmarks.
const QImage& photo24Mp() {
    static const QImage image = photo(6000, 4000);
    return image;
}

// Dot: a single pixel, whose commit is the copy of the image that every undoable change makes
// (the undo snapshot's share); the other shapes cost that plus their own work.
enum Shape { Dot, Rectangle, Ellipse, Freehand, Text, TextBox, Frame };

// The settings are applied once, before the loop. Every iteration then commits onto the same
// image, so the shapes pile up. The stroke has 400 points: x runs from 2000 to 3197 in steps of 3,
// and y cycles from 1500 to 1890 every 40 points; for example, i = 41 gives (2123, 1510).
void BM_Commit24Mp(benchmark::State& state) {
    const auto shape = Shape(state.range(0));
    ImagingObject imaging;  // three undo levels, as the workspace keeps
    imaging.importer().fromPicture(photo24Mp(), QStringLiteral("no undo"));
    DrawSettings& settings = imaging.draw().settings();
    settings.color = Qt::red;
    settings.alpha = 204;
    settings.thickness = 7;
    settings.antialias = 1;
    settings.fillStyle = 5;  // diagonal cross
    imaging.draw().font().size = 48;
    QPolygonF stroke;
    for (int i = 0; i < 400; ++i)
        stroke << QPointF(2000 + i * 3, 1500 + (i % 40) * 10);
    // Indexed by Shape, so this list must keep the enum's order.
    const char* labels[] = {"dot (the image copy)",
                            "rectangle 1200x900 hatched",
                            "ellipse 1200x900 hatched",
                            "freehand 400 points",
                            "text 48 pt",
                            "text box 48 pt",
                            "frame around the whole image, hatched"};
    for (auto _ : state) {
        Status s;
        switch (shape) {
            case Dot:
                s = imaging.draw().line(QPointF(10, 10), QPointF(10, 10));
                break;
            case Rectangle:
                s = imaging.draw().rectangle(QRectF(2000, 1500, 1200, 900));
                break;
            case Ellipse:
                s = imaging.draw().ellipse(QRectF(2000, 1500, 1200, 900));
                break;
            case Freehand:
                s = imaging.draw().polyline(stroke);
                break;
            case Text:
                s = imaging.draw().text(QPointF(2000, 1500), QStringLiteral("Quarzo 12/03"));
                break;
            case TextBox:
                s = imaging.draw().textBox(QRectF(2000, 1500, 800, 0),
                                           QStringLiteral("Quarzo\n\nSoftware italiano per "
                                                          "cefalometria"),
                                           TextAlign::Justified);
                break;
            case Frame:
                // Inset 3 pixels on each side: 3 + 5994 = 5997, three short of the 6000 width.
                s = imaging.draw().rectangle(QRectF(3, 3, 5994, 3994));
                break;
        }
        // Stops the loop at the first failure rather than timing further drawings.
        if (!s) {
            state.SkipWithError("the drawing failed");
            break;
        }
    }
    state.SetLabel(labels[shape]);
}
// Registers the arguments 0 to 6, one run for each Shape.
BENCHMARK(BM_Commit24Mp)->DenseRange(Dot, Frame)->Unit(benchmark::kMillisecond);

// The event carries both the viewport position and its global equivalent. sendEvent delivers it
// synchronously, so the view has handled the move before the following render.
void sendMouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* port = g_workspace->view().viewport();
    QMouseEvent event(type, at, port->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(port, &event);
}

// The zoom is set first because it changes the scroll bar maximums. The offset, taken at half of
// each maximum, then centres the view on the image.
void showAt(double zoom) {
    ImageView& view = g_workspace->view();
    view.setZoom(zoom);
    view.setScrollOffset(
        QPoint(view.horizontalScrollBar()->maximum() / 2, view.verticalScrollBar()->maximum() / 2));
}

// One mouse move of a rectangle being dragged, and the repaint it asks for.
void BM_RubberBandRepaint(benchmark::State& state) {
    ImageView& view = g_workspace->view();
    view.imaging().importer().fromPicture(photo24Mp(), QStringLiteral("no undo"));
    // The arguments 10, 25, 100 and 400 become zooms of 0.1, 0.25, 1 and 4.
    showAt(state.range(0) / 100.0);
    view.setMouseTool(MouseTool::Rectangle);
    // One untimed render before the press, so the first timed repaint is not the first paint.
    view.viewport()->render(&g_backBuffer);
    const QPointF from(300, 200);
    sendMouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        // The offset cycles x through 600 to 799 and y through 400 to 549, so the band changes
        // size on every step; step 7 reaches (907, 607).
        sendMouse(QEvent::MouseMove, from + QPointF(600 + step % 200, 400 + step % 150),
                  Qt::NoButton, Qt::LeftButton);
        view.viewport()->render(&g_backBuffer);
        benchmark::DoNotOptimize(g_backBuffer.constBits());
        ++step;
    }
    view.setMouseTool(MouseTool::Hand);  // drops the shape: nothing drawn
    // Reads the zoom the view actually holds rather than the requested one.
    state.SetLabel(QStringLiteral("zoom %1").arg(view.zoom()).toStdString());
}
BENCHMARK(BM_RubberBandRepaint)
    ->Arg(10)
    ->Arg(25)
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond);

// One mouse move of a 2000x1500 overlay picture being dragged, and the repaint.
void BM_OverlayDragRepaint(benchmark::State& state) {
    ImageView& view = g_workspace->view();
    view.imaging().importer().fromPicture(photo24Mp(), QStringLiteral("no undo"));
    showAt(state.range(0) / 100.0);
    ImageOverlay& overlay = g_workspace->drawingMenu().overlay();
    // Places the overlay at the image point that lies under view point (100, 100).
    const QPoint start = view.viewToImage(QPointF(100, 100)).toPoint();
    overlay.setPosition(start);
    if (!overlay.start(g_overlayFile)) {
        state.SkipWithError("the overlay did not load");
        return;
    }
    view.viewport()->render(&g_backBuffer);
    // The grab point is 10 view pixels inside the overlay's top-left corner, so the press lands on
    // the overlay.
    const QPointF grab = overlay.viewRect().topLeft() + QPointF(10, 10);
    sendMouse(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        sendMouse(QEvent::MouseMove, grab + QPointF(step % 100, step % 70), Qt::NoButton,
                  Qt::LeftButton);
        view.viewport()->render(&g_backBuffer);
        benchmark::DoNotOptimize(g_backBuffer.constBits());
        ++step;
    }
    // Checked before the release. Step 0 moves by (0, 0), so with a single iteration no movement
    // is expected; that is why the check needs step > 1.
    const bool moved = overlay.position() != start;
    sendMouse(QEvent::MouseButtonRelease, grab, Qt::LeftButton, Qt::NoButton);
    if (step > 1 && !moved)
        state.SkipWithError("the overlay did not move");
    // Removes the overlay so the next zoom's run starts without it.
    overlay.cancel();
    state.SetLabel(QStringLiteral("zoom %1").arg(view.zoom()).toStdString());
}
BENCHMARK(BM_OverlayDragRepaint)
    ->Arg(10)
    ->Arg(25)
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed so that no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    // The archive lives in a temporary folder that is deleted when main returns.
    if (!archive::create(archive::pathIn(folder.path())))
        return 1;
    g_overlayFile = folder.filePath(QStringLiteral("logo.png"));
    photo(2000, 1500).save(g_overlayFile);
    ScriptedPrompts prompts;
    // The scripted prompts answer dialogs so that none blocks the benchmark run.
    installPrompts(&prompts);
    WindowRegistry& windows = startApplication(folder.path()).windows();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // The space key dismisses the splash window before the workspace is chosen.
    QApplication::sendEvent(windows.loaded<SplashWindow>(), &space);
    windows.get<StartWindow>().chooseWorkspace();
    g_workspace = &windows.get<WorkspaceWindow>();
    g_workspace->view().resize(1920, 1080);
    // Sized to the viewport, not to the 1920 x 1080 view, since the render target is the viewport.
    g_backBuffer =
        QImage(g_workspace->view().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // Called after QApplication, which removes the Qt arguments from argc and argv, so the
    // benchmark library parses only what remains.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    discardApplication();
    return 0;
}
