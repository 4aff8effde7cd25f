#pragma once

#include "records/data/ArchiveConnection.h"
#include "records/data/PatientTable.h"
#include "records/data/Sqlite.h"

namespace quarzo {

// The archive in the file Quarzo.mdb.
class SqliteArchive : public ArchiveConnection {
  public:
    static Result<std::shared_ptr<ArchiveConnection>> open(const QString& path);
    explicit SqliteArchive(std::shared_ptr<SqliteConnection> connection)
        : m_connection(std::move(connection)),
          m_digests(patienttable::keepDigests(*m_connection)) {}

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

  private:
    Status keepDigestOf(qint64 id, const RecordEdits& edits);

    std::shared_ptr<SqliteConnection> m_connection;
    // The archive keeps the pictures' digests (an archive that could not be brought up to date
    // does not): written with every picture, read with every row.
    bool m_digests = false;
    std::unique_ptr<WriteTransaction> m_all;
};

}  // namespace quarzo

namespace quarzo {

class ArchiveTarget;

namespace sqlitearchive {
// A new archive file at `path` with the patient table and no record, filled under a name of its
// own beside it (UnfinishedArchiveFile) and renamed to `path` when kept.
Result<std::unique_ptr<ArchiveTarget>> createTarget(const QString& path);
}  // namespace sqlitearchive
}  // namespace quarzo
