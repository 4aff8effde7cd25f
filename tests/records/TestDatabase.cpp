#include "TestDatabase.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/server/PgConnection.h"
#include "records/data/Sqlite.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRegularExpression>

#include <sqlite3.h>

namespace quarzo::testing {

namespace {

const char kBackendVariable[] = "QUARZO_TEST_BACKEND";
const char kServerVariable[] = "QUARZO_TEST_POSTGRES";

class FileDatabase : public TestDatabase {
  public:
    explicit FileDatabase(std::shared_ptr<SqliteConnection> connection)
        : m_connection(std::move(connection)) {}
    Status execute(const QString& sql) override {
        return m_connection->execute(sql.toUtf8().constData());
    }
    Result<QList<QVariantList>> query(const QString& sql, const QVariantList& params) override {
        SqliteStatement statement;
        if (Status s = statement.prepare(*m_connection, sql); !s)
            return s.error();
        for (int i = 0; i < params.size(); ++i) {
            if (params[i].typeId() == QMetaType::QByteArray)
                statement.bindBlob(i + 1, params[i].toByteArray());
            else
                statement.bind(i + 1, params[i]);
        }
        QList<QVariantList> rows;
        for (;;) {
            const Result<bool> row = statement.step();
            if (!row) {
                statement.reset();
                return row.error();
            }
            if (!*row)
                break;
            QVariantList values;
            for (int c = 0; c < statement.columnCount(); ++c) {
                if (statement.isNull(c)) {
                    values << QVariant();
                    continue;
                }
                // The column's own type of the current row.
                switch (statement.columnType(c)) {
                    case SQLITE_INTEGER:
                        values << statement.integer(c);
                        break;
                    case SQLITE_BLOB:
                        values << statement.blob(c);
                        break;
                    default:
                        values << statement.text(c);
                        break;
                }
            }
            rows << values;
        }
        statement.reset();
        return rows;
    }

  private:
    std::shared_ptr<SqliteConnection> m_connection;
};

class ServerTestDatabase : public TestDatabase {
  public:
    explicit ServerTestDatabase(std::unique_ptr<PgConnection> connection)
        : m_connection(std::move(connection)) {}
    Status execute(const QString& sql) override {
        const Result<PgResult> done = m_connection->exec(sql);
        return done ? Status() : Status(done.error());
    }
    Result<QList<QVariantList>> query(const QString& sql, const QVariantList& params) override {
        static const QRegularExpression marks(QStringLiteral("\\?(\\d+)"));
        QString text = sql;
        text.replace(marks, QStringLiteral("$\\1"));
        const Result<PgResult> answer = m_connection->exec(text, params);
        if (!answer)
            return answer.error();
        QList<QVariantList> rows;
        for (int r = 0; r < answer->rows(); ++r) {
            QVariantList values;
            for (int c = 0; c < answer->columns(); ++c)
                values << answer->value(r, c);
            rows << values;
        }
        return rows;
    }

  private:
    std::unique_ptr<PgConnection> m_connection;
};

}  // namespace

Backend backendUnderTest() {
    return qEnvironmentVariable(kBackendVariable) == QLatin1String("postgres") ? Backend::Server
                                                                               : Backend::File;
}

QString backendUnavailable() {
    if (backendUnderTest() == Backend::File)
        return {};
    const QString server = qEnvironmentVariable(kServerVariable);
    if (server.isEmpty())
        return QStringLiteral(
                   "no PostgreSQL server for the archive tests: %1 is not set (run "
                   "them under scripts/with-postgres.sh)")
            .arg(QLatin1String(kServerVariable));
    auto connected = PgConnection::connect(server);
    if (!connected)
        return connected.error().description;
    return {};
}

bool serverRequired() {
    return qEnvironmentVariable("QUARZO_REQUIRE_POSTGRES") == QLatin1String("1");
}

std::unique_ptr<TestDatabase> TestDatabase::open(const QString& archiveName) {
    if (archive::isServerName(archiveName)) {
        auto connected = PgConnection::connect(archiveName);
        if (!connected)
            return nullptr;
        return std::make_unique<ServerTestDatabase>(std::move(connected).value());
    }
    auto opened = SqliteConnection::open(archiveName, SqliteConnection::Mode::ReadWrite);
    if (!opened)
        return nullptr;
    return std::make_unique<FileDatabase>(opened.value());
}

Status TestStatement::prepare(TestDatabase& database, const QString& sql) {
    m_database = &database;
    m_sql = sql;
    reset();
    m_params.clear();
    return {};
}

void TestStatement::bind(int index, const QVariant& value) {
    while (m_params.size() < index)
        m_params << QVariant();
    m_params[index - 1] = value;
}

Status TestStatement::run() {
    const Result<QList<QVariantList>> rows = m_database->query(m_sql, m_params);
    return rows ? Status() : Status(rows.error());
}

Result<bool> TestStatement::step() {
    if (m_next < 0) {
        Result<QList<QVariantList>> rows = m_database->query(m_sql, m_params);
        if (!rows)
            return rows.error();
        m_rows = std::move(rows).value();
        m_next = 0;
    }
    if (m_next >= m_rows.size()) {
        m_row.reset();
        return false;
    }
    m_row = m_rows[m_next++];
    return true;
}

void TestStatement::reset() {
    m_rows.clear();
    m_row.reset();
    m_next = -1;
}

QVariant TestStatement::current(int column) const {
    return m_row && column < m_row->size() ? m_row->at(column) : QVariant();
}

ServerDatabase::ServerDatabase() {
    static QAtomicInt counter;
    const QString base = qEnvironmentVariable(kServerVariable);
    auto admin = PgConnection::connect(base);
    if (!admin)
        return;
    const QString name = QStringLiteral("quarzo_test_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetchAndAddRelaxed(1));
    // The name is the test's own (digits and letters), never outside text.
    if (!admin.value()->exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(name)))
        return;
    static const QRegularExpression database(QStringLiteral("dbname\\s*=\\s*\\S+"));
    m_conninfo = base;
    if (m_conninfo.contains(database))
        m_conninfo.replace(database, QStringLiteral("dbname=") + name);
    else
        m_conninfo += QStringLiteral(" dbname=") + name;
    m_name = name;
}

ServerDatabase::~ServerDatabase() {
    if (m_name.isEmpty())
        return;
    if (auto admin = PgConnection::connect(qEnvironmentVariable(kServerVariable)))
        admin.value()->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

}  // namespace quarzo::testing
