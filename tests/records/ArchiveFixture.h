#pragma once

#include "platform/Clock.h"
#include "platform/ScriptedPrompts.h"
#include "records/data/Archive.h"
#include "records/data/Sqlite.h"

#include <QTemporaryDir>
#include <QtTest>
#include <QVariant>

#include <initializer_list>
#include <memory>

namespace quarzo::testing {

// A temporary application folder with a fresh archive, scripted prompts and a fixed clock
// (13 December 2026).
class ArchiveFixture {
  public:
    ArchiveFixture() : m_clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0))) {
        QVERIFY(m_folder.isValid());
        const Status created = archive::create(path());
        QVERIFY2(created.ok(), qPrintable(created.ok() ? QString() : created.error().description));
        installPrompts(&m_prompts);
        installClock(&m_clock);
    }
    ~ArchiveFixture() {
        installPrompts(nullptr);
        installClock(nullptr);
    }

    QString folder() const { return m_folder.path(); }
    QString path() const { return archive::pathIn(m_folder.path()); }
    ScriptedPrompts& prompts() { return m_prompts; }
    FixedClock& clock() { return m_clock; }

    // A connection of the test's own, to set up rows and to look at them.
    SqliteConnection& sql() {
        if (!m_sql) {
            auto opened = SqliteConnection::open(path(), SqliteConnection::Mode::ReadWrite);
            if (opened)
                m_sql = opened.value();
        }
        return *m_sql;
    }
    void closeSql() { m_sql.reset(); }

    // Adds a patient with a surname and a name; returns its ID.
    qint64 addPatient(const QString& surname, const QString& name = QStringLiteral("Mario")) {
        SqliteStatement insert;
        insert.prepare(sql(),
                       QStringLiteral("INSERT INTO Pazienti (cognome, Nome) VALUES (?1, ?2)"));
        insert.bind(1, surname);
        insert.bind(2, name);
        const Status s = insert.run();
        if (!s)
            qWarning("%s", qPrintable(s.error().description));
        return sql().lastInsertId();
    }

    // One column of one row, as stored; null when the row or value is missing.
    QVariant stored(qint64 id, const QString& column) {
        SqliteStatement read;
        read.prepare(sql(),
                     QStringLiteral("SELECT \"%1\" FROM Pazienti WHERE ID = ?1").arg(column));
        read.bind(1, id);
        QVariant value;
        const Result<bool> row = read.step();
        if (row && *row && !read.isNull(0))
            value =
                column == QLatin1String("TeleRX") ? QVariant(read.blob(0)) : QVariant(read.text(0));
        read.reset();
        return value;
    }

    qint64 rowCount() {
        SqliteStatement count;
        count.prepare(sql(), QStringLiteral("SELECT count(*) FROM Pazienti"));
        const Result<bool> row = count.step();
        const qint64 n = row && *row ? count.integer(0) : -1;
        count.reset();
        return n;
    }

  private:
    QTemporaryDir m_folder;
    ScriptedPrompts m_prompts;
    FixedClock m_clock;
    std::shared_ptr<SqliteConnection> m_sql;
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
