/*
 * Wraps the SQLite C API for the archive. SqliteConnection opens a file with a two-second busy
 * wait and full disk sync. SqliteStatement prepares, binds, steps and reads one statement on a
 * connection. WriteTransaction brackets writes with BEGIN IMMEDIATE and then COMMIT or ROLLBACK.
 * Every failure becomes an Error numbered kEngineBase plus the engine's primary result code, with
 * an Italian text from describeEngineResult. A statement keeps a raw pointer to its connection for
 * its errors, so the connection must outlive it; step() resets the statement on failure, and run()
 * always resets it.
 */
#include "records/data/Sqlite.h"

#include <sqlite3.h>

namespace quarzo {

namespace {

// How long an operation waits for another program that holds the file.
constexpr int kBusyTimeoutMs = 2000;

// The source name given to every Error made in this file.
const QString kSource = QStringLiteral("Archivio");

}  // namespace

QString describeEngineResult(int resultCode) {
    // Extended codes are masked to their primary code, so SQLITE_IOERR_READ falls into the
    // SQLITE_IOERR case and SQLITE_BUSY_SNAPSHOT into SQLITE_BUSY. The default text keeps the full
    // code and the engine's own English description.
    switch (resultCode & 0xff) {
        case SQLITE_READONLY:
            return QStringLiteral(
                "L'archivio è di sola lettura: le modifiche non possono "
                "essere salvate.");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("L'archivio è bloccato da un altro programma.");
        case SQLITE_NOTADB:
            return QStringLiteral("Il file non è un archivio di dati.");
        case SQLITE_CORRUPT:
            return QStringLiteral("L'archivio è danneggiato.");
        case SQLITE_FULL:
            return QStringLiteral("Il disco è pieno: le modifiche non possono essere salvate.");
        case SQLITE_CANTOPEN:
            return QStringLiteral("Il file dell'archivio non può essere aperto.");
        case SQLITE_IOERR:
            return QStringLiteral("Errore di lettura o scrittura del file dell'archivio.");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return QStringLiteral("Accesso all'archivio non consentito.");
        case SQLITE_TOOBIG:
            return QStringLiteral("Il dato è troppo grande per l'archivio.");
        case SQLITE_NOMEM:
            return QStringLiteral("Memoria insufficiente.");
        case SQLITE_CONSTRAINT:
            return QStringLiteral("Il record viola un vincolo dell'archivio.");
        default:
            return QStringLiteral("Errore dell'archivio (%1): %2")
                .arg(resultCode)
                .arg(QString::fromUtf8(sqlite3_errstr(resultCode)));
    }
}

Result<std::shared_ptr<SqliteConnection>> SqliteConnection::open(const QString& path, Mode mode) {
    // NOMUTEX leaves serialisation to the caller: a connection and its statements must be used
    // from one thread at a time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
        case Mode::ReadWrite:
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case Mode::ReadOnly:
            flags |= SQLITE_OPEN_READONLY;
            break;
        case Mode::Create:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // Built before the handle is closed. For example, SQLITE_CANTOPEN (14) gives error number
        // 3014.
        Error error{dberrors::kEngineBase + (rc & 0xff), describeEngineResult(rc), kSource};
        // The engine can return a handle even when opening fails, and that handle must still be
        // closed; closing a null handle does nothing.
        sqlite3_close(db);
        return error;
    }
    // From here on, failures carry extended codes; error() and describeEngineResult mask them back
    // to primary codes.
    sqlite3_extended_result_codes(db, 1);
    // Instead of failing at once with SQLITE_BUSY, calls retry for up to kBusyTimeoutMs while
    // another process holds a lock.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Every commit reaches the disk before it is reported done (rollback journal, the default).
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    return std::shared_ptr<SqliteConnection>(new SqliteConnection(db, path));
}

// close_v2 keeps the engine handle alive until every statement on it is finalized, so the engine
// accepts either order of destroying statements and connection.
SqliteConnection::~SqliteConnection() {
    sqlite3_close_v2(m_db);
}

bool SqliteConnection::isReadOnly() const {
    // sqlite3_db_readonly gives 1 for read-only, 0 for read-write and -1 for an unknown database
    // name, so only 1 counts.
    return sqlite3_db_readonly(m_db, "main") == 1;
}

Result<QByteArray> SqliteConnection::readBlob(const QString& table, const QString& column,
                                              qint64 rowid) {
    sqlite3_blob* blob = nullptr;
    // The last flag, 0, opens the blob for reading only; the value is read in place, without a
    // query.
    const int opened = sqlite3_blob_open(m_db, "main", table.toUtf8().constData(),
                                         column.toUtf8().constData(), rowid, 0, &blob);
    if (opened != SQLITE_OK) {
        // A failed open may still leave a handle to release, and closing a null one is harmless.
        sqlite3_blob_close(blob);
        // SQLITE_ERROR: no such row, or the value is null (or not a blob): no picture.
        if ((opened & 0xff) == SQLITE_ERROR)
            return QByteArray();
        return error(opened, kSource);
    }
    // Uninitialized skips zeroing, since the single read from offset 0 overwrites every byte.
    QByteArray bytes(sqlite3_blob_bytes(blob), Qt::Uninitialized);
    const int read = sqlite3_blob_read(blob, bytes.data(), int(bytes.size()), 0);
    sqlite3_blob_close(blob);
    if (read != SQLITE_OK)
        return error(read, kSource);
    return bytes;
}

qint64 SqliteConnection::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

qint64 SqliteConnection::changes() const {
    return sqlite3_changes64(m_db);
}

Status SqliteConnection::execute(const char* sql) {
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return error(rc, kSource);
    return {};
}

// The number drops the extended bits, while the text is worked out from the full code. For
// example, SQLITE_CONSTRAINT_UNIQUE gives 3019 and the constraint message.
Error SqliteConnection::error(int resultCode, const QString& source) const {
    return Error{dberrors::kEngineBase + (resultCode & 0xff), describeEngineResult(resultCode),
                 source};
}

// Finalizing a null statement does nothing, so a statement never prepared can be destroyed.
SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

Status SqliteStatement::prepare(SqliteConnection& connection, const QString& sql) {
    // A statement may be prepared again: the old one is finalized first, and a failed prepare
    // leaves isPrepared() false.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_connection = &connection;
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is compiled. PERSISTENT tells the engine the statement
    // will be kept and reused across many resets.
    const int rc = sqlite3_prepare_v3(connection.handle(), utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        return connection.error(rc, kSource);
    return {};
}

void SqliteStatement::bind(int index, const QVariant& value) {
    // A null QVariant of any type binds NULL; a null QString, for example, is not bound as empty
    // text.
    if (value.isNull()) {
        sqlite3_bind_null(m_stmt, index);
        return;
    }
    // Int, UInt, LongLong and Bool go in as 64-bit integers (true becomes 1). A QByteArray is
    // copied by the engine (TRANSIENT). Every other type, ULongLong included, is bound as its
    // toString() text in UTF-8.
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            sqlite3_bind_blob64(m_stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            sqlite3_bind_text64(m_stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
            break;
        }
    }
}

void SqliteStatement::bindBlob(int index, const QByteArray& bytes) {
    // A null array binds NULL, while an empty non-null array binds a zero-length blob.
    // SQLITE_STATIC makes the engine read the caller's bytes in place, so the array must outlive
    // the next reset.
    if (bytes.isNull())
        sqlite3_bind_null(m_stmt, index);
    else
        sqlite3_bind_blob64(m_stmt, index, bytes.constData(), bytes.size(), SQLITE_STATIC);
}

Result<bool> SqliteStatement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Error error = m_connection->error(rc, kSource);
    // Reset on failure so the failed step leaves no lock held on the file.
    reset();
    return error;
}

Status SqliteStatement::run() {
    const Result<bool> stepped = step();
    // Reset whatever the outcome, so the statement holds no lock and its bindings are cleared
    // before the next use.
    reset();
    if (!stepped)
        return stepped.error();
    return {};
}

void SqliteStatement::reset() {
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
    // After clearing, any parameter not bound again on the next use is NULL, not the previous
    // value.
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

int SqliteStatement::columnType(int column) const {
    return sqlite3_column_type(m_stmt, column);
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::text(int column) const {
    // column_text is called before column_bytes, so the byte count is that of the UTF-8 form. A
    // NULL column gives a null QString.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return {};
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

QByteArray SqliteStatement::blob(int column) const {
    // A zero-length blob also gives a null pointer, so it reads back as an empty array just as
    // NULL does; isNull() tells the two apart.
    const void* data = sqlite3_column_blob(m_stmt, column);
    if (!data)
        return {};
    return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, column));
}

WriteTransaction::~WriteTransaction() {
    // Only a transaction this object began and did not commit is rolled back; a nested begin
    // leaves m_open false.
    if (m_open)
        m_connection.execute("ROLLBACK");
}

Status WriteTransaction::begin() {
    // Inside a transaction that is already open, the writes become part of it.
    if (!sqlite3_get_autocommit(m_connection.handle()))
        return {};
    // IMMEDIATE takes the write lock now, so a competing writer fails here, after the busy wait,
    // rather than part-way through the writes.
    Status status = m_connection.execute("BEGIN IMMEDIATE");
    // Set only on success, so after a failed begin neither commit() nor the destructor ends
    // anything.
    m_open = status.ok();
    return status;
}

Status WriteTransaction::commit() {
    if (!m_open)
        return {};
    Status status = m_connection.execute("COMMIT");
    // After a failed COMMIT the transaction stays open, and the destructor rolls it back.
    if (status.ok())
        m_open = false;
    return status;
}

}  // namespace quarzo
