/*
 * Tests ImageView and its DisplayCache. The cache side covers block-averaging reductions, the
 * 8-bit display copy of 16-bit gray, nearest drawing and dropping background reductions of a
 * replaced picture. The view side covers fit and zoom arithmetic, mapping points between view and
 * image, the drawing, zoom and hand tools, the mouse and wheel signals, and the zoom window. The
 * helpers in the anonymous namespace build mouse events and send them straight to the viewport, so
 * no real pointer is needed. newImage makes a blank picture without an undo step, so each tool's
 * undo count starts at zero. Tests that read painted pixels call finishDisplay so pending
 * reductions are in before the pixels are checked.
 */
#include "support/Radiographs.h"
#include "workspace/view/DisplayCache.h"
#include "workspace/view/ImageView.h"
#include "workspace/view/ZoomWindow.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace quarzo;

namespace {

void sendMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    // The global position comes from the target's own mapping. sendEvent delivers the event
    // synchronously, so its effects are visible as soon as this returns.
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A press, moves and a release with the left button, in view pixels.
void drag(ImageView& view, QPointF from, QPointF to, int steps = 4) {
    QWidget* port = view.viewport();
    sendMouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Moves are spread evenly and the last one lands on the end point. With 4 steps from (150,150)
    // to (100,120) they fall at (137.5,142.5), (125,135), (112.5,127.5) and (100,120), with the
    // left button held; the release then reports no buttons.
    for (int i = 1; i <= steps; ++i)
        sendMouse(port, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton,
                  Qt::LeftButton);
    sendMouse(port, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void click(ImageView& view, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    // Press and release happen at the same point, so the drag tools see a zero-length gesture.
    sendMouse(view.viewport(), QEvent::MouseButtonPress, at, button, button);
    sendMouse(view.viewport(), QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

void newImage(ImageView& view, int w, int h, QRgb color = qRgb(255, 255, 255)) {
    // The "no undo" argument makes the new picture add no undo step, so tools start counting from
    // 0.
    QVERIFY(view.imaging().importer().FromNew(w, h, Color::fromRgba(color), 5,
                                              QStringLiteral("no undo")));
}

}  // namespace

class TestImageView : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void halvingAveragesBlocks() {
        // The worked block: red (0+100+200+100)/4 = 100, green (0+200+0+200)/4 = 100, blue
        // (0+40+40+40)/4 = 30. The odd column averages (10,20,30) with (30,40,50) to give
        // (20,30,40).
        QImage image(3, 2, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(0, 0, 0));
        image.setPixel(1, 0, qRgb(100, 200, 40));
        image.setPixel(0, 1, qRgb(200, 0, 40));
        image.setPixel(1, 1, qRgb(100, 200, 40));
        image.setPixel(2, 0, qRgb(10, 20, 30));  // odd column: averaged with itself
        image.setPixel(2, 1, qRgb(30, 40, 50));
        const QImage half = DisplayCache::halve(image);
        // An odd width rounds up, so 3 x 2 halves to 2 x 1.
        QCOMPARE(half.size(), QSize(2, 1));
        QCOMPARE(half.pixel(0, 0), qRgb(100, 100, 30));
        QCOMPARE(half.pixel(1, 0), qRgb(20, 30, 40));
    }

    void reductionsGoDownToOnePixel() {
        DisplayCache cache;
        QImage image(5, 3, QImage::Format_RGB32);
        image.fill(qRgb(8, 16, 24));
        cache.setSource(image);
        // Each side halves rounding up until both reach 1.
        QCOMPARE(cache.levelCount(), 4);  // 5x3, 3x2, 2x1, 1x1
        QCOMPARE(cache.level(3).size(), QSize(1, 1));
        QCOMPARE(cache.level(3).pixel(0, 0), qRgb(8, 16, 24));
        // A level past the last one gives the last level rather than failing.
        QCOMPARE(cache.level(99).size(), QSize(1, 1));
    }

    void sixteenBitGrayIsShownThroughAnEightBitCopy() {
        QImage gray(2, 1, QImage::Format_Grayscale16);
        reinterpret_cast<quint16*>(gray.scanLine(0))[0] = 0;
        reinterpret_cast<quint16*>(gray.scanLine(0))[1] = 65535;
        DisplayCache cache;
        cache.setSource(gray);
        QCOMPARE(cache.base().format(), QImage::Format_RGB32);
        // The highest 16-bit sample, 65535, becomes full white in the 8-bit copy.
        QCOMPARE(cache.base().pixel(1, 0), qRgb(255, 255, 255));
    }

    // A 12-bit radiograph on screen: its grays spread over the scale, its samples untouched; a
    // preview's fixed range shows an adjusted copy as the change it is.
    void aTwelveBitRadiographIsShownThroughItsRange() {
        // Built with preview options, which the comment above ties to a fixed display range.
        ImageView view(nullptr, ImagingOptions::preview());
        view.resize(300, 300);
        const QImage radiograph = testing::twelveBitRadiograph(600, 600);
        QVERIFY(view.imaging().importer().fromPicture(radiograph, QStringLiteral("no undo")));
        const QImage before = view.picture().copy();
        view.setFitStyle(ImageView::FitWhole);
        view.setAutoFit(true);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Let pending display work finish before grabbing, so the grab shows the final frame.
        view.finishDisplay();
        const QImage shown = view.viewport()->grab().toImage();
        const QRect middle(shown.width() / 4, shown.height() / 4, shown.width() / 2,
                           shown.height() / 2);
        // Over the middle half of the view, graySpread must reach at least 100. The value is
        // printed on failure.
        QVERIFY2(testing::graySpread(shown, middle) >= 100,
                 qPrintable(QString::number(testing::graySpread(shown, middle))));
        // Displaying through the range must leave the stored samples exactly as imported.
        QCOMPARE(view.picture(), before);

        // Through the range of a darker image, the same samples are shown brighter.
        view.setDisplayRange(DisplayRange{0, 2000});
        view.redisplay();
        view.finishDisplay();
        const QImage brighter = view.viewport()->grab().toImage();
        // The gray that grayPoint reads at 0.5 must rise by more than 40 over the first grab.
        QVERIFY(testing::grayPoint(brighter, 0.5, middle) >
                testing::grayPoint(shown, 0.5, middle) + 40);
    }

    // One value alone: shown as it is, never divided by an empty range.
    void anImageOfOneValueIsShownAsItIs() {
        QImage flat(8, 8, QImage::Format_Grayscale16);
        flat.fill(QColor::fromRgba64(3000, 3000, 3000));
        DisplayCache cache;
        cache.setSource(flat);
        // With a single sample value the range has zero width. The copy must then equal Qt's own
        // conversion of the pixel.
        QCOMPARE(cache.base().pixel(3, 3), flat.convertToFormat(QImage::Format_RGB32).pixel(3, 3));
    }

    void nearestDrawingKeepsPixelsSharp() {
        QImage image(2, 2, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(255, 0, 0));
        image.setPixel(1, 0, qRgb(0, 255, 0));
        image.setPixel(0, 1, qRgb(0, 0, 255));
        image.setPixel(1, 1, qRgb(255, 255, 255));
        DisplayCache cache;
        cache.setSource(image);
        QImage screen(8, 8, QImage::Format_RGB32);
        screen.fill(Qt::black);
        QPainter painter(&screen);
        // With the last argument false, each of the 2 x 2 source pixels fills a sharp 4 x 4 block
        // of the 8 x 8 target. So (3,3) and (4,3) fall on opposite sides of the first column
        // boundary.
        cache.draw(painter, QRectF(0, 0, 8, 8), screen.rect(), false);
        painter.end();
        QCOMPARE(screen.pixel(3, 3), qRgb(255, 0, 0));
        QCOMPARE(screen.pixel(4, 3), qRgb(0, 255, 0));
        QCOMPARE(screen.pixel(3, 4), qRgb(0, 0, 255));
        QCOMPARE(screen.pixel(7, 7), qRgb(255, 255, 255));
    }

    // Reductions made in the background for one picture never show up for the next one.
    void lateReductionsOfAnOldPictureAreDropped() {
        QObject receiver;
        int ready = 0;
        DisplayCache cache;
        // The handler counts how many times finished reductions are announced, with receiver as
        // its context object.
        cache.setLevelsReadyHandler(&receiver, [&] { ++ready; });
        QImage first(64, 64, QImage::Format_RGB32);
        first.fill(qRgb(0, 0, 255));
        QImage second(64, 64, QImage::Format_RGB32);
        second.fill(qRgb(255, 0, 0));
        QImage screen(8, 8, QImage::Format_RGB32);
        QPainter painter(&screen);
        cache.setSource(first);
        // Drawing 64 x 64 into 8 x 8 needs level 3 (64, 32, 16, 8), which starts a background
        // reduction of the blue picture.
        cache.draw(painter, QRectF(0, 0, 8, 8), screen.rect(), true);  // asks for level 3
        // Replacing the source before the blue levels arrive is what leaves them late.
        cache.setSource(second);
        cache.draw(painter, QRectF(0, 0, 8, 8), screen.rect(), true);
        painter.end();
        // The first frame of each picture came from its own full-size pixels.
        QCOMPARE(screen.pixel(4, 4), qRgb(255, 0, 0));
        cache.finishPendingLevels();
        // Only one announcement, for the red picture; the blue levels are dropped.
        QCOMPARE(ready, 1);
        QCOMPARE(cache.level(3).size(), QSize(8, 8));
        QCOMPARE(cache.level(3).pixel(4, 4), qRgb(255, 0, 0));
    }

    // After an image change the view paints the new pixels at once, from the full-size copy,
    // and paints again when the reductions for its zoom are in.
    void firstPaintAfterAChangeShowsTheNewPixels() {
        ImageView view;
        view.setFrameShape(QFrame::NoFrame);
        view.resize(102, 102);
        view.setAntialias(true);
        view.show();
        newImage(view, 1600, 1600, qRgb(255, 255, 255));
        // Style 1 fits the whole image, as in fitStyles_data.
        view.setFitStyle(1);
        view.setAutoFit(true);
        QImage screen(view.viewport()->size(), QImage::Format_RGB32);
        view.viewport()->render(&screen);
        // Finishing here gives the white picture its reductions, so the next paint could be
        // tempted to use stale ones.
        view.finishDisplay();
        QVERIFY(view.imaging().filters().Negative(std::nullopt, QStringLiteral("no undo")).ok());
        QSignalSpy painted(&view, &ImageView::painted);
        view.viewport()->render(&screen);
        // The spy is created after the filter, so it counts only the paint that follows the
        // change.
        QCOMPARE(painted.size(), 1);
        QCOMPARE(screen.pixel(50, 50), qRgb(0, 0, 0));
        view.finishDisplay();
        // QTRY_VERIFY keeps the event loop running until the second paint arrives, once the
        // reductions are in.
        QTRY_VERIFY(painted.size() >= 2);
        view.viewport()->render(&screen);
        QCOMPARE(screen.pixel(50, 50), qRgb(0, 0, 0));
    }

    // The 8-bit copy of 16-bit gray gives every sample the byte Qt's conversion gives it, on
    // rows enough for several bands and of a width that leaves tails in the vector loops.
    void sixteenBitDisplayCopyHasQtsBytes() {
        // A width of 331 leaves remainders in vector loops of any power-of-two width. 200 rows
        // cover several bands.
        QImage gray(331, 200, QImage::Format_Grayscale16);
        for (int y = 0; y < gray.height(); ++y) {
            auto* row = reinterpret_cast<quint16*>(gray.scanLine(y));
            for (int x = 0; x < gray.width(); ++x)
                row[x] = quint16(y * gray.width() + x);  // every value, 66200 samples
        }
        DisplayCache cache;
        cache.setSource(gray);
        // Compares the whole image, so every sample must get exactly Qt's byte.
        QCOMPARE(cache.base(), gray.convertToFormat(QImage::Format_RGB32));
    }

    // A changed 16-bit picture: its first paint shows the new pixels, never the old ones, and
    // so do the paints after its reductions are in.
    void firstPaintOfAChangedSixteenBitPictureShowsTheNewPixels() {
        ImageView view;
        view.setFrameShape(QFrame::NoFrame);
        view.resize(102, 102);
        view.setAntialias(true);
        view.show();
        QImage gray(1600, 1600, QImage::Format_Grayscale16);
        for (int y = 0; y < gray.height(); ++y) {
            auto* row = reinterpret_cast<quint16*>(gray.scanLine(y));
            for (int x = 0; x < gray.width(); ++x)
                row[x] = x < 800 ? 5000 : 60000;  // two values: black and white on screen
        }
        view.imaging().importer().fromPicture(gray);
        // The import keeps the 16-bit format rather than converting to 8 bits.
        QCOMPARE(view.picture().format(), QImage::Format_Grayscale16);
        view.setFitStyle(1);
        view.setAutoFit(true);
        QImage screen(view.viewport()->size(), QImage::Format_RGB32);
        view.viewport()->render(&screen);
        view.finishDisplay();
        // Fitting 1600 pixels into 102 puts the boundary at image column 800 near view column 51,
        // so 25 and 75 read the two halves.
        QCOMPARE(screen.pixel(25, 50), qRgb(0, 0, 0));
        QCOMPARE(screen.pixel(75, 50), qRgb(255, 255, 255));
        QVERIFY(view.imaging().filters().Negative(std::nullopt, QStringLiteral("no undo")).ok());
        QSignalSpy painted(&view, &ImageView::painted);
        view.viewport()->render(&screen);
        // Only the paint after the change is counted, and it already shows the inverted values.
        QCOMPARE(painted.size(), 1);
        QCOMPARE(screen.pixel(25, 50), qRgb(255, 255, 255));  // 65535 - 5000, the higher
        QCOMPARE(screen.pixel(75, 50), qRgb(0, 0, 0));        // 65535 - 60000
        view.finishDisplay();
        QTRY_VERIFY(painted.size() >= 2);
        view.viewport()->render(&screen);
        QCOMPARE(screen.pixel(25, 50), qRgb(255, 255, 255));
        QCOMPARE(screen.pixel(75, 50), qRgb(0, 0, 0));
    }

    void fitStyles_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("zoom");
        // A 400 x 100 image in a 202 x 202 view (200 x 200 inside the border).
        QTest::newRow("whole image") << 1 << 0.5;
        QTest::newRow("width") << 2 << 0.5;
        QTest::newRow("height") << 3 << 2.0;
    }
    void fitStyles() {
        QFETCH(int, style);
        QFETCH(double, zoom);
        ImageView view;
        view.setFrameShape(QFrame::NoFrame);
        view.resize(202, 202);
        view.show();
        newImage(view, 400, 100);
        // The spy is created before the style is set, so emissions from both setters are caught.
        QSignalSpy zoomed(&view, &ImageView::zoomChanged);
        view.setFitStyle(style);
        view.setAutoFit(true);
        QCOMPARE(view.zoom(), zoom);
        QVERIFY(!zoomed.isEmpty());
        // The last emission carries the final zoom as its first argument.
        QCOMPARE(zoomed.last().at(0).toDouble(), zoom);
    }

    void smallImageIsCentredAndPointsMapBothWays() {
        ImageView view;
        view.setFrameShape(QFrame::NoFrame);
        view.resize(300, 200);
        view.show();
        newImage(view, 100, 50);
        view.setZoom(1);
        QCOMPARE(view.imageOrigin(), QPointF(100, 75));  // (300 - 102) / 2 + 1
        // At zoom 1 with the origin at (100,75), the view point (110,80) maps to the image point
        // (10,5).
        QCOMPARE(view.viewToImage(QPointF(110, 80)), QPointF(10, 5));
        view.setZoom(2);
        // At zoom 2 the two mappings must invert each other exactly.
        QCOMPARE(view.imageToView(view.viewToImage(QPointF(123, 77))), QPointF(123, 77));
    }

    void zeroOrNegativeZoomIsRefused() {
        ImageView view;
        view.setZoom(1.5);
        // Zero and negative values are ignored, so the earlier 1.5 stays.
        view.setZoom(0);
        view.setZoom(-2);
        QCOMPARE(view.zoom(), 1.5);
    }

    void rectangleToolDrawsOneUndoStepAfterARubberBand() {
        ImageView view;
        view.setFrameShape(QFrame::NoFrame);
        view.resize(300, 300);
        view.show();
        newImage(view, 100, 100);
        view.setZoom(1);
        view.imaging().draw().settings().color = Qt::red;
        view.imaging().draw().settings().thickness = 1;
        // One-pixel, non-antialiased red makes the edge pixels exact colours that can be compared.
        view.imaging().draw().settings().antialias = 0;
        view.setMouseTool(MouseTool::Rectangle);
        const QPointF from = view.imageToView(QPointF(10, 10));
        const QPointF to = view.imageToView(QPointF(50, 40));

        QWidget* port = view.viewport();
        sendMouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendMouse(port, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        // While dragging, the shape is on the screen only.
        QCOMPARE(view.pendingShape().size(), 2);
        QCOMPARE(view.imaging().undoCount(), 0);
        QCOMPARE(view.imaging().image().pixel(10, 25).toRgba(), qRgb(255, 255, 255));
        sendMouse(port, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);

        // The release commits the rectangle as one undo step.
        QCOMPARE(view.imaging().undoCount(), 1);
        QVERIFY(view.pendingShape().isEmpty());
        // (10,25) lies on the left edge, between y = 10 and y = 40.
        QCOMPARE(view.imaging().image().pixel(10, 25).toRgba(), qRgb(255, 0, 0));
        QCOMPARE(view.imaging().image().pixel(30, 25).toRgba(), qRgb(255, 255, 255));  // no fill
        // Undo puts back the white pixel under the edge.
        QVERIFY(view.imaging().Undo());
        QCOMPARE(view.imaging().image().pixel(10, 25).toRgba(), qRgb(255, 255, 255));
    }

    void shapeToolsDrawWhereTheMouseWent_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QPoint>("inked");  // an image pixel the shape must cover
        // The line from (10,10) to (50,50) passes through (30,30).
        QTest::newRow("line") << int(MouseTool::Line) << QPoint(30, 30);
        // The ellipse inscribed in the box from 10 to 50 reaches its leftmost point at (10,30).
        QTest::newRow("ellipse") << int(MouseTool::Ellipse) << QPoint(10, 30);
        // The freehand path takes the drag's moves at 20, 30, 40 and 50 on both axes, so it passes
        // through (30,30).
        QTest::newRow("freehand") << int(MouseTool::Freehand) << QPoint(30, 30);
    }
    void shapeToolsDrawWhereTheMouseWent() {
        QFETCH(int, tool);
        QFETCH(QPoint, inked);
        ImageView view;
        view.resize(300, 300);
        view.show();
        newImage(view, 100, 100);
        view.setZoom(1);
        view.imaging().draw().settings().color = Qt::blue;
        view.imaging().draw().settings().thickness = 3;
        view.setMouseTool(MouseTool(tool));
        drag(view, view.imageToView(QPointF(10, 10)), view.imageToView(QPointF(50, 50)));
        QCOMPARE(view.imaging().undoCount(), 1);
        // The channels of the stored pixel are checked one by one, so the blue ink must be pure.
        QCOMPARE(view.imaging().image().pixel(inked.x(), inked.y()).blue, 255);
        QCOMPARE(view.imaging().image().pixel(inked.x(), inked.y()).red, 0);
    }

    // A right click leaves the polygon open; a click on its first corner closes it.
    void polygonIgnoresTheRightButton() {
        ImageView view;
        view.resize(300, 300);
        view.show();
        newImage(view, 100, 100);
        view.setZoom(1);
        view.imaging().draw().settings().fillStyle = 6;  // solid
        view.imaging().draw().settings().color = Qt::green;
        view.setMouseTool(MouseTool::Polygon);
        click(view, view.imageToView(QPointF(10, 10)));
        click(view, view.imageToView(QPointF(90, 10)));
        // Three clicks only collect corners; nothing is committed yet.
        click(view, view.imageToView(QPointF(50, 90)));
        QCOMPARE(view.imaging().undoCount(), 0);
        click(view, view.imageToView(QPointF(50, 50)), Qt::RightButton);
        QCOMPARE(view.imaging().undoCount(), 0);
        // (50,40) lies inside the triangle (10,10), (90,10), (50,90) but is still white.
        QCOMPARE(view.imaging().image().pixel(50, 40).toRgba(), qRgb(255, 255, 255));
        click(view, view.imageToView(QPointF(10, 10)));
        QCOMPARE(view.imaging().undoCount(), 1);
        // A click on the first corner closes the polygon, and it is filled as one undo step.
        QCOMPARE(view.imaging().image().pixel(50, 40).toRgba(), qRgb(0, 255, 0));
    }

    void zoomToolsAndHand() {
        ImageView view;
        view.setFrameShape(QFrame::NoFrame);
        view.resize(200, 200);
        view.show();
        newImage(view, 1000, 1000);
        view.setZoom(1);
        view.setMouseTool(MouseTool::Zoom);
        click(view, QPointF(100, 100));
        // With the Zoom tool a left click doubles the zoom and a right click halves it. ZoomOut
        // and ZoomIn each take one of those steps on a left click.
        QCOMPARE(view.zoom(), 2.0);
        click(view, QPointF(100, 100), Qt::RightButton);
        QCOMPARE(view.zoom(), 1.0);
        view.setMouseTool(MouseTool::ZoomOut);
        click(view, QPointF(100, 100));
        QCOMPARE(view.zoom(), 0.5);
        view.setMouseTool(MouseTool::ZoomIn);
        click(view, QPointF(100, 100));
        QCOMPARE(view.zoom(), 1.0);

        view.setMouseTool(MouseTool::Hand);
        const QPoint before = view.scrollOffset();
        drag(view, QPointF(150, 150), QPointF(100, 120));
        // The view scrolls opposite to the drag: the pointer moved by (-50,-30), so the offset
        // grows by (50,30).
        QCOMPARE(view.scrollOffset(), before + QPoint(50, 30));
        // Panning never adds an undo step.
        QCOMPARE(view.imaging().undoCount(), 0);

        view.setMouseTool(MouseTool::ZoomArea);
        drag(view, QPointF(50, 50), QPointF(100, 100));  // a quarter of the view's side
        // A 50-pixel square in a 200-pixel view at zoom 1 zooms by 200 / 50 = 4.
        QCOMPARE(view.zoom(), 4.0);
    }

    void mouseEventsReportButtonsAndWheelNotches() {
        ImageView view;
        view.resize(100, 100);
        view.show();
        QSignalSpy down(&view, &ImageView::mouseDown);
        QSignalSpy clicked(&view, &ImageView::clicked);
        click(view, QPointF(12, 34), Qt::RightButton);
        QCOMPARE(down.count(), 1);
        // The arguments are the button, 0 for the modifier argument, and the view coordinates of
        // the click.
        QCOMPARE(down.at(0), QVariantList({mouse::kRight, 0, 12, 34}));
        QCOMPARE(clicked.count(), 1);

        QSignalSpy wheel(&view, &ImageView::mouseWheel);
        // An angle delta of -120 is one notch towards the user.
        QWheelEvent event(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
        QCOMPARE(wheel.count(), 1);
        // One notch is reported as the system's lines per notch, negative for the downward turn.
        QCOMPARE(wheel.at(0).at(0).toInt(), -QApplication::wheelScrollLines());
    }

    void zoomWindowFollowsThePointer() {
        ImageView view;
        view.resize(200, 200);
        view.show();
        newImage(view, 100, 100);
        // The last argument sets the magnification to 8, which is read back below.
        view.showZoomWindow(-1, -1, -1, -1, 8);
        QVERIFY(view.zoomWindowVisible());
        sendMouse(view.viewport(), QEvent::MouseMove, view.imageToView(QPointF(20, 30)),
                  Qt::NoButton, Qt::NoButton);
        // The zoom window tracks the pointer in image coordinates, not view coordinates.
        QCOMPARE(view.zoomWindow()->trackedPoint(), QPointF(20, 30));
        QCOMPARE(view.zoomWindow()->magnification(), 8);
        view.hideZoomWindow();
        QVERIFY(!view.zoomWindowVisible());
    }
};

// QTEST_MAIN creates the application that the widgets in these tests need and runs each private
// slot.
QTEST_MAIN(TestImageView)
#include "test_image_view.moc"
