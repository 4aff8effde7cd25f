#include "ArchiveFixture.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/ArchiveCopy.h"
#include "records/data/PictureCodec.h"

#include <QImage>
#include <QProcess>

#include <csignal>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

constexpr int kRecords = 10000;

// A file archive of `records` patients (the reserved record first); every third one has a
// small picture of its own.
void makeFileArchive(const QString& path, int records) {
    QVERIFY(archive::create(path).ok());
    auto opened = ArchiveConnection::open(path);
    QVERIFY(opened.ok());
    ArchiveConnection& db = *opened.value();
    QVERIFY(db.beginAll().ok());
    for (int i = 2; i <= records; ++i) {
        RecordEdits edits;
        edits.fields[patients::kSurname] = QStringLiteral("Cognome %1 Nicolò").arg(i);
        edits.fields[patients::kName] = QStringLiteral("Nome '%1'").arg(i);
        if (i % 5 == 0)
            edits.fields[patients::kBirthDate] = QDate(1950, 1, 1).addDays(i);
        if (i % 7 == 0)
            edits.fields[patients::kNotes] = QStringLiteral("riga uno\nriga due %1").arg(i);
        if (i % 3 == 0) {
            QImage image(16, 8, QImage::Format_RGB32);
            image.fill(QColor::fromRgb(i % 256, (i / 256) % 256, 7));
            edits.picture = picturecodec::encode(image);
        }
        QVERIFY(db.insert(0, edits).ok());
    }
    QVERIFY(db.commitAll().ok());
}

ToolRun tool(const QStringList& args) {
    return runTool(QStringLiteral(QUARZO_ARCHIVE_TOOL), args);
}

// A file archive of `records` patients, each with `pictureBytes` bytes of noise as its picture
// (the copy does not decode pictures), the record with ID `records / 2` with 50 times as many.
void makeLargeFileArchive(const QString& path, int records, int pictureBytes) {
    QVERIFY(archive::create(path).ok());
    auto db = SqliteConnection::open(path, SqliteConnection::Mode::ReadWrite);
    QVERIFY(db.ok());
    QVERIFY(db.value()
                ->execute(QStringLiteral(
                              "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < %1) INSERT INTO Pazienti (ID, cognome, Nome, TeleRX) "
                              "SELECT i, 'Rossi ' || i, 'Mario', randomblob(CASE i WHEN %2 THEN "
                              "%3 ELSE %4 END) FROM n")
                              .arg(records)
                              .arg(records / 2)
                              .arg(pictureBytes * 50)
                              .arg(pictureBytes)
                              .toUtf8()
                              .constData())
                .ok());
}

// The names in a folder, sorted.
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// The "Record:" and "Somma di controllo:" lines of the tool's output.
QStringList summaryLines(const QString& output) {
    QStringList lines;
    for (const QString& line : output.split(u'\n'))
        if (line.startsWith("Record:") || line.startsWith("Somma di controllo:"))
            lines << line;
    return lines;
}

// Where the copy goes: a new file, or a fresh database on the test server.
class CopyTarget {
  public:
    CopyTarget() {
        if (backendUnderTest() == Backend::Server) {
            m_server = std::make_unique<ServerDatabase>();
            m_name = m_server->connectionString();
        } else {
            m_name = m_folder.filePath(QStringLiteral("Copia.mdb"));
        }
    }
    const QString& name() const { return m_name; }

  private:
    QTemporaryDir m_folder;
    std::unique_ptr<ServerDatabase> m_server;
    QString m_name;
};

}  // namespace

class TestArchiveCopy : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { QUARZO_REQUIRE_BACKEND(); }

    void everyRecordAndPictureIsCopiedThereAndBack() {
        QTemporaryDir folder;
        const QString original = folder.filePath("Quarzo.mdb");
        makeFileArchive(original, kRecords);
        CopyTarget target;
        const ToolRun copied = tool({"copy", original, target.name()});
        QVERIFY2(copied.exitCode == 0, qPrintable(copied.err.right(600)));
        QVERIFY(copied.err.contains("100% (10000/10000)"));

        const ToolRun checkOriginal = tool({"check", original});
        const ToolRun checkCopy = tool({"check", target.name()});
        QCOMPARE(checkOriginal.exitCode, 0);
        QVERIFY2(checkCopy.exitCode == 0, qPrintable(checkCopy.err));
        QCOMPARE(summaryLines(checkOriginal.out).value(0), QStringLiteral("Record: 10000"));
        QCOMPARE(summaryLines(checkCopy.out), summaryLines(checkOriginal.out));
        QCOMPARE(summaryLines(copied.out), summaryLines(checkOriginal.out));

        // And back into a file: the same again.
        const QString back = folder.filePath("Ritorno.mdb");
        QCOMPARE(tool({"copy", target.name(), back}).exitCode, 0);
        QCOMPARE(summaryLines(tool({"check", back}).out), summaryLines(checkOriginal.out));

        // The copy gives new records IDs after the copied ones.
        auto copy = ArchiveConnection::open(target.name());
        QVERIFY(copy.ok());
        QCOMPARE(copy.value()->reserveId().valueOr(0), kRecords + 1);
    }

    void aCopyNeverReplacesAnArchive() {
        QTemporaryDir folder;
        const QString original = folder.filePath("Quarzo.mdb");
        makeFileArchive(original, 3);
        CopyTarget target;
        QVERIFY(archive::create(target.name()).ok());
        const ToolRun refused = tool({"copy", original, target.name()});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains("esiste già"), qPrintable(refused.err));
        auto kept = ArchiveConnection::open(target.name());
        QVERIFY(kept.ok());
        QCOMPARE(kept.value()->rowCount().valueOr(-1), 1);
    }

    void anInterruptedCopyLeavesNoArchive() {
        QTemporaryDir folder;
        const QString original = folder.filePath("Quarzo.mdb");
        makeFileArchive(original, kRecords);
        CopyTarget target;
        QProcess copying;
        copying.setReadChannel(QProcess::StandardError);  // where the progress comes
        copying.start(QStringLiteral(QUARZO_ARCHIVE_TOOL), {"copy", original, target.name()});
        // Killed once the bar shows part of the records copied.
        QByteArray progress;
        while (!progress.contains("%") && copying.waitForReadyRead(30000))
            progress += copying.readAllStandardError();
        QVERIFY(progress.contains("%"));
        copying.kill();
        copying.waitForFinished();
        // Untouched (no archive there), or complete when the copy was quicker than the kill.
        const Status check = archive::checkFile(target.name());
        if (check.ok()) {
            QCOMPARE(summaryLines(tool({"check", target.name()}).out),
                     summaryLines(tool({"check", original}).out));
            return;
        }
        QVERIFY2(check.error().number == dberrors::kArchiveMissing ||
                     check.error().number == dberrors::kArchiveLayout,
                 qPrintable(check.error().description));
        // A later copy starts afresh and succeeds.
        const ToolRun again = tool({"copy", original, target.name()});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err.right(600)));
        QCOMPARE(summaryLines(again.out), summaryLines(tool({"check", original}).out));
    }

    // The tool makes an archive file under a name of its own and never touches a file of the
    // user's, whatever its name; what it made and did not keep is gone when it ends.
    void filesOfTheUserAreNeverTouched_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("create") << "create" << true;
        QTest::newRow("copy") << "copy" << true;
        QTest::newRow("copy that fails half way") << "copy" << false;
    }
    void filesOfTheUserAreNeverTouched() {
        QFETCH(QString, command);
        QFETCH(bool, succeeds);
        QTemporaryDir sourceFolder;
        const QString original = sourceFolder.filePath("Quarzo.mdb");
        // Records in ID order with their pictures in page order: the pictures of the record in
        // the middle fill the pages in the middle of the file.
        makeLargeFileArchive(original, 100, 20000);
        if (!succeeds) {
            // The picture of the record in the middle cannot be read: the copy stops there.
            const qint64 pages = QFileInfo(original).size() / 8192;
            QVERIFY(pages > 100);
            spoilPage(original, pages / 2);
            QVERIFY(archive::checkFile(original).ok());
        }
        QTemporaryDir folder;
        const QString target = folder.filePath("Copia.mdb");
        QStringList own{"Copia.mdb.copia", "Copia.mdb.creazione", "Copia.mdb.copia.creazione"};
        for (const QString& name : own) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
        }
        const ToolRun run = tool(command == "create" ? QStringList{"create", target}
                                                     : QStringList{"copy", original, target});
        QCOMPARE(run.exitCode, succeeds ? 0 : 1);
        if (command == "copy")
            QVERIFY(run.err.contains("(1/100)"));  // records were copied
        if (!succeeds)
            QVERIFY2(run.err.contains(QStringLiteral("L'archivio dei pazienti \"%1\" è "
                                                     "danneggiato")
                                          .arg(original)),
                     qPrintable(run.err.right(600)));
        for (const QString& name : own) {
            QFile file(folder.filePath(name));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(file.readAll(), name.toUtf8());
        }
        if (succeeds)
            own << "Copia.mdb";
        own.sort();
        QCOMPARE(namesIn(folder.path()), own);
    }

    // Stopped with Ctrl+C or SIGTERM in the middle of a copy, the tool removes the file it was
    // filling (made for its owner only, whatever the umask) and ends as the signal would.
    void aStoppedCopyLeavesNothingBehind_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void aStoppedCopyLeavesNothingBehind() {
        QFETCH(int, signal);
        if (backendUnderTest() == Backend::Server)
            QSKIP("a file target only");
        const Umask permissive(0);
        QTemporaryDir sourceFolder;
        const QString original = sourceFolder.filePath("Quarzo.mdb");
        // Some 100 MB: the copy takes seconds, the signal comes at its first record.
        makeLargeFileArchive(original, 400, 256 * 1024);
        QTemporaryDir folder;
        QProcess copying;
        copying.setReadChannel(QProcess::StandardError);  // where the progress comes
        copying.start(QStringLiteral(QUARZO_ARCHIVE_TOOL),
                      {"copy", original, folder.filePath("Copia.mdb")});
        QByteArray progress;
        while (!progress.contains("%") && copying.waitForReadyRead(30000))
            progress += copying.readAllStandardError();
        QVERIFY(progress.contains("%"));
        // The file being filled, and the engine's journal beside it.
        const QStringList filling = namesIn(folder.path());
        QVERIFY2(filling.size() == 2 && filling[0].startsWith("Copia.mdb.creazione-") &&
                     filling[1] == filling[0] + "-journal",
                 qPrintable(filling.join(' ')));
        for (const QString& name : filling)
            QCOMPARE(modeOf(folder.filePath(name)), 0600);

        QCOMPARE(::kill(pid_t(copying.processId()), signal), 0);
        QVERIFY(copying.waitForFinished(30000));
        QCOMPARE(copying.exitStatus(), QProcess::CrashExit);  // ended by the signal
        QCOMPARE(namesIn(folder.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestArchiveCopy)
#include "test_archive_copy.moc"
