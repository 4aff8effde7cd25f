#include "ArchiveFixture.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/DataCursor.h"
#include "records/data/PictureSurface.h"

#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>

#include <deque>
#include <memory>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// What the proxy does to the first message of the program that holds a given text.
enum class Fault {
    // The message never reaches the server: the connection breaks before it.
    DropBefore,
    // The server gets the message and answers it; the connection breaks before the answer
    // reaches the program.
    WithholdAnswer,
};

// Stands between the program and the test server, on Unix sockets: forwards both ways, and
// breaks a connection at the messages it is told to. Runs in a thread of its own, since the
// program waits for its answers without an event loop.
class FaultyProxy : public QThread {
  public:
    FaultyProxy(QString listenPath, QString serverPath)
        : m_listenPath(std::move(listenPath)), m_serverPath(std::move(serverPath)) {
        start();
        m_ready.acquire();
    }
    ~FaultyProxy() override {
        quit();
        wait();
    }
    bool listening() const { return m_listening; }

    // The next message of the program that holds `trigger` gets `fault` (one message each,
    // in the order given).
    void arm(Fault fault, const QByteArray& trigger) {
        const QMutexLocker lock(&m_mutex);
        m_faults.push_back({fault, trigger});
    }
    // While refusing, every new connection is closed at once: the server seems away.
    void setRefusing(bool refusing) {
        const QMutexLocker lock(&m_mutex);
        m_refusing = refusing;
    }
    int faultsDone() const {
        const QMutexLocker lock(&m_mutex);
        return m_done;
    }

  protected:
    void run() override {
        QLocalServer server;
        QLocalServer::removeServer(m_listenPath);
        m_listening = server.listen(m_listenPath);
        QObject::connect(&server, &QLocalServer::newConnection, [&] {
            while (QLocalSocket* client = server.nextPendingConnection())
                pass(client);
        });
        m_ready.release();
        exec();
    }

  private:
    struct Armed {
        Fault fault;
        QByteArray trigger;
    };
    // One connection: the program's side and the server's side.
    struct Pair {
        QLocalSocket* client = nullptr;
        QLocalSocket* upstream = nullptr;
        QByteArray sent;  // the program's bytes not yet matched against a trigger
        bool withholding = false;
        QByteArray withheld;
    };

    void pass(QLocalSocket* client) {
        {
            const QMutexLocker lock(&m_mutex);
            if (m_refusing) {
                client->abort();
                client->deleteLater();
                return;
            }
        }
        auto pair = std::make_shared<Pair>();
        pair->client = client;
        pair->upstream = new QLocalSocket(client);
        pair->upstream->connectToServer(m_serverPath);
        if (!pair->upstream->waitForConnected(5000)) {
            client->abort();
            client->deleteLater();
            return;
        }
        QObject::connect(client, &QLocalSocket::readyRead, [this, pair] { fromProgram(*pair); });
        QObject::connect(pair->upstream, &QLocalSocket::readyRead,
                         [this, pair] { fromServer(*pair); });
        QObject::connect(client, &QLocalSocket::disconnected, [pair] { breakUp(*pair); });
        QObject::connect(pair->upstream, &QLocalSocket::disconnected, [pair] { breakUp(*pair); });
        fromProgram(*pair);
    }

    static void breakUp(Pair& pair) {
        if (!pair.client)
            return;
        QLocalSocket* client = std::exchange(pair.client, nullptr);
        client->disconnect();
        pair.upstream->disconnect();
        pair.upstream->abort();
        client->abort();
        client->deleteLater();  // the server's side with it
    }

    void fromProgram(Pair& pair) {
        if (!pair.client)
            return;
        const QByteArray data = pair.client->readAll();
        pair.sent += data;
        std::optional<Fault> fault;
        {
            const QMutexLocker lock(&m_mutex);
            if (!m_faults.empty() && pair.sent.contains(m_faults.front().trigger)) {
                fault = m_faults.front().fault;
                m_faults.pop_front();
                ++m_done;
            }
            // Keeps enough to find a trigger cut in two by the transport.
            pair.sent = pair.sent.right(64);
        }
        if (fault == Fault::DropBefore)
            return breakUp(pair);
        if (fault == Fault::WithholdAnswer)
            pair.withholding = true;
        pair.upstream->write(data);
        pair.upstream->flush();
    }

    void fromServer(Pair& pair) {
        if (!pair.client)
            return;
        const QByteArray data = pair.upstream->readAll();
        if (!pair.withholding) {
            pair.client->write(data);
            pair.client->flush();
            return;
        }
        // The server's answer ends with ReadyForQuery ('Z', length 5): by then it has
        // committed. None of it goes on.
        pair.withheld += data;
        if (pair.withheld.contains(QByteArray("Z\0\0\0\x05", 5)))
            breakUp(pair);
    }

    const QString m_listenPath;
    const QString m_serverPath;
    QSemaphore m_ready;
    bool m_listening = false;
    mutable QMutex m_mutex;
    std::deque<Armed> m_faults;
    bool m_refusing = false;
    int m_done = 0;
};

// The same test database, reached through a proxy in a folder of its own.
class ProxiedServer {
  public:
    explicit ProxiedServer(const QString& conninfo) {
        static const QRegularExpression host(QStringLiteral("host=(\\S+)"));
        const QString serverFolder = host.match(conninfo).captured(1);
        m_conninfo = conninfo;
        m_conninfo.replace(host, QStringLiteral("host=") + m_folder.path());
        m_proxy = std::make_unique<FaultyProxy>(m_folder.filePath(QStringLiteral(".s.PGSQL.5432")),
                                                serverFolder + QStringLiteral("/.s.PGSQL.5432"));
    }
    bool ok() const { return m_folder.isValid() && m_proxy->listening(); }
    const QString& conninfo() const { return m_conninfo; }
    FaultyProxy& proxy() { return *m_proxy; }

  private:
    QTemporaryDir m_folder;
    QString m_conninfo;
    std::unique_ptr<FaultyProxy> m_proxy;
};

// The controls of a card and a picture surface on a cursor of the proxied archive.
struct Card {
    explicit Card(const QString& archive) {
        cursor.setDatabaseName(archive);
        cursor.bindTextBox(&id, u"ID");
        cursor.bindTextBox(&surname, u"cognome");
        cursor.bindTextBox(&name, u"Nome");
        cursor.bindPicture(&picture, u"TeleRX");
    }
    QLineEdit id, surname, name;
    PictureSurface picture;
    DataCursor cursor;
};

QImage radiograph() {
    QImage image(16, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 16, x * 16, x * 16));
    return image;
}

enum class Write { InsertWithDrawnId, InsertWithoutId, Update };

// The message of each write that the server commits: an insert is one statement of its own,
// an update a transaction.
QByteArray committingMessage(Write write) {
    return write == Write::Update ? QByteArray("COMMIT") : QByteArray("INSERT INTO");
}

qint64 rowsWith(ArchiveFixture& f, const QString& surname) {
    TestStatement count;
    count.prepare(f.sql(),
                  QStringLiteral("SELECT count(*) FROM \"Pazienti\" WHERE \"cognome\" = ?1"));
    count.bind(1, surname);
    const Result<bool> row = count.step();
    return row && *row ? count.integer(0) : -1;
}

// Starts a write of `write` on the card: a new record, or an existing one, gets a surname, a
// name and a picture. Returns the ID of the existing record, 0 for a new one, -1 when the
// write could not be started.
qint64 startWrite(ArchiveFixture& f, Card& card, FaultyProxy& proxy, Write write,
                  const QString& surname) {
    if (write == Write::Update) {
        const qint64 id = f.addPatient(QStringLiteral("Prima"), QStringLiteral("Prima"));
        if (!card.cursor.setIndex("PrimaryKey") || !card.cursor.seek("=", QString::number(id)))
            return -1;
        card.surname.setText(surname);
        card.name.setText(QStringLiteral("Anna"));
        card.picture.setPicture(radiograph());
        return id;
    }
    if (!card.cursor.addNew())
        return -1;
    // Without a drawn ID: the server cannot be reached when the record is changed (each
    // change tries to draw it).
    if (write == Write::InsertWithoutId)
        proxy.arm(Fault::DropBefore, "nextval");
    card.surname.setText(surname);
    if (write == Write::InsertWithoutId)
        proxy.arm(Fault::DropBefore, "nextval");
    card.name.setText(QStringLiteral("Anna"));
    if (!card.id.text().isEmpty() && write == Write::InsertWithoutId)
        return -1;
    card.picture.setPicture(radiograph());
    return 0;
}

}  // namespace

// The connection breaks while the server commits a write, or just before: the write ends
// stored once, with its values, whatever the program saw of it.
class TestLostCommit : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { QUARZO_REQUIRE_BACKEND(); }

    void aWriteWhoseAnswerWasLostEndsStoredOnce_data() {
        QTest::addColumn<Write>("write");
        QTest::addColumn<Fault>("fault");
        // The server stays away after the fault until the test lets it back: the write fails
        // once, then the next attempt settles it.
        QTest::addColumn<bool>("awayAfterwards");
        // While the server is away, the user changes the record again.
        QTest::addColumn<bool>("editedMeanwhile");
        const std::pair<const char*, Write> writes[] = {
            {"insert with drawn ID", Write::InsertWithDrawnId},
            {"insert without ID", Write::InsertWithoutId},
            {"update", Write::Update}};
        for (const auto& [name, write] : writes) {
            QTest::addRow("%s, answer withheld", name)
                << write << Fault::WithholdAnswer << false << false;
            QTest::addRow("%s, lost before the commit", name)
                << write << Fault::DropBefore << false << false;
            QTest::addRow("%s, answer withheld, server away", name)
                << write << Fault::WithholdAnswer << true << false;
            QTest::addRow("%s, answer withheld, server away, edited again", name)
                << write << Fault::WithholdAnswer << true << true;
        }
    }
    void aWriteWhoseAnswerWasLostEndsStoredOnce() {
        QFETCH(Write, write);
        QFETCH(Fault, fault);
        QFETCH(bool, awayAfterwards);
        QFETCH(bool, editedMeanwhile);
        ArchiveFixture f;
        ProxiedServer server(f.path());
        QVERIFY(server.ok());
        FaultyProxy& proxy = server.proxy();
        const qint64 rowsBefore = f.rowCount();

        Card card(server.conninfo());
        QSignalSpy errors(&card.cursor, &DataCursor::dataError);
        const qint64 existing = startWrite(f, card, proxy, write, QStringLiteral("Perso"));
        QVERIFY(existing >= 0);
        const int faultsBefore = proxy.faultsDone();
        proxy.arm(fault, committingMessage(write));
        if (awayAfterwards) {
            proxy.arm(Fault::DropBefore, "");  // the reconnection right after the fault
            QVERIFY(!card.cursor.update().ok());
            QCOMPARE(errors.count(), 1);
            const Error lost = errors.takeFirst().at(0).value<Error>();
            QCOMPARE(lost.number, dberrors::kServerUnreachable);
            QVERIFY(card.cursor.isChanged());
            proxy.setRefusing(true);
            QVERIFY(!card.cursor.update().ok());  // still away
            errors.clear();
            proxy.setRefusing(false);
            if (editedMeanwhile)
                card.name.setText(QStringLiteral("Anna Maria"));
        }
        const Status written = card.cursor.update();
        QVERIFY2(written.ok(), qPrintable(written.ok() ? QString() : written.error().description));
        QCOMPARE(proxy.faultsDone() - faultsBefore, awayAfterwards ? 2 : 1);
        QVERIFY2(errors.isEmpty(),
                 qPrintable(errors.isEmpty() ? QString()
                                             : errors.first().at(0).value<Error>().description));
        QVERIFY(!card.cursor.isChanged());

        const QString name =
            editedMeanwhile ? QStringLiteral("Anna Maria") : QStringLiteral("Anna");
        const qint64 id = card.cursor.currentId();
        QVERIFY(id > 1);
        if (existing)
            QCOMPARE(id, existing);
        QCOMPARE(card.id.text(), QString::number(id));
        QCOMPARE(card.surname.text(), QStringLiteral("Perso"));
        QCOMPARE(card.name.text(), name);
        QCOMPARE(rowsWith(f, QStringLiteral("Perso")), 1);
        QCOMPARE(f.rowCount(), rowsBefore + 1);  // the new record, or the one updated
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Perso"));
        QCOMPARE(f.stored(id, "Nome").toString(), name);
        QVERIFY(!f.stored(id, "TeleRX").isNull());
        QCOMPARE(card.cursor.value(u"TeleRX").toByteArray(), f.stored(id, "TeleRX").toByteArray());
        QVERIFY(card.picture.picture() == radiograph());
    }

    // The same fault, round after round, for each kind of write: no record lost, none stored
    // twice, none stuck, no conflict with our own values. QUARZO_FAULT_ROUNDS sets the number
    // of rounds (50 by default).
    void roundsOfLostAnswersLoseAndDuplicateNothing() {
        const int rounds = qEnvironmentVariableIntValue("QUARZO_FAULT_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("QUARZO_FAULT_ROUNDS")
                               : 50;
        ArchiveFixture f;
        ProxiedServer server(f.path());
        QVERIFY(server.ok());
        FaultyProxy& proxy = server.proxy();
        Card card(server.conninfo());
        QSignalSpy errors(&card.cursor, &DataCursor::dataError);
        const std::pair<Write, char> writes[] = {
            {Write::InsertWithDrawnId, 'i'}, {Write::InsertWithoutId, 'n'}, {Write::Update, 'u'}};
        int failedOnce = 0, stuck = 0, conflicts = 0;
        for (int round = 0; round < rounds; ++round) {
            for (const auto& [write, tag] : writes) {
                const QString surname = QStringLiteral("Giro%1%2").arg(round).arg(tag);
                if (startWrite(f, card, proxy, write, surname) < 0)
                    QFAIL("the write could not be started");
                proxy.arm(Fault::WithholdAnswer, committingMessage(write));
                // One clear failure may come; the next attempt must settle the write.
                if (!card.cursor.update().ok()) {
                    ++failedOnce;
                    if (!card.cursor.update().ok()) {
                        ++stuck;
                        card.cursor.cancelUpdate();
                    }
                }
            }
        }
        for (const QList<QVariant>& error : errors)
            conflicts += error.at(0).value<Error>().number == dberrors::kChangedElsewhere;
        int lost = 0, duplicated = 0;
        for (int round = 0; round < rounds; ++round)
            for (const auto& [write, tag] : writes) {
                const qint64 n = rowsWith(f, QStringLiteral("Giro%1%2").arg(round).arg(tag));
                lost += n == 0;
                duplicated += n > 1;
            }
        qInfo(
            "%d rounds of an insert with a drawn ID, an insert without one and an update, "
            "each with its commit answer withheld: %d writes failed once, %d failed again, "
            "%d conflicts reported, %d records lost, %d stored twice",
            rounds, failedOnce, stuck, conflicts, lost, duplicated);
        QCOMPARE(proxy.faultsDone(), 5 * rounds);  // with the drops of nextval for the ID not drawn
        QCOMPARE(stuck, 0);
        QCOMPARE(conflicts, 0);
        QCOMPARE(lost, 0);
        QCOMPARE(duplicated, 0);
        QCOMPARE(f.rowCount(), 1 + 3 * rounds);
    }
};

QTEST_MAIN(TestLostCommit)
#include "test_lost_commit.moc"
