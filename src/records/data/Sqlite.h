#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace quarzo {

// Error numbers of archive failures (the engine's own result codes are added to kEngineBase).
namespace dberrors {
constexpr qint64 kEngineBase = 3000;
constexpr qint64 kArchiveMissing = 3901;
constexpr qint64 kArchiveNotDatabase = 3902;
constexpr qint64 kArchiveReadOnly = 3903;
constexpr qint64 kArchiveLocked = 3904;
constexpr qint64 kArchiveLayout = 3905;
constexpr qint64 kArchiveExists = 3906;
// A bound control's value cannot be stored in its field (a date box whose text is no date):
// the write, and the operation that caused it, are cancelled by the bound control.
constexpr qint64 kRefusedByBoundControl = 3907;
// No current record, no index, a comparison other than "=": a call the cursor cannot do.
constexpr qint64 kInvalidOperation = 3908;
// The archive file is damaged: cut short, or pages the engine cannot read.
constexpr qint64 kArchiveDamaged = 3909;
}  // namespace dberrors

// The Italian description of an engine result code, for the user.
QString describeEngineResult(int resultCode);

// One open connection to an archive file. The file is never created by opening it.
class SqliteConnection {
  public:
    enum class Mode { ReadWrite, ReadOnly, Create };

    static Result<std::shared_ptr<SqliteConnection>> open(const QString& path, Mode mode);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }
    // True when the engine could open the file for reading only.
    bool isReadOnly() const;

    // Runs SQL text of the program's own (never user text) without results.
    Status execute(const char* sql);
    // Reads a whole blob straight into the returned array; empty for a null value or a row
    // that does not exist.
    Result<QByteArray> readBlob(const QString& table, const QString& column, qint64 rowid);

    qint64 lastInsertId() const;
    // Rows changed by the last statement.
    qint64 changes() const;
    // The error of the last failing call on this connection.
    Error error(int resultCode, const QString& source) const;

  private:
    SqliteConnection(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}
    sqlite3* m_db = nullptr;
    QString m_path;
};

// A prepared statement with bound parameters. Every use ends with reset(), so that no
// statement keeps a lock on the file between two operations.
class SqliteStatement {
  public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    Status prepare(SqliteConnection& connection, const QString& sql);
    bool isPrepared() const { return m_stmt != nullptr; }

    // Parameters count from 1. A null QVariant binds NULL; QByteArray binds a blob without
    // copying it (the array must stay alive until the statement is reset).
    void bind(int index, const QVariant& value);
    void bindBlob(int index, const QByteArray& bytes);

    // Steps once: true with a row, false when done.
    Result<bool> step();
    // Steps to the end of a statement that yields no rows.
    Status run();
    void reset();

    int columnCount() const;
    // The engine's type code of a column of the current row (SQLITE_INTEGER, SQLITE_BLOB ...).
    int columnType(int column) const;
    bool isNull(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

  private:
    SqliteConnection* m_connection = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// One transaction that takes the write lock at once; rolled back unless committed. Begun
// inside a transaction that is already open, it is part of that one.
class WriteTransaction {
  public:
    explicit WriteTransaction(SqliteConnection& connection) : m_connection(connection) {}
    ~WriteTransaction();
    Status begin();
    Status commit();

  private:
    SqliteConnection& m_connection;
    bool m_open = false;
};

}  // namespace quarzo
