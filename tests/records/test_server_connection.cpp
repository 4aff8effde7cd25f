/*
 * Tests how the archive's PostgreSQL connection fills in its defaults and refuses servers reached
 * through the network that do not meet them. One data-driven test gives connection strings and
 * environment variables to pgparameters::of. It then checks whether the target counts as local and
 * which sslmode, channel_binding, connect_timeout and client_encoding end up set. Two more tests
 * use live servers. TlsServer is a real PostgreSQL cluster made on first use and stopped in
 * cleanupTestCase. Impostor is a socket server in its own thread that answers the handshake with a
 * clear-text password request. Both listen only on the machine's non-loopback IPv4 address, so
 * those tests skip when it has none.
 */
#include "records/data/ArchiveConnection.h"
#include "records/data/server/PgConnection.h"
#include "records/data/server/PgParameters.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkInterface>
#include <QProcess>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QThread>
#include <QtTest>

#include <unistd.h>

using namespace quarzo;

namespace {

// Both TlsServer roles get this password, and it is sent to the Impostor; the tests also check
// that no refusal message contains it.
const QString kPassword = QStringLiteral("Segreto-di-prova-7");
// The rules are for connections through the network: a machine without an address on one
// cannot show them.
const char kNoNetwork[] = "this machine has no address on a network";

// The machine's own address on a network (not loopback), where the rules for connections
// through the network apply; empty when it has none.
QString networkAddress() {
    // This returns the first non-loopback IPv4 address in interface order; IPv6 addresses are
    // skipped, so a machine with only IPv6 counts as having none.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    return {};
}

// Listening on port 0 lets the system choose a free port; the probe closes on return, leaving the
// port for the server, and 0 means the address could not be listened on.
quint16 freePort(const QString& address) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress(address), 0))
        return 0;
    return probe.serverPort();
}

// Runs a program quietly; true when it ended well.
bool quiet(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // The limit is two minutes; a timeout, a crash or a non-zero exit all count as failure, and
    // the output is discarded.
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Runs a program (as the server's user when the test runs as root, as the server wants); true
// when it ended well.
bool run(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess process;
    // PostgreSQL server programs refuse to run as root, so as root they are started through
    // runuser as the dedicated server user.
    if (geteuid() == 0)
        process.start(QStringLiteral("runuser"),
                      QStringList{"-u", "quarzo-pg", "--", program} + args);
    else
        process.start(program, args);
    const bool ended = process.waitForFinished(120000);
    // readAll reads the default read channel, standard output, which becomes the text of the
    // problem when a step fails.
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A throwaway PostgreSQL server of this test's own, listening on the machine's network address
// with TLS (a self-signed certificate made here), and on a socket for setting it up. Two users
// with the same password: "scram" may log in through SCRAM over TLS, "clear" with the
// password in clear text.
class TlsServer {
  public:
    // Each step stores in m_problem why it stopped and returns, and the test then skips or fails
    // with that text. The order matters: user, folder, port, certificates, cluster, configuration,
    // start, roles, because each step uses what the earlier ones made.
    explicit TlsServer(const QString& address) : m_address(address) {
        if (address.isEmpty()) {
            m_problem = "this machine has no address on a network";
            return;
        }
        const QString bin = qEnvironmentVariable("PGBIN", "/usr/lib/postgresql/15/bin");
        if (!QFile::exists(bin + "/initdb")) {
            m_problem = "no PostgreSQL server programs in " + bin;
            return;
        }
        // As root, the server user is created only when id does not already know it.
        if (geteuid() == 0 && !quiet("id", {"quarzo-pg"}) &&
            !quiet("useradd", {"--system", "--no-create-home", "--home-dir", "/nonexistent",
                               "--shell", "/usr/sbin/nologin", "quarzo-pg"})) {
            m_problem = "the server's user quarzo-pg cannot be made";
            return;
        }
        m_folder.setAutoRemove(true);
        const QString dir = m_folder.path();
        // The owner gets full access and others get read and search; as root the folder is then
        // handed to the server user.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                       QFileDevice::ExeOther);
        if (geteuid() == 0)
            quiet("chown", {"quarzo-pg", dir});
        // The port is fixed now because it goes into postgresql.conf and into every conninfo built
        // later.
        m_port = freePort(address);
        // The server's certificate, for its address, and one of another authority.
        if (!certificate("server", "/CN=" + address, "subjectAltName=IP:" + address) ||
            !certificate("other", "/CN=Altra autorita", "subjectAltName=DNS:altra.example")) {
            m_problem = "openssl could not make the certificates";
            return;
        }
        QString log;
        // Trust authentication lets the setup connection through the socket work without a
        // password, and UTF8 with the C.UTF-8 locale keeps the cluster independent of the
        // machine's locale.
        if (!run(bin + "/initdb",
                 {"-D", dir + "/data", "-U", "quarzo", "--auth=trust", "-E", "UTF8",
                  "--locale=C.UTF-8"},
                 &log)) {
            m_problem = "initdb failed: " + log;
            return;
        }
        // These lines are appended, and in postgresql.conf the last setting wins. They give TCP
        // only on the network address, the socket in the test folder, and TLS with the server
        // certificate; fsync off only speeds up a cluster that is thrown away.
        append(dir + "/data/postgresql.conf",
               QStringLiteral("listen_addresses = '%1'\nport = %2\n"
                              "unix_socket_directories = '%3'\nssl = on\n"
                              "ssl_cert_file = '%3/server.crt'\nssl_key_file = '%3/server.key'\n"
                              "fsync = off\n")
                   .arg(address)
                   .arg(m_port)
                   .arg(dir));
        QFile hba(dir + "/data/pg_hba.conf");
        // The file is replaced. Socket connections are trusted for setup, and scram may log in
        // only over TLS with SCRAM. clear may connect with or without TLS and is asked for its
        // password in clear text. The /32 limits both to this one address.
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            hba.write(QStringLiteral("local all all trust\n"
                                     "hostssl all scram %1/32 scram-sha-256\n"
                                     "host all clear %1/32 password\n")
                          .arg(address)
                          .toUtf8()) < 0) {
            m_problem = "pg_hba.conf cannot be written";
            return;
        }
        hba.close();
        m_control = {bin + "/pg_ctl", "-D", dir + "/data", "-l", dir + "/server.log"};
        // -w makes pg_ctl wait until the server accepts connections, so the admin connection can
        // follow at once.
        if (!run(m_control.first(), m_control.mid(1) + QStringList{"-w", "start"}, &log)) {
            m_problem = "the server did not start: " + log;
            return;
        }
        // This is set before the admin connection so the destructor stops the server even if
        // making the roles fails.
        m_started = true;
        // A host that is a folder path makes libpq use the Unix socket there, so this connection
        // passes under the trust line without a password.
        auto admin = PgConnection::connect(
            QStringLiteral("host=%1 port=%2 dbname=postgres user=quarzo").arg(dir).arg(m_port));
        if (!admin) {
            m_problem = admin.error().description;
            return;
        }
        for (const char* user : {"scram", "clear"})
            if (!admin.value()->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                                         .arg(QLatin1String(user), kPassword))) {
                m_problem = "the users cannot be made";
                return;
            }
    }
    // Only a started server is stopped; immediate mode does not wait for clients still connected.
    ~TlsServer() {
        if (m_started)
            run(m_control.first(), m_control.mid(1) + QStringList{"-m", "immediate", "stop"});
    }
    // Empty when the server runs; otherwise why not.
    const QString& problem() const { return m_problem; }
    // This always connects through the network address, never the socket, so the program's rules
    // for network connections apply.
    QString conninfo(const QString& user) const {
        return QStringLiteral("host=%1 port=%2 dbname=postgres user=%3 password=%4")
            .arg(m_address)
            .arg(m_port)
            .arg(user, kPassword);
    }
    QString file(const QString& name) const { return m_folder.filePath(name); }
    // This gives host, port and database in the form that the refusal message is expected to
    // quote.
    QString name() const { return QStringLiteral("%1:%2/postgres").arg(m_address).arg(m_port); }

  private:
    // The certificate is a self-signed EC P-256 one for two days with the given subjectAltName,
    // and -nodes leaves the key unencrypted. The key's mode is then narrowed to owner only,
    // because the server refuses a key file that others can read.
    bool certificate(const QString& name, const QString& subject, const QString& extension) {
        const QString dir = m_folder.path();
        if (!quiet("openssl",
                   {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "2", "-subj", subject, "-addext", extension, "-keyout",
                    dir + "/" + name + ".key", "-out", dir + "/" + name + ".crt"}))
            return false;
        QFile::setPermissions(dir + "/" + name + ".key",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // As root the key goes to the server user, who must own it to read it under owner-only
        // permissions.
        if (geteuid() == 0)
            quiet("chown", {"quarzo-pg", dir + "/" + name + ".key"});
        return true;
    }
    // A failed open writes nothing, so a missing setting shows only when the server starts with
    // its defaults.
    static void append(const QString& path, const QString& text) {
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write(text.toUtf8());
    }

    QString m_address;
    // The folder is removed with everything in it when the object is destroyed, which happens
    // after the destructor body has stopped the server.
    QTemporaryDir m_folder;
    quint16 m_port = 0;
    // This holds pg_ctl and its fixed arguments, kept so the destructor stops the same cluster it
    // started.
    QStringList m_control;
    bool m_started = false;
    QString m_problem;
};

// A server that pretends to be the archive's: it offers no TLS and asks for the password in
// clear text, and keeps whatever comes after that request. Runs in a thread of its own, since
// the program waits for it without an event loop.
class Impostor : public QThread {
  public:
    // The constructor blocks until run has tried to listen, so port() is known, or still 0 on
    // failure, when it returns.
    explicit Impostor(const QString& address) : m_address(address) {
        start();
        m_ready.acquire();
    }
    // quit ends the thread's event loop, and wait makes sure run has returned before the members
    // go away.
    ~Impostor() override {
        quit();
        wait();
    }
    quint16 port() const { return m_port; }
    // Counters are written in the server thread and read from the test thread, hence the mutex.
    int connections() const {
        const QMutexLocker lock(&m_mutex);
        return m_connections;
    }
    // What the program sent after the server asked for its password.
    QByteArray afterPasswordRequest() const {
        const QMutexLocker lock(&m_mutex);
        return m_afterRequest;
    }

  protected:
    // The server and its sockets live in this thread, so their signals are handled here while the
    // test thread is blocked inside connect.
    void run() override {
        QTcpServer server;
        if (server.listen(QHostAddress(m_address), 0))
            m_port = server.serverPort();
        // Each new socket gets its own buffer and flag, shared with its readyRead handler, so
        // partial packets and the handshake state last between reads.
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                {
                    const QMutexLocker lock(&m_mutex);
                    ++m_connections;
                }
                auto buffer = std::make_shared<QByteArray>();
                auto asked = std::make_shared<bool>(false);
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, buffer, asked] {
                    *buffer += socket->readAll();
                    answer(*socket, *buffer, *asked);
                });
                // Sockets delete themselves on disconnect; any still open when the loop ends go
                // with the server, their parent.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // The semaphore is released after listening and wiring; a client that connects before exec
        // waits in the queue until the loop runs.
        m_ready.release();
        exec();
    }

  private:
    // Before the request, this handles each complete length-prefixed packet; after it, every byte
    // received is kept.
    void answer(QTcpSocket& socket, QByteArray& buffer, bool& asked) {
        if (asked) {
            const QMutexLocker lock(&m_mutex);
            m_afterRequest += buffer;
            buffer.clear();
            return;
        }
        // The packets before authentication: length (4 bytes, itself included), then a code.
        while (buffer.size() >= 8) {
            const quint32 length = qFromBigEndian<quint32>(buffer.constData());
            if (quint32(buffer.size()) < length)
                return;
            const quint32 code = qFromBigEndian<quint32>(buffer.constData() + 4);
            // The packet is removed before it is answered, so the loop moves on to whatever
            // follows it.
            buffer.remove(0, length);
            if (code == 80877103 || code == 80877104) {  // TLS or GSSAPI wanted: neither here
                // A single N declines the request, and the client then goes on without encryption
                // or gives up, on the same socket.
                socket.write("N");
                continue;
            }
            // The startup packet: the password is asked for in clear text.
            socket.write(QByteArray("R\0\0\0\x08\0\0\0\x03", 9));
            // From here on, everything the client sends is kept, including bytes already behind
            // the startup packet; the test expects none.
            asked = true;
            const QMutexLocker lock(&m_mutex);
            m_afterRequest += buffer;
            buffer.clear();
            return;
        }
    }

    const QString m_address;
    QSemaphore m_ready;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    int m_connections = 0;
    QByteArray m_afterRequest;
};

}  // namespace

// Connections to the archive's server: safe by default through the network, as the connection
// string says otherwise.
class TestServerConnection : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // For a target reached through the network, a missing sslmode or channel_binding becomes
    // require and connect_timeout becomes 5. Values in the string, or PGSSLMODE, win. For a local
    // target (socket folder, no host, localhost in any case, a 127 address or ::1) the TLS
    // settings stay unset.
    void theProgramsDefaultsFillWhatTheConnectionLeavesOut_data() {
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("sslmode");
        QTest::addColumn<QString>("channelBinding");
        QTest::addColumn<QString>("timeout");
        // none is an empty environment, and unset is the empty text that value returns for a
        // keyword never set.
        const QStringList none;
        const QString unset;
        // Through the network.
        QTest::newRow("key/value, server by name")
            << "host=server.studio port=5432 dbname=quarzo user=studio" << none << false
            << "require"
            << "require"
            << "5";
        QTest::newRow("URI, server by name")
            << "postgresql://studio@server.studio:5432/quarzo" << none << false << "require"
            << "require"
            << "5";
        QTest::newRow("key/value, server by address")
            << "host=192.0.2.10 dbname=quarzo" << none << false << "require"
            << "require"
            << "5";
        QTest::newRow("URI, IPv6 address")
            << "postgres://[2001:db8::5]/quarzo" << none << false << "require"
            << "require"
            << "5";
        QTest::newRow("key/value, sslmode given")
            << "host=server.studio sslmode=verify-full sslrootcert=/etc/quarzo/ca.crt" << none
            << false << "verify-full"
            << "require"
            << "5";
        QTest::newRow("URI, sslmode given")
            << "postgresql://server.studio/quarzo?sslmode=verify-full&sslrootcert=/etc/ca.crt"
            << none << false << "verify-full"
            << "require"
            << "5";
        QTest::newRow("key/value, channel_binding given")
            << "host=server.studio channel_binding=disable connect_timeout=12" << none << false
            << "require"
            << "disable"
            << "12";
        QTest::newRow("URI, both given")
            << "postgresql://server.studio/quarzo?sslmode=disable&channel_binding=prefer" << none
            << false << "disable"
            << "prefer"
            << "5";
        // hostaddr decides over host: a loopback name with a network address counts as network,
        // and the last row shows the reverse counts as local.
        QTest::newRow("loopback name, address through the network")
            << "host=localhost hostaddr=192.0.2.10 dbname=quarzo" << none << false << "require"
            << "require"
            << "5";
        // In a list of hosts, one network host makes the whole connection count as network.
        QTest::newRow("one host of a list through the network")
            << "host=localhost,server.studio dbname=quarzo" << none << false << "require"
            << "require"
            << "5";
        // PGHOST counts like host when the string gives none.
        QTest::newRow("no host, PGHOST through the network")
            << "dbname=quarzo user=studio" << QStringList{"PGHOST=server.studio"} << false
            << "require"
            << "require"
            << "5";
        QTest::newRow("PGSSLMODE is the user's own setting")
            << "host=server.studio dbname=quarzo" << QStringList{"PGSSLMODE=verify-full"} << false
            << "verify-full"
            << "require"
            << "5";
        // Without the network.
        QTest::newRow("key/value, socket folder")
            << "host=/var/run/postgresql dbname=quarzo" << none << true << unset << unset << "5";
        QTest::newRow("URI, socket folder") << "postgresql://%2Fvar%2Frun%2Fpostgresql/quarzo"
                                            << none << true << unset << unset << "5";
        QTest::newRow("key/value, no host")
            << "dbname=quarzo user=studio" << none << true << unset << unset << "5";
        QTest::newRow("URI, no host")
            << "postgresql:///quarzo" << none << true << unset << unset << "5";
        QTest::newRow("localhost")
            << "host=LocalHost dbname=quarzo" << none << true << unset << unset << "5";
        QTest::newRow("127.0.0.1")
            << "host=127.0.0.1 dbname=quarzo" << none << true << unset << unset << "5";
        QTest::newRow("127.0.1.1")
            << "hostaddr=127.0.1.1 dbname=quarzo" << none << true << unset << unset << "5";
        QTest::newRow("URI, ::1") << "postgresql://[::1]:5433/quarzo" << none << true << unset
                                  << unset << "5";
        QTest::newRow("name through the network, loopback address")
            << "host=server.studio hostaddr=127.0.0.1" << none << true << unset << unset << "5";
    }
    void theProgramsDefaultsFillWhatTheConnectionLeavesOut() {
        QFETCH(QString, conninfo);
        QFETCH(QStringList, environment);
        QFETCH(bool, local);
        QFETCH(QString, sslmode);
        QFETCH(QString, channelBinding);
        QFETCH(QString, timeout);
        // The environment starts empty, so the machine's own PG variables cannot change the
        // result.
        QProcessEnvironment env;
        for (const QString& entry : environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        const Result<PgParameters> parameters = pgparameters::of(conninfo, env);
        QVERIFY(parameters.ok());
        QCOMPARE(parameters->local, local);
        QCOMPARE(QString::fromUtf8(parameters->value("sslmode")), sslmode);
        QCOMPARE(QString::fromUtf8(parameters->value("channel_binding")), channelBinding);
        QCOMPARE(QString::fromUtf8(parameters->value("connect_timeout")), timeout);
        // Every row expects UTF8 here, whatever the string says.
        QCOMPARE(parameters->value("client_encoding"), QByteArray("UTF8"));
        // Each keyword once: libpq takes no second value for it.
        QSet<QByteArray> keywords;
        for (const auto& [keyword, value] : parameters->entries) {
            QVERIFY2(!keywords.contains(keyword), keyword.constData());
            keywords.insert(keyword);
        }
    }

    // A server on the network, with TLS: the defaults connect over TLS, a certificate that is
    // not verified and a password asked for in clear text are refused with a message that
    // names the server and what to set, never the password.
    void aServerThroughTheNetworkIsUsedOnlyAsTheRulesAllow_data() {
        // refusedFor is a word the refusal must contain, naming the setting the user should
        // change.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("refusedFor");  // empty: connects over TLS
        QTest::newRow("defaults, SCRAM over TLS") << "scram"
                                                  << ""
                                                  << "";
        QTest::newRow("verify-full, the server's certificate")
            << "scram"
            << "sslmode=verify-full sslrootcert=server.crt"
            << "";
        // The other authority did not sign the server's certificate, so verification fails and the
        // message must name sslrootcert.
        QTest::newRow("verify-full, another authority's certificate")
            << "scram"
            << "sslmode=verify-full sslrootcert=other.crt"
            << "sslrootcert";
        // With the defaults channel_binding is require, which libpq meets only through SCRAM, so
        // the server's clear-text password request ends the connection.
        QTest::newRow("defaults, password asked in clear text") << "clear"
                                                                << ""
                                                                << "channel_binding";
        // With channel binding disabled the clear-text request is accepted, still inside TLS
        // because sslmode defaults to require.
        QTest::newRow("clear text allowed by the connection string") << "clear"
                                                                     << "channel_binding=disable"
                                                                     << "";
    }
    void aServerThroughTheNetworkIsUsedOnlyAsTheRulesAllow() {
        QFETCH(QString, user);
        QFETCH(QString, settings);
        QFETCH(QString, refusedFor);
        if (networkAddress().isEmpty())
            QSKIP(kNoNetwork);
        // The first row that gets here creates the server, and later rows reuse it.
        TlsServer& server = tlsServer();
        // In CI (QUARZO_REQUIRE_POSTGRES=1) a server that cannot be made fails the test.
        if (!server.problem().isEmpty()) {
            if (qEnvironmentVariable("QUARZO_REQUIRE_POSTGRES") == QLatin1String("1"))
                QFAIL(qPrintable(server.problem()));
            QSKIP(qPrintable(server.problem()));
        }
        // File names in the row become paths in the server's folder, which is known only at run
        // time.
        settings.replace("server.crt", server.file("server.crt"))
            .replace("other.crt", server.file("other.crt"));
        auto connected = PgConnection::connect(server.conninfo(user) + u' ' + settings);
        if (refusedFor.isEmpty()) {
            QVERIFY2(connected.ok(),
                     qPrintable(connected ? QString() : connected.error().description));
            const Result<PgResult> tls =
                connected.value()->exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()");
            QVERIFY(tls.ok());
            QCOMPARE(tls->text(0, 0), QStringLiteral("t"));
            return;
        }
        QVERIFY(!connected.ok());
        const Error& refused = connected.error();
        // Refusals share one error number, and the description must quote the server as
        // host:port/database, name the setting, say rifiutata and leave the password out.
        QCOMPARE(refused.number, dberrors::kServerNotSecure);
        QVERIFY2(refused.description.contains(u'"' + server.name() + u'"') &&
                     refused.description.contains(refusedFor) &&
                     refused.description.contains("rifiutata") &&
                     !refused.description.contains(kPassword),
                 qPrintable(refused.description));
    }

    // A server that offers no TLS and asks for the password in clear text never gets it, with
    // the defaults or with TLS made optional by the connection string.
    void thePasswordNeverGoesToAServerThatAsksForItInClearText_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("refusedFor");
        QTest::newRow("defaults") << ""
                                  << "sslrootcert";
        QTest::newRow("TLS optional") << "sslmode=prefer"
                                      << "channel_binding";
    }
    // The defaults row expects the message to name sslrootcert, and the TLS-optional row expects
    // channel_binding. In both rows the connection fails before any byte follows the impostor's
    // password request.
    void thePasswordNeverGoesToAServerThatAsksForItInClearText() {
        QFETCH(QString, settings);
        QFETCH(QString, refusedFor);
        const QString address = networkAddress();
        if (address.isEmpty())
            QSKIP(kNoNetwork);
        Impostor impostor(address);
        // 0 means the impostor could not listen on the address.
        QVERIFY(impostor.port() != 0);
        const QString server = QStringLiteral("%1:%2/quarzo").arg(address).arg(impostor.port());
        auto connected = PgConnection::connect(
            QStringLiteral("host=%1 port=%2 dbname=quarzo user=studio password=%3 %4")
                .arg(address)
                .arg(impostor.port())
                .arg(kPassword, settings));
        QVERIFY(!connected.ok());
        // There is one connection in both rows: after the N answer the client goes on, or stops,
        // on the same socket instead of reconnecting.
        QCOMPARE(impostor.connections(), 1);
        QVERIFY2(!impostor.afterPasswordRequest().contains(kPassword.toUtf8()),
                 impostor.afterPasswordRequest().constData());
        // Nothing at all follows the request, not even a reply without the password.
        QVERIFY(impostor.afterPasswordRequest().isEmpty());
        const Error& refused = connected.error();
        QCOMPARE(refused.number, dberrors::kServerNotSecure);
        QVERIFY2(refused.description.contains(u'"' + server + u'"') &&
                     refused.description.contains(refusedFor) &&
                     !refused.description.contains(kPassword),
                 qPrintable(refused.description));
    }

    // The shared server is stopped once, after the last test function, and its folder goes with
    // it.
    void cleanupTestCase() { m_tlsServer.reset(); }

  private:
    // The server is created lazily, so the parameter test and runs without a network never start
    // one.
    TlsServer& tlsServer() {
        if (!m_tlsServer)
            m_tlsServer = std::make_unique<TlsServer>(networkAddress());
        return *m_tlsServer;
    }

    std::unique_ptr<TlsServer> m_tlsServer;
};

QTEST_MAIN(TestServerConnection)
#include "test_server_connection.moc"
