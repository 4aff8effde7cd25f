#pragma once

#include "core/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

namespace quarzo {

// The rows of one answer of the server. Text columns hold UTF-8 text; a query asked for
// binary results holds the raw bytes (used for pictures).
class PgResult {
  public:
    PgResult() = default;
    explicit PgResult(pg_result* result) : m_result(result, &release) {}

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    qint64 integer(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    // A text-form value by its column's type: a number, bytes for bytea, else text; null
    // for NULL.
    QVariant value(int row, int column) const;

  private:
    static void release(pg_result* result);
    std::shared_ptr<pg_result> m_result;
};

// One connection to a PostgreSQL server through libpq. Parameters always travel apart from
// the SQL text; byte arrays travel as binary bytea, without text escaping. A connection that
// broke is opened again at the next call.
class PgConnection {
  public:
    // `conninfo` is a libpq connection string; the password comes from ~/.pgpass or
    // PGPASSWORD, never from the program. Through the network the safe defaults of
    // pgparameters::of() apply; a refusal for them is kServerNotSecure, with what to set.
    static Result<std::unique_ptr<PgConnection>> connect(const QString& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs SQL text of the program's own with bound parameters ($1, $2 ...). A null QVariant
    // binds NULL, a QByteArray binds bytea.
    Result<PgResult> exec(const QString& sql, const QList<QVariant>& params = {},
                          bool binaryResult = false);
    // The same, delivering the rows one by one (for answers too large to hold at once).
    Status stream(const QString& sql, const std::function<Status(const PgResult&)>& row,
                  bool binaryResult = false);

    bool inTransaction() const;
    // While a long transaction is open, a broken connection is not opened again: the writes
    // after it would land outside the transaction.
    void setHoldingTransaction(bool holding) { m_holding = holding; }
    // True when the last call failed before sending anything: the connection had broken and
    // could not be opened again.
    bool failedBeforeSending() const { return m_failedBeforeSending; }
    // The server as the user knows it: host, port and database, no password.
    const QString& serverName() const { return m_serverName; }

    // The Italian description of a failure on this connection; a broken connection is
    // kServerUnreachable.
    Error failure() const;

  private:
    explicit PgConnection(pg_conn* connection, QString serverName)
        : m_connection(connection), m_serverName(std::move(serverName)) {}
    Status reconnectIfBroken();
    Status send(const QString& sql, const QList<QVariant>& params, bool binaryResult);

    pg_conn* m_connection = nullptr;
    QString m_serverName;
    bool m_holding = false;
    bool m_failedBeforeSending = false;
};

// The server named by a connection string, for messages: "host:port/database".
QString describeServer(const QString& conninfo);

}  // namespace quarzo
