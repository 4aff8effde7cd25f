/*
 * Drives the workspace's acquisition commands end to end: scans through SANE's test backend or a
 * scripted scanner, the screen crop, and the cephalometric tracing button. Each test gets a fresh
 * WindowsFixture in init, with a PaintedScreen that records every area grabbed. Modal dialogs are
 * answered by whenShown timers, which must be armed before the action that opens the dialog.
 * waitForScan polls until the acquisition is idle. initTestCase sets up the SANE configuration
 * folder once, before any test, and each scan test then rewrites the backend's settings inside it.
 */
#include "WindowsFixture.h"

#include "acquisition/Acquisition.h"
#include "acquisition/capture/ScreenSelection.h"
#include "acquisition/scanning/ScanSettingsDialog.h"
#include "acquisition/scanning/SourceDialog.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "imaging/ImagingObject.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/scanner/SaneScanner.h"
#include "platform/scanner/ScriptedScanner.h"
#include "records/data/PatientListLine.h"
#include "records/RecordCardWindow.h"
#include "records/RecordPanel.h"
#include "workspace/progress/ProgressWindow.h"
#include "workspace/quickactions/QuickActionPanel.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// Runs `act` on the next modal dialog of type D once it is shown (dialogs may come after
// work done off the user-interface thread, so this waits for it).
template <typename D>
void whenShown(std::function<void(D&)> act) {
    // Parented to the application so it outlives this call. The object name lets cleanup find
    // timers left over from a failed test; it polls every 5 ms.
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("whenShown"));
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Any other modal widget, or none, leaves the timer polling.
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopped before act runs, so a nested event loop started inside act cannot fire this
            // timer a second time.
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        }
    });
    timer->start();
}

// QVERIFY2 returns only from this helper, so the calling test goes on after a failure has been
// recorded.
void choose(QDialog& dialog, const char* box, const QString& caption) {
    auto* combo = dialog.findChild<QComboBox*>(QString::fromLatin1(box));
    QVERIFY2(combo, box);
    // findText matches exactly and case-sensitively by default, so captions must be spelled as the
    // dialog shows them.
    const int index = combo->findText(caption);
    QVERIFY2(index >= 0, qPrintable(caption));
    combo->setCurrentIndex(index);
}

void press(QDialog& dialog, const char* button) {
    dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

// The settings dialog accepted with these choices (empty: the device's default).
void acceptSettings(const QString& mode = {}, const QString& depth = {},
                    const QString& source = {}) {
    // The strings are captured by value, so they stay valid after acceptSettings returns and the
    // timer fires later.
    whenShown<ScanSettingsDialog>([=](ScanSettingsDialog& dialog) {
        if (!mode.isEmpty())
            choose(dialog, "cmbModalita", mode);
        if (!depth.isEmpty())
            choose(dialog, "cmbProfondita", depth);
        if (!source.isEmpty())
            choose(dialog, "cmbSorgente", source);
        press(dialog, "cmdOK");
    });
}

// A screen that is one colour, and the areas asked of it.
class PaintedScreen : public ScreenCapture {
  public:
    // The list belongs to the test (m_grabbed) and gets one entry for each grab.
    explicit PaintedScreen(QList<QRect>* asked) : m_asked(asked) {}
    QImage grab(const QRect& area) override {
        m_asked->append(area);
        QImage image(area.size(), QImage::Format_RGB32);
        // A fixed colour, so a cropped image can be checked by its green value of 200.
        image.fill(qRgb(10, 200, 30));
        return image;
    }

  private:
    QList<QRect>* m_asked;
};

// A SANE configuration that names the test backend only. SANE reads the configuration folder's
// name once per process, so one folder serves every test; each test writes its own settings of
// the test backend into it.
class TestBackend {
  public:
    // Run once, from initTestCase, so the variable is set before SANE reads it.
    static void install() {
        write("dll.conf", "test\n");
        qputenv("SANE_CONFIG_DIR", folder().path().toLocal8Bit());
    }
    // The backend's page is 40 × 30 at 50 dpi, which gives the 78 × 59 pages the data rows expect
    // (40 / 25.4 × 50 ≈ 78.7 and 30 / 25.4 × 50 ≈ 59.1). extra is appended to change one test's
    // behaviour.
    static void configure(const QByteArray& extra = {}) {
        write("test.conf",
              "number_of_devices 1\nresolution 50.0\ntest-picture \"Grid\"\n"
              "br_x 40.0\nbr_y 30.0\n" +
                  extra);
    }

  private:
    // A function-local static, so every call in the process shares one directory, which is removed
    // at exit.
    static QTemporaryDir& folder() {
        static QTemporaryDir dir;
        return dir;
    }
    // Overwrites the file each time, so a test's settings replace the previous test's.
    static void write(const char* name, const QByteArray& text) {
        QFile file(folder().filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

}  // namespace

class TestAcquisition : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowsFixture> m_f;
    // Repointed by useScriptedScanner and cleared in cleanup, because its owner is destroyed with
    // the fixture.
    ScriptedScanner* m_scanner = nullptr;  // owned by the workspace
    QList<QRect> m_grabbed;

    WindowsFixture& f() { return *m_f; }
    WorkspaceWindow& workspace() { return f().workspace(); }
    Acquisition& acquisition() { return workspace().acquisition(); }
    ImagingObject& imaging() { return workspace().view().imaging(); }

    // One device, "fake:1", offering gray only at 100 dpi, with one page made of a 6 × 4 gray
    // ramp. Tests rely on that width of 6 and that height of 4. Call it after init, since it
    // replaces the acquisition's scanner.
    void useScriptedScanner() {
        auto scanner = std::make_unique<ScriptedScanner>();
        m_scanner = scanner.get();
        m_scanner->script().devices = {ScannerDevice{
            QStringLiteral("fake:1"), QStringLiteral("Acme"), QStringLiteral("Scan 1")}};
        m_scanner->script().choices.modes = {ScanMode::Gray};
        m_scanner->script().choices.resolutions = {100};
        m_scanner->script().pages = {ScriptedScanner::Page{{ScriptedScanner::grayRamp(6, 4)}}};
        acquisition().setScanner(std::move(scanner));
    }
    // Polls for up to 30 s. On a timeout it returns from this helper only.
    void waitForScan() { QTRY_VERIFY_WITH_TIMEOUT(!acquisition().isScanning(), 30000); }
    // Actions are looked up by object name in the workspace.
    void trigger(const char* action) {
        auto* a = workspace().findChild<QAction*>(QString::fromLatin1(action));
        QVERIFY2(a, action);
        a->trigger();
    }
    // Leaves one image in the list, so images added later start at index 1.
    void setImage(int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QVERIFY(imaging().importer().fromPicture(picture, QStringLiteral("no undo")));
    }
    // Shows `id` as the workspace's patient.
    void showPatient(qint64 id) {
        f().panel().seekRecord(QString::number(id));
        f().panel().addLine(patientlist::lineOf(f().panel().cursor()), id);
        f().clickLine(0);
        QVERIFY(f().panel().isPatientNameShown());
    }
    // Returns the visible crop overlay among the top-level widgets, or null when none is showing.
    ScreenSelection* selection() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<ScreenSelection*>(w); s && s->isVisible())
                return s;
        return nullptr;
    }

  private Q_SLOTS:
    void initTestCase() { TestBackend::install(); }
    // Each test starts from a new fixture on the workspace, with the painted screen in place of
    // the real capture.
    void init() {
        m_f = std::make_unique<WindowsFixture>();
        f().start().chooseWorkspace();
        m_grabbed.clear();
        acquisition().setScreenCapture(std::make_unique<PaintedScreen>(&m_grabbed));
    }
    void cleanup() {
        // A dialog a failed test waited for in vain must not answer for the next test.
        qDeleteAll(qApp->findChildren<QTimer*>(QStringLiteral("whenShown")));
        // The timers go first, then the fixture, which destroys the workspace that owns the
        // scripted scanner.
        m_f.reset();
        m_scanner = nullptr;
    }

    // Checks the import menu's captions and the quick buttons' captions and tooltips by their
    // object names.
    void importMenuAndOlderButtons() {
        QMenu* import = workspace().findChild<QMenu*>(QStringLiteral("mnuFileImportMenu"));
        QVERIFY(import);
        QCOMPARE(import->title(), QStringLiteral("&Importa..."));
        const auto caption = [this](const char* name) {
            return workspace().findChild<QAction*>(QString::fromLatin1(name))->text();
        };
        QCOMPARE(caption("mnuFileImport(0)"), QStringLiteral("Seleziona origine Twain..."));
        QCOMPARE(caption("mnuFileImport(1)"), QStringLiteral("Acquisisci immagine Twain..."));
        QCOMPARE(caption("mnuFileImport(4)"), QStringLiteral("Ritaglia"));
        QuickActionPanel& panel = workspace().quickActions();
        QCOMPARE(panel.button("Command1")->text(), QStringLiteral("Scanner"));
        QCOMPARE(panel.button("Command1")->toolTip(),
                 QStringLiteral("Accesso diretto allo scanner secondo lo standard TWAIN"));
        QCOMPARE(panel.button("Command15scan")->text(), QStringLiteral("Importa Immag."));
        QCOMPARE(panel.button("Command14")->text(), QStringLiteral("Tracciato"));
        QCOMPARE(panel.button("Command14")->toolTip(),
                 QStringLiteral("Avvia il Tracciato Cefalometrico"));
    }

    // The real scanner seam, through the whole command, on SANE's test backend.
    void scansFromTheTestBackend_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("depth");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("type");
        // The grid's 10 mm squares at 50 dpi: white at the top left, black beside and below.
        QTest::newRow("gray 8") << QByteArray() << "Grigio"
                                << "8 bit"
                                << "" << 1 << QSize(78, 59) << 3;
        QTest::newRow("gray 16") << QByteArray() << "Grigio"
                                 << "16 bit"
                                 << "" << 1 << QSize(78, 59) << 4;
        QTest::newRow("colour 8") << QByteArray() << "Colore"
                                  << "8 bit"
                                  << "" << 1 << QSize(78, 59) << 5;
        QTest::newRow("line-art") << QByteArray() << "Bianco e nero"
                                  << ""
                                  << "" << 1 << QSize(78, 59) << 0;
        // Three-pass colour must give the same page as single-pass colour.
        QTest::newRow("three-pass") << QByteArray("three-pass true\n") << "Colore"
                                    << "8 bit"
                                    << "" << 1 << QSize(78, 59) << 5;
        // 11 cm wide, the height known only at the end.
        QTest::newRow("hand-scanner") << QByteArray("hand-scanner true\n") << "Grigio"
                                      << "8 bit"
                                      << "" << 1 << QSize(216, 334) << 3;
        // The test feeder empties after ten pages.
        QTest::newRow("ADF") << QByteArray() << "Grigio"
                             << "8 bit"
                             << "ADF" << 10 << QSize(78, 59) << 3;
    }
    // Configures the backend, answers the settings dialog, runs the scan command and checks every
    // added page.
    void scansFromTheTestBackend() {
        QFETCH(QByteArray, config);
        QFETCH(QString, mode);
        QFETCH(QString, depth);
        QFETCH(QString, source);
        QFETCH(int, pages);
        QFETCH(QSize, size);
        QFETCH(int, type);
        TestBackend::configure(config);
        // The existing 5 × 5 image sits at index 0, so the scanned pages fill indexes 1 to pages.
        setImage(5, 5);
        const int undoBefore = imaging().undoCount();

        acceptSettings(mode, depth, source);
        trigger("mnuFileImport(1)");
        waitForScan();

        QVERIFY2(f().prompts().messages().isEmpty(),
                 qPrintable(f().prompts().messageTexts().value(0)));
        QCOMPARE(imaging().images().count(), 1 + pages);
        QCOMPARE(imaging().images().currentIndex(), pages);  // the last added is shown
        // The whole scan is one undo step, even the ten pages of the ADF row.
        QCOMPARE(imaging().undoCount(), undoBefore + 1);
        for (int i = 1; i <= pages; ++i) {
            const Image& page = imaging().images().item(i);
            QCOMPARE(QSize(page.width(), page.height()), size);
            QCOMPARE(page.typeCode(), type);
            // Dots per metre times 0.0254 gives dots per inch, which must round to the backend's
            // 50.
            QCOMPARE(qRound(page.pixels().dotsPerMeterX() * 0.0254), 50);
            // A 10 mm square at 50 dpi is about 19.7 pixels, so 25 lies in the next square on each
            // axis, and (25, 25) is diagonal to the top-left square again.
            QCOMPARE(page.pixel(0, 0).red, 255);
            QCOMPARE(page.pixel(25, 0).red, 0);
            QCOMPARE(page.pixel(0, 25).green, 0);
            QCOMPARE(page.pixel(25, 25).blue, 255);
            // The 16-bit row must also keep full white at 16 bits.
            if (type == 4)
                QCOMPARE(page.pixel64(0, 0).red(), quint16(65535));
        }
        // The undo caption is only checked for a scan of several pages.
        if (pages > 1)
            QCOMPARE(imaging().undoDescription(0), QStringLiteral("Scansione"));
        // One step takes the whole scan back.
        workspace().undoSteps(1);
        QCOMPARE(imaging().images().count(), 1);
    }

    // A cancel in the middle of a scan must add no image, no undo step and no message, must give
    // the workspace back, and must leave the card's field untouched.
    void cancellingAScanAddsNothing() {
        // Slow enough to be caught in the middle: 64 bytes a read, 50 ms apart.
        TestBackend::configure(
            "read-limit true\nread-limit-size 64\nread-delay true\n"
            "read-delay-duration 50000\n");
        const qint64 id = f().addPatient(QStringLiteral("Rossi"));
        showPatient(id);
        f().card().seekRecord(QString::number(id));
        // A known text, so any change a scan makes to the card's field would show.
        f().cardField(5)->setText(QStringLiteral("Ultima modifica: x"));
        setImage(5, 5);
        const int undoBefore = imaging().undoCount();

        acceptSettings(QStringLiteral("Grigio"));
        trigger("mnuFileImport(1)");
        // The progress window must show while the scan runs, with the workspace disabled behind
        // it.
        ProgressWindow* progress = f().windows().loaded<ProgressWindow>();
        QVERIFY(progress);
        QTRY_VERIFY(progress->isVisible());
        QVERIFY(!workspace().isEnabled());
        // Cancelled from the progress window while the slow backend is still sending data.
        progress->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        waitForScan();

        QVERIFY2(f().prompts().messages().isEmpty(),  // a cancel is silent
                 qPrintable(f().prompts().messageTexts().value(0)));
        QCOMPARE(imaging().images().count(), 1);
        QCOMPARE(imaging().undoCount(), undoBefore);
        QVERIFY(!progress->isVisible());
        QVERIFY(workspace().isEnabled());
        QCOMPARE(f().cardField(5)->text(), QStringLiteral("Ultima modifica: x"));
    }

    // The card's file date: emptied by a scan, set by "&Apri...", only for the workspace's
    // own patient, and only when something was added.
    void cardFileDate_data() {
        // Each row names the command to run, whether the panel shows the patient, whether the card
        // is on that patient, how the scan ends, and what field 5 of the card must hold
        // afterwards.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("patientShown");
        QTest::addColumn<bool>("cardOnPatient");
        QTest::addColumn<QString>("outcome");  // of the scan: "ok", "jammed", "dialog cancelled"
        QTest::addColumn<QString>("expected");
        const QString kept = QStringLiteral("Ultima modifica: x");
        QTest::newRow("scan menu") << "mnuFileImport(1)" << true << true << "ok"
                                   << "";
        QTest::newRow("Scanner button") << "lvButtons_H15" << true << true << "ok"
                                        << "";
        QTest::newRow("Command1 keeps it") << "Command1" << true << true << "ok" << kept;
        QTest::newRow("card on another record")
            << "mnuFileImport(1)" << true << false << "ok" << kept;
        QTest::newRow("no patient on show") << "mnuFileImport(1)" << false << true << "ok" << kept;
        QTest::newRow("failed scan") << "mnuFileImport(1)" << true << true << "jammed" << kept;
        // A batch that jams part way keeps its pages: the date goes as for an added image.
        QTest::newRow("feeder batch jammed on page 2")
            << "mnuFileImport(1)" << true << true << "batch jammed on page 2"
            << "";
        QTest::newRow("feeder batch jammed, card on another record")
            << "mnuFileImport(1)" << true << false << "batch jammed on page 2" << kept;
        QTest::newRow("settings cancelled")
            << "lvButtons_H15" << true << true << "dialog cancelled" << kept;
        // "Ultima modifica: " means the text must start with these words and go on past them
        // (checked at the end of cardFileDate).
        QTest::newRow("open") << "mnuFileOpen" << true << true << "ok"
                              << "Ultima modifica: ";
        QTest::newRow("open, card on another record")
            << "mnuFileOpen" << true << false << "ok" << kept;
        QTest::newRow("open, no patient on show") << "mnuFileOpen" << false << true << "ok" << kept;
        QTest::newRow("Importa Immag.") << "Command15scan" << true << true << "ok" << kept;
    }
    // Builds two patients and points the card at one of them. It then sets up the scanner's
    // outcome, answers the dialogs, runs the command and checks the images, the messages and the
    // card's field.
    void cardFileDate() {
        QFETCH(QString, command);
        QFETCH(bool, patientShown);
        QFETCH(bool, cardOnPatient);
        QFETCH(QString, outcome);
        QFETCH(QString, expected);
        useScriptedScanner();
        // Neither record holds a picture: the workspace losing the focus to the scan's dialogs
        // must still leave the card's box to the scan itself.
        const qint64 id = f().addPatient(QStringLiteral("Rossi"), QStringLiteral("Mario"));
        const qint64 other = f().addPatient(QStringLiteral("Bianchi"), QStringLiteral("Mario"));
        showPatient(id);
        if (!patientShown)
            f().panel().setPatientShown(false);
        // The card is on the shown patient or on the other record; field 0 must then hold that
        // record's id.
        f().card().seekRecord(QString::number(cardOnPatient ? id : other));
        QCOMPARE(f().cardField(0)->text(), QString::number(cardOnPatient ? id : other));
        f().cardField(5)->setText(QStringLiteral("Ultima modifica: x"));
        const int imagesBefore = imaging().images().count();

        // The only frame of the only page ends jammed, so nothing is added.
        if (outcome == QLatin1String("jammed"))
            m_scanner->script().pages.first().frames.first().endStatus = ScanStatus::Jammed;
        const bool batch = outcome == QLatin1String("batch jammed on page 2");
        // Offering the feeder makes "ADF" a choice in the settings dialog. The second page is a
        // copy of the first that ends jammed.
        if (batch) {
            // The first page comes in whole, the second jams: the batch keeps its first page.
            m_scanner->script().choices.sources = {ScanSource::Flatbed, ScanSource::Feeder};
            ScriptedScanner::Page jammed = m_scanner->script().pages.first();
            jammed.frames.first().endStatus = ScanStatus::Jammed;
            m_scanner->script().pages.append(jammed);
        }
        // These two commands take a file from the prompts instead of scanning.
        const bool opens = command.startsWith(QLatin1String("mnuFileOpen")) ||
                           command == QLatin1String("Command15scan");
        // The settings dialog is cancelled after the workspace loses the focus, as it would to a
        // real dialog.
        if (outcome == QLatin1String("dialog cancelled"))
            whenShown<ScanSettingsDialog>([this](ScanSettingsDialog& d) {
                // The dialog takes the focus, as on a real screen: the workspace is deactivated
                // while its patient's record holds no picture.
                workspace().onDeactivate();
                press(d, "cmdAnnulla");
            });
        else if (batch)
            acceptSettings({}, {}, QStringLiteral("ADF"));
        else if (!opens)
            acceptSettings();
        // Queues the file that the next file question will answer with.
        if (opens)
            f().prompts().fileNext(f().saveImageFile(WindowsFixture::sampleImage(1), "a.png"));
        // Names starting with "mnu" are actions; the others are workspace buttons.
        if (command.startsWith(QLatin1String("mnu")))
            trigger(command.toLatin1().constData());
        else
            f().clickWorkspaceButton(command.toLatin1().constData());
        // With no scan running, this returns at once.
        waitForScan();

        if (opens) {
            QVERIFY(samePixels(workspace().view().picture(), WindowsFixture::sampleImage(1)));
        } else if (outcome == QLatin1String("ok") || batch) {
            QCOMPARE(imaging().images().count(), imagesBefore + 1);
            // The scripted ramp is 6 pixels wide.
            QCOMPARE(imaging().image().width(), 6);
        } else {
            QCOMPARE(imaging().images().count(), imagesBefore);
        }
        // A full jam and a batch jammed part way each give exactly one jam message.
        if (outcome == QLatin1String("jammed") || batch) {
            QCOMPARE(f().prompts().messages().size(), 1);
            QCOMPARE(f().prompts().messages()[0].text,
                     QStringLiteral("Carta inceppata nello scanner."));
        }
        if (expected == QLatin1String("Ultima modifica: "))
            QVERIFY(f().cardField(5)->text().startsWith(expected) &&
                    f().cardField(5)->text().size() > expected.size());
        else
            QCOMPARE(f().cardField(5)->text(), expected);
    }

    // With no device, both selecting a source and scanning report it, and no device is opened.
    // With several devices, the list shows them all, and the one picked is used by the next scan.
    void sourceSelection() {
        useScriptedScanner();
        // No scanner at all.
        m_scanner->script().devices.clear();
        trigger("mnuFileImport(0)");
        QCOMPARE(f().prompts().messageTexts(),
                 QList<QString>{QStringLiteral("Nessuno scanner trovato.")});
        trigger("mnuFileImport(1)");
        // The scan command adds a second "no scanner" message to the first.
        QCOMPARE(f().prompts().messages().size(), 2);
        QVERIFY(m_scanner->script().opened.isEmpty());

        // Several: the list shows them; the choice lasts for the run.
        m_scanner->script().devices = {ScannerDevice{"a:1", "Acme", "One"},
                                       ScannerDevice{"b:2", "Beta", "Two"}};
        QStringList shown;
        // The source dialog is modal, so this handler runs before trigger returns, and the
        // comparison right after it sees the filled list.
        whenShown<SourceDialog>([&shown](SourceDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lstSorgenti"));
            for (int i = 0; i < list->count(); ++i)
                shown.append(list->item(i)->text());
            list->setCurrentRow(1);
            press(dialog, "cmdOK");
        });
        trigger("mnuFileImport(0)");
        // Each line reads vendor, model, an em dash, then the device name.
        QCOMPARE(shown, (QStringList{"Acme One — a:1", "Beta Two — b:2"}));
        QCOMPARE(acquisition().selectedDevice(), QStringLiteral("b:2"));
        acceptSettings();
        trigger("mnuFileImport(1)");
        waitForScan();
        // The scan opened only the device picked in the list.
        QCOMPARE(m_scanner->script().opened, QList<QString>{QStringLiteral("b:2")});
    }

    // With one device, the scan opens it without a question. Once a second device is added, the
    // scan asks for a source first, and the scan then opens the one picked.
    void withoutAChoiceTheOnlyScannerOrTheUsersPick() {
        useScriptedScanner();
        acceptSettings();
        trigger("mnuFileImport(1)");  // one scanner: no question
        waitForScan();
        QCOMPARE(m_scanner->script().opened, QList<QString>{QStringLiteral("fake:1")});

        m_scanner->script().devices.append(ScannerDevice{"b:2", "Beta", "Two"});
        // A second scripted page, so the second scan has something to send.
        m_scanner->script().pages.append(m_scanner->script().pages.first());
        whenShown<SourceDialog>([](SourceDialog& dialog) {
            dialog.findChild<QListWidget*>(QStringLiteral("lstSorgenti"))->setCurrentRow(1);
            press(dialog, "cmdOK");
            // The settings dialog that follows the source dialog is answered by a timer armed
            // here.
            acceptSettings();
        });
        trigger("mnuFileImport(1)");
        waitForScan();
        QCOMPARE(m_scanner->script().opened.last(), QStringLiteral("b:2"));
        QCOMPARE(imaging().images().count(), 2);
    }

    // The dialog must list the device's modes and resolutions and start on its defaults. The
    // choices made in it must reach the scanner in a single applied setting.
    void settingsDialogOffersWhatTheDeviceHas() {
        useScriptedScanner();
        ScanChoices& choices = m_scanner->script().choices;
        choices.modes = {ScanMode::Color, ScanMode::Gray, ScanMode::LineArt};
        choices.resolutions = {75, 150, 300};
        choices.sources = {ScanSource::Flatbed, ScanSource::Feeder};
        choices.depths = {8, 16};
        choices.defaultMode = ScanMode::Gray;
        choices.defaultResolution = 150;
        choices.defaultDepth = 16;
        QStringList modes, resolutions;
        QString mode, resolution, depth;
        // Captured by reference; the dialog is handled during the button click that opens it.
        whenShown<ScanSettingsDialog>([&](ScanSettingsDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Acquisizione"));
            auto* m = dialog.findChild<QComboBox*>(QStringLiteral("cmbModalita"));
            auto* r = dialog.findChild<QComboBox*>(QStringLiteral("cmbRisoluzione"));
            for (int i = 0; i < m->count(); ++i)
                modes.append(m->itemText(i));
            for (int i = 0; i < r->count(); ++i)
                resolutions.append(r->itemText(i));
            mode = m->currentText();
            resolution = r->currentText();
            depth = dialog.findChild<QComboBox*>(QStringLiteral("cmbProfondita"))->currentText();
            choose(dialog, "cmbModalita", QStringLiteral("Colore"));
            choose(dialog, "cmbRisoluzione", QStringLiteral("300 dpi"));
            choose(dialog, "cmbSorgente", QStringLiteral("ADF"));
            press(dialog, "cmdOK");
        });
        f().clickWorkspaceButton("lvButtons_H15");
        waitForScan();
        QCOMPARE(modes, (QStringList{"Colore", "Grigio", "Bianco e nero"}));
        QCOMPARE(resolutions, (QStringList{"75 dpi", "150 dpi", "300 dpi"}));
        QCOMPARE(mode, QStringLiteral("Grigio"));
        QCOMPARE(resolution, QStringLiteral("150 dpi"));
        QCOMPARE(depth, QStringLiteral("16 bit"));
        // Exactly one set of settings reached the scanner.
        QCOMPARE(m_scanner->script().applied.size(), 1);
        const ScanSettings applied = m_scanner->script().applied.first();
        QCOMPARE(int(applied.mode), int(ScanMode::Color));
        QCOMPARE(applied.resolution, 300);
        QCOMPARE(int(applied.source), int(ScanSource::Feeder));
        QCOMPARE(applied.depth, 16);
    }

    // A device that cannot be opened: its reason, and no settings dialog.
    void busyScannerIsReported() {
        // The device refuses to open as busy; the settings dialog is never shown, and a critical
        // message names the reason.
        useScriptedScanner();
        m_scanner->script().openStatus = ScanStatus::DeviceBusy;
        bool asked = false;
        whenShown<ScanSettingsDialog>([&asked](ScanSettingsDialog& d) {
            asked = true;
            press(d, "cmdAnnulla");
        });
        trigger("mnuFileImport(1)");
        QCOMPARE(f().prompts().messageTexts(),
                 QList<QString>{QStringLiteral("Lo scanner è occupato.")});
        QCOMPARE(f().prompts().messages()[0].icon, MessageIcon::Critical);
        QVERIFY(!asked);
        QVERIFY(imaging().isEmpty());
    }

    // The frame declares 10 lines but the ramp sends 4. The image keeps the declared height of 10,
    // and the message reports the 10 − 4 = 6 lines missing.
    void shortScanIsReported() {
        useScriptedScanner();
        ScriptedScanner::Frame& frame = m_scanner->script().pages.first().frames.first();
        frame.layout.lines = 10;  // 4 lines sent
        acceptSettings();
        trigger("mnuFileImport(1)");
        waitForScan();
        QCOMPARE(imaging().image().height(), 10);
        QCOMPARE(f().prompts().messages().size(), 1);
        QVERIFY(f().prompts().messages()[0].text.contains(QStringLiteral("6 righe")));
    }

    void cropAddsTheSelectedRectangle() {
        setImage(40, 40);
        const int undoBefore = imaging().undoCount();
        f().clickWorkspaceButton("lvButtons_H10");
        ScreenSelection* overlay = selection();
        QVERIFY(overlay);
        // Dragged up and to the left: the same rectangle.
        const QPoint from = overlay->mapFromGlobal(QPoint(30, 40));
        const QPoint to = overlay->mapFromGlobal(QPoint(20, 30));
        QTest::mousePress(overlay, Qt::LeftButton, {}, from);
        QTest::mouseMove(overlay, to);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, to);
        QTRY_COMPARE(imaging().images().count(), 2);
        // Dragged from (30, 40) to (20, 30): the rectangle is normalised to its top-left corner,
        // 10 × 10.
        QCOMPARE(m_grabbed.last(), QRect(20, 30, 10, 10));
        QCOMPARE(QSize(imaging().image().width(), imaging().image().height()), QSize(10, 10));
        QCOMPARE(imaging().images().currentIndex(), 1);
        // Green 200 is PaintedScreen's colour, so the new image came from that grab.
        QCOMPARE(imaging().image().pixel(5, 5).green, 200);
        QCOMPARE(imaging().undoCount(), undoBefore + 1);
        // The overlay closes once the crop is taken.
        QVERIFY(!selection());
    }

    void cropThatSelectsNothingChangesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("no area") << "click";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("right click") << "right";
    }
    // Each way of ending the selection without an area must end the capture, grab nothing more and
    // add no image or undo step.
    void cropThatSelectsNothingChangesNothing() {
        QFETCH(QString, how);
        setImage(40, 40);
        const int undoBefore = imaging().undoCount();
        trigger("mnuFileImport(4)");
        ScreenSelection* overlay = selection();
        QVERIFY(overlay);
        const int grabsBefore = m_grabbed.size();  // the overlay's own background
        QSignalSpy ended(&acquisition(), &Acquisition::captureEnded);
        if (how == QLatin1String("click")) {
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(15, 15));
        } else if (how == QLatin1String("escape")) {
            QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(15, 15));
            QTest::mouseMove(overlay, QPoint(40, 40));
            QTest::keyClick(overlay, Qt::Key_Escape);
        } else {
            QTest::mouseClick(overlay, Qt::RightButton, {}, QPoint(15, 15));
        }
        // Waits for captureEnded to fire exactly once.
        QTRY_COMPARE(ended.size(), 1);
        // Gives any late grab or added image time to appear before checking that none did.
        QTest::qWait(150);
        QCOMPARE(m_grabbed.size(), grabsBefore);
        QCOMPARE(imaging().images().count(), 1);
        QCOMPARE(imaging().undoCount(), undoBefore);
        QVERIFY(!selection());
    }

    // The menu starts the selection on an empty view; the quick buttons do not.
    void cropGuards() {
        // The view starts empty: the two quick buttons open no overlay there, while the menu does,
        // and Esc closes it.
        QVERIFY(imaging().isEmpty());
        f().clickWorkspaceButton("lvButtons_H10");
        f().clickWorkspaceButton("Command19");
        QVERIFY(!selection());
        trigger("mnuFileImport(4)");
        QVERIFY(selection());
        QTest::keyClick(selection(), Qt::Key_Escape);
        QTRY_VERIFY(!selection());
    }

    // The real capture reads the application's own windows where the screen cannot be read.
    void realCaptureReadsTheWorkspace() {
        setImage(50, 50);
        // The platform capture is used directly, bypassing the painted screen installed in init.
        QtScreenCapture capture;
        const QPoint corner = workspace().view().mapToGlobal(QPoint(0, 0));
        const QImage pixels = capture.grab(QRect(corner + QPoint(5, 5), QSize(10, 10)));
        QCOMPARE(pixels.size(), QSize(10, 10));
        const QImage view = workspace().view().grab(QRect(5, 5, 10, 10)).toImage();
        // The grabbed pixels must match the view's own rendering of the same 10 × 10 area.
        QVERIFY(samePixels(pixels, view));
    }

    void cephalometricTracingLimit_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("message");
        // 530 on each side is accepted; 531 on either side gives the message.
        QTest::newRow("530 x 530") << QSize(530, 530) << false;
        QTest::newRow("531 wide") << QSize(531, 10) << true;
        QTest::newRow("531 high") << QSize(10, 531) << true;
    }
    void cephalometricTracingLimit() {
        QFETCH(QSize, size);
        QFETCH(bool, message);
        setImage(size.width(), size.height());
        f().clickWorkspaceButton("Command14");
        // An accepted size must give no message at all; the test ends there.
        if (!message) {
            QCOMPARE(f().prompts().messages().size(), 0);
            return;
        }
        QCOMPARE(f().prompts().messageTexts(),
                 QList<QString>{QString::fromUtf8(
                     "L'immagine è troppo grande per essere utilizzata per eseguire l'analisi "
                     "cefalometrica. Utilizzare la 'Manina' per posizionare l'immagine nella "
                     "posizione voluta e successivamente la funzione 'Ritaglia' per selezionare "
                     "la porzione che si desidera visualizzare col tracciato.")});
        // The message also carries the application's title.
        QCOMPARE(f().prompts().messages()[0].title, QStringLiteral("Quarzo"));
    }

    void tracingOnAnEmptyViewDoesNothing() {
        // On an empty view the tracing button shows no message.
        f().clickWorkspaceButton("Command14");
        QCOMPARE(f().prompts().messages().size(), 0);
    }
};

// Builds the test's main function, which creates the application and runs every private slot as a
// test.
QTEST_MAIN(TestAcquisition)
#include "test_acquisition.moc"
