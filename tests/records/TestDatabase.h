#pragma once

#include "core/Error.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace quarzo::testing {

// The archive a test runs against: the file (the default), or a PostgreSQL server when
// QUARZO_TEST_BACKEND=postgres. The server comes from QUARZO_TEST_POSTGRES (a connection
// string to a database in which the tests may create databases; scripts/with-postgres.sh
// starts one).
enum class Backend { File, Server };
Backend backendUnderTest();
// Empty when the archive backend under test can be used; otherwise why not.
QString backendUnavailable();
// True when a missing server must fail the tests rather than skip them (in CI).
bool serverRequired();

// A test's own access to an archive, to set up rows and to look at them, on both backends.
// SQL is written once: `?1`-style parameters, identifiers quoted as the table spells them.
class TestDatabase {
  public:
    static std::unique_ptr<TestDatabase> open(const QString& archiveName);
    virtual ~TestDatabase() = default;
    virtual Status execute(const QString& sql) = 0;
    // The rows of a query: numbers as qint64, blobs as QByteArray, text as QString.
    virtual Result<QList<QVariantList>> query(const QString& sql, const QVariantList& params) = 0;
};

// A statement on a TestDatabase with the usage of SqliteStatement.
class TestStatement {
  public:
    Status prepare(TestDatabase& database, const QString& sql);
    void bind(int index, const QVariant& value);
    void bindBlob(int index, const QByteArray& bytes) { bind(index, QVariant(bytes)); }
    Status run();
    Result<bool> step();
    void reset();
    bool isNull(int column) const { return current(column).isNull(); }
    qint64 integer(int column) const { return current(column).toLongLong(); }
    QString text(int column) const { return current(column).toString(); }
    QByteArray blob(int column) const { return current(column).toByteArray(); }

  private:
    QVariant current(int column) const;

    TestDatabase* m_database = nullptr;
    QString m_sql;
    QVariantList m_params;
    std::optional<QList<QVariant>> m_row;
    QList<QVariantList> m_rows;
    int m_next = -1;
};

// A fresh, empty database on the test server, dropped when the object goes.
class ServerDatabase {
  public:
    ServerDatabase();
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;
    bool ok() const { return !m_name.isEmpty(); }
    const QString& connectionString() const { return m_conninfo; }

  private:
    QString m_name;
    QString m_conninfo;
};

}  // namespace quarzo::testing

// In a test class's init(): skips each test (or fails it in CI) when the backend under test
// cannot be used, saying why.
#define QUARZO_REQUIRE_BACKEND()                                     \
    do {                                                             \
        const QString why = ::quarzo::testing::backendUnavailable(); \
        if (!why.isEmpty()) {                                        \
            if (::quarzo::testing::serverRequired())                 \
                QFAIL(qPrintable(why));                              \
            QSKIP(qPrintable(why));                                  \
        }                                                            \
    } while (false)
