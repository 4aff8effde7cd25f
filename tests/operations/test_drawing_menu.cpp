/*
 * Qt Test suite for the drawing menu. It checks the captions of the menu and its submenus, the
 * check marks they start with, and how each entry changes both the imaging object's draw settings
 * and the view's on-screen drawing. Later tests draw shapes and place picture overlays by sending
 * synthetic mouse and key events through the fixture, then compare the ink in the image with what
 * the view showed. Actions are reached by object name, with an entry index in parentheses such as
 * "mnuOpacita(3)". init and cleanup give each test function a newly started application.
 */
#include "operations/drawing/DrawingMenu.h"
#include "operations/drawing/ImageOverlay.h"
#include "workspace/fullscreen/FullScreenWindow.h"

#include "operations/DrawingFixture.h"

#include <QComboBox>
#include <QMenu>

using namespace quarzo;

namespace {

// Captions come in menu order, and a submenu counts by its title, so "Setup" appears among the
// drawing entries.
QStringList captions(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << a->text();
    return texts;
}

// Lists only the checked captions, so an exclusive group should yield exactly one.
QStringList checkedEntries(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (a->isChecked())
            texts << a->text();
    return texts;
}

}  // namespace

class TestDrawingMenu : public QObject {
    Q_OBJECT
    testing::DrawingFixture f;

    QMenu* menu(const char* name) {
        // Searched recursively by object name among the workspace's children.
        return f.workspace().findChild<QMenu*>(QString::fromLatin1(name));
    }
    QComboBox* toolBox() {
        return f.workspace().findChild<QComboBox*>(QStringLiteral("cmbMouseTool"));
    }
    // The overlay belongs to the workspace's drawing menu and survives across overlay choices
    // within one test.
    ImageOverlay& overlay() { return f.workspace().drawingMenu().overlay(); }
    // A picture file of one colour in the test folder.
    QString pictureFile(int w, int h, QRgb color) {
        QImage picture(w, h, QImage::Format_ARGB32);
        picture.fill(color);
        const QString name = f.folderFile(QStringLiteral("overlay.png"));
        // Every call writes the same "overlay.png", so a second picture in a test replaces the
        // first on disk after the first has been loaded.
        picture.save(name);
        return name;
    }
    void chooseOverlay(const QString& fileName) {
        // The file name is queued as the next answer of the file prompt; the entry then shows its
        // explanation and asks for the file.
        f.prompts().fileNext(fileName);
        f.trigger(QStringLiteral("mnuImmagine"));
    }

  private Q_SLOTS:
    // Qt Test calls init before and cleanup after every test function, including each data row.
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void captionsAndStartChecks() {
        QCOMPARE(captions(menu("mnuDisegna")),
                 QStringList({"Setup", "Magnifier", "Poligono", "Ellisse", "Rettangolo",
                              "Mano Libera", "Immagine...", "Testo..."}));
        QCOMPARE(captions(menu("mnuSetup")),
                 QStringList({"Colore...", "Antialias", "Spessore", "Tratto", "Riempimento",
                              QString::fromUtf8("Opacità")}));
        QCOMPARE(captions(menu("mnuAntialias")),
                 QStringList({"Nulla (0)", "Poco (1)", "Medio (10)", "Molto (100)"}));
        QCOMPARE(captions(menu("mnuSpessore")), QStringList({"1", "2", "3", "4", "5", "6", "7", "8",
                                                             "9", "10", "15", "20", "30", "50"}));
        QCOMPARE(captions(menu("mnuTratto")), QStringList({"Pieno", "tratteggiato", "Punteggiato",
                                                           "Punto e linea", "Linea punto punto"}));
        QCOMPARE(captions(menu("mnuRiempimento")),
                 QStringList({"Nulla", "Orizzontale", "Verticale", " Diagonali \\\\\\",
                              "Diagonal i///", "Croce", "Diagonale Croce", "Pieno"}));
        QCOMPARE(captions(menu("mnuOpacita")), QStringList({"100%", "90%", "80%", "70%", "60%",
                                                            "50%", "40%", "30%", "20%", "10%"}));

        // Each exclusive group starts with exactly one entry checked.
        QCOMPARE(checkedEntries(menu("mnuAntialias")), QStringList({"Poco (1)"}));
        QCOMPARE(checkedEntries(menu("mnuSpessore")), QStringList({"7"}));
        QCOMPARE(checkedEntries(menu("mnuTratto")), QStringList({"Pieno"}));
        QCOMPARE(checkedEntries(menu("mnuRiempimento")), QStringList({"Nulla"}));
        QCOMPARE(checkedEntries(menu("mnuOpacita")), QStringList({"50%"}));
        QVERIFY(menu("mnuTratto")->menuAction()->isEnabled());

        // The start settings, on the drawing and on the rubber band; no alpha is applied.
        QCOMPARE(f.drawing().antialias, 1);
        QCOMPARE(f.drawing().thickness, 7);
        QCOMPARE(f.drawing().lineStyle, 0);
        // The checked 50 % entry is not reflected here: alpha starts at 255.
        QCOMPARE(f.drawing().alpha, 255);
        QCOMPARE(f.view().screenDrawing().thickness, 7);
        QCOMPARE(f.view().screenDrawing().lineStyle, 0);
    }

    void opacityEntries_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("alpha");
        // Each alpha is 255 times the percentage with halves rounded to the even neighbour: 90 %
        // gives 229.5 → 230, 70 % gives 178.5 → 178, 50 % gives 127.5 → 128.
        const int alphas[] = {255, 230, 204, 178, 153, 128, 102, 76, 51, 26};
        for (int i = 0; i < 10; ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1%").arg(100 - 10 * i))) << i << alphas[i];
    }
    void opacityEntries() {
        QFETCH(int, entry);
        QFETCH(int, alpha);
        f.trigger(QStringLiteral("mnuOpacita(%1)").arg(entry));
        QCOMPARE(f.drawing().alpha, alpha);
        QCOMPARE(checkedEntries(menu("mnuOpacita")),
                 QStringList({QStringLiteral("%1%").arg(100 - 10 * entry)}));
    }

    void antialiasEntries_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("level");
        QTest::newRow("Nulla (0)") << 0 << 0;
        QTest::newRow("Poco (1)") << 1 << 1;
        QTest::newRow("Medio (10)") << 2 << 10;
        QTest::newRow("Molto (100)") << 3 << 100;
    }
    void antialiasEntries() {
        QFETCH(int, entry);
        QFETCH(int, level);
        // Triggering the opposite entry first means the level and check mark must really move,
        // even for entry 1, which is already checked at start.
        f.trigger(QStringLiteral("mnuAntialias(%1)").arg(3 - entry));  // another one first
        f.trigger(QStringLiteral("mnuAntialias(%1)").arg(entry));
        QCOMPARE(f.drawing().antialias, level);
        // Exactly one entry stays checked after two triggers.
        QCOMPARE(checkedEntries(menu("mnuAntialias")).size(), 1);
    }

    void thicknessEnablesStrokeOnlyAtOne() {
        QMenu* stroke = menu("mnuTratto");
        // Any thickness above 1 disables the stroke submenu, and going back to 1 enables it again.
        f.trigger(QStringLiteral("mnuSpessore(1)"));  // "2"
        QCOMPARE(f.drawing().thickness, 2);
        QCOMPARE(f.view().screenDrawing().thickness, 2);
        QVERIFY(!stroke->menuAction()->isEnabled());
        f.trigger(QStringLiteral("mnuSpessore(0)"));  // "1"
        QCOMPARE(f.drawing().thickness, 1);
        QVERIFY(stroke->menuAction()->isEnabled());
        f.trigger(QStringLiteral("mnuSpessore(13)"));  // "50"
        QCOMPARE(f.drawing().thickness, 50);
        QVERIFY(!stroke->menuAction()->isEnabled());
    }

    void strokeAndFillGoToBothObjects() {
        // The stroke entry index is also the stored line style.
        f.trigger(QStringLiteral("mnuTratto(4)"));
        QCOMPARE(f.drawing().lineStyle, 4);
        QCOMPARE(f.view().screenDrawing().lineStyle, 4);
        f.trigger(QStringLiteral("mnuRiempimento(3)"));  // " Diagonali \\\"
        // Fill entries 3 and 0 store 2 and -1, so the fill style is not the entry index.
        QCOMPARE(f.drawing().fillStyle, 2);
        QCOMPARE(f.view().screenDrawing().fillStyle, 2);
        f.trigger(QStringLiteral("mnuRiempimento(0)"));
        QCOMPARE(f.drawing().fillStyle, -1);
    }

    void colourChooser() {
        // A colour answer is applied; an empty answer stands for a cancelled dialog and leaves the
        // colour unchanged without any message.
        f.prompts().colorNext(QColor(10, 20, 30));
        f.trigger(QStringLiteral("mnuColore"));
        QCOMPARE(f.drawing().color, QColor(10, 20, 30));
        f.prompts().colorNext(std::nullopt);  // cancelled
        f.trigger(QStringLiteral("mnuColore"));
        QCOMPARE(f.drawing().color, QColor(10, 20, 30));
        QVERIFY(f.prompts().messages().isEmpty());
    }

    void toolEntries_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("item");
        // The tool actions use indices 7 to 11, and their order differs from the menu: Rettangolo
        // is 8 and Ellisse 9, although the menu lists Ellisse first.
        QTest::newRow("Magnifier") << 11 << int(MouseTool::Magnifier) << "Magnifier";
        QTest::newRow("Poligono") << 7 << int(MouseTool::Polygon) << "Poligono";
        QTest::newRow("Ellisse") << 9 << int(MouseTool::Ellipse) << "Ellisse";
        QTest::newRow("Rettangolo") << 8 << int(MouseTool::Rectangle) << "Rettangolo";
        QTest::newRow("Mano Libera") << 10 << int(MouseTool::Freehand) << "Mano Libera";
    }
    void toolEntries() {
        QFETCH(int, entry);
        QFETCH(int, tool);
        QFETCH(QString, item);
        QAction* action = f.action(QStringLiteral("mnuTool(%1)").arg(entry));
        QVERIFY(action);
        QCOMPARE(action->text(), item);
        action->trigger();
        QCOMPARE(int(f.view().mouseTool()), tool);
        // The tool combo box follows the menu choice.
        QCOMPARE(toolBox()->currentText(), item);
    }

    // The shape lands at the image pixels the rubber band showed, at 25 % and scrolled.
    void rectangleAtQuarterZoomLandsWhereTheRubberBandWas() {
        // At 25 % the 3000×2400 image is 750×600 view pixels; thickness 1 and no antialias keep
        // the edges sharp.
        f.newImage(3000, 2400);
        f.zoomAndScroll(0.25, QPoint(120, 60));
        f.trigger(QStringLiteral("mnuSpessore(0)"));
        f.trigger(QStringLiteral("mnuAntialias(0)"));
        f.drawing().color = Qt::red;
        f.trigger(QStringLiteral("mnuTool(8)"));
        // Grabbed before the press, so the later difference contains only the rubber band.
        const QImage before = f.grabView();
        const QPointF from(60.0, 50.0), to(200.0, 150.0);
        f.press(from);
        f.moveHeld(to);
        // Grabbed while the button is still held: the differing pixels are the rubber band, before
        // anything is committed.
        const QRect band = testing::DrawingFixture::changedBounds(before, f.grabView());
        f.release(to);
        // Committing the rectangle records exactly one undo step.
        QCOMPARE(f.imaging().undoCount(), 1);

        const QRect drawn =
            testing::DrawingFixture::inkBounds(f.imaging().image(), qRgb(255, 255, 255));
        // One is added because QRect::bottomRight is inclusive while the mapped rectangle needs an
        // exclusive corner.
        const QRectF shown(f.view().viewToImage(band.topLeft()),
                           f.view().viewToImage(band.bottomRight() + QPoint(1, 1)));
        // One view pixel is four image pixels.
        QVERIFY2(qAbs(drawn.left() - shown.left()) <= 4 && qAbs(drawn.top() - shown.top()) <= 4 &&
                     qAbs(drawn.right() + 1 - shown.right()) <= 4 &&
                     qAbs(drawn.bottom() + 1 - shown.bottom()) <= 4,
                 qPrintable(QStringLiteral("drawn %1,%2 %3x%4, shown %5,%6 %7x%8")
                                .arg(drawn.x())
                                .arg(drawn.y())
                                .arg(drawn.width())
                                .arg(drawn.height())
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())));
        // And where the pointer went: view (60, 50) is image (240 + 120 * 4 ...) by the mapping.
        const QPointF corner = f.view().viewToImage(from);
        // The top left of the ink must also be within one image pixel of the mapped press point.
        QVERIFY(qAbs(drawn.left() - corner.x()) <= 1 && qAbs(drawn.top() - corner.y()) <= 1);
    }

    void polygonClosesOnDoubleClickWithoutFullScreen() {
        f.newImage(200, 200);
        f.view().setZoom(1);
        // Fill and colour are set directly on the settings, bypassing the menu.
        f.drawing().fillStyle = 6;
        f.drawing().color = Qt::green;
        f.trigger(QStringLiteral("mnuTool(7)"));
        // Two clicks add vertices; the double click adds the last one and closes the polygon.
        f.click(f.view().imageToView(QPointF(20, 20)));
        f.click(f.view().imageToView(QPointF(180, 20)));
        f.doubleClick(f.view().imageToView(QPointF(100, 180)));
        QCOMPARE(f.imaging().undoCount(), 1);
        // Image (100, 60) lies inside the triangle: at y = 60 the left edge is at x = 20 +
        // 40·80/160 = 40 and the right at 160.
        QCOMPARE(f.imaging().image().pixel(100, 60).toRgba(), qRgb(0, 255, 0));
        QVERIFY(f.workspace().isVisible());
        // Unlike an overlay merge, closing a polygon must not bring up the full-screen window.
        QVERIFY(!f.windows().loaded<FullScreenWindow>() ||
                !f.windows().loaded<FullScreenWindow>()->isVisible());
    }

    void polygonClosesOnEnterAndEscCancels() {
        f.newImage(200, 200);
        f.view().setZoom(1);
        f.trigger(QStringLiteral("mnuTool(7)"));
        f.click(f.view().imageToView(QPointF(20, 20)));
        f.click(f.view().imageToView(QPointF(180, 20)));
        f.click(f.view().imageToView(QPointF(100, 180)));
        // Escape drops the pending vertices and records nothing.
        f.key(Qt::Key_Escape);
        QVERIFY(f.view().pendingShape().isEmpty());
        QCOMPARE(f.imaging().undoCount(), 0);
        f.click(f.view().imageToView(QPointF(20, 20)));
        f.click(f.view().imageToView(QPointF(180, 20)));
        f.click(f.view().imageToView(QPointF(100, 180)));
        // Return closes the same triangle and commits it as one step.
        f.key(Qt::Key_Return);
        QCOMPARE(f.imaging().undoCount(), 1);
        QVERIFY(f.view().pendingShape().isEmpty());
    }

    void overlayExplainsAndACancelledDialogChangesNothing() {
        f.newImage(100, 100);
        // With no answer queued, only the explanation message is shown, and the tool and mode stay
        // unchanged.
        f.trigger(QStringLiteral("mnuImmagine"));  // the file dialog answers "cancelled"
        QCOMPARE(f.prompts().messages().size(), 1);
        const auto& message = f.prompts().messages().first();
        QCOMPARE(message.text, QStringLiteral("Seleziona un'immagine da sovrapporre, definisci "
                                              "la posizione col mouse, doppio click per "
                                              "finalizzare."));
        QCOMPARE(message.title, QStringLiteral("Quarzo"));
        QCOMPARE(message.icon, MessageIcon::Information);
        QVERIFY(!overlay().DragDemo());
        // Hand is the tool a fresh workspace has.
        QCOMPARE(f.view().mouseTool(), MouseTool::Hand);
    }

    void overlayWithABadFileKeepsModeAndTool() {
        f.newImage(100, 100);
        f.trigger(QStringLiteral("mnuTool(8)"));
        const QString bad = f.folderFile(QStringLiteral("bad.png"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file exists but does not decode as a picture.
        file.write("not a picture");
        file.close();
        chooseOverlay(bad);
        QVERIFY(!overlay().DragDemo());
        QCOMPARE(f.view().mouseTool(), MouseTool::Rectangle);
        QVERIFY(toolBox()->isEnabled());
        // The explanation comes first and the load error second.
        QCOMPARE(f.prompts().messages().size(), 2);
        QCOMPARE(f.prompts().messages().last().icon, MessageIcon::Critical);
        QVERIFY(f.prompts().messages().last().text.startsWith(QStringLiteral("Error: ")));
    }

    void secondOverlayKeepsTheToolSavedFirst() {
        f.newImage(100, 100);
        f.trigger(QStringLiteral("mnuTool(8)"));
        chooseOverlay(pictureFile(10, 10, qRgb(0, 0, 255)));
        // Overlay mode takes the mouse tool away and disables the tool box.
        QVERIFY(overlay().DragDemo());
        QCOMPARE(f.view().mouseTool(), MouseTool::None);
        QVERIFY(!toolBox()->isEnabled());
        // The tool entries of the menu cannot change the tool meanwhile.
        f.trigger(QStringLiteral("mnuTool(9)"));
        QCOMPARE(f.view().mouseTool(), MouseTool::None);
        chooseOverlay(pictureFile(12, 8, qRgb(0, 255, 0)));
        QVERIFY(overlay().DragDemo());
        // A second choice in mode must keep Rectangle as the saved tool rather than the None that
        // is current.
        QCOMPARE(overlay().savedTool(), MouseTool::Rectangle);
        // Width 12 shows the second picture replaced the first.
        QCOMPARE(f.workspace().overlayImage().image().width(), 12);
        f.key(Qt::Key_Escape);  // leaves without merging
        QVERIFY(!overlay().DragDemo());
        // Leaving restores the saved tool and the tool box.
        QCOMPARE(f.view().mouseTool(), MouseTool::Rectangle);
        QVERIFY(toolBox()->isEnabled());
        QCOMPARE(f.imaging().undoCount(), 0);
    }

    void onlyAPressStrictlyInsideDrags_data() {
        QTest::addColumn<QPointF>("offset");  // from the picture's top left corner, view pixels
        QTest::addColumn<bool>("drags");
        QTest::newRow("inside") << QPointF(5, 5) << true;
        // A press exactly on the left edge, at offset 0, does not count as inside.
        QTest::newRow("on the edge") << QPointF(0, 5) << false;
        QTest::newRow("on the frame") << QPointF(-2, 5) << false;
        QTest::newRow("outside") << QPointF(-10, -10) << false;
    }
    void onlyAPressStrictlyInsideDrags() {
        QFETCH(QPointF, offset);
        QFETCH(bool, drags);
        f.newImage(400, 400);
        f.view().setZoom(1);
        // The position is set before choosing, so the picture appears there, in image pixels.
        overlay().setPosition(QPoint(50, 60));
        chooseOverlay(pictureFile(40, 30, qRgb(0, 0, 255)));
        const QPointF corner = overlay().viewRect().topLeft();
        QCOMPARE(corner, f.view().imageToView(QPointF(50, 60)));
        f.press(corner + offset);
        QCOMPARE(overlay().isDragging(), drags);
        f.moveHeld(corner + offset + QPointF(20, 10));
        f.release(corner + offset + QPointF(20, 10));
        QVERIFY(!overlay().isDragging());
        // At zoom 1 a drag of (20, 10) view pixels moves the picture from (50, 60) to (70, 70); a
        // press outside leaves it in place.
        QCOMPARE(overlay().position(), drags ? QPoint(70, 70) : QPoint(50, 60));
    }

    // Dragged at 50 % and scrolled, the picture lands where it was seen; the full-screen view
    // that the double click opens shows it merged.
    void overlayMergesWhereItWasSeenThenFullScreen() {
        // At 50 % the 40×20 picture shows as 20×10 view pixels, and a drag of (30, 15) view pixels
        // moves it 60 by 30 image pixels: (300, 250) becomes (360, 280).
        f.newImage(2000, 1600);
        f.zoomAndScroll(0.5, QPoint(100, 80));
        overlay().setPosition(QPoint(300, 250));
        chooseOverlay(pictureFile(40, 20, qRgb(0, 0, 255)));
        const QImage before = f.grabView();
        const QPointF grab = overlay().viewRect().center();
        QCOMPARE(QColor(before.pixel(grab.toPoint())), QColor(0, 0, 255));  // seen where it was put
        f.press(grab);
        f.moveHeld(grab + QPointF(30, 15));
        f.release(grab + QPointF(30, 15));
        QCOMPARE(overlay().position(), QPoint(360, 280));  // 2 image pixels a view pixel
        // The frame and the picture on the screen.
        const QImage shown = f.grabView();
        const QRectF r = overlay().viewRect();
        QCOMPARE(r.size(), QSizeF(20, 10));
        QCOMPARE(QColor(shown.pixel(r.center().toPoint())), QColor(0, 0, 255));
        // The old grab point now lies outside the moved picture, since it moved 30 view pixels
        // right and is 20 wide.
        QVERIFY(QColor(shown.pixel(grab.toPoint())) != QColor(0, 0, 255));  // gone from there
        // Two view pixels left of the picture is the red frame.
        QCOMPARE(QColor(shown.pixel(QPointF(r.left() - 2, r.center().y()).toPoint())),
                 QColor(255, 0, 0));

        f.doubleClick(grab + QPointF(30, 15));
        QVERIFY(!overlay().DragDemo());
        // The double click merges the picture and restores the saved tool, which here is the
        // starting Hand.
        QCOMPARE(f.view().mouseTool(), MouseTool::Hand);
        QCOMPARE(f.imaging().undoCount(), 1);
        const QRect ink =
            testing::DrawingFixture::inkBounds(f.imaging().image(), qRgb(255, 255, 255));
        // The merged ink covers exactly the picture's 40×20 image pixels at its final position.
        QCOMPARE(ink, QRect(360, 280, 40, 20));
        auto* fullScreen = f.windows().loaded<FullScreenWindow>();
        QVERIFY(fullScreen && fullScreen->isVisible());
        // Image (370, 285) lies inside the merged picture.
        QCOMPARE(fullScreen->view().imaging().image().pixel(370, 285).toRgba(), qRgb(0, 0, 255));

        // The next picture starts where this one was merged.
        fullScreen->backToWorkspace();
        chooseOverlay(pictureFile(5, 5, qRgb(0, 255, 0)));
        // The overlay keeps the position of its last merge for the next picture.
        QCOMPARE(overlay().position(), QPoint(360, 280));
    }
};

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDrawingMenu)
#include "test_drawing_menu.moc"
