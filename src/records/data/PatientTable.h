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
    // The digest of the stored picture (pictureDigestOf), known once the picture itself was
    // read; empty until then. A write of the picture compares it rather than the size.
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

    Status prepare(SqliteConnection& connection, const RecordSource& source);
    // The row, or nothing when none is there; `key` is the ID to go on from or to find.
    Result<std::optional<StoredRow>> read(Read which, qint64 key);

  private:
    static constexpr int kReads = 5;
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

}  // namespace patienttable
}  // namespace quarzo
