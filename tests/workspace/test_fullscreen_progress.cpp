/*
 * Drives the workspace's full-screen view and its progress window through a WindowsFixture that
 * init builds fresh for each test and cleanup destroys, so no window state carries from one test
 * to the next. The full-screen tests load a picture and open the view, either with the
 * quick-action button or with a double click. They then check the copy the view gets, the
 * clipboard and the way back to the workspace. The progress tests emit the main view's progress
 * signal directly, as an imaging run does, and after each report read the window's title, the
 * filled width, its visibility and whether the workspace is enabled. Two tests run real operations
 * and check that the workspace is enabled again after a cancel and after a failure.
 */
#include "WindowsFixture.h"

#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "core/Colors.h"
#include "core/Twips.h"
#include "imaging/ImagingErrors.h"
#include "workspace/fullscreen/FullScreenWindow.h"
#include "workspace/progress/ProgressWindow.h"
#include "workspace/quickactions/QuickActionPanel.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace quarzo;
using namespace quarzo::testing;

class TestFullScreenAndProgress : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowsFixture> m_f;

    WindowsFixture& f() { return *m_f; }
    WorkspaceWindow& workspace() { return f().workspace(); }
    ImageView& view() { return workspace().view(); }
    // Can return null: emptyViewOpensNothing expects null when nothing was opened. After a close
    // the object still exists, only hidden. progressWindow below uses get and is dereferenced
    // without a check.
    FullScreenWindow* giga() { return f().windows().loaded<FullScreenWindow>(); }
    ProgressWindow& progressWindow() { return f().windows().get<ProgressWindow>(); }
    template <typename W>
    W* progressChild(const char* name) {
        // Looks children up by objectName. findChild gives null when no child has that name and
        // type.
        return progressWindow().findChild<W*>(QString::fromLatin1(name));
    }
    // The filled part is a child of this bar. Its width follows the percent as a share of the
    // bar's width.
    QWidget* bar() { return progressChild<QWidget>("picProgress"); }
    QWidget* filled() { return progressChild<QWidget>("picInner"); }
    // One progress report of the main view, as the engine makes it; returns the cancel flag.
    bool report(int percent, const QString& text = QStringLiteral("Gamma")) {
        // The signal carries cancel by reference, so a receiver connected directly can set it
        // before Q_EMIT returns. Starting from false means a true result can only come from a
        // receiver.
        bool cancel = false;
        Q_EMIT view().progress(percent, text, cancel);
        return cancel;
    }
    void clickScreen() {
        // Tests use the lvButtons_H6 quick action as the "Screen" button.
        workspace().quickActions().button(QStringLiteral("lvButtons_H6"))->click();
    }
    void doubleClick(ImageView& on) {
        // Double-clicks the centre of the viewport with no modifiers.
        QTest::mouseDClick(on.viewport(), Qt::LeftButton, {}, on.viewport()->rect().center());
    }
    static QImage tallRamp(int width, int height) {
        // Channels wrap at 256, so any size gives valid colours that differ from row to row and
        // from column to column.
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        return image;
    }

    // The two ways to the full-screen view: the "Screen" button and a double click on the view.
    static void waysToOpen() {
        // Shared data column for the two _data slots below, so each of those tests runs once per
        // way of opening.
        QTest::addColumn<bool>("byDoubleClick");
        QTest::newRow("Screen") << false;
        QTest::newRow("double click on the view") << true;
    }

  private Q_SLOTS:
    void init() {
        m_f = std::make_unique<WindowsFixture>();
        // The workspace must be chosen before any test can reach the view or the quick actions.
        f().start().chooseWorkspace();
    }
    // Destroying the fixture closes every window the test opened, including a hidden full-screen
    // one.
    void cleanup() { m_f.reset(); }

    void screenShowsTheImageAloneAndComesBack_data() { waysToOpen(); }
    void screenShowsTheImageAloneAndComesBack() {
        QFETCH(bool, byDoubleClick);
        const QImage picture = WindowsFixture::sampleImage(3, 30, 20);
        // Without the "no undo" argument the import leaves one undo step, hence the count of 1
        // checked below.
        QVERIFY(view().imaging().importer().fromPicture(picture));
        // The clipboard holds only text beforehand, so the image found there afterwards must come
        // from opening the full-screen view.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        if (byDoubleClick)
            doubleClick(view());
        else
            clickScreen();

        QVERIFY(giga());
        QVERIFY(giga()->isVisible());
        QVERIFY(!workspace().isVisible());
        QVERIFY(samePixels(QGuiApplication::clipboard()->image(), picture));
        ImageView& gigaView = giga()->view();
        QCOMPARE(gigaView.objectName(), QStringLiteral("GigaView"));
        QVERIFY(samePixels(gigaView.picture(), picture));
        // The full-screen view has its own imaging with its own single undo step, separate from
        // the working image.
        QCOMPARE(gigaView.imaging().undoCount(), 1);
        QVERIFY(gigaView.autoFit());
        // The working image is untouched.
        QVERIFY(samePixels(view().picture(), picture));
        QCOMPARE(view().imaging().undoCount(), 1);

        // A double click on the full-screen view is the way back to the workspace.
        doubleClick(gigaView);
        QVERIFY(!giga()->isVisible());
        QVERIFY(workspace().isVisible());
        // Going back keeps the picture on the clipboard.
        QVERIFY(samePixels(QGuiApplication::clipboard()->image(), picture));
        QVERIFY(f().prompts().messages().isEmpty());
    }

    void fullScreenLook() {
        QVERIFY(view().imaging().importer().fromPicture(WindowsFixture::sampleImage(1)));
        clickScreen();
        FullScreenWindow* window = giga();
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("FrmGiga"));
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window->windowFlags() & Qt::Tool);  // not in the task bar
        QVERIFY(window->windowState() & Qt::WindowMaximized);
        // The window background and the view's back colour must be the same value.
        QCOMPARE(window->palette().color(QPalette::Window), colorFromBgr(0x00C00000));
        ImageView& gigaView = window->view();
        QCOMPARE(gigaView.geometry(), twipsRect(0, 0, 15255, 11295));
        QCOMPARE(gigaView.backColor(), colorFromBgr(0x00C00000));
        QCOMPARE(gigaView.frameShape(), QFrame::NoFrame);
        // Fit comes back on at each activation.
        gigaView.setAutoFit(false);
        doubleClick(gigaView);
        clickScreen();
        QVERIFY(gigaView.autoFit());
    }

    // Closed by the system (it has no close box): the workspace comes back.
    void closingTheFullScreenViewReturns() {
        QVERIFY(view().imaging().importer().fromPicture(WindowsFixture::sampleImage(2)));
        clickScreen();
        // Calls close directly, as the system would.
        giga()->close();
        // Closing only hides the window; the object stays registered.
        QVERIFY(giga() && !giga()->isVisible());
        QVERIFY(workspace().isVisible());
    }

    void emptyViewOpensNothing_data() { waysToOpen(); }
    void emptyViewOpensNothing() {
        QFETCH(bool, byDoubleClick);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        if (byDoubleClick)
            doubleClick(view());
        else
            clickScreen();
        // With no picture loaded, neither way of opening creates the window.
        QVERIFY(!giga());
        QVERIFY(workspace().isVisible());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        // Only text was set, so no image may have been put on the clipboard.
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
    }

    void progressWindowLayout() {
        ProgressWindow& window = progressWindow();
        QCOMPARE(window.objectName(), QStringLiteral("frmProgress"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Avanzamento"));
        QCOMPARE(window.size(), twipsSize(4350, 1185));
        QVERIFY(window.windowFlags() & Qt::Tool);
        // The title bar offers no close button.
        QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(bar()->geometry(), twipsRect(90, 420, 4155, 135));
        // Before any run the filled part is one pixel wide at the bar's origin, with the bar's
        // full height.
        QCOMPARE(filled()->geometry(), QRect(0, 0, 1, bar()->height()));
        auto* text = progressChild<QLabel>("lblProgressText");
        QCOMPARE(text->geometry(), twipsRect(24, 72, 4296, 228));
        QVERIFY(text->isHidden());
        auto* cancel = progressChild<QPushButton>("btnCancel");
        QCOMPARE(cancel->text(), QStringLiteral("&Annulla"));
        QCOMPARE(cancel->geometry(), twipsRect(1325, 720, 1695, 375));
        // The window stays hidden until the first report.
        QVERIFY(!window.isVisible());
    }

    void aRunDisablesTheWorkspaceUntilItEnds() {
        // A report at 0 starts a run: it shows the window and disables the workspace. At 0 the
        // title carries no percent.
        QVERIFY(!report(0, QStringLiteral("Sharpen")));
        ProgressWindow& window = progressWindow();
        QVERIFY(window.isVisible());
        QVERIFY(!workspace().isEnabled());
        QCOMPARE(window.windowTitle(), QStringLiteral("Progress"));
        QCOMPARE(filled()->width(), 1);
        QCOMPARE(progressChild<QLabel>("lblProgressText")->text(), QStringLiteral("Sharpen"));
        // Centred on the workspace.
        const QPoint offCentre = window.geometry().center() - workspace().frameGeometry().center();
        QVERIFY(offCentre.manhattanLength() <= 3);

        for (int p : {7, 42, 99}) {
            QVERIFY(!report(p));
            QCOMPARE(window.windowTitle(), QStringLiteral("Progress %1%").arg(p));
            // For a bar of 277 pixels at 42%, qRound(277 * 42 / 100.0) = qRound(116.34) = 116
            // pixels filled.
            QCOMPARE(filled()->width(), qRound(bar()->width() * p / 100.0));
            QVERIFY(window.isVisible());
            QVERIFY(!workspace().isEnabled());
        }
        QCOMPARE(window.windowTitle(), QStringLiteral("Progress 99%"));

        // Only a report of 100 ends the run: the window hides and the workspace is enabled again.
        // The title and the full bar keep the last state.
        QVERIFY(!report(100));
        QCOMPARE(window.windowTitle(), QStringLiteral("Progress 100%"));
        QCOMPARE(filled()->width(), bar()->width());
        QVERIFY(!window.isVisible());
        QVERIFY(workspace().isEnabled());
    }

    void cancelIsTakenAtTheNextStep() {
        report(0);
        report(20);
        // Clicking only raises the window's flag. The run sees it through the cancel reference of
        // the next report.
        progressChild<QPushButton>("btnCancel")->click();
        QVERIFY(progressWindow().Cancelled());
        // Nothing changes before the next report.
        QVERIFY(progressWindow().isVisible());
        QVERIFY(!workspace().isEnabled());
        QVERIFY(report(30));
        QVERIFY(!progressWindow().isVisible());
        QVERIFY(workspace().isEnabled());
        // The report that returns the cancel still updates the title to its own percent before the
        // window hides.
        QCOMPARE(progressWindow().windowTitle(), QStringLiteral("Progress 30%"));
    }

    void aPressBeforeTheRunDoesNotCancelIt() {
        report(0);
        // A press on a run that then completes does not carry over: the report of 0 starts a new
        // run with the flag cleared.
        progressChild<QPushButton>("btnCancel")->click();
        report(100);
        QVERIFY(!report(0));
        QVERIFY(!progressWindow().Cancelled());
        QVERIFY(!report(50));
        QVERIFY(progressWindow().isVisible());
        // Ends the run left open at 50%.
        report(100);
    }

    void anUnfinishedRunWaitsForALaterEnd() {
        report(0);
        report(60);
        QVERIFY(!workspace().isEnabled());
        // Letting queued events run must not end an unfinished run.
        QCoreApplication::processEvents();
        QVERIFY(!workspace().isEnabled());
        // A new start does not re-enable the workspace either; only the report of 100 does.
        report(0);
        report(100);
        QVERIFY(workspace().isEnabled());
        QVERIFY(!progressWindow().isVisible());
    }

    // A real operation, cancelled with the button while it runs, leaves the image as it was.
    void cancellingARealOperation() {
        const QImage before = tallRamp(64, 2048);
        // The "no undo" import leaves no undo step, so the count of 0 checked later shows the
        // cancelled operation added none.
        QVERIFY(view().imaging().importer().fromPicture(before, QStringLiteral("no undo")));
        QList<int> seen;
        bool pressed = false;
        // The lambda is a second receiver of the same signal the progress window listens to. It
        // records each percent and plans one press during the run.
        connect(&view(), &ImageView::progress, this, [&](int p, const QString&, bool& cancel) {
            seen.append(p);
            if (p > 0 && p < 100 && !pressed) {
                pressed = true;
                QVERIFY(!cancel);  // the press happens after this step
                // A zero-delay timer makes the click come from the event loop while the operation
                // is running, not inside this report. The flag it raises is then returned by a
                // later report.
                QTimer::singleShot(0, [this] { progressChild<QPushButton>("btnCancel")->click(); });
            }
        });
        // lvButtons_H11 starts an operation long enough on this image to report several steps.
        workspace().quickActions().button(QStringLiteral("lvButtons_H11"))->click();
        QVERIFY(pressed);
        QVERIFY(seen.size() >= 3);
        // A run that ends before reporting 100 has been stopped by the cancel.
        QVERIFY(!seen.contains(100));
        QVERIFY(samePixels(view().picture(), before));
        QCOMPARE(view().imaging().undoCount(), 0);
        QVERIFY(workspace().isEnabled());
        QVERIFY(!progressWindow().isVisible());
        QVERIFY(f().prompts().messages().isEmpty());
    }

    // A real operation that fails after it started does not leave the workspace disabled.
    void aFailedRunGivesTheWorkspaceBack() {
        QVERIFY(view().imaging().importer().fromPicture(tallRamp(8, 8)));
        // The operation reports 30% and then fails without ever reporting 100. The checks below
        // show the failure still ends the run.
        const Status status = view().imaging().applyToImage(
            {}, QStringLiteral("Failing"), QStringLiteral("Test"),
            [](const Image&, ProgressReporter& progress) -> Result<Image> {
                progress.report(30);
                return imagingError(imaging_errors::kOutOfMemory, QStringLiteral("Out of memory"),
                                    QStringLiteral("Test"));
            });
        QVERIFY(!status.ok());
        QVERIFY(workspace().isEnabled());
        QVERIFY(!progressWindow().isVisible());
    }
};

// QTEST_MAIN builds the application and runs every private slot, calling init before each test and
// cleanup after it.
QTEST_MAIN(TestFullScreenAndProgress)
#include "test_fullscreen_progress.moc"
