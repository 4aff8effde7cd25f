/*
 * Tests the workspace window's controls against its image view: the zoom box, the zoom-style list,
 * the mouse wheel, the mouse-tool list and check boxes, menus that follow whether an image is
 * shown, loading the record picture on activation, the sensor folder, error messages and the way
 * back to the start screen. init creates a test folder, installs ScriptedPrompts so messages are
 * recorded, starts the application on that folder and shows the workspace. cleanup undoes these
 * steps in reverse order. The helpers find controls by object name and drive them as a user would:
 * emitting activated, sending wheel events to the viewport, or typing into the zoom box and
 * pressing Return.
 */
#include "app/Application.h"
#include "app/ChoiceLabel.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "platform/ScriptedPrompts.h"
#include "records/data/Archive.h"
#include "records/data/PictureSurface.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include "support/TestFolder.h"

#include <QTemporaryDir>
#include <QtTest>
#include <QWheelEvent>

using namespace quarzo;

class TestWorkspace : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::TestFolder> m_folder;
    // The prompts object lives as long as the test object, across every application started in
    // init, so init clears its record before each test.
    ScriptedPrompts m_prompts;
    // Points into the registry of the application started in init; it is not owned here and is
    // replaced by each init.
    WindowRegistry* m_windows = nullptr;

    WorkspaceWindow& workspace() { return m_windows->get<WorkspaceWindow>(); }
    ImageView& view() { return workspace().view(); }
    template <typename W>
    W* child(const char* name) {
        // Returns null when no child has that name; callers dereference the result directly.
        return workspace().findChild<W*>(QString::fromLatin1(name));
    }
    QAction* menu(const char* name) {
        // menuAction is the action the menu bar shows for the menu, whose enabled state the tests
        // check.
        return workspace().findChild<QMenu*>(QString::fromLatin1(name))->menuAction();
    }
    void addImage(int w = 40, int h = 30) {
        // Without a "no undo" argument the new white image counts as an undo step, which
        // imageMenusAndMouseToolFollowTheImage relies on when it expects two steps.
        QVERIFY(view().imaging().importer().FromNew(w, h, Color::fromRgba(qRgb(255, 255, 255)), 5));
    }
    // As the user picks an entry of the list (also the one shown already).
    void chooseZoomStyle(int index) {
        QComboBox* style = child<QComboBox>("cmbZoomStyle");
        // setCurrentIndex alone does not emit activated, so it is emitted by hand to act as a
        // user's pick even when the index is already current.
        style->setCurrentIndex(index);
        Q_EMIT style->activated(index);
    }
    void turnWheel(int delta) {
        QWidget* port = view().viewport();
        const QPointF at = QRectF(port->rect()).center();
        // The vertical angle delta carries the turn, with no pixel delta; in Qt, 120 units is one
        // standard wheel notch.
        QWheelEvent event(at, port->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(port, &event);
    }
    void typeZoom(const QString& text) {
        QComboBox* zoom = child<QComboBox>("cmbZoom");
        // The text is committed only by the Return key in the box's line edit.
        zoom->setEditText(text);
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
    }

  private Q_SLOTS:
    void init() {
        m_folder = std::make_unique<testing::TestFolder>();
        installPrompts(&m_prompts);
        m_prompts.clearRecord();
        m_windows = &startApplication(m_folder->path()).windows();
        m_windows->show(workspace());
    }
    void cleanup() {
        // The application is discarded before prompts are uninstalled, and pending events run
        // before the next test starts.
        discardApplication();
        installPrompts(nullptr);
        QCoreApplication::processEvents();
    }

    void startState() {
        QCOMPARE(workspace().windowTitle(), QStringLiteral("Elaborazione immagini"));
        QCOMPARE(child<QComboBox>("cmbZoom")->currentText(), QStringLiteral("100%"));
        QCOMPARE(child<QComboBox>("cmbZoom")->count(), 8);
        QCOMPARE(child<QComboBox>("cmbMouseTool")->currentText(), QStringLiteral("Manina"));
        QCOMPARE(view().mouseTool(), MouseTool::Hand);
        QCOMPARE(child<QComboBox>("cmbZoomStyle")->currentIndex(), 1);
        // Automatic fit is on with fit style 1, matching index 1 of the zoom-style list.
        QVERIFY(view().autoFit());
        QCOMPARE(view().fitStyle(), 1);
        QCOMPARE(view().imaging().undoLevels(), 3);
        const DrawSettings& drawing = view().imaging().draw().settings();
        // The drawing antialias setting and the chkAntialias box are separate: the setting is 1
        // while the box starts unchecked.
        QCOMPARE(drawing.antialias, 1);
        QCOMPARE(drawing.thickness, 7);
        QCOMPARE(drawing.lineStyle, 0);
        QVERIFY(!child<QCheckBox>("chkAntialias")->isChecked());
        QVERIFY(!child<QCheckBox>("chkZoomWindow")->isChecked());
    }

    // The shown text has a leading space, as the box formats a zoom.
    void zoomBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("shown");
        QTest::newRow("150") << "150" << 1.5 << " 150%";
        QTest::newRow("150%") << "150%" << 1.5 << " 150%";
        // Trailing non-digits are ignored, so "150abc" still gives 1.5.
        QTest::newRow("150abc") << "150abc" << 1.5 << " 150%";
        QTest::newRow("12.5") << "12.5" << 0.125 << " 12.5%";
        // Not a usable zoom: the view keeps its zoom and the box shows it again.
        QTest::newRow("abc") << "abc" << 0.75 << " 75%";
        // Zero and negative values are rejected like text that is not a number.
        QTest::newRow("0") << "0" << 0.75 << " 75%";
        QTest::newRow("-5") << "-5" << 0.75 << " 75%";
    }
    void zoomBox() {
        QFETCH(QString, typed);
        QFETCH(double, zoom);
        QFETCH(QString, shown);
        addImage();
        // Setting 75% first makes the fallback for rejected input visible.
        typeZoom(QStringLiteral("75"));
        QCOMPARE(view().zoom(), 0.75);
        typeZoom(typed);
        QCOMPARE(view().zoom(), zoom);
        QCOMPARE(child<QComboBox>("cmbZoom")->currentText(), shown);
    }

    void choosingAZoomItem() {
        QComboBox* zoom = child<QComboBox>("cmbZoom");
        // Calling the signal stands in for a user picking index 4; the box then shows the
        // formatted text with its leading space.
        zoom->activated(4);  // "200%"
        QCOMPARE(view().zoom(), 2.0);
        QCOMPARE(zoom->currentText(), QStringLiteral(" 200%"));
    }

    void wheelZoomsWithinLimits_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("zoom");
        // A delta of 3 is one notch at 1.1 times in or 0.9 times out; for example, 0.0105 * 0.9 =
        // 0.00945 is raised to the 0.01 floor, and 990 * 1.1 = 1089 is cut to the 1000 ceiling.
        QTest::newRow("one notch in") << 1.0 << 3 << 1.1;
        QTest::newRow("one notch out") << 1.0 << -3 << 0.9;
        QTest::newRow("floor") << 0.0105 << -3 << 0.01;
        QTest::newRow("ceiling") << 990.0 << 3 << 1000.0;
    }
    void wheelZoomsWithinLimits() {
        QFETCH(double, start);
        QFETCH(int, delta);
        QFETCH(double, zoom);
        view().setZoom(start);
        view().mouseWheel(delta);
        QCOMPARE(view().zoom(), zoom);
        // The box text must match zoomText for the clamped value, not for the unclamped product.
        QCOMPARE(child<QComboBox>("cmbZoom")->currentText(), WorkspaceWindow::zoomText(zoom));
    }

    // A zoom by hand leaves automatic fit, and the box says so; choosing the fit again fits,
    // and images shown afterwards under automatic fit show whole.
    void zoomByHandAndTheZoomStyleBoxAgree_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("typed") << "typed";
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("zoom item") << "item";
    }
    void zoomByHandAndTheZoomStyleBoxAgree() {
        QFETCH(QString, how);
        QComboBox* style = child<QComboBox>("cmbZoomStyle");
        // 2400 by 1708 is larger than the viewport, so automatic fit picks a zoom below 1.
        addImage(2400, 1708);
        QVERIFY(view().autoFit());
        const double fitted = view().zoom();
        QVERIFY(fitted < 1);
        if (how == QLatin1String("typed"))
            typeZoom(QStringLiteral("100"));
        else if (how == QLatin1String("wheel"))
            turnWheel(120);
        else
            child<QComboBox>("cmbZoom")->activated(3);  // "100%"
        QVERIFY(view().zoom() != fitted);
        QVERIFY(!view().autoFit());
        QCOMPARE(style->currentText(), QStringLiteral("Nessun Adattamento"));

        // Choosing style 1 again brings back the same fitted zoom.
        chooseZoomStyle(1);
        QVERIFY(view().autoFit());
        QCOMPARE(view().zoom(), fitted);
        QCOMPARE(style->currentText(), QStringLiteral("Adattamento Automatico"));
        // A later, larger image is shown whole too.
        addImage(4800, 1000);
        QVERIFY(view().zoom() < fitted);
        const QSizeF shown = QSizeF(4800, 1000) * view().zoom();
        QVERIFY(shown.width() <= view().viewport()->width());
        QVERIFY(shown.height() <= view().viewport()->height());
    }

    // Choosing the entry the box shows already applies it again.
    void choosingTheShownZoomStyleAppliesIt() {
        addImage(2400, 1708);
        const double fitted = view().zoom();
        QComboBox* style = child<QComboBox>("cmbZoomStyle");
        // Style 0 turns fitting off so the manual zoom below sticks.
        chooseZoomStyle(0);
        view().setZoom(1.0);
        // Changing the index without activated leaves the zoom at 1.0.
        style->setCurrentIndex(1);  // shown, not chosen: nothing happens
        QCOMPARE(view().zoom(), 1.0);
        chooseZoomStyle(1);
        QCOMPARE(view().zoom(), fitted);
    }

    // Fine-resolution wheels and touchpads: three 40-unit turns zoom like one notch.
    void partsOfANotchAddUp() {
        addImage();
        chooseZoomStyle(0);
        view().setZoom(1.0);
        // Partial turns add up: 40 + 40 = 80 is short of 120 and leaves the zoom at 1.0; the third
        // turn reaches 120 and gives 1.1; then -60 - 60 = -120 is one notch out, giving 1.1 * 0.9.
        turnWheel(40);
        turnWheel(40);
        QCOMPARE(view().zoom(), 1.0);
        turnWheel(40);
        QCOMPARE(view().zoom(), 1.1);
        turnWheel(-60);
        turnWheel(-60);
        QCOMPARE(view().zoom(), 1.1 * 0.9);
    }

    void imageMenusAndMouseToolFollowTheImage() {
        const QList<QAction*> imageMenus = {
            menu("mnuFilters"),  menu("mnuEffetti"),
            menu("mnuImmagine"), menu("mnuDisegna"),
            menu("mnuCanali"),   workspace().findChild<QAction*>("mnuFileSaveAs")};
        for (QAction* a : imageMenus)
            QVERIFY(!a->isEnabled());
        QVERIFY(!child<QComboBox>("cmbMouseTool")->isEnabled());
        // File and Modifica stay enabled without an image.
        QVERIFY(menu("mnuFile")->isEnabled());
        QVERIFY(menu("mnuModifica")->isEnabled());

        addImage();
        for (QAction* a : imageMenus)
            QVERIFY(a->isEnabled());
        QVERIFY(child<QComboBox>("cmbMouseTool")->isEnabled());

        workspace().removeWorkingImage();
        QVERIFY(view().isEmpty());
        for (QAction* a : imageMenus)
            QVERIFY(!a->isEnabled());
        QVERIFY(!child<QComboBox>("cmbMouseTool")->isEnabled());
        // Adding the image and removing it are one undo step each, so the count is 2.
        QCOMPARE(view().imaging().undoCount(), 2);  // the removal is one step too
    }

    void rightClickOpensTheFileMenuWithTheHandOnly_data() {
        QTest::addColumn<int>("toolIndex");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("hand, right") << 0 << int(Qt::RightButton) << true;
        QTest::newRow("hand, left") << 0 << int(Qt::LeftButton) << false;
        QTest::newRow("crosshair, right") << 1 << int(Qt::RightButton) << false;
    }
    void rightClickOpensTheFileMenuWithTheHandOnly() {
        QFETCH(int, toolIndex);
        QFETCH(int, button);
        QFETCH(bool, opens);
        addImage();
        child<QComboBox>("cmbMouseTool")->setCurrentIndex(toolIndex);
        QMenu* file = workspace().findChild<QMenu*>(QStringLiteral("mnuFile"));
        QWidget* port = view().viewport();
        // The pressed button and the button state are the same, so the press is that button alone.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10),
                          port->mapToGlobal(QPointF(10, 10)), Qt::MouseButton(button),
                          Qt::MouseButton(button), Qt::NoModifier);
        QApplication::sendEvent(port, &press);
        QCOMPARE(file->isVisible(), opens);
        // The menu is hidden so a popup from one data row does not stay open into the next.
        file->hide();
    }

    void mouseToolListSetsTheViewsTool() {
        addImage();
        QComboBox* tools = child<QComboBox>("cmbMouseTool");
        // Entry i of the list maps to tool code codes[i]; the order of codes does not follow the
        // order of the list.
        const QList<int> codes = {2, 1, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12};
        QCOMPARE(tools->count(), codes.size());
        for (int i = 0; i < tools->count(); ++i) {
            tools->setCurrentIndex(i);
            QCOMPARE(int(view().mouseTool()), codes[i]);
        }
    }

    void zoomStyleAndCheckBoxes() {
        addImage();
        chooseZoomStyle(0);
        QVERIFY(!view().autoFit());
        // Style 3 turns automatic fit back on with fit style 3.
        chooseZoomStyle(3);
        QVERIFY(view().autoFit());
        QCOMPARE(view().fitStyle(), 3);
        child<QCheckBox>("chkAntialias")->setChecked(true);
        QVERIFY(view().antialias());
        child<QCheckBox>("chkZoomWindow")->setChecked(true);
        QVERIFY(view().zoomWindowVisible());
        child<QCheckBox>("chkZoomWindow")->setChecked(false);
        QVERIFY(!view().zoomWindowVisible());
    }

    void activationLoadsTheRecordPictureOnlyIntoAnEmptyView() {
        QImage stored(8, 6, QImage::Format_RGB32);
        stored.fill(qRgb(10, 20, 30));
        workspace().recordPicture().setPicture(stored);
        StartWindow& start = m_windows->get<StartWindow>();

        m_windows->show(start);
        // Showing the start window and then the workspace activates the workspace; with the view
        // empty, the stored 8 by 6 picture is loaded as one undo step.
        m_windows->show(workspace());  // activation with an empty view
        QVERIFY(!view().isEmpty());
        QCOMPARE(view().imaging().image().width(), 8);
        QCOMPARE(view().imaging().undoCount(), 1);
        QVERIFY(child<QComboBox>("cmbMouseTool")->isEnabled());

        // The 3 by 3 image replaces the loaded one without adding an undo step.
        QVERIFY(view().imaging().importer().FromNew(3, 3, Color::fromRgba(qRgb(0, 0, 0)), 5,
                                                    QStringLiteral("no undo")));
        m_windows->show(start);
        m_windows->show(workspace());  // the view holds an image: untouched
        QCOMPARE(view().imaging().image().width(), 3);
    }

    void sensorFolderIsCreatedAndASecondLoadIsSilent() {
        const QString folder = QDir(m_folder->path()).filePath(WorkspaceWindow::sensorFolderName());
        QVERIFY(QFileInfo(folder).isDir());
        // Unloading and then showing loads the workspace again; the folder already exists, so no
        // message is recorded.
        m_windows->unload(workspace());
        QCoreApplication::processEvents();
        m_windows->show(workspace());
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(m_prompts.messages().isEmpty());
    }

    void raiseErrorShowsDescriptionAndSource() {
        // The error with code 7 is shown, while the one with kIgnored is not, leaving exactly one
        // message.
        WorkspaceWindow::RaiseError(
            Error{7, QStringLiteral("Out of memory"), QStringLiteral("Resize")});
        WorkspaceWindow::RaiseError(
            Error{errors::kIgnored, QStringLiteral("x"), QStringLiteral("y")});
        QCOMPARE(m_prompts.messages().size(), 1);
        QCOMPARE(m_prompts.messages()[0].text,
                 QStringLiteral("Error: Out of memory\nSource: Resize"));
        QCOMPARE(m_prompts.messages()[0].icon, MessageIcon::Critical);
        QCOMPARE(m_prompts.messages()[0].title, QStringLiteral("Quarzo"));
    }

    void exitReturnsToTheStartScreen() {
        // Triggering Exit hides the workspace and shows the start window again.
        workspace().findChild<QAction*>(QStringLiteral("mnuFileExit"))->trigger();
        QVERIFY(!workspace().isVisible());
        QVERIFY(m_windows->get<StartWindow>().isVisible());
    }

    void startScreenWorkspaceChoiceEmptiesTheView() {
        addImage();
        QImage stored(4, 4, QImage::Format_RGB32);
        stored.fill(Qt::red);
        workspace().recordPicture().setPicture(stored);
        m_windows->hide(workspace());
        StartWindow& start = m_windows->get<StartWindow>();
        m_windows->show(start);
        // Choosing the workspace from the start screen both empties the view and clears the stored
        // record picture.
        start.chooseWorkspace();
        QVERIFY(workspace().isVisible());
        QVERIFY(view().isEmpty());
        QVERIFY(!workspace().recordPicture().hasPicture());
    }
};

QTEST_MAIN(TestWorkspace)
#include "test_workspace.moc"
