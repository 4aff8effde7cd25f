#pragma once

#include "core/Error.h"
#include "records/data/PatientFields.h"
#include "records/data/RecordSource.h"
#include "records/data/Sqlite.h"

#include <QByteArray>
#include <QVariant>

#include <array>
#include <optional>

namespace quarzo {

// One row of the patient table as a cursor holds it: every field but the picture, and the
// size of the stored picture (the picture itself is read only when asked for).
struct StoredRow {
    std::array<QVariant, patients::kFieldCount> values;  // `TeleRX` stays null here
    qint64 pictureBytes = 0;
    // The digest of the stored picture (pictureDigestOf), read with the row from the digests
    // the archive keeps; empty only in an archive that keeps none (one that could not be
    // brought up to date). A write of the picture compares it rather than the size.
    QByteArray pictureDigest;
};

// The changed fields of one record, as they go into the archive.
struct RecordEdits {
    std::array<std::optional<QVariant>, patients::kFieldCount> fields;  // not `ID`, `TeleRX`
    std::optional<QByteArray> picture;                                  // encoded

    bool isEmpty() const;
};

// The reads of one cursor on one source, prepared once: the first, last, next and previous
// row in table order, and the row with a given ID. Each read leaves no statement open.
class RowReader {
  public:
    enum class Read { First, Last, Next, Previous, Key };

    // `digests`: the archive keeps the pictures' digests (patienttable::keepDigests()).
    Status prepare(SqliteConnection& connection, const RecordSource& source, bool digests);
    // The row, or nothing when none is there; `key` is the ID to go on from or to find. A row
    // whose picture has no digest kept (written by another program) is read again under the
    // write lock with its picture's digest, which is kept from then on.
    Result<std::optional<StoredRow>> read(Read which, qint64 key);

  private:
    Result<std::optional<StoredRow>> readOnce(Read which, qint64 key);

    static constexpr int kReads = 5;
    SqliteConnection* m_connection = nullptr;
    bool m_digests = false;
    RecordSource m_source = RecordSource::table();
    SqliteStatement m_statements[kReads];
};

// The writes of the patient table; each is one transaction.
namespace patienttable {

// Inserts a record; `id` 0 lets the engine give the ID. Returns the record's ID.
Result<qint64> insert(SqliteConnection& connection, qint64 id, const RecordEdits& edits);
// Writes the edits into a record; false when no record has that ID (any more).
Result<bool> update(SqliteConnection& connection, qint64 id, const RecordEdits& edits);
Status remove(SqliteConnection& connection, qint64 id);
// Takes the next ID from the table's counter, so that no other record will get it.
Result<qint64> reserveId(SqliteConnection& connection);
// The stored picture bytes of a record; empty when it has none.
Result<QByteArray> readPicture(SqliteConnection& connection, qint64 id);

// Makes the archive keep the digests of the pictures, unless it does already: the table of
// digests and the triggers by which every program's change of a picture (or a record's
// removal) drops the digest kept for it. Digests are then written with each picture this
// program writes, and worked out once for the others when their rows are read. False when the
// archive keeps none and cannot be changed (read-only, busy): rows are read without digests.
bool keepDigests(SqliteConnection& connection);
// Keeps the digest of a record's picture just written (in the writer's transaction).
Status storeDigest(SqliteConnection& connection, qint64 id, const QByteArray& digest);

}  // namespace patienttable
}  // namespace quarzo
