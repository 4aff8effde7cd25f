/*
 * Checks that a DataCursor keeps an edit made while the PostgreSQL test server is stopped, and
 * then writes it, or drops it when cancelled, once the server runs again. serverControl runs the
 * command named by QUARZO_TEST_PG_CTL. ServerRestart remembers a successful stop, so its
 * destructor restarts the server when a failed QVERIFY returns early. The test seeks and edits
 * first, then stops the server, and expects every move to fail until the server is started.
 */
#include "ArchiveFixture.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/DataCursor.h"

#include <QLineEdit>
#include <QProcess>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// Stops or starts the test server (scripts/with-postgres.sh gives the command).
bool serverControl(const QStringList& args) {
    // With the variable unset, nothing runs and the result is false; otherwise success means exit
    // code 0.
    const QString control = qEnvironmentVariable("QUARZO_TEST_PG_CTL");
    return !control.isEmpty() && QProcess::execute(control, args) == 0;
}

// Starts the server again when a test stops before doing so.
struct ServerRestart {
    ~ServerRestart() {
        if (stopped)
            serverControl({"-w", "start"});
    }
    // stopped becomes true only after a successful stop, so a failed stop leaves nothing for the
    // destructor to undo.
    bool stop() { return stopped = serverControl({"-m", "fast", "-w", "stop"}); }
    bool start() {
        // A failed start leaves stopped true, so the destructor tries once more.
        stopped = !serverControl({"-w", "start"});
        return !stopped;
    }
    bool stopped = false;
};

}  // namespace

// The server goes away while a record is being edited. Runs alone: it stops the test server.
class TestServerOutage : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        QUARZO_REQUIRE_BACKEND();
        if (qEnvironmentVariable("QUARZO_TEST_PG_CTL").isEmpty())
            QSKIP("the test server cannot be stopped: QUARZO_TEST_PG_CTL is not set");
    }

    void anEditMadeWhileTheServerIsDownIsWrittenAfterItComesBack_data() {
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("written on the next attempt") << false;
        QTest::newRow("given up by the user") << true;
    }
    void anEditMadeWhileTheServerIsDownIsWrittenAfterItComesBack() {
        QFETCH(bool, givenUp);
        ArchiveFixture f;
        const qint64 first = f.addPatient("Rossi", "Mario");
        const qint64 second = f.addPatient("Bianchi", "Anna");
        f.closeSql();
        QLineEdit surname;
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        cursor.bindTextBox(&surname, u"cognome");
        QVERIFY(cursor.setIndex("PrimaryKey").ok());
        QVERIFY(cursor.seek("=", QString::number(first)).ok());
        // The text is typed into the bound box but not yet written: this pending edit is what the
        // moves below try to save.
        surname.setText("Russo");

        ServerRestart server;
        QVERIFY(server.stop());
        QSignalSpy errors(&cursor, &DataCursor::dataError);
        const Status lost = cursor.moveNext();
        QVERIFY(!lost.ok());
        QCOMPARE(lost.error().number, dberrors::kServerUnreachable);
        QCOMPARE(errors.count(), 1);
        const QString message = lost.error().description;
        // The message must name the first setting of QUARZO_TEST_POSTGRES: from "host=db
        // port=5432", section(' ', 0, 0) keeps "host=db" and section('=', 1) gives "db".
        QVERIFY2(
            message.contains(
                qEnvironmentVariable("QUARZO_TEST_POSTGRES").section(' ', 0, 0).section('=', 1)) &&
                message.contains("restano in memoria"),
            qPrintable(message));
        QCOMPARE(cursor.currentId(), first);
        QCOMPARE(surname.text(), QStringLiteral("Russo"));
        QVERIFY(cursor.isChanged());
        // Still down: another attempt fails the same way, the edit still kept.
        QVERIFY(!cursor.moveNext().ok());
        QVERIFY(cursor.isChanged());

        // cancelUpdate drops the pending edit, so after the restart the move writes nothing and
        // "Rossi" stays stored.
        if (givenUp)
            cursor.cancelUpdate();
        QVERIFY(server.start());
        QVERIFY(cursor.moveNext().ok());
        QCOMPARE(cursor.currentId(), second);
        QCOMPARE(f.stored(first, "cognome").toString(),
                 givenUp ? QStringLiteral("Rossi") : QStringLiteral("Russo"));
        QCOMPARE(f.stored(second, "cognome").toString(), QStringLiteral("Bianchi"));
    }
};

QTEST_MAIN(TestServerOutage)
#include "test_server_outage.moc"
