// The real program as a person runs it: the quarzo executable started as its own process on
// an X server, in Italian, with Qt's own file dialogs and message boxes, driven by objectName.
#include "QuarzoSession.h"
#include "records/data/PictureCodec.h"
#include "support/Radiographs.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

namespace {

using Words = QStringList;

QString fixture(const char* name) {
    return QDir(QStringLiteral(QUARZO_TEST_FIXTURES)).filePath(QString::fromLatin1(name));
}

QByteArray head(const QString& path, int bytes) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

QByteArray tail(const QString& path, int bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < bytes)
        return {};
    file.seek(file.size() - bytes);
    return file.read(bytes);
}

// The format a file really has, from its own bytes ("" when none of ours).
QString formatOfContent(const QString& path) {
    const QByteArray start = head(path, 64);
    if (start.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (start.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (start.startsWith("8BPS"))
        return QStringLiteral("psd");
    if (start.startsWith(QByteArray("II*\0", 4)) || start.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("tif");
    if (start.startsWith("BM"))
        return QStringLiteral("bmp");
    if (start.startsWith("\xD7\xCD\xC6\x9A") || start.startsWith(QByteArray("\x01\0\x09\0", 4)))
        return QStringLiteral("wmf");
    if (start.size() >= 44 && start.mid(40, 4) == " EMF")
        return QStringLiteral("emf");
    if (tail(path, 18) == QByteArray("TRUEVISION-XFILE.\0", 18))
        return QStringLiteral("tga");
    if (start.startsWith('\x0A') && start.size() > 2 && start[2] == '\x01')
        return QStringLiteral("pcx");
    if (start.startsWith(QByteArray("\0\0", 2)))
        return QStringLiteral("wbmp");
    return {};
}

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

    // Starts the program and closes the splash with a click, leaving the start screen.
    static bool reachStartScreen(QuarzoSession& quarzo) {
        return quarzo.waitFor({"visible", "frmSplash"}, "1") && quarzo.act({"click", "Frame1"}) &&
               quarzo.waitFor({"visible", "frmInizio"}, "1");
    }

    // File > "&Apri..." through Qt's file dialog.
    static bool openThroughDialog(QuarzoSession& quarzo, const QString& path) {
        return quarzo.act({"trigger", "mnuFileOpen"}) && quarzo.waitForModal("QFileDialog") &&
               quarzo.act({"file", path}) && quarzo.waitFor({"modal"}, "none");
    }

    // From the start screen to the workspace, with "Elaborazione immagini".
    static bool reachWorkspace(QuarzoSession& quarzo) {
        return reachStartScreen(quarzo) && quarzo.act({"click", "lblElenco"}) &&
               quarzo.waitFor({"visible", "frmMain"}, "1");
    }

    // File > "E&sci" back to the start screen, "Chiudi", then the exit status.
    static std::optional<int> exitFromWorkspace(QuarzoSession& quarzo) {
        if (!quarzo.act({"trigger", "mnuFileExit"}))
            return std::nullopt;
        return closeFromStartScreen(quarzo);
    }

    // "Chiudi" on the start screen, then the exit status.
    static std::optional<int> closeFromStartScreen(QuarzoSession& quarzo) {
        if (!quarzo.waitFor({"visible", "frmInizio"}, "1") || !quarzo.send({"click", "Label2"}))
            return std::nullopt;
        return quarzo.waitForExit();
    }

    // A value typed into one of the channel dialog's boxes and confirmed with Return.
    static bool enterChannelAmount(QuarzoSession& quarzo, const char* box, const char* value) {
        return quarzo.act({"type", box, value}) && quarzo.act({"key", box, "Return"}) &&
               quarzo.waitFor({"text", box}, value);
    }

    // "Applica" in the channel dialog: the dialog hides and the program goes on.
    static bool applyChannelDialog(QuarzoSession& quarzo) {
        return quarzo.act({"click", "btnApply"}) && quarzo.waitFor({"modal"}, "none") &&
               quarzo.send({"visible", "frmAdjustRGB"}) == QStringLiteral("0") && quarzo.running();
    }

  private Q_SLOTS:
    // The road of a working day: a new record, its radiograph opened, brightened and stored,
    // a measurement, back to the menu and out; the record and its image are in the archive.
    void typicalRoad() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        QVERIFY2(reachStartScreen(quarzo), qPrintable(quarzo.why()));

        QVERIFY(quarzo.act({"click", "lblNuovo"}));
        QVERIFY2(quarzo.waitFor({"visible", "frmScheda"}, "1"), qPrintable(quarzo.why()));
        const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        QVERIFY(quarzo.act({"type", "txtFields(1)", "Rossi"}));
        QVERIFY(quarzo.act({"type", "txtFields(2)", "Mario"}));
        QVERIFY(quarzo.act({"type", "txtFields(9)", "Dr. Bianchi"}));
        QVERIFY(quarzo.act({"type", "txtFields(7)", today}));
        QVERIFY(quarzo.act({"trigger", "Toolbar1_Camera"}));
        QVERIFY2(quarzo.waitFor({"visible", "frmMain"}, "1"), qPrintable(quarzo.why()));
        QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));

        QVERIFY2(openThroughDialog(quarzo, fixture("rgb.png")), qPrintable(quarzo.why()));
        QVERIFY2(quarzo.waitFor({"enabled", "mnuFileSaveAs"}, "1"), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"click", "lvButtons_H11"}));  // "Gamma +"
        QVERIFY(quarzo.act({"click", "lvButtons_H17"}));  // "Salva"
        QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));

        // "Misurazioni": the reference, its division in seven segments, then an angle.
        QVERIFY(quarzo.act({"click", "lvButtons_H18"}));
        QVERIFY2(quarzo.waitFor({"visible", "frmGoniom"}, "1"), qPrintable(quarzo.why()));
        QVERIFY2(quarzo.waitForModal("QMessageBox"), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"button", "OK"}));
        QVERIFY(quarzo.act({"type", "REP", "10"}));
        for (int i = 0; i < 8; ++i)
            QVERIFY(quarzo.act({"click", "Picture1", QString::number(40 + 20 * i), "300"}));
        QVERIFY2(quarzo.waitForModal("QMessageBox"), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"button", "OK"}));
        QVERIFY(!quarzo.send({"text", "Label25"}).value_or(QString()).isEmpty());
        QVERIFY(quarzo.act({"click", "OptionAngolo", "8", "8"}));  // on its round button
        QCOMPARE(quarzo.send({"checked", "OptionAngolo"}), QStringLiteral("1"));
        for (const QPoint at : {QPoint(200, 200), QPoint(248, 152), QPoint(152, 152)})
            QVERIFY(quarzo.act(
                {"click", "Picture1", QString::number(at.x()), QString::number(at.y())}));
        const std::optional<QString> angle = quarzo.send({"text", "Label22"});
        QVERIFY2(angle, qPrintable(quarzo.why() + quarzo.errorOutput()));
        QCOMPARE(*angle, QString::fromUtf8("90,00°"));
        QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));

        QVERIFY(quarzo.act({"trigger", "mnuesci"}));
        QVERIFY2(quarzo.waitFor({"visible", "frmMain"}, "1"), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"click", "lvButtons_H19"}));  // "Menu"
        const std::optional<int> status = closeFromStartScreen(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why()));

        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "road");
            db.setDatabaseName(quarzo.archivePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral(
                "SELECT Nome, Operatore, length(TeleRX) FROM Pazienti WHERE cognome = 'Rossi'")));
            QVERIFY2(query.next(), "the record is not in the archive");
            QCOMPARE(query.value(0).toString(), QStringLiteral("Mario"));
            QCOMPARE(query.value(1).toString(), QStringLiteral("Dr. Bianchi"));
            QVERIFY2(query.value(2).toLongLong() > 0, "the record holds no image");
            QVERIFY(!query.next());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("road"));
    }

    // The practice's archive on a PostgreSQL server (QUARZO_ARCHIVE names it): a new record
    // typed on the card, back to the menu (which writes it), "Chiudi"; the record is on the
    // server. Runs as test_e2e_postgres, with the server of scripts/with-postgres.sh.
    void patientCardOnAServer() {
        using namespace quarzo::testing;
        if (backendUnderTest() != Backend::Server)
            QSKIP("runs against a server only (test_e2e_postgres)");
        if (const QString why = backendUnavailable(); !why.isEmpty()) {
            if (serverRequired())
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        ServerDatabase server;
        QVERIFY2(server.ok(), "cannot make a database on the test server");
        QuarzoSession quarzo;
        quarzo.useArchive(server.connectionString());
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why() + quarzo.errorOutput()));
        QVERIFY2(reachStartScreen(quarzo), qPrintable(quarzo.why() + quarzo.errorOutput()));
        QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));

        QVERIFY2(quarzo.act({"click", "lblNuovo"}),
                 qPrintable(quarzo.why() + quarzo.errorOutput()));
        QVERIFY2(quarzo.waitFor({"visible", "frmScheda"}, "1"),
                 qPrintable(quarzo.why() + quarzo.errorOutput()));
        const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        QVERIFY2(quarzo.act({"type", "txtFields(1)", "Zanardi"}),
                 qPrintable(quarzo.why() + quarzo.errorOutput()));
        QVERIFY2(quarzo.act({"type", "txtFields(2)", "Nicola"}),
                 qPrintable(quarzo.why() + quarzo.errorOutput()));
        QVERIFY2(quarzo.act({"type", "txtFields(9)", "Dr. Bianchi"}),
                 qPrintable(quarzo.why() + quarzo.errorOutput()));
        QVERIFY2(quarzo.act({"type", "txtFields(7)", today}),
                 qPrintable(quarzo.why() + quarzo.errorOutput()));
        const std::optional<QString> id = quarzo.send({"text", "txtFields(0)"});
        QVERIFY2(id && id->trimmed().toLongLong() > 1,
                 qPrintable(quarzo.why() + quarzo.errorOutput()));
        QVERIFY2(quarzo.act({"trigger", "Toolbar1_Menu"}),
                 qPrintable(quarzo.why() + quarzo.errorOutput()));
        QVERIFY2(quarzo.waitFor({"visible", "frmInizio"}, "1"),
                 qPrintable(quarzo.why() + quarzo.errorOutput()));
        QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));
        const std::optional<int> status = closeFromStartScreen(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why() + quarzo.errorOutput()));

        auto archive = TestDatabase::open(server.connectionString());
        QVERIFY(archive);
        const auto rows = archive->query(
            QStringLiteral("SELECT \"ID\", \"Nome\", \"Operatore\", to_char(\"Data RX\", "
                           "'DD/MM/YYYY') FROM \"Pazienti\" WHERE \"cognome\" = ?1"),
            {QStringLiteral("Zanardi")});
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->at(0).at(0).toLongLong(), id->trimmed().toLongLong());
        QCOMPARE(rows->at(0).at(1).toString(), QStringLiteral("Nicola"));
        QCOMPARE(rows->at(0).at(2).toString(), QStringLiteral("Dr. Bianchi"));
        QCOMPARE(rows->at(0).at(3).toString(), today);
    }

    // A scan from SANE's test backend (the only backend the configuration names): the
    // "Acquisizione" dialog, the scan on its own thread, the image in the view, the workspace
    // usable again; then a rectangle of the screen added as a further image.
    void scanFromTheTestBackend() {
        // SANE's test backend leaks in its own thread and is unloaded at sane_exit: in the
        // sanitizer build its reports cannot be told from ours, so this one run of the program
        // goes without leak checking (the variable is ignored by a normal build).
        const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", asanOptions + ":detect_leaks=0");
        const auto restoreAsanOptions =
            qScopeGuard([asanOptions] { qputenv("ASAN_OPTIONS", asanOptions); });
        QTemporaryDir sane;
        for (const auto& [name, text] :
             {std::pair{"dll.conf", QByteArray("test\n")},
              std::pair{"test.conf",
                        QByteArray("number_of_devices 1\nresolution 50.0\n"
                                   "test-picture \"Grid\"\nbr_x 40.0\nbr_y 30.0\n")}}) {
            QFile file(sane.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        qputenv("SANE_CONFIG_DIR", sane.path().toLocal8Bit());
        QuarzoSession quarzo;
        const bool started = quarzo.start();
        qunsetenv("SANE_CONFIG_DIR");
        QVERIFY2(started, qPrintable(quarzo.why()));
        QVERIFY2(reachWorkspace(quarzo), qPrintable(quarzo.why()));
        QCOMPARE(quarzo.send({"enabled", "mnuFileSaveAs"}), QStringLiteral("0"));

        QVERIFY(quarzo.act({"trigger", "mnuFileImport(1)"}));
        const std::optional<QString> dialog = quarzo.waitForModal("Acquisizione");
        QVERIFY2(dialog, qPrintable(quarzo.why() + quarzo.errorOutput()));
        QCOMPARE(quarzo.send({"text", "cmbRisoluzione"}), QStringLiteral("50 dpi"));
        QVERIFY(quarzo.act({"button", "Acquisisci"}));
        QVERIFY2(quarzo.waitFor({"enabled", "mnuFileSaveAs"}, "1"), qPrintable(quarzo.why()));
        QVERIFY2(quarzo.waitFor({"enabled", "frmMain"}, "1"), qPrintable(quarzo.why()));
        QVERIFY(quarzo.waitFor({"modal"}, "none"));
        QVERIFY(!quarzo.send({"windows"}).value_or(QString()).contains("frmProgress"));
        QVERIFY(quarzo.send({"entries", "mnuImageList"})
                    .value_or(QString())
                    .startsWith(QStringLiteral("1: 78 x 59 x ")));

        // "Ritaglia": a 10 x 10 rectangle dragged over the screen, read from the X server.
        QVERIFY(quarzo.act({"trigger", "mnuFileImport(4)"}));
        QVERIFY2(quarzo.waitFor({"visible", "ScreenSelection"}, "1"), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"drag", "ScreenSelection", "110", "120", "100", "110"}));
        QString entries;
        for (int attempt = 0; attempt < 100 && !entries.contains(QStringLiteral("|2: 10 x 10 x "));
             ++attempt) {
            QTest::qWait(50);
            entries = quarzo.send({"entries", "mnuImageList"}).value_or(QString());
        }
        QVERIFY2(entries.contains(QStringLiteral("|2: 10 x 10 x ")), qPrintable(entries));
        QVERIFY(!quarzo.send({"windows"}).value_or(QString()).contains("ScreenSelection"));
        QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));

        const std::optional<int> status = exitFromWorkspace(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why()));
    }

    // Effetti and Canali on an opened picture: a refused border shows the workspace's error
    // report and the program goes on; the channel dialog adjusts and applies; then a clean end.
    void effectsAndChannels() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        QVERIFY2(reachWorkspace(quarzo), qPrintable(quarzo.why()));
        QVERIFY2(openThroughDialog(quarzo, fixture("rgb.png")), qPrintable(quarzo.why()));

        QVERIFY(quarzo.act({"trigger", "mnuAddBorder"}));
        const std::optional<QString> dialog = quarzo.waitForModal("ParameterDialog");
        QVERIFY2(dialog && dialog->contains("Aggiungi Bordo"), qPrintable(quarzo.why()));
        // The box may still be receiving its default as the dialog opens: type over it until
        // it reads -1.
        bool typed = false;
        for (int attempt = 0; attempt < 10 && !typed; ++attempt) {
            QVERIFY(quarzo.act({"key", "txtText(0)", "Ctrl+A"}));
            QVERIFY(quarzo.act({"type", "txtText(0)", "-1"}));
            typed = quarzo.waitFor({"text", "txtText(0)"}, "-1", 1000);
        }
        QVERIFY2(typed, qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"click", "cmdOK"}));
        const std::optional<QString> box = quarzo.waitForModal("QMessageBox");
        QVERIFY2(box && box->contains(QStringLiteral("Error: ")), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"button", "OK"}));
        QVERIFY(quarzo.waitFor({"modal"}, "none"));

        QVERIFY(quarzo.act({"trigger", "mnuRuota"}));
        QVERIFY2(quarzo.waitForModal("ParameterDialog"), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"click", "cmdOK"}));
        QVERIFY2(quarzo.waitFor({"modal"}, "none"), qPrintable(quarzo.why()));

        QVERIFY(quarzo.act({"trigger", "mnuAdjustRGB"}));
        const std::optional<QString> channels = quarzo.waitForModal("AdjustRgbWindow");
        QVERIFY2(channels && channels->contains("Modifica RGBA"), qPrintable(quarzo.why()));
        QVERIFY2(enterChannelAmount(quarzo, "txtRed", "40"), qPrintable(quarzo.why()));
        QVERIFY2(applyChannelDialog(quarzo), qPrintable(quarzo.why() + quarzo.errorOutput()));

        const std::optional<int> status = exitFromWorkspace(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why()));
    }

    // Canali -> HSL on an opened picture: the dialog opens in HSL mode, a hue turn is applied
    // to the whole picture, the dialog hides and the program goes on to a clean end.
    void hslAdjustment() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        QVERIFY2(reachWorkspace(quarzo), qPrintable(quarzo.why()));
        QVERIFY2(openThroughDialog(quarzo, fixture("rgb.png")), qPrintable(quarzo.why()));

        QVERIFY(quarzo.act({"trigger", "mnuAdjustHSL"}));
        const std::optional<QString> channels = quarzo.waitForModal("AdjustRgbWindow");
        QVERIFY2(channels && channels->contains("Modifica HSL"), qPrintable(quarzo.why()));
        QVERIFY2(enterChannelAmount(quarzo, "txtRed", "40"), qPrintable(quarzo.why()));
        QVERIFY2(enterChannelAmount(quarzo, "txtGreen", "20"), qPrintable(quarzo.why()));
        QVERIFY2(applyChannelDialog(quarzo), qPrintable(quarzo.why() + quarzo.errorOutput()));

        const std::optional<int> status = exitFromWorkspace(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why()));
    }

    // Effetti -> Punteggiato on a 16-bit radiograph and on a photo: every example (means,
    // geometric mean, dots before and after the filter) runs without an error report, the
    // program goes on and ends cleanly.
    void stippleExamples() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        QVERIFY2(reachWorkspace(quarzo), qPrintable(quarzo.why()));
        for (const char* picture : {"gray16.png", "rgb.png"}) {
            QVERIFY2(openThroughDialog(quarzo, fixture(picture)), qPrintable(quarzo.why()));
            QVERIFY2(quarzo.waitFor({"enabled", "mnuFileSaveAs"}, "1"), qPrintable(quarzo.why()));
            for (int example = 1; example <= 4; ++example) {
                const QString name = QStringLiteral("mnuStipple%1").arg(example);
                QVERIFY2(quarzo.act({"trigger", name}), qPrintable(quarzo.why()));
                QVERIFY2(quarzo.waitFor({"modal"}, "none"),
                         qPrintable(name + ": " + quarzo.send({"windows"}).value_or("?")));
                QVERIFY2(quarzo.running(), qPrintable(quarzo.errorOutput()));
            }
        }
        const std::optional<int> status = exitFromWorkspace(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why()));
    }

    // Two files in a row, then one that cannot be read: the program stays, shows the reason
    // in a message box owned by the workspace, keeps the image it had, and ends cleanly.
    void filesInARowAndABadFile() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        QVERIFY2(reachWorkspace(quarzo), qPrintable(quarzo.why()));

        QVERIFY2(openThroughDialog(quarzo, fixture("rgb.png")), qPrintable(quarzo.why()));
        QVERIFY2(openThroughDialog(quarzo, fixture("gray16.png")), qPrintable(quarzo.why()));
        QVERIFY2(quarzo.running(), qPrintable(quarzo.errorOutput()));
        QVERIFY(quarzo.waitFor({"visible", "frmMain"}, "1"));
        QVERIFY(quarzo.waitFor({"enabled", "mnuFileSaveAs"}, "1"));

        const QString bad = QDir(quarzo.folder()).filePath(QStringLiteral("rotto.png"));
        {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG\r\n\x1a\n this is not a picture");
        }
        QVERIFY(quarzo.act({"trigger", "mnuFileOpen"}));
        QVERIFY2(quarzo.waitForModal("QFileDialog"), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"file", bad}));
        const std::optional<QString> box = quarzo.waitForModal("QMessageBox");
        QVERIFY2(box, qPrintable(quarzo.why() + quarzo.send({"windows"}).value_or("?") +
                                 quarzo.errorOutput()));
        QVERIFY2(box->contains(QStringLiteral("Error: ")), qPrintable(*box));
        QVERIFY(quarzo.act({"button", "OK"}));
        QVERIFY(quarzo.waitFor({"modal"}, "none"));
        QVERIFY2(quarzo.running(), qPrintable(quarzo.errorOutput()));
        QCOMPARE(quarzo.send({"windows"}).value_or(QString()).contains("frmMain"), true);
        QCOMPARE(quarzo.send({"enabled", "mnuFileSaveAs"}), QStringLiteral("1"));

        const std::optional<int> status = exitFromWorkspace(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why()));
    }

    // A photo brightened in the brightness and contrast dialog, then auto levels from the
    // Filters menu: the dialogs come and go and the program ends cleanly.
    void brightnessDialogAndAutoLevels() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        QVERIFY2(reachWorkspace(quarzo), qPrintable(quarzo.why()));
        QVERIFY2(openThroughDialog(quarzo, fixture("rgb.png")), qPrintable(quarzo.why()));
        QVERIFY2(quarzo.waitFor({"enabled", "mnuFileSaveAs"}, "1"), qPrintable(quarzo.why()));

        QVERIFY(quarzo.act({"trigger", "mnuFilters(1)"}));
        QVERIFY2(quarzo.waitForModal(QStringLiteral("Luminosit")), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"key", "scrBrightness", "PgUp"}));
        QVERIFY2(quarzo.waitFor({"text", "lblBrightness"}, "Brightness: -10"),
                 qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"click", "btnApply"}));
        QVERIFY2(quarzo.waitFor({"modal"}, "none"), qPrintable(quarzo.why()));

        QVERIFY(quarzo.act({"trigger", "mnuFilters(0)"}));
        QVERIFY2(quarzo.waitForModal(QStringLiteral("AutoBrightness")), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"button", "OK"}));
        QVERIFY2(quarzo.waitFor({"modal"}, "none"), qPrintable(quarzo.why()));
        QVERIFY2(quarzo.running(), qPrintable(quarzo.errorOutput()));

        const std::optional<int> status = exitFromWorkspace(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why()));
    }

    // File > "Stampa" > "Adatta alla pagina" through Qt's own print dialog, printing to a PDF
    // file: one page per image of the list, the spooling window gone and the workspace usable
    // again when the job is done.
    void printToPdfThroughTheRealDialog() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        QVERIFY2(reachStartScreen(quarzo), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"click", "lblElenco"}));
        QVERIFY2(quarzo.waitFor({"visible", "frmMain"}, "1"), qPrintable(quarzo.why()));
        QVERIFY2(openThroughDialog(quarzo, fixture("gray16.png")), qPrintable(quarzo.why()));

        const QString pdf = QDir(quarzo.folder()).filePath(QStringLiteral("stampa.pdf"));
        QVERIFY(quarzo.act({"trigger", "mnuFilePrint(2)"}));
        QVERIFY2(quarzo.waitForModal("QPrintDialog"), qPrintable(quarzo.why()));
        // The dialog fills in its own file name once shown: select it all and type over it,
        // again if the name came in between.
        bool typed = false;
        for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
            QVERIFY2(quarzo.act({"type", "filename", ""}), qPrintable(quarzo.why()));
            QVERIFY2(quarzo.act({"key", "filename", "Ctrl+A"}), qPrintable(quarzo.why()));
            QVERIFY2(quarzo.act({"type", "filename", pdf}), qPrintable(quarzo.why()));
            typed = quarzo.waitFor({"text", "filename"}, pdf, 2000);
        }
        QVERIFY2(typed, qPrintable(quarzo.why()));
        QVERIFY2(quarzo.act({"button", "Stampa"}) || quarzo.act({"button", "Print"}),
                 qPrintable(quarzo.why()));
        QVERIFY2(quarzo.waitFor({"modal"}, "none"), qPrintable(quarzo.why()));
        QVERIFY2(quarzo.waitFor({"enabled", "frmMain"}, "1"), qPrintable(quarzo.why()));
        QVERIFY(!quarzo.send({"windows"}).value_or(QString()).contains("frmSpooling"));
        QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
        QVERIFY(head(pdf, 5) == "%PDF-");
        const QByteArray content = head(pdf, 1 << 24);
        QCOMPARE(content.count("/Type /Page") - content.count("/Type /Pages"), 1);
        QVERIFY(quarzo.running());

        QVERIFY(quarzo.act({"trigger", "mnuFileExit"}));
        const std::optional<int> status = closeFromStartScreen(quarzo);
        QVERIFY2(status, qPrintable(quarzo.why()));
        QCOMPARE(*status, 0);
    }

    // "Salva con nome..." to every writable file type, picked in Qt's dialog and the name
    // typed without extension: each file has the chosen format and opens again.
    void saveAsEveryWritableType() {
        struct SaveType {
            int index;
            const char* extension;
        };
        const SaveType types[] = {{1, "jpg"}, {2, "png"},  {3, "psd"}, {4, "tif"}, {5, "pcx"},
                                  {6, "tga"}, {7, "wbmp"}, {8, "bmp"}, {9, "wmf"}, {10, "emf"}};
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        QVERIFY2(reachWorkspace(quarzo), qPrintable(quarzo.why()));
        QVERIFY2(openThroughDialog(quarzo, fixture("rgb.png")), qPrintable(quarzo.why()));

        for (const SaveType& type : types) {
            const QString base =
                QDir(quarzo.folder()).filePath(QStringLiteral("salvata-%1").arg(type.index));
            const QString expected = base + u'.' + QString::fromLatin1(type.extension);
            QVERIFY(quarzo.act({"trigger", "mnuFileSaveAs"}));
            QVERIFY2(quarzo.waitForModal("QFileDialog"), qPrintable(quarzo.why()));
            QVERIFY(quarzo.act({"file", base, QString::number(type.index)}));
            QVERIFY2(quarzo.waitFor({"modal"}, "none"), qPrintable(quarzo.why()));
            QVERIFY2(QFile::exists(expected), qPrintable(expected));
            QCOMPARE(formatOfContent(expected), QString::fromLatin1(type.extension));

            QVERIFY2(openThroughDialog(quarzo, expected), qPrintable(quarzo.why()));
            QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));
            QCOMPARE(quarzo.send({"enabled", "mnuFileSaveAs"}), QStringLiteral("1"));
        }
        const std::optional<int> status = exitFromWorkspace(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why()));
    }

    // Without an archive: one message at start, then the start screen is usable; the card
    // takes no typing, and its commands say once that the archive is not available.
    void withoutAnArchive() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(false), qPrintable(quarzo.why()));
        const std::optional<QString> first = quarzo.waitForModal("QMessageBox");
        QVERIFY2(first, qPrintable(quarzo.why()));
        QVERIFY2(first->contains(QStringLiteral("Quarzo.mdb")), qPrintable(*first));
        QVERIFY(quarzo.act({"button", "OK"}));
        QVERIFY2(reachStartScreen(quarzo), qPrintable(quarzo.why()));
        QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));

        QVERIFY(quarzo.act({"click", "lblNuovo"}));
        QVERIFY2(quarzo.waitFor({"visible", "frmScheda"}, "1"), qPrintable(quarzo.why()));
        QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));
        QVERIFY(quarzo.act({"type", "txtFields(1)", "Rossi"}));
        QCOMPARE(quarzo.send({"text", "txtFields(1)"}), QString());

        QVERIFY(quarzo.act({"trigger", "Toolbar1_Camera"}));
        const std::optional<QString> refusal = quarzo.waitForModal("QMessageBox");
        QVERIFY2(refusal, qPrintable(quarzo.why()));
        QVERIFY2(refusal->contains(QStringLiteral("non disponibile")), qPrintable(*refusal));
        QVERIFY(quarzo.act({"button", "OK"}));
        QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));
        QCOMPARE(quarzo.send({"visible", "frmScheda"}), QStringLiteral("1"));

        QVERIFY(quarzo.act({"trigger", "Toolbar1_Menu"}));
        const std::optional<int> status = closeFromStartScreen(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why()));
        QVERIFY(!QFile::exists(quarzo.archivePath()));
    }

    // A radiograph with 12-bit data (made here, not stored) opened through Qt's file dialog: the
    // view shows its grays spread over the scale, not a black rectangle.
    void aTwelveBitRadiographIsVisible() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        const QString file = QDir(quarzo.folder()).filePath(QStringLiteral("radiografia.png"));
        QVERIFY(quarzo::testing::twelveBitRadiograph(700, 700).save(file));
        QVERIFY2(reachWorkspace(quarzo), qPrintable(quarzo.why()));
        QVERIFY2(openThroughDialog(quarzo, file), qPrintable(quarzo.why()));
        QVERIFY2(quarzo.waitFor({"enabled", "mnuFileSaveAs"}, "1"), qPrintable(quarzo.why()));
        const QString grabbed = QDir(quarzo.folder()).filePath(QStringLiteral("vista.png"));
        QVERIFY2(quarzo.send({"grab", "ImgView", grabbed}), qPrintable(quarzo.why()));
        const QImage shown(grabbed);
        QVERIFY(!shown.isNull());
        const QRect middle(shown.width() / 4, shown.height() / 4, shown.width() / 2,
                           shown.height() / 2);
        const int spread = quarzo::testing::graySpread(shown, middle);
        QVERIFY2(spread >= 100, qPrintable(QString::number(spread)));
        const std::optional<int> status = exitFromWorkspace(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why() + quarzo.errorOutput()));
    }

    // A record whose stored picture cannot be decoded, chosen after a patient with a picture:
    // the view is emptied and the user told which record it is; "Salva" and "Menu" store
    // nothing over it, and after "Chiudi" both records hold the bytes they had.
    void anUnreadablePictureIsNeverReplaced() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        QImage photo(QStringLiteral(QUARZO_TEST_FIXTURES "/rgb.png"));
        QVERIFY(!photo.isNull());
        const QByteArray readable = quarzo::picturecodec::encode(photo);
        QByteArray damaged = readable;
        for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 16; ++i)
            damaged[i] = char(damaged[i] ^ 0x5A);
        const QString connection = QStringLiteral("unreadable");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(quarzo.archivePath());
            QVERIFY(db.open());
            QSqlQuery insert(db);
            QVERIFY(insert.prepare(QStringLiteral(
                "INSERT INTO Pazienti (ID, cognome, Nome, TeleRX) VALUES (?, ?, ?, ?)")));
            for (const auto& [id, surname, name, bytes] :
                 {std::tuple{2, "Rossi", "Mario", readable},
                  std::tuple{3, "Rossini", "Anna", damaged}}) {
                insert.addBindValue(id);
                insert.addBindValue(QString::fromLatin1(surname));
                insert.addBindValue(QString::fromLatin1(name));
                insert.addBindValue(bytes);
                QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(connection);

        QVERIFY2(reachWorkspace(quarzo), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"click", "lvButtons_H4"}));  // "Cerca"
        QVERIFY2(quarzo.waitFor({"visible", "frmCerca"}, "1"), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"type", "ComboCerca", "Ross"}));
        QVERIFY(quarzo.act({"click", "CandyHCommand1"}));  // "Nascondi"
        QVERIFY2(quarzo.waitFor({"visible", "frmCerca"}, "0"), qPrintable(quarzo.why()));
        // The lines in ID order: Rossi, then Rossini. The list has no current line yet, so the
        // first key chooses the first line.
        QVERIFY(quarzo.act({"key", "List1", "Home"}));  // Rossi: his picture shown
        QVERIFY2(quarzo.waitFor({"text", "Label1"}, "Rossi"), qPrintable(quarzo.why()));
        QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));
        QVERIFY2(quarzo.waitFor({"enabled", "mnuFileSaveAs"}, "1"), qPrintable(quarzo.why()));

        QVERIFY(quarzo.act({"key", "List1", "Down"}));  // Rossini: unreadable
        const std::optional<QString> told = quarzo.waitForModal("non può essere letta");
        QVERIFY2(told, qPrintable(quarzo.why()));
        QVERIFY2(told->contains(QStringLiteral("Rossini Anna (ID n. 3)")), qPrintable(*told));
        QVERIFY(quarzo.act({"button", "OK"}));
        QVERIFY2(quarzo.waitFor({"modal"}, "none"), qPrintable(quarzo.why()));
        QCOMPARE(quarzo.send({"text", "Label1"}), QStringLiteral("Rossini"));
        QVERIFY2(quarzo.waitFor({"enabled", "mnuFileSaveAs"}, "0"), qPrintable(quarzo.why()));

        QVERIFY(quarzo.act({"click", "lvButtons_H17"}));  // "Salva"
        QCOMPARE(quarzo.send({"modal"}), QStringLiteral("none"));
        QVERIFY(quarzo.act({"click", "lvButtons_H19"}));  // "Menu"
        const std::optional<int> status = closeFromStartScreen(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why() + quarzo.errorOutput()));

        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(quarzo.archivePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(
                query.exec(QStringLiteral("SELECT ID, TeleRX FROM Pazienti WHERE ID > 1 "
                                          "ORDER BY ID")));
            QVERIFY(query.next());
            QVERIFY(query.value(1).toByteArray() == readable);
            QVERIFY(query.next());
            QVERIFY2(query.value(1).toByteArray() == damaged,
                     "the unreadable picture was written over");
            QVERIFY(!query.next());
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // "Testo..." on an opened picture: the text window, its OK, and the picture saved with the
    // text drawn into it.
    void textIsDrawnIntoThePicture() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        QVERIFY2(reachWorkspace(quarzo), qPrintable(quarzo.why()));
        QVERIFY2(openThroughDialog(quarzo, fixture("rgb.png")), qPrintable(quarzo.why()));

        QVERIFY(quarzo.act({"trigger", "mnuTesto"}));
        const std::optional<QString> window = quarzo.waitForModal("Testo");
        QVERIFY2(window, qPrintable(quarzo.why()));
        QCOMPARE(quarzo.send({"text", "txtSingle"}), QStringLiteral("Quarzo"));
        QVERIFY(quarzo.act({"click", "cmdOK"}));
        QVERIFY2(quarzo.waitFor({"modal"}, "none"), qPrintable(quarzo.why()));

        const QString saved = QDir(quarzo.folder()).filePath(QStringLiteral("con-testo"));
        QVERIFY(quarzo.act({"trigger", "mnuFileSaveAs"}));
        QVERIFY2(quarzo.waitForModal("QFileDialog"), qPrintable(quarzo.why()));
        QVERIFY(quarzo.act({"file", saved, "2"}));
        QVERIFY2(quarzo.waitFor({"modal"}, "none"), qPrintable(quarzo.why()));
        const QImage before(fixture("rgb.png"));
        const QImage after(saved + QStringLiteral(".png"));
        QCOMPARE(after.size(), before.size());
        QVERIFY(after.convertToFormat(QImage::Format_RGB32) !=
                before.convertToFormat(QImage::Format_RGB32));

        const std::optional<int> status = exitFromWorkspace(quarzo);
        QVERIFY2(status == 0, qPrintable(quarzo.why()));
    }

    // The start screen's close box ends the program as "Chiudi" does.
    void closeBoxEndsTheProgram() {
        QuarzoSession quarzo;
        QVERIFY2(quarzo.start(), qPrintable(quarzo.why()));
        QVERIFY2(reachStartScreen(quarzo), qPrintable(quarzo.why()));
        QVERIFY(quarzo.send({"close", "frmInizio"}));
        const std::optional<int> status = quarzo.waitForExit();
        QVERIFY2(status == 0, qPrintable(quarzo.why()));
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "test_e2e.moc"
