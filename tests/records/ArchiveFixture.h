#pragma once

#include "platform/Clock.h"
#include "platform/ScriptedPrompts.h"
#include "records/data/Archive.h"
#include "records/data/Sqlite.h"
#include "TestDatabase.h"

#include <QTemporaryDir>
#include <QtTest>
#include <QVariant>

#include <initializer_list>
#include <memory>

#include <sys/stat.h>

namespace quarzo::testing {

// A temporary application folder with a fresh archive, scripted prompts and a fixed clock
// (13 December 2026). With the server backend under test, the archive is a fresh database on
// the test server, which the application folder is pointed at (QUARZO_ARCHIVE).
class ArchiveFixture {
  public:
    ArchiveFixture() : m_clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0))) {
        QVERIFY(m_folder.isValid());
        if (backendUnderTest() == Backend::Server) {
            m_server = std::make_unique<ServerDatabase>();
            QVERIFY2(m_server->ok(), "no database on the test server");
            qputenv(archive::kOverrideVariable, m_server->connectionString().toUtf8());
        }
        const Status created = archive::create(path());
        QVERIFY2(created.ok(), qPrintable(created.ok() ? QString() : created.error().description));
        installPrompts(&m_prompts);
        installClock(&m_clock);
    }
    ~ArchiveFixture() {
        installPrompts(nullptr);
        installClock(nullptr);
        m_sql.reset();
        if (m_server)
            qunsetenv(archive::kOverrideVariable);
    }
    bool onServer() const { return m_server != nullptr; }

    QString folder() const { return m_folder.path(); }
    QString path() const { return archive::pathIn(m_folder.path()); }
    ScriptedPrompts& prompts() { return m_prompts; }
    FixedClock& clock() { return m_clock; }

    // A connection of the test's own, to set up rows and to look at them.
    TestDatabase& sql() {
        if (!m_sql)
            m_sql = TestDatabase::open(path());
        return *m_sql;
    }
    void closeSql() { m_sql.reset(); }

    // Adds a patient with a surname and a name; returns its ID.
    qint64 addPatient(const QString& surname, const QString& name = QStringLiteral("Mario")) {
        TestStatement insert;
        insert.prepare(sql(), QStringLiteral("INSERT INTO \"Pazienti\" (\"cognome\", \"Nome\") "
                                             "VALUES (?1, ?2) RETURNING \"ID\""));
        insert.bind(1, surname);
        insert.bind(2, name);
        const Result<bool> row = insert.step();
        if (!row)
            qWarning("%s", qPrintable(row.error().description));
        return row && *row ? insert.integer(0) : 0;
    }

    // One column of one row, as stored; null when the row or value is missing.
    QVariant stored(qint64 id, const QString& column) {
        TestStatement read;
        const QString quoted = u'"' + column + u'"';
        read.prepare(sql(), QStringLiteral("SELECT %1 FROM \"Pazienti\" WHERE \"ID\" = ?1")
                                .arg(column == QLatin1String("TeleRX")
                                         ? quoted
                                         : QStringLiteral("CAST(%1 AS TEXT)").arg(quoted)));
        read.bind(1, id);
        QVariant value;
        const Result<bool> row = read.step();
        if (row && *row && !read.isNull(0))
            value =
                column == QLatin1String("TeleRX") ? QVariant(read.blob(0)) : QVariant(read.text(0));
        read.reset();
        return value;
    }

    // The table's fields in row order.
    QStringList columnNames() {
        TestStatement columns;
        columns.prepare(
            sql(), onServer()
                       ? QStringLiteral("SELECT column_name FROM information_schema.columns "
                                        "WHERE table_name = 'Pazienti' ORDER BY ordinal_position")
                       : QStringLiteral("SELECT name FROM pragma_table_info('Pazienti')"));
        QStringList names;
        while (columns.step().valueOr(false))
            names << columns.text(0);
        return names;
    }

    // "ok" when the archive is sound: the file's own integrity check; on a server (which keeps
    // its own files sound) every row and picture can be read.
    QString integrity() {
        TestStatement check;
        check.prepare(sql(), onServer()
                                 ? QStringLiteral("SELECT CASE WHEN count(*) > 0 AND "
                                                  "sum(coalesce(octet_length(\"TeleRX\"), 0)) >= 0 "
                                                  "THEN 'ok' ELSE 'empty' END FROM \"Pazienti\"")
                                 : QStringLiteral("PRAGMA integrity_check"));
        const Result<bool> row = check.step();
        if (!row)
            return row.error().description;
        return *row ? check.text(0) : QStringLiteral("no answer");
    }

    qint64 rowCount() {
        TestStatement count;
        count.prepare(sql(), QStringLiteral("SELECT count(*) FROM \"Pazienti\""));
        const Result<bool> row = count.step();
        const qint64 n = row && *row ? count.integer(0) : -1;
        count.reset();
        return n;
    }

  private:
    QTemporaryDir m_folder;
    ScriptedPrompts m_prompts;
    FixedClock m_clock;
    std::unique_ptr<ServerDatabase> m_server;
    std::unique_ptr<TestDatabase> m_sql;
};

// What a run of a command-line program printed, and its exit code (-1 when it did not end by
// itself).
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
    QString all() const { return out + err; }
};
ToolRun runTool(const QString& program, const QStringList& args);

// Overwrites one page (8 KB, counted from 0) of an archive file with bytes that no page holds.
void spoilPage(const QString& path, qint64 page);

// The mode of a file without its type bits; -1 when there is no such file.
int modeOf(const QString& path);

// Sets the process's umask for the life of the object.
class Umask {
  public:
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }

  private:
    mode_t m_saved;
};

// Makes a file unwritable for the duration of a test, also for root (immutable attribute).
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(QString path);
    ~ReadOnlyFile();
    bool ok() const { return m_ok; }

  private:
    QString m_path;
    bool m_ok = false;
    bool m_immutable = false;
};

}  // namespace quarzo::testing
