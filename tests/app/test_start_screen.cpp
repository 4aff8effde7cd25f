/*
 * Drives the application through its splash window and onto its start screen, checking what the
 * splash shows, the ways it closes, the start screen's layout, and how its four choice labels
 * change colour and border as the pointer moves. It also checks what each choice opens and the
 * order in which forms unload at exit. Every test starts the application on a folder and cleanup
 * discards it afterwards. Scripted prompts stand in for message boxes for the whole case, so no
 * dialog blocks and a test can count the messages shown.
 */
#include "app/Application.h"
#include "app/ChoiceLabel.h"
#include "app/SplashWindow.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "platform/ScriptedPrompts.h"
#include "records/data/Archive.h"
#include "records/RecordCardWindow.h"
#include "records/SearchWindow.h"
#include "workspace/WorkspaceWindow.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTextEdit>
#include "support/TestFolder.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace quarzo;

namespace {

// Builds the event at a widget-local point, mapped to global coordinates, and delivers it
// synchronously with sendEvent, so the widget's handlers have run by the time this returns. A move
// carries no held buttons. A press also reports its own button as held.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at,
               Qt::MouseButton button = Qt::NoButton) {
    const QPointF local(at);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Moves reach the widget with no button down, which is how the choice labels see hovering.
void moveOver(QWidget* widget, QPoint at) {
    sendMouse(widget, QEvent::MouseMove, at);
}
// Without a point, the pointer goes to the centre of the widget's rectangle.
void moveOver(QWidget* widget) {
    moveOver(widget, widget->rect().center());
}

// The expected text colour, background and border flag for one choice label, as compared by
// compareLooks.
struct Look {
    QColor text;
    QColor back;
    bool border;
};

}  // namespace

class TestStartScreen : public QObject {
    Q_OBJECT

    testing::TestFolder m_folder;
    // Installed once for the whole case. Tests that count messages install their own and put this
    // one back afterwards.
    ScriptedPrompts m_prompts;
    // Points into the running application and is not owned here. Each test sets it after starting,
    // and cleanup clears it.
    WindowRegistry* m_windows = nullptr;

    StartWindow& start() { return m_windows->get<StartWindow>(); }
    // Finds the label among the start window's children by object name. The result is null if no
    // child has that name.
    ChoiceLabel* choice(const char* name) {
        return start().findChild<ChoiceLabel*>(QString::fromLatin1(name));
    }
    // The fixed order here (new, workspace, search, close) is the index order used by compareLooks
    // and by the text list in startScreenLayout.
    QList<ChoiceLabel*> choices() {
        return {choice("lblNuovo"), choice("lblElenco"), choice("lblCerca"), choice("Label2")};
    }
    QWidget* frame() { return start().findChild<QWidget*>(QStringLiteral("Frame2")); }

    // Starts the application and closes the splash with a key, leaving the start screen active.
    void reachStartScreen() {
        m_windows = &startApplication(m_folder.path()).windows();
        QTest::keyClick(m_windows->loaded<SplashWindow>(), Qt::Key_Space);
        QVERIFY(m_windows->loaded<StartWindow>());
        QVERIFY(start().isVisible());
    }

    // Pairs expected[i] with choices()[i], so expected needs at least four entries. The first
    // mismatch ends the test.
    void compareLooks(const QList<Look>& expected) {
        const QList<ChoiceLabel*> all = choices();
        for (int i = 0; i < all.size(); ++i) {
            QCOMPARE(all[i]->foreColor(), expected[i].text);
            QCOMPARE(all[i]->backColor(), expected[i].back);
            QCOMPARE(all[i]->bordered(), expected[i].border);
        }
    }

  private Q_SLOTS:
    void initTestCase() { installPrompts(&m_prompts); }
    void cleanupTestCase() { installPrompts(nullptr); }

    // Discards the application after every test. Processing events then lets anything queued by
    // the teardown run before the next test starts.
    void cleanup() {
        discardApplication();
        m_windows = nullptr;
        QCoreApplication::processEvents();
    }

    void splashShowsProductAndVersion() {
        m_windows = &startApplication(m_folder.path()).windows();
        SplashWindow* splash = m_windows->loaded<SplashWindow>();
        QVERIFY(splash && splash->isVisible());
        auto* version = splash->findChild<QLabel*>(QStringLiteral("lblVersion"));
        QCOMPARE(version->text(), QStringLiteral("Versione 1.0.0"));
        QCOMPARE(splash->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("Software per elaborazione ed archiviazione immagini."));
        QVERIFY(splash->findChild<QLabel*>(QStringLiteral("lblProductName"))
                    ->text()
                    .startsWith(QStringLiteral("Quarzo  -  ")));
        auto* timer = splash->findChild<QTimer*>(QStringLiteral("Timer1"));
        // The 5000 ms interval is what the timing tests rely on: a 4500 ms wait still finds the
        // splash, and a 5300 ms wait is past it.
        QCOMPARE(timer->interval(), 5000);
        QVERIFY(timer->isActive());
        // While the splash is up, the start screen has not been loaded yet.
        QVERIFY(!m_windows->loaded<StartWindow>());
    }

    // Without a usable archive the user hears it once, at start; the start screen and the
    // card open without further messages, the card takes no typing that could not be saved,
    // and a record command says once, plainly, why it cannot work.
    void startingWithoutAnArchiveSaysSoOnceAndGoesOn() {
        // A fresh empty folder holds no Quarzo.mdb, so start-up has no archive to open.
        QTemporaryDir empty;
        // A local prompt recorder makes the counts below see only this test's messages.
        ScriptedPrompts prompts;
        installPrompts(&prompts);
        m_windows = &startApplication(empty.path()).windows();
        // Exactly one message appears at start, before the splash is even dismissed.
        QCOMPARE(prompts.messages().size(), 1);
        QVERIFY(prompts.messages()[0].text.contains(QStringLiteral("Quarzo.mdb")));
        QVERIFY(prompts.messages()[0].text.contains(QStringLiteral("non esiste")));
        QCOMPARE(prompts.messages()[0].icon, MessageIcon::Critical);
        QVERIFY(m_windows->loaded<SplashWindow>()->isVisible());

        QTest::keyClick(m_windows->loaded<SplashWindow>(), Qt::Key_Space);
        QVERIFY(start().isVisible());
        start().chooseNewRecord();
        RecordCardWindow* card = m_windows->loaded<RecordCardWindow>();
        QVERIFY(card && card->isVisible());
        // Showing the start screen and then the card again adds no message; the count stays at
        // one.
        m_windows->show(start());  // a return to the start screen refreshes the card's cursor
        m_windows->show(*card);
        QCOMPARE(prompts.messages().size(), 1);

        auto* surname = card->findChild<QLineEdit*>(QStringLiteral("txtFields(1)"));
        surname->setFocus();
        QTest::keyClicks(surname, QStringLiteral("Rossi"));
        // Typed keys are discarded, so the field stays empty.
        QCOMPARE(surname->text(), QString());
        QVERIFY(card->findChild<QTextEdit*>(QStringLiteral("RichTextBox1"))->isReadOnly());

        // A record command is the one thing that repeats the warning, as the second message.
        card->pressToolbarButton(QStringLiteral("Camera"));
        QCOMPARE(prompts.messages().size(), 2);
        QVERIFY(prompts.messages()[1].text.startsWith(
            QStringLiteral("Archivio dei pazienti non disponibile")));
        QVERIFY(prompts.messages()[1].text.contains(QStringLiteral("Quarzo.mdb")));
        QCOMPARE(prompts.messages()[1].icon, MessageIcon::Critical);
        QVERIFY(card->isVisible());

        // "Menu" still leads back, without asking for fields that cannot be saved.
        card->pressToolbarButton(QStringLiteral("Menu"));
        QCOMPARE(prompts.messages().size(), 2);
        QVERIFY(start().isVisible());
        installPrompts(&m_prompts);
        // Nothing in the run creates the archive file in the empty folder.
        QVERIFY(!QFileInfo::exists(QDir(empty.path()).filePath(QStringLiteral("Quarzo.mdb"))));
    }

    // A password written into the server's connection string never reaches the start-up
    // message, not even when the server's library quotes a string it cannot read.
    void theStartUpMessageNeverShowsAPassword_data() {
        // Each row hides a password in a different shape: an unreachable host, a blank that splits
        // the value into two words, and a server address with an unclosed bracket.
        QTest::addColumn<QString>("connection");
        QTest::newRow("server out of reach")
            << "host=/nonexistent dbname=quarzo password=SegretoWq9";
        QTest::newRow("blank left unquoted")
            << "host=/nonexistent dbname=quarzo password=Segreto Wq9abc";
        QTest::newRow("address cut short") << "postgresql://studio:SegretoWq9@[::1/quarzo";
    }
    void theStartUpMessageNeverShowsAPassword() {
        QFETCH(QString, connection);
        QTemporaryDir folder;
        QFile settings(QDir(folder.path()).filePath(QStringLiteral("Quarzo.ini")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // Writes a settings file whose Archivio section names the connection under test.
        settings.write("[Archivio]\nConnessione=" + connection.toUtf8() + "\n");
        settings.close();
        // The override variable is cleared during start-up and restored afterwards, but only if it
        // held a non-empty value.
        const QByteArray saved = qgetenv(archive::kOverrideVariable);
        qunsetenv(archive::kOverrideVariable);
        ScriptedPrompts prompts;
        installPrompts(&prompts);
        m_windows = &startApplication(folder.path()).windows();
        // The suite's recorder goes back before any check can return early, since the local
        // recorder dies with this function.
        installPrompts(&m_prompts);
        if (!saved.isEmpty())
            qputenv(archive::kOverrideVariable, saved);
        QCOMPARE(prompts.messages().size(), 1);
        const QString text = prompts.messages()[0].text;
        QVERIFY2(text.contains(QStringLiteral("server")), qPrintable(text));
        // Both halves are checked, so a message quoting only the part after the blank (as in the
        // second row) still fails.
        for (const char* piece : {"Segreto", "Wq9"})
            QVERIFY2(!text.contains(QLatin1String(piece)), qPrintable(text));
    }

    // Any key closes the splash, not only space.
    void keyClosesSplashOnceAndTheTimerDoesNotFollow() {
        m_windows = &startApplication(m_folder.path()).windows();
        // The spy is attached after start-up, so it counts only forms shown from here on.
        QSignalSpy shown(m_windows, &WindowRegistry::formShown);
        QTest::keyClick(m_windows->loaded<SplashWindow>(), Qt::Key_A);
        QVERIFY(!m_windows->loaded<SplashWindow>());
        QVERIFY(start().isVisible());
        QTest::qWait(5300);  // past the splash's timer
        // A single show of frmInizio proves the expiring timer did not show the start screen a
        // second time.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("frmInizio"));
    }

    void timerClosesSplash() {
        m_windows = &startApplication(m_folder.path()).windows();
        QSignalSpy shown(m_windows, &WindowRegistry::formShown);
        // 4500 ms is still short of the 5000 ms interval, so the splash must still be loaded.
        QTest::qWait(4500);
        QVERIFY(m_windows->loaded<SplashWindow>());
        // Allowing up to 2000 ms more means the splash must close between 4500 and 6500 ms.
        QTRY_VERIFY_WITH_TIMEOUT(!m_windows->loaded<SplashWindow>(), 2000);
        QCOMPARE(shown.count(), 1);
        QVERIFY(start().isVisible());
    }

    void frameClickClosesSplashButMarginDoesNot() {
        m_windows = &startApplication(m_folder.path()).windows();
        SplashWindow* splash = m_windows->loaded<SplashWindow>();
        QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(5, 5));  // the outer margin
        QVERIFY(m_windows->loaded<SplashWindow>());
        auto* logo = splash->findChild<QWidget*>(QStringLiteral("imgLogo"));
        QTest::mouseClick(logo, Qt::LeftButton);  // the logo's own click does nothing
        QVERIFY(m_windows->loaded<SplashWindow>());
        auto* frame1 = splash->findChild<QFrame*>(QStringLiteral("Frame1"));
        // The click lands 10 pixels in from the frame's bottom-right corner, inside the frame
        // itself.
        QTest::mouseClick(frame1, Qt::LeftButton, {},
                          QPoint(frame1->width() - 10, frame1->height() - 10));
        QVERIFY(!m_windows->loaded<SplashWindow>());
        QVERIFY(start().isVisible());
    }

    void startScreenLayout() {
        reachStartScreen();
        QCOMPARE(start().windowTitle(), QStringLiteral("Quarzo"));
        // Texts are compared exactly, including the double blank in the first one.
        const QStringList texts = {"Aggiungi  immagine", "Elaborazione immagini", "Cerca immagine",
                                   "Chiudi"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(choices()[i]->text(), texts[i]);
            QCOMPARE(choices()[i]->font().pointSizeF(), 15.75);
        }
        // Loading the start screen loads the card, hidden, and takes its icon.
        QVERIFY(m_windows->loaded<RecordCardWindow>());
        QVERIFY(!m_windows->loaded<RecordCardWindow>()->isVisible());
        QVERIFY(!start().windowIcon().isNull());
        // Equal cache keys mean the start screen shows the very icon the card carries.
        QCOMPARE(start().windowIcon().cacheKey(),
                 m_windows->loaded<RecordCardWindow>()->windowIcon().cacheKey());
    }

    void activationColoursAllChoices() {
        reachStartScreen();
        const QColor teal = StartWindow::restingText();
        // Right after the start screen activates, every choice is teal on black and bordered.
        compareLooks({{teal, Qt::black, true},
                      {teal, Qt::black, true},
                      {teal, Qt::black, true},
                      {teal, Qt::black, true}});
    }

    void hoverCrossingTheFrameMovesTheBorder() {
        reachStartScreen();
        const QColor dark = StartWindow::dimmedText();
        const QColor cyan = StartWindow::hoveredText();
        // The pointer passes over the search choice, crosses the frame, then lands on the close
        // choice. Only the label reached after the crossing ends up cyan with the border; the
        // others are dimmed and unbordered.
        moveOver(choice("lblCerca"));
        moveOver(frame(), QPoint(3, 3));
        moveOver(choice("Label2"));
        compareLooks({{dark, Qt::black, false},
                      {dark, Qt::black, false},
                      {dark, Qt::black, false},
                      {cyan, Qt::black, true}});
    }

    void borderStaysUntilThePointerCrossesTheFrame() {
        reachStartScreen();
        moveOver(frame(), QPoint(3, 3));
        moveOver(choice("lblNuovo"));
        // Leaving straight for the window's surface: texts rest, the border stays.
        moveOver(&start(), QPoint(5, 5));
        const QColor teal = StartWindow::restingText();
        compareLooks({{teal, Qt::black, true},
                      {teal, Qt::black, false},
                      {teal, Qt::black, false},
                      {teal, Qt::black, false}});
        moveOver(frame(), QPoint(3, 3));
        QVERIFY(!choice("lblNuovo")->bordered());
    }

    void logoRestsTheTexts() {
        reachStartScreen();
        moveOver(choice("lblElenco"));
        // Passing from a choice onto the logo returns every text to the resting colour.
        moveOver(start().findChild<QWidget*>(QStringLiteral("Image1")));
        for (ChoiceLabel* c : choices())
            QCOMPARE(c->foreColor(), StartWindow::restingText());
    }

    void pressShowsWhiteUntilThePointerMoves() {
        reachStartScreen();
        ChoiceLabel* elenco = choice("lblElenco");
        moveOver(elenco);
        // A press shows a white background with dimmed text. The next move restores black with the
        // hovered colour.
        sendMouse(elenco, QEvent::MouseButtonPress, elenco->rect().center(), Qt::LeftButton);
        QCOMPARE(elenco->backColor(), QColor(Qt::white));
        QCOMPARE(elenco->foreColor(), StartWindow::dimmedText());
        moveOver(elenco);
        QCOMPARE(elenco->backColor(), QColor(Qt::black));
        QCOMPARE(elenco->foreColor(), StartWindow::hoveredText());
    }

    void deactivationAndReturnRestoreColours() {
        reachStartScreen();
        moveOver(choice("lblNuovo"));
        start().chooseNewRecord();
        RecordCardWindow* card = m_windows->loaded<RecordCardWindow>();
        QVERIFY(card->isVisible());
        QVERIFY(!start().isVisible());
        // While the card is in front, every choice shows the inactive background.
        for (ChoiceLabel* c : choices())
            QCOMPARE(c->backColor(), StartWindow::inactiveBack());

        // Coming back from the card ("Menu" with the required fields filled): teal on black
        // everywhere.
        for (const auto& [box, text] :
             {std::pair{1, "Rossi"}, {2, "Mario"}, {7, "1 1 2020"}, {9, "Bianchi"}})
            QTest::keyClicks(card->findChild<QWidget*>(QStringLiteral("txtFields(%1)").arg(box)),
                             text);
        // Filling surname, name, box 7 and box 9 first lets "Menu" return without asking for
        // missing fields.
        card->pressToolbarButton(QStringLiteral("Menu"));
        QVERIFY(start().isVisible());
        QVERIFY(!card->isVisible());
        for (ChoiceLabel* c : choices()) {
            QCOMPARE(c->foreColor(), StartWindow::restingText());
            QCOMPARE(c->backColor(), QColor(Qt::black));
        }
    }

    void workspaceChoiceShowsTheWorkspace() {
        reachStartScreen();
        QTest::mouseClick(choice("lblElenco"), Qt::LeftButton);
        QVERIFY(m_windows->loaded<WorkspaceWindow>()->isVisible());
        QVERIFY(!start().isVisible());
        // The workspace becomes the registry's active form as the start screen hides.
        QCOMPARE(m_windows->activeForm(), m_windows->loaded<WorkspaceWindow>());
    }

    void searchChoiceShowsSearchModallyOverTheWorkspace() {
        reachStartScreen();
        bool seen = false;
        // seen must already be true when the click returns, so this 50 ms timer has to fire while
        // the click is still being handled, inside the loop of the modal search window. Hiding the
        // search window here lets the click finish.
        QTimer::singleShot(50, [&] {
            SearchWindow* search = m_windows->loaded<SearchWindow>();
            seen = search && search->isVisible() && search->isModal() &&
                   m_windows->loaded<WorkspaceWindow>()->isVisible() && !start().isVisible();
            if (search)
                m_windows->hide(*search);
        });
        QTest::mouseClick(choice("lblCerca"), Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(m_windows->loaded<WorkspaceWindow>()->isVisible());
    }

    void closeChoiceAndCloseBoxEndTheApplicationInLoadOrder_data() {
        QTest::addColumn<bool>("useCloseBox");
        QTest::newRow("Chiudi") << false;
        QTest::newRow("close box") << true;
    }
    void closeChoiceAndCloseBoxEndTheApplicationInLoadOrder() {
        QFETCH(bool, useCloseBox);
        reachStartScreen();
        // Opening the workspace makes three forms loaded before the application closes.
        QTest::mouseClick(choice("lblElenco"), Qt::LeftButton);  // loads the workspace
        m_windows->show(start());
        // The spy starts only now, so it records just the unloads caused by closing.
        QSignalSpy unloaded(m_windows, &WindowRegistry::formUnloading);
        if (useCloseBox)
            start().close();
        else
            QTest::mouseClick(choice("Label2"), Qt::LeftButton);
        QStringList order;
        for (const QList<QVariant>& args : unloaded)
            order << args.at(0).toString();
        // Forms unload in load order: the start screen, then the card it loaded, then the
        // workspace. Afterwards nothing is left loaded and an exit is requested.
        QCOMPARE(order, QStringList({"frmInizio", "frmScheda", "frmMain"}));
        QVERIFY(m_windows->loadOrder().isEmpty());
        QVERIFY(m_windows->exitRequested());
    }
};

// Generates main, which creates the application object and runs every private slot as a test. The
// moc include is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStartScreen)
#include "test_start_screen.moc"
