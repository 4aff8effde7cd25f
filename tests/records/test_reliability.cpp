#include "ArchiveFixture.h"
#include "GenerationRecord.h"

#include "records/data/DataCursor.h"
#include "records/data/PictureCodec.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// How many times the writer is killed; QUARZO_KILL_LOOPS raises it for longer runs.
int killLoops() {
    const int asked = qEnvironmentVariableIntValue("QUARZO_KILL_LOOPS");
    return asked > 0 ? asked : 8;
}

// The generation that every field of the record holds; -1 when the fields disagree.
int recordGeneration(ArchiveFixture& f, qint64 id) {
    const QString surname = f.stored(id, "cognome").toString();
    if (!surname.startsWith("Gen"))
        return 0;  // never written
    const int generation = surname.mid(3).section(u' ', 0, 0).toInt();
    const generationrecord::Texts expected = generationrecord::texts(generation);
    if (surname != expected.surname || f.stored(id, "Nome").toString() != expected.name ||
        f.stored(id, "Indirizzo").toString() != expected.address ||
        f.stored(id, "Diario clinico").toString() != expected.notes)
        return -1;
    const QImage picture = picturecodec::decode(f.stored(id, "TeleRX").toByteArray());
    if (picture != generationrecord::picture(generation))
        return -1;
    return generation;
}

QString integrity(ArchiveFixture& f) {
    return f.integrity();
}

}  // namespace

class TestReliability : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { QUARZO_REQUIRE_BACKEND(); }

    // The writer is killed while it writes a record with a large picture: the archive always
    // opens, passes the integrity check, and holds the record wholly as before or as after.
    void killedWhileWritingLeavesAWholeRecord() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        const qint64 other = f.addPatient("Verdi");
        f.closeSql();
        QRandomGenerator random(2026);
        int generation = 1;
        int interrupted = 0;
        int hotJournals = 0;
        const QString journal = f.path() + QStringLiteral("-journal");
        for (int loop = 0; loop < killLoops(); ++loop) {
            QProcess writer;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            writer.setProcessEnvironment(env);
            writer.start(QStringLiteral(QUARZO_RECORDS_WRITER),
                         {f.path(), QString::number(id), QString::number(generation), "1000"});
            QVERIFY(writer.waitForStarted());
            QTest::qWait(int(random.bounded(200, 1200)));
            if (loop % 2 == 1) {
                // Every other kill lands inside the engine's transaction: while the rollback
                // journal exists, pages of the file are being rewritten.
                QElapsedTimer waited;
                waited.start();
                while (!QFile::exists(journal) && waited.elapsed() < 3000)
                    QThread::usleep(200);
            }
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());
            hotJournals += QFile::exists(journal);
            int lastReported = generation - 1;
            for (const QByteArray& line : writer.readAllStandardOutput().split('\n'))
                if (line.startsWith("wrote "))
                    lastReported = line.mid(6).toInt();

            QCOMPARE(integrity(f), QStringLiteral("ok"));
            const int stored = recordGeneration(f, id);
            QVERIFY2(stored >= 0, "a record mixes two writes");
            // Every write reported as done is there; at most the one under way is not.
            QVERIFY(stored == lastReported || stored == lastReported + 1 ||
                    (stored == 0 && lastReported == 0));
            interrupted += stored == lastReported;
            QCOMPARE(f.stored(other, "cognome").toString(), QStringLiteral("Verdi"));
            generation = std::max(stored, lastReported) + 1;
            f.closeSql();
        }
        qInfo(
            "%d kills, %d generations written, %d kills before the write under way was "
            "committed, %d kills left a journal to roll back",
            killLoops(), generation - 1, interrupted, hotJournals);
        // The archive is still usable by a cursor.
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        QVERIFY(cursor.setIndex("PrimaryKey").ok());
        QVERIFY(cursor.seek("=", QString::number(id)).ok());
        QCOMPARE(cursor.currentId(), id);
    }
};

QTEST_GUILESS_MAIN(TestReliability)
#include "test_reliability.moc"
