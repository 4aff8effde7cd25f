#include "ArchiveFixture.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/ArchiveName.h"
#include "records/data/PictureCodec.h"
#include "records/data/Sqlite.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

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

ToolRun tool(const QStringList& args) {
    return runTool(QStringLiteral(QUARZO_ARCHIVE_TOOL), args);
}

QImage smallImage(int seed) {
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) & 0xff, (y * 11 + seed) & 0xff, seed & 0xff));
    return image;
}

void storePicture(ArchiveFixture& f, qint64 id, const QByteArray& bytes) {
    TestStatement write;
    QVERIFY(
        write.prepare(f.sql(), "UPDATE \"Pazienti\" SET \"TeleRX\" = ?1 WHERE \"ID\" = ?2").ok());
    write.bindBlob(1, bytes);
    write.bind(2, id);
    QVERIFY(write.run().ok());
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
        QTest::newRow("cut in its last page")
            << "cutInPage" << dberrors::kArchiveDamaged << "è danneggiato: il file è più corto";
        QTest::newRow("cut by whole pages")
            << "cutPages" << dberrors::kArchiveDamaged << "è danneggiato";
        QTest::newRow("table page damaged")
            << "spoiledTable" << dberrors::kArchiveDamaged << "è danneggiato";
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
        } else if (setup.startsWith("cut")) {
            // An archive of several pages (20 pictures of 40 KB), cut short as a copy that
            // stopped leaves it.
            QVERIFY(archive::create(path).ok());
            auto db = SqliteConnection::open(path, SqliteConnection::Mode::ReadWrite).value();
            QVERIFY(db->execute("INSERT INTO Pazienti (cognome, TeleRX) SELECT 'Rossi', "
                                "randomblob(40000) FROM (SELECT 1 UNION SELECT 2 UNION SELECT 3 "
                                "UNION SELECT 4), (SELECT 1 UNION SELECT 2 UNION SELECT 3 UNION "
                                "SELECT 4 UNION SELECT 5)")
                        .ok());
            db.reset();
            QFile file(path);
            QVERIFY(file.size() > 10 * 8192);
            QVERIFY(file.resize(setup == "cutInPage" ? file.size() - 100 : file.size() / 2));
        } else if (setup == "spoiledTable") {
            QVERIFY(archive::create(path).ok());
            spoilPage(path, 1);  // the patient table's first page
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

    // The plain check reads every record: a damaged page met there is told with the file.
    void toolNamesTheFileOfADamagedPage() {
        QTemporaryDir folder;
        const QString path = archive::pathIn(folder.path());
        QVERIFY(archive::create(path).ok());
        {
            auto db = SqliteConnection::open(path, SqliteConnection::Mode::ReadWrite).value();
            QVERIFY(db->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 3000) INSERT INTO Pazienti (cognome, Nome) SELECT "
                                "'Rossi ' || i, 'Mario' FROM n")
                        .ok());
        }
        const qint64 pages = QFileInfo(path).size() / 8192;
        QVERIFY(pages > 10);
        spoilPage(path, pages / 2);              // a page of records in the middle
        QVERIFY(archive::checkFile(path).ok());  // the start-up check reads a few pages only
        const ToolRun checked = tool({"check", path});
        QCOMPARE(checked.exitCode, 1);
        QVERIFY2(checked.all().contains(
                     QStringLiteral("L'archivio dei pazienti \"%1\" è danneggiato").arg(path)),
                 qPrintable(checked.all()));
    }

    // The thorough check decodes every stored picture and names each record whose picture
    // cannot be read; the plain check does not read pictures.
    void toolCheckOfPicturesNamesEachDamagedRecord_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("bytes flipped in the frame") << "flipped";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("sizes that do not agree") << "size";
        QTest::newRow("no picture at all") << "text";
    }
    void toolCheckOfPicturesNamesEachDamagedRecord() {
        QFETCH(QString, damage);
        ArchiveFixture f;
        const QByteArray own = picturecodec::encode(smallImage(1));
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && smallImage(2).save(&buffer, "PNG"));
        const qint64 rossi = f.addPatient(QStringLiteral("Rossi"), QStringLiteral("Mario"));
        const qint64 verdi = f.addPatient(QStringLiteral("Verdi"), QStringLiteral("Luca"));
        const qint64 neri = f.addPatient(QStringLiteral("Neri"), QStringLiteral("Sara"));
        const qint64 bianchi = f.addPatient(QStringLiteral("Bianchi"), QStringLiteral("Anna"));
        storePicture(f, rossi, own);
        storePicture(f, verdi, png);
        storePicture(f, bianchi, own);
        QCOMPARE(tool({"check", "--pictures", f.path()}).exitCode, 0);

        QByteArray damaged = f.stored(bianchi, "TeleRX").toByteArray();
        QCOMPARE(damaged, own);
        const qsizetype frame = 48;  // header of an image without colour table, then the frame
        if (damage == "flipped") {
            for (qsizetype i = frame + 20; i < frame + 24; ++i)
                damaged[i] = char(damaged[i] ^ 0x10);
        } else if (damage == "cut") {
            damaged.chop(30);
        } else if (damage == "size") {
            damaged[12] = char(damaged[12] + 1);  // width, and so every row, one pixel wider
        } else {
            damaged = "Diario clinico";
        }
        storePicture(f, bianchi, damaged);
        f.closeSql();

        const ToolRun plain = tool({"check", f.path()});
        QVERIFY2(plain.exitCode == 0, qPrintable(plain.all()));
        const ToolRun thorough = tool({"check", "--pictures", f.path()});
        QVERIFY2(thorough.exitCode == 1, qPrintable(thorough.all()));
        QVERIFY2(thorough.all().contains(QStringLiteral("ID n. %1: Bianchi Anna").arg(bianchi)),
                 qPrintable(thorough.all()));
        QVERIFY(thorough.all().contains("ha un'immagine danneggiata"));
        for (const qint64 sound : {rossi, verdi, neri, patients::kReservedId})
            QVERIFY2(!thorough.all().contains(QStringLiteral("ID n. %1:").arg(sound)),
                     qPrintable(thorough.all()));
        QVERIFY(thorough.all().contains("100% (5/5)"));
        QVERIFY(thorough.all().contains("Immagini lette: 3"));
    }

    // A new archive, and the file it is made in, can be read by their owner only; in a folder
    // that a group shares (set-group-ID, group-writable), by that group too. Whatever the
    // umask. An archive keeps the mode it has when the program writes to it, and the engine's
    // journal takes the archive's mode.
    void archivesAreMadeForTheirOwnerOrTheSharingGroup_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("expected");
        QTest::newRow("own folder") << 0755 << 0600;
        QTest::newRow("folder shared by a group") << 02770 << 0660;
        QTest::newRow("group-writable folder without set-group-ID") << 0775 << 0600;
    }
    void archivesAreMadeForTheirOwnerOrTheSharingGroup() {
        if (backendUnderTest() == Backend::Server)
            QSKIP("archive files only");
        QFETCH(int, folderMode);
        QFETCH(int, expected);
        const Umask permissive(0);
        QTemporaryDir folder;
        QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::Permissions()));
        QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), mode_t(folderMode)), 0);
        const QString path = archive::pathIn(folder.path());

        QVERIFY(archive::create(path).ok());
        QCOMPARE(modeOf(path), expected);
        const QString made = folder.filePath("Made.mdb");
        QCOMPARE(tool({"create", made}).exitCode, 0);
        QCOMPARE(modeOf(made), expected);

        const auto journalModeDuringAWrite = [&path]() {
            auto db = ArchiveConnection::open(path);
            if (!db || !db.value()->beginAll().ok())
                return -2;
            RecordEdits edits;
            edits.fields[patients::kSurname] = QStringLiteral("Rossi");
            if (!db.value()->insert(0, edits).ok())
                return -3;
            const int mode = modeOf(path + QStringLiteral("-journal"));
            return db.value()->commitAll().ok() ? mode : -4;
        };
        QCOMPARE(journalModeDuringAWrite(), expected);
        QCOMPARE(modeOf(path), expected);

        // A mode the practice chose stays.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        QCOMPARE(journalModeDuringAWrite(), 0640);
        QCOMPARE(modeOf(path), 0640);
        QVERIFY(archive::checkFile(path).ok());
        QCOMPARE(modeOf(path), 0640);
    }

    void passwordsAreHiddenInArchiveNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("password");  // as the server's library reads it
        QTest::newRow("keyword") << "host=db dbname=quarzo user=studio password=Segreto1"
                                 << "host=db dbname=quarzo user=studio password=***"
                                 << "Segreto1";
        QTest::newRow("keyword first, blanks around =") << "password = Segreto1  host=db"
                                                        << "password = ***  host=db"
                                                        << "Segreto1";
        QTest::newRow("quoted, with a blank and escapes")
            << "host=db password='Se gr\\'et\\\\o' user=studio"
            << "host=db password=*** user=studio"
            << "Se gr'et\\o";
        QTest::newRow("escaped blank") << "password=Se\\ greto host=db"
                                       << "password=*** host=db"
                                       << "Se greto";
        QTest::newRow("blank left unquoted") << "host=db password=Se greto 1 user=studio"
                                             << "host=db password=*** user=studio"
                                             << "Se greto 1";
        QTest::newRow("key password") << "host=db sslkey=/k sslpassword=Segreto1"
                                      << "host=db sslkey=/k sslpassword=***"
                                      << "Segreto1";
        QTest::newRow("a user called password, a database name read as a string")
            << "host=db user=password dbname='password=x'"
            << "host=db user=password dbname='password=***'"
            << "x";
        QTest::newRow("address") << "postgresql://studio:Segreto1@db.studio:5432/quarzo"
                                 << "postgresql://studio:***@db.studio:5432/quarzo"
                                 << "Segreto1";
        QTest::newRow("address with @ and : in the password")
            << "postgres://studio:Se:gr@to@db/quarzo?sslmode=require"
            << "postgres://studio:***@db/quarzo?sslmode=require"
            << "Se:gr@to";
        QTest::newRow("address parameter")
            << "postgresql:///quarzo?host=/run/pg&password=Segreto1&user=studio"
            << "postgresql:///quarzo?host=/run/pg&password=***&user=studio"
            << "Segreto1";
        QTest::newRow("address parameter, encoded") << "postgresql:///quarzo?password=Se%20greto"
                                                    << "postgresql:///quarzo?password=***"
                                                    << "Se greto";
        QTest::newRow("address without password") << "postgresql://studio@db:5432/quarzo"
                                                  << "postgresql://studio@db:5432/quarzo"
                                                  << "";
        QTest::newRow("address as dbname")
            << "dbname=postgresql://studio:Segreto1@db/quarzo connect_timeout=3"
            << "dbname=postgresql://studio:***@db/quarzo connect_timeout=3"
            << "Segreto1";
        QTest::newRow("quoted address as dbname")
            << "dbname='postgresql://studio:Se\\'greto1@db/quarzo'"
            << "dbname=***"
            << "Se'greto1";
        QTest::newRow("file") << "/srv/studio/password=x/Quarzo.mdb"
                              << "/srv/studio/password=x/Quarzo.mdb"
                              << "";
    }
    void passwordsAreHiddenInArchiveNames() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, password);
        QCOMPARE(archive::redacted(name), shown);
        // A message of the server's library that quotes the string and a word of the password
        // shows neither.
        const QStringList words = password.split(u' ', Qt::SkipEmptyParts);
        const QString message = QStringLiteral("invalid \"%1\": missing \"=\" after \"%2\"")
                                    .arg(name, words.value(words.size() - 1));
        const QString hidden = archive::redactedText(message, name);
        QVERIFY2(hidden.startsWith(QStringLiteral("invalid \"%1\"").arg(shown)),
                 qPrintable(hidden));
        for (const QString& word : words)
            QVERIFY2(!hidden.contains(word), qPrintable(hidden));
    }

    // The tool's output, stdout and stderr, for every command, whether the server answers or
    // not, or cannot even read the connection string, never holds the password.
    void theToolNeverPrintsAPassword_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("keyword") << "host=%HOST% port=%PORT% dbname=%DB% user=%USER% "
                                    "password=SegretoWq9";
        QTest::newRow("quoted") << "host=%HOST% port=%PORT% dbname=%DB% user=%USER% "
                                   "password = 'Segreto Wq9'";
        QTest::newRow("address") << "postgresql://%USER%:SegretoWq9@/%DB%?host=%HOST%&port=%PORT%";
        QTest::newRow("address parameter")
            << "postgresql:///%DB%?host=%HOST%&port=%PORT%&user=%USER%&password=SegretoWq9";
        // Strings the server's library cannot read, and quotes in its message.
        QTest::newRow("blank left unquoted")
            << "host=%HOST% port=%PORT% dbname=%DB% password=Segreto Wq9abc";
        QTest::newRow("address cut short") << "postgresql://%USER%:SegretoWq9@[::1/%DB%";
    }
    void theToolNeverPrintsAPassword() {
        QFETCH(QString, form);
        std::unique_ptr<ServerDatabase> server;
        QString host = QStringLiteral("/nonexistent"), port = QStringLiteral("5432"),
                user = QStringLiteral("studio"), database = QStringLiteral("quarzo");
        if (backendUnderTest() == Backend::Server) {
            server = std::make_unique<ServerDatabase>();
            QVERIFY(server->ok());
            const QString conninfo = server->connectionString();
            const auto part = [&conninfo](const char* key) {
                return QRegularExpression(QStringLiteral("%1=(\\S+)").arg(QLatin1String(key)))
                    .match(conninfo)
                    .captured(1);
            };
            host = part("host");
            port = part("port").isEmpty() ? port : part("port");
            user = part("user");
            database = part("dbname");
        }
        const QString name = QString(form)
                                 .replace("%HOST%", host)
                                 .replace("%PORT%", port)
                                 .replace("%USER%", user)
                                 .replace("%DB%", database);
        QTemporaryDir folder;
        const QString file = folder.filePath("Quarzo.mdb");
        QVERIFY(archive::create(file).ok());
        const QList<QStringList> runs{
            {"check", name},      {"create", name},
            {"check", name},      {"check", "--pictures", name},
            {"copy", file, name}, {"copy", name, folder.filePath("Copia.mdb")}};
        bool anySucceeded = false;
        for (const QStringList& args : runs) {
            const ToolRun run = tool(args);
            anySucceeded = anySucceeded || run.exitCode == 0;
            QVERIFY2(!run.all().isEmpty(), qPrintable(args.join(' ')));
            for (const char* piece : {"Segreto", "Wq9"})
                QVERIFY2(!run.all().contains(QLatin1String(piece)),
                         qPrintable(args.join(' ') + QStringLiteral(": ") + run.all()));
        }
        // Against the test server the readable strings work: the success messages are seen too.
        const bool readable = !form.contains("Wq9abc") && !form.contains("[::1");
        QCOMPARE(anySucceeded, server != nullptr && readable);
    }
};

QTEST_GUILESS_MAIN(TestArchive)
#include "test_archive.moc"
