#include "ArchiveFixture.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/Sqlite.h"

#include <QFile>
#include <QProcess>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void makeDatabase(const QString& path, const char* sql) {
    auto db = SqliteConnection::open(path, SqliteConnection::Mode::Create);
    QVERIFY(db.ok());
    QVERIFY(db.value()->execute(sql).ok());
}

}  // namespace

class TestArchive : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { QUARZO_REQUIRE_BACKEND(); }

    void createdArchiveHoldsOnlyTheReservedRecordAndPassesTheCheck() {
        ArchiveFixture f;
        QVERIFY(archive::check(f.folder()).ok());
        QCOMPARE(f.rowCount(), 1);
        QCOMPARE(f.stored(1, QStringLiteral("ID")).toString(), QStringLiteral("1"));
        QVERIFY(f.stored(1, QStringLiteral("cognome")).isNull());
        // Field order: the picture comes last in the row.
        QCOMPARE(f.columnNames(),
                 (QStringList{"ID", "cognome", "Nome", "Indirizzo", "Data di nascita", "Operatore",
                              "Data RX", "Teluff", "Diario clinico", "TeleRX"}));
    }

    // On a server the pictures are stored as they come (they are compressed already); an
    // archive made before that is switched over by the check.
    void checkStoresPicturesAsTheyCome() {
        ArchiveFixture f;
        if (!f.onServer())
            QSKIP("a server archive only");
        const auto storage = [&f]() {
            TestStatement read;
            read.prepare(f.sql(),
                         "SELECT attstorage::text FROM pg_attribute WHERE attrelid = "
                         "'\"Pazienti\"'::regclass AND attname = 'TeleRX'");
            return read.step().valueOr(false) ? read.text(0) : QString();
        };
        QCOMPARE(storage(), QStringLiteral("e"));
        QVERIFY(f.sql()
                    .execute("ALTER TABLE \"Pazienti\" ALTER COLUMN \"TeleRX\" SET STORAGE "
                             "EXTENDED")
                    .ok());
        QCOMPARE(storage(), QStringLiteral("x"));
        QVERIFY(archive::check(f.folder()).ok());
        QCOMPARE(storage(), QStringLiteral("e"));
    }

    void createNeverReplacesAFile() {
        ArchiveFixture f;
        f.addPatient(QStringLiteral("Rossi"));
        const Status again = archive::create(f.path());
        QVERIFY(!again.ok());
        QCOMPARE(again.error().number, dberrors::kArchiveExists);
        QCOMPARE(f.rowCount(), 2);
    }

    void checkNamesTheFileAndTheCause_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing") << "missing" << dberrors::kArchiveMissing << "non esiste";
        QTest::newRow("text file")
            << "text" << dberrors::kArchiveNotDatabase << "non contiene un database";
        QTest::newRow("folder") << "folder" << dberrors::kArchiveNotDatabase << "non è un file";
        QTest::newRow("empty file")
            << "empty" << dberrors::kArchiveLayout << "manca la tabella Pazienti";
        QTest::newRow("field missing")
            << "noDataRx" << dberrors::kArchiveLayout << "manca il campo \"Data RX\"";
        QTest::newRow("ID not a counter")
            << "textId" << dberrors::kArchiveLayout << "il campo \"ID\" non è la chiave";
        QTest::newRow("locked") << "locked" << dberrors::kArchiveLocked
                                << "bloccato da un altro programma";
        QTest::newRow("read-only") << "readonly" << dberrors::kArchiveReadOnly << "di sola lettura";
    }
    void checkNamesTheFileAndTheCause() {
        QFETCH(QString, setup);
        QFETCH(qint64, number);
        QFETCH(QString, cause);
        QTemporaryDir folder;
        const QString path = archive::pathIn(folder.path());
        std::shared_ptr<SqliteConnection> holder;
        std::unique_ptr<ReadOnlyFile> readOnly;
        if (setup == "text") {
            writeFile(path, QByteArray(4096, 'x'));
        } else if (setup == "folder") {
            QVERIFY(QDir(folder.path()).mkdir(archive::kFileName));
        } else if (setup == "empty") {
            writeFile(path, {});
        } else if (setup == "noDataRx") {
            makeDatabase(path,
                         "CREATE TABLE Pazienti (ID INTEGER PRIMARY KEY AUTOINCREMENT, cognome, "
                         "Nome, Indirizzo, \"Data di nascita\", Operatore, Teluff, "
                         "\"Diario clinico\", TeleRX)");
        } else if (setup == "textId") {
            makeDatabase(path,
                         "CREATE TABLE Pazienti (ID TEXT, cognome, Nome, Indirizzo, \"Data di "
                         "nascita\", Operatore, \"Data RX\", Teluff, \"Diario clinico\", TeleRX)");
        } else if (setup == "locked") {
            QVERIFY(archive::create(path).ok());
            holder = SqliteConnection::open(path, SqliteConnection::Mode::ReadWrite).value();
            QVERIFY(holder->execute("BEGIN EXCLUSIVE; INSERT INTO Pazienti DEFAULT VALUES;").ok());
        } else if (setup == "readonly") {
            QVERIFY(archive::create(path).ok());
            readOnly = std::make_unique<ReadOnlyFile>(path);
            if (!readOnly->ok())
                QSKIP("the archive cannot be made read-only here");
        }
        const Status status = archive::check(folder.path());
        QVERIFY(!status.ok());
        QCOMPARE(status.error().number, number);
        QVERIFY2(status.error().description.contains(path), qPrintable(status.error().description));
        QVERIFY2(status.error().description.contains(cause),
                 qPrintable(status.error().description));
    }

    void theArchiveIsTheFileUnlessASettingNamesAServer_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("expected");  // "<file>" for Quarzo.mdb in the folder
        QTest::newRow("no settings") << QByteArray() << QString() << "<file>";
        QTest::newRow("settings without the archive")
            << QByteArray("[Altro]\nChiave=1\n") << QString() << "<file>";
        QTest::newRow("server in the settings")
            << QByteArray(
                   "[Archivio]\nConnessione=host=server.studio port=5432 dbname=quarzo "
                   "user=studio\n")
            << QString() << "host=server.studio port=5432 dbname=quarzo user=studio";
        QTest::newRow("variable over the settings")
            << QByteArray("[Archivio]\nConnessione=host=server.studio dbname=quarzo\n")
            << "host=prove dbname=prove"
            << "host=prove dbname=prove";
        QTest::newRow("variable naming a file") << QByteArray() << "/tmp/Altro.mdb"
                                                << "/tmp/Altro.mdb";
    }
    void theArchiveIsTheFileUnlessASettingNamesAServer() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, variable);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        if (!settings.isEmpty())
            writeFile(QDir(folder.path()).filePath("Quarzo.ini"), settings);
        const QByteArray saved = qgetenv(archive::kOverrideVariable);
        if (variable.isEmpty())
            qunsetenv(archive::kOverrideVariable);
        else
            qputenv(archive::kOverrideVariable, variable.toUtf8());
        const QString chosen = archive::pathIn(folder.path());
        if (saved.isEmpty())
            qunsetenv(archive::kOverrideVariable);
        else
            qputenv(archive::kOverrideVariable, saved);
        QCOMPARE(chosen,
                 expected == "<file>" ? QDir(folder.path()).filePath("Quarzo.mdb") : expected);
        QCOMPARE(archive::isServerName(chosen), expected != "<file>" && !expected.startsWith('/'));
    }

    void anUnreachableServerIsNamedWithTheCause() {
        QTemporaryDir folder;
        const QString socketFolder = folder.filePath("nessun-server");
        writeFile(QDir(folder.path()).filePath("Quarzo.ini"),
                  QStringLiteral("[Archivio]\nConnessione=host=%1 port=5499 dbname=quarzo\n")
                      .arg(socketFolder)
                      .toUtf8());
        const QByteArray saved = qgetenv(archive::kOverrideVariable);
        qunsetenv(archive::kOverrideVariable);
        const Status status = archive::check(folder.path());
        if (!saved.isEmpty())
            qputenv(archive::kOverrideVariable, saved);
        QVERIFY(!status.ok());
        QCOMPARE(status.error().number, dberrors::kServerUnreachable);
        const QString message = status.error().description;
        QVERIFY2(message.contains(socketFolder + ":5499/quarzo") &&
                     message.contains("non è raggiungibile") && message.contains(".s.PGSQL.5499"),
                 qPrintable(message));
    }

    void toolCreatesAnArchiveOnceAndChecksIt() {
        QTemporaryDir folder;
        const QString path = archive::pathIn(folder.path());
        QCOMPARE(QProcess::execute(QStringLiteral(QUARZO_ARCHIVE_TOOL), {"create", path}), 0);
        QVERIFY(archive::checkFile(path).ok());
        QCOMPARE(QProcess::execute(QStringLiteral(QUARZO_ARCHIVE_TOOL), {"create", path}), 1);
        QCOMPARE(QProcess::execute(QStringLiteral(QUARZO_ARCHIVE_TOOL), {"check", path}), 0);
        QCOMPARE(QProcess::execute(QStringLiteral(QUARZO_ARCHIVE_TOOL),
                                   {"check", path + QStringLiteral(".none")}),
                 1);
        QVERIFY(!QFile::exists(path + QStringLiteral(".creazione")));
    }
};

QTEST_GUILESS_MAIN(TestArchive)
#include "test_archive.moc"
