#pragma once

#include "records/data/ArchiveConnection.h"
#include "records/data/server/PgConnection.h"

#include <map>
#include <optional>
#include <vector>

namespace quarzo {

// The archive on a PostgreSQL server: the same table, fields in the same order, IDs from the
// table's identity sequence, pictures as bytea (compressed as in the file).
class PgArchive : public ArchiveConnection {
  public:
    static Result<std::shared_ptr<ArchiveConnection>> open(const QString& conninfo);
    // `digests`: the archive keeps the pictures' digests (pgarchive::keepPictureDigests()).
    explicit PgArchive(std::unique_ptr<PgConnection> connection, bool digests = false)
        : m_connection(std::move(connection)), m_digests(digests) {}

    Result<std::unique_ptr<RowReading>> reader(const RecordSource& source) override;
    Result<qint64> insert(qint64 id, const RecordEdits& edits) override;
    Result<UpdateOutcome> update(qint64 id, const RecordEdits& edits,
                                 const StoredRow& readBefore) override;
    Status remove(qint64 id) override;
    Result<qint64> reserveId() override;
    Result<QByteArray> readPicture(qint64 id) override;
    Status forEachRow(const RowVisitor& visit) override;
    Result<qint64> rowCount() override;
    Status beginAll() override;
    Status commitAll() override;

    PgConnection& connection() { return *m_connection; }

  private:
    // Runs `work` in a transaction unless beginAll() opened one.
    Status inTransaction(const std::function<Status()>& work);
    // The record as stored, with the digest of its picture when asked for (and locked until
    // the end of the transaction when asked for); nothing when there is none.
    Result<std::optional<StoredRow>> storedRow(qint64 id, bool withDigest, bool locked);
    // Inserts the record unless a row has its ID; true when inserted.
    Result<bool> insertIfAbsent(qint64 id, const RecordEdits& edits);
    // The record's ID is taken already: by this record, when an earlier insert whose answer
    // was lost went in.
    Result<qint64> takeEarlierInsert(qint64 id, const RecordEdits& edits);
    Result<UpdateOutcome> updateOnce(qint64 id, const RecordEdits& edits,
                                     const StoredRow& readBefore);
    // The latest write of the record whose answer was lost that the stored row holds.
    const RecordEdits* unsettledWriteIn(qint64 id, const StoredRow& stored) const;
    // True when a failed write may be in the archive anyway and can be checked: the connection
    // broke after the write was sent, possibly after the server committed it, and no long
    // transaction is open.
    bool outcomeUnknown(const Error& error) const;

    std::unique_ptr<PgConnection> m_connection;
    bool m_digests = false;
    bool m_all = false;
    // Writes whose answer was lost and that could not be checked yet, by record ID: the values
    // they sent. A later write finds by them whether they went in (the row holds them) and
    // compares with them rather than with the row read before.
    std::map<qint64, std::vector<RecordEdits>> m_unsettled;
    // Counts the writes through this connection: rows read ahead before one are read again.
    quint64 m_writes = 0;
};

namespace pgarchive {

// The SQL that makes the patient table (with its search indexes and the reserved record) in
// the current database. Refused by the server when the table is there already.
QString schemaSql();
// Creates the archive in the server's database named by the connection string, in one
// transaction: all of it or nothing.
Status create(const QString& conninfo);
// Checks that the server is reachable and holds the patient table with all its fields; the
// error description is an Italian message that names the server and the cause.
Status check(const QString& conninfo);
// Makes the archive keep the digests of the pictures (a table beside the patient table, kept by
// a trigger on every write), unless it does already; an archive made before them gets them when
// its table's owner first opens it. True when this user can read them with the rows.
bool keepPictureDigests(PgConnection& server);
// Archives made before their pictures were stored as they come (the server compressing them
// again, for nothing: they are compressed already) are switched over when this user owns the
// table; otherwise, or when the table is busy, they stay as they are.
void storePicturesAsTheyCome(PgConnection& server);
// The row as the server's text columns give it (the columns of the archive's row list).
StoredRow rowOf(const PgResult& result, int row);

}  // namespace pgarchive
}  // namespace quarzo

namespace quarzo {
class ArchiveTarget;
namespace pgarchive {
// A new archive in the server's database, made and filled in one transaction that is committed
// when kept.
Result<std::unique_ptr<ArchiveTarget>> createTarget(const QString& conninfo);
}  // namespace pgarchive
}  // namespace quarzo
