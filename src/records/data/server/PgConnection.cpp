/*
 * Opens libpq connections without blocking on the connect, so that a silent server ends in a
 * timeout and a failed connect can be told apart by the step it failed at, then runs SQL on them
 * and wraps the answers. connect() parses the string through pgparameters::of(), starts the
 * connection and drives it with completeConnection(); connectionRefusal() turns a failure into an
 * Italian Error. exec() and stream() both go through send(), which first reopens a broken
 * connection with reconnectIfBroken() unless a long transaction is held. Both read every result
 * libpq returns before handing back, so the connection is free for the next command. PgResult
 * shares ownership of one pg_result and frees it with PQclear when the last copy goes.
 */
#include "records/data/server/PgConnection.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/ArchiveName.h"
#include "records/data/server/PgParameters.h"

#include <libpq-fe.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <poll.h>
#include <cerrno>

namespace quarzo {

namespace {

// The source named in every Error built in this file.
const QString kSource = QStringLiteral("Archivio");

// libpq's last message for the connection, with its trailing newline trimmed off.
QString lastMessage(const pg_conn* connection) {
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

QString unreachableText(const QString& server, const QString& cause) {
    return QStringLiteral("Il server dell'archivio dei pazienti \"%1\" non è raggiungibile: %2")
        .arg(server, cause);
}

// Parameters in libpq's form; the arrays live as long as this object.
struct BoundParams {
    // Each parameter adds one entry to all four vectors, so index i of values, lengths and formats
    // always describes parameter i; reserving first keeps the vectors from reallocating while the
    // pointers into storage are taken.
    explicit BoundParams(const QList<QVariant>& params) {
        const auto n = params.size();
        storage.reserve(n);
        values.reserve(n);
        lengths.reserve(n);
        formats.reserve(n);
        for (const QVariant& p : params) {
            // A NULL gets a null value pointer, which libpq sends as SQL NULL; the empty storage
            // entry only keeps the vectors in step.
            if (p.isNull()) {
                storage.emplace_back();
                values.push_back(nullptr);
                lengths.push_back(0);
                formats.push_back(0);
            } else if (p.typeId() == QMetaType::QByteArray) {
                storage.push_back(p.toByteArray());  // shares the data, no copy
                values.push_back(storage.back().constData());
                lengths.push_back(int(storage.back().size()));
                // Format 1 sends the bytes as binary bytea, so no escaping is needed; libpq reads
                // the length only for binary values.
                formats.push_back(1);
            } else {
                // Everything else, numbers included, goes as its UTF-8 text in format 0, and the
                // server converts it to the type it infers for the parameter.
                storage.push_back(p.toString().toUtf8());
                values.push_back(storage.back().constData());
                lengths.push_back(int(storage.back().size()));
                formats.push_back(0);
            }
        }
    }
    std::vector<QByteArray> storage;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

// How far an attempt to connect went.
enum class ConnectionStage { Reaching, Tls, Authentication, Ready, TimedOut };

// libpq's reading of connect_timeout: none or 0 waits for ever, less than 2 is 2.
int timeoutSeconds(const QByteArray& setting) {
    const int seconds = setting.trimmed().toInt();
    // Example: "1" gives 2 and "10" gives 10, while "", "0", "-3" or text that is not a number
    // give 0, which the caller turns into waiting without limit.
    return seconds <= 0 ? 0 : std::max(seconds, 2);
}

// Completes a connection started by PQconnectStartParams, waiting on its socket as libpq
// asks. Returns Ready, TimedOut when the server stayed silent for the timeout, or the stage
// at which libpq gave up: reaching the server, setting up TLS, or authenticating.
ConnectionStage completeConnection(pg_conn* connection, const QByteArray& timeout) {
    const int seconds = timeoutSeconds(timeout);
    // A wait of -1 makes poll() wait without limit; the timeout applies afresh to each wait, not
    // to the whole attempt.
    const int waitMs = seconds > 0 ? seconds * 1000 : -1;
    ConnectionStage stage = ConnectionStage::Reaching;
    // A connection that is already bad fails at the Reaching stage without polling; otherwise
    // libpq asks that the first wait be for writing.
    PostgresPollingStatusType polling =
        PQstatus(connection) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    for (;;) {
        if (polling == PGRES_POLLING_OK)
            return ConnectionStage::Ready;
        if (polling == PGRES_POLLING_FAILED)
            return stage;
        pollfd socket{PQsocket(connection),
                      short(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // Example: with connect_timeout=5, a server that never answers leaves poll() returning 0
        // after 5000 ms, and the attempt ends as TimedOut.
        const int ready = ::poll(&socket, 1, waitMs);
        // A signal interrupting the wait retries it; any other poll error falls through to
        // PQconnectPoll, which then decides how to go on.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return ConnectionStage::TimedOut;
        // The stage is recorded from the status before the poll step, so that when PQconnectPoll
        // fails the stage names the step it was in: TLS negotiation, waiting for the
        // authentication answer, or anything else as reaching the server.
        switch (PQstatus(connection)) {
            case CONNECTION_SSL_STARTUP:
                stage = ConnectionStage::Tls;
                break;
            case CONNECTION_AWAITING_RESPONSE:
                stage = ConnectionStage::Authentication;
                break;
            default:
                stage = ConnectionStage::Reaching;
                break;
        }
        polling = PQconnectPoll(connection);
    }
}

// Why a connection failed, in Italian: a refusal by the protection that a connection through
// the network requires (TLS, the password only through SCRAM bound to it) says what to set;
// anything else is an unreachable server.
Error connectionRefusal(const QString& server, const PgParameters& parameters,
                        ConnectionStage stage, const pg_conn& connection, const QString& cause) {
    static const QByteArrayList tlsRequired{"require", "verify-ca", "verify-full"};
    // A TLS failure counts as a security refusal only when TLS was required, by the program's
    // network default or by the user's own setting; with sslmode=prefer or disable it is reported
    // as an unreachable server.
    if (stage == ConnectionStage::Tls && tlsRequired.contains(parameters.value("sslmode")))
        return Error{
            dberrors::kServerNotSecure,
            QStringLiteral("La connessione con il server dell'archivio dei pazienti \"%1\" è "
                           "stata rifiutata: non è cifrata con TLS, o il certificato del server "
                           "non è stato riconosciuto (%2)\nQuarzo si collega a un server in rete "
                           "solo con TLS. Sul server: ssl = on in postgresql.conf, con il suo "
                           "certificato. Per verificare il certificato, nella stringa di "
                           "connessione: sslmode=verify-full sslrootcert=<file del certificato "
                           "dell'autorità che lo ha firmato>.")
                .arg(server, cause),
            kSource};
    // An authentication failure under channel_binding=require, on a server that neither took a
    // password nor asked for one that was missing, is read as libpq refusing the way the server
    // asked for it.
    if (stage == ConnectionStage::Authentication &&
        parameters.value("channel_binding") == "require" &&
        !PQconnectionUsedPassword(&connection) && !PQconnectionNeedsPassword(&connection))
        return Error{
            dberrors::kServerNotSecure,
            QStringLiteral("La connessione con il server dell'archivio dei pazienti \"%1\" è "
                           "stata rifiutata: il server non ha chiesto la password con "
                           "SCRAM-SHA-256 legato alla connessione TLS, e Quarzo non la manda "
                           "altrimenti a un server in rete (%2)\nSul server: password_encryption "
                           "= scram-sha-256 in postgresql.conf, il metodo scram-sha-256 in "
                           "pg_hba.conf (righe hostssl) e la password dell'utente impostata di "
                           "nuovo. Per l'accesso con un certificato del client, senza password, "
                           "nella stringa di connessione: channel_binding=disable.")
                .arg(server, cause),
            kSource};
    // Any other stage, TimedOut included, is an unreachable server with the given cause.
    return Error{dberrors::kServerUnreachable, unreachableText(server, cause), kSource};
}

}  // namespace

void PgResult::release(pg_result* result) {
    PQclear(result);
}

int PgResult::rows() const {
    // A default-constructed result has no rows and no columns, so loops over it do nothing; the
    // other accessors expect a result to be there.
    return m_result ? PQntuples(m_result.get()) : 0;
}

int PgResult::columns() const {
    return m_result ? PQnfields(m_result.get()) : 0;
}

bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(m_result.get(), row, column) != 0;
}

QString PgResult::text(int row, int column) const {
    return QString::fromUtf8(PQgetvalue(m_result.get(), row, column),
                             PQgetlength(m_result.get(), row, column));
}

qint64 PgResult::integer(int row, int column) const {
    // PQgetvalue gives NUL-terminated text; text that is not a number, such as the empty string of
    // a NULL, reads as 0.
    return QByteArray(PQgetvalue(m_result.get(), row, column)).toLongLong();
}

QByteArray PgResult::bytes(int row, int column) const {
    // The length comes from PQgetlength, so binary values with zero bytes inside are kept whole.
    return QByteArray(PQgetvalue(m_result.get(), row, column),
                      PQgetlength(m_result.get(), row, column));
}

QVariant PgResult::value(int row, int column) const {
    // Type numbers of the server's catalog.
    constexpr Oid kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23;
    if (isNull(row, column))
        return {};
    // The type comes from the column, so every row of a column is converted the same way; integers
    // of each width become qint64.
    switch (PQftype(m_result.get(), column)) {
        case kInt8:
        case kInt2:
        case kInt4:
            return integer(row, column);
        case kBytea: {
            size_t length = 0;
            // A bytea in text form arrives escaped; PQunescapeBytea decodes it into a buffer of
            // libpq's own, which is copied into the QByteArray and then freed with PQfreemem.
            unsigned char* raw = PQunescapeBytea(
                reinterpret_cast<const unsigned char*>(PQgetvalue(m_result.get(), row, column)),
                &length);
            const QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(length));
            PQfreemem(raw);
            return bytes;
        }
        default:
            return text(row, column);
    }
}

QString describeServer(const QString& conninfo) {
    // After PQconninfoParse only the keywords the string sets carry a value, so the name holds
    // just what the user wrote; an unreadable string gives "?".
    char* problem = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &problem);
    if (!options) {
        PQfreemem(problem);
        return QStringLiteral("?");
    }
    QString host, port, database;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString keyword = QString::fromLatin1(o->keyword);
        // Whichever of host and hostaddr comes first in libpq's option list wins; with several
        // hosts the whole comma-separated list is kept.
        if (keyword == QLatin1String("host") || keyword == QLatin1String("hostaddr"))
            host = host.isEmpty() ? QString::fromUtf8(o->val) : host;
        else if (keyword == QLatin1String("port"))
            port = QString::fromUtf8(o->val);
        else if (keyword == QLatin1String("dbname"))
            database = QString::fromUtf8(o->val);
    }
    PQconninfoFree(options);
    // Example: "host=srv port=5433 dbname=arc" gives "srv:5433/arc"; a string with only dbname=arc
    // gives "localhost/arc".
    QString name = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (!port.isEmpty())
        name += u':' + port;
    if (!database.isEmpty())
        name += u'/' + database;
    return name;
}

Result<std::unique_ptr<PgConnection>> PgConnection::connect(const QString& conninfo) {
    // The server's name is worked out first, so that every error, even one for an unreadable
    // string, can name it.
    const QString server = describeServer(conninfo);
    const Result<PgParameters> parameters = pgparameters::of(conninfo);
    if (!parameters)
        return Error{dberrors::kServerUnreachable,
                     unreachableText(server,
                                     archive::redactedText(parameters.error().description, conninfo)),
                     kSource};
    // The pointers point into the entries of parameters, which live until this function returns;
    // both lists end with a null pointer, as libpq requires.
    std::vector<const char*> keywords, values;
    for (const auto& [keyword, value] : parameters->entries) {
        keywords.push_back(keyword.constData());
        values.push_back(value.constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0 keeps libpq from reading dbname as a connection string of its own: the
    // string was parsed already, and the parameters are its entries plus the defaults.
    pg_conn* connection = PQconnectStartParams(keywords.data(), values.data(), 0);
    if (!connection)
        return Error{dberrors::kServerUnreachable,
                     unreachableText(server, QStringLiteral("memoria insufficiente.")), kSource};
    const ConnectionStage stage =
        completeConnection(connection, parameters->value("connect_timeout"));
    if (stage != ConnectionStage::Ready) {
        const QString cause = stage == ConnectionStage::TimedOut
                                  ? QStringLiteral("nessuna risposta entro %1 secondi.")
                                        .arg(timeoutSeconds(parameters->value("connect_timeout")))
                                  // The library quotes a connection string it cannot read,
                                  // password and all.
                                  : archive::redactedText(lastMessage(connection), conninfo);
        // connectionRefusal reads the connection's state, so the connection is finished only after
        // the error is built.
        const Error refused = connectionRefusal(server, *parameters, stage, *connection, cause);
        PQfinish(connection);
        return refused;
    }
    // The PgConnection takes ownership of the connection and frees it with PQfinish in its
    // destructor.
    return std::unique_ptr<PgConnection>(new PgConnection(connection, server));
}

PgConnection::~PgConnection() {
    PQfinish(m_connection);
}

bool PgConnection::inTransaction() const {
    // Any state but idle counts: an open transaction, a failed one waiting for rollback, a command
    // still running and the unknown state of a broken connection all read as true.
    return PQtransactionStatus(m_connection) != PQTRANS_IDLE;
}

Error PgConnection::failure() const {
    const QString cause = lastMessage(m_connection);
    // A bad connection is reported as unreachable whatever the call was; otherwise the message is
    // the server's error under kEngineBase.
    if (PQstatus(m_connection) == CONNECTION_BAD)
        return Error{dberrors::kServerUnreachable,
                     QStringLiteral("La connessione con il server dell'archivio dei pazienti "
                                    "\"%1\" si è interrotta: %2\nLe modifiche non salvate "
                                    "restano in memoria e saranno salvate al prossimo "
                                    "tentativo riuscito; Annulla Modifiche le abbandona.")
                         .arg(m_serverName, cause),
                     kSource};
    return Error{dberrors::kEngineBase,
                 QStringLiteral("Errore del server dell'archivio dei pazienti \"%1\": %2")
                     .arg(m_serverName, cause),
                 kSource};
}

// A broken connection is opened again, but never in the middle of a transaction: the
// server rolled that back, and the caller learns it from the failure.
Status PgConnection::reconnectIfBroken() {
    // The flag is set anew on each call: it stays true only when this call found the connection
    // broken and could not reopen it.
    m_failedBeforeSending = PQstatus(m_connection) == CONNECTION_BAD;
    if (!m_failedBeforeSending)
        return {};
    // While a long transaction is held, reopening would let the following writes run outside it,
    // so the call fails and the flag stays set.
    if (m_holding)
        return failure();
    // PQreset closes the broken connection and opens it again with the same parameters, waiting
    // until that succeeds or fails.
    PQreset(m_connection);
    if (PQstatus(m_connection) != CONNECTION_OK)
        return failure();
    m_failedBeforeSending = false;
    return {};
}

Status PgConnection::send(const QString& sql, const QList<QVariant>& params, bool binaryResult) {
    // When the connection broke and could not be reopened, nothing is sent, and
    // failedBeforeSending() tells the caller so.
    if (Status s = reconnectIfBroken(); !s)
        return s;
    // Without parameters the simple protocol runs it, so that a script of several statements
    // of the program's own can go at once.
    if (params.isEmpty() && !binaryResult)
        return PQsendQuery(m_connection, sql.toUtf8().constData()) ? Status() : failure();
    // Extended protocol: the parameter types are left to the server (null type array), and
    // binaryResult asks for every column back in binary form.
    const BoundParams bound(params);
    if (!PQsendQueryParams(m_connection, sql.toUtf8().constData(), int(params.size()), nullptr,
                           bound.values.data(), bound.lengths.data(), bound.formats.data(),
                           binaryResult ? 1 : 0))
        return failure();
    return {};
}

Result<PgResult> PgConnection::exec(const QString& sql, const QList<QVariant>& params,
                                    bool binaryResult) {
    if (Status s = send(sql, params, binaryResult); !s)
        return s.error();
    PgResult answer;
    std::optional<Error> failed;
    // Every result must be read until PQgetResult gives null before the connection takes the next
    // command; the answer kept is the last result, so a script returns the rows of its last
    // statement.
    while (pg_result* result = PQgetResult(m_connection)) {
        const ExecStatusType status = PQresultStatus(result);
        // Only the first error is kept, but reading goes on so that the remaining results are
        // drained.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !failed)
            failed = Error{dberrors::kEngineBase,
                           QString::fromUtf8(PQresultErrorMessage(result)).trimmed(), kSource};
        answer = PgResult(result);
    }
    if (failed) {
        // An error that came with a broken connection is reported as unreachable, so the caller
        // can tell a lost connection from an SQL error.
        if (PQstatus(m_connection) == CONNECTION_BAD)
            return failure();
        return Error{failed->number,
                     QStringLiteral("Errore del server dell'archivio dei pazienti \"%1\": %2")
                         .arg(m_serverName, failed->description),
                     kSource};
    }
    // A connection that broke without any error result still fails the call.
    if (PQstatus(m_connection) == CONNECTION_BAD)
        return failure();
    return answer;
}

Status PgConnection::stream(const QString& sql, const std::function<Status(const PgResult&)>& row,
                            bool binaryResult) {
    if (Status s = send(sql, {}, binaryResult); !s)
        return s;
    // Single-row mode has to be set right after sending and before the first PQgetResult; each row
    // then comes as its own PGRES_SINGLE_TUPLE result, followed by a PGRES_TUPLES_OK with no rows.
    PQsetSingleRowMode(m_connection);
    Status outcome;
    while (pg_result* result = PQgetResult(m_connection)) {
        const PgResult answer(result);
        const ExecStatusType status = PQresultStatus(result);
        // Once the callback or the server has failed, no more rows are delivered, but the results
        // are still read to free the connection for the next command.
        if (!outcome.ok())
            continue;  // drain what is left
        if (status == PGRES_SINGLE_TUPLE)
            outcome = row(answer);
        else if (status != PGRES_TUPLES_OK)
            outcome = failure();
    }
    return outcome;
}

}  // namespace quarzo
