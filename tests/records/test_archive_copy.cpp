#include "ArchiveFixture.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/ArchiveCopy.h"
#include "records/data/PictureCodec.h"

#include <QImage>
#include <QProcess>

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

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun tool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(QUARZO_ARCHIVE_TOOL), args);
    process.waitForFinished(300000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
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
};

QTEST_GUILESS_MAIN(TestArchiveCopy)
#include "test_archive_copy.moc"
