#pragma once

#include "core/Error.h"
#include "records/data/PatientTable.h"
#include "records/data/RecordSource.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quarzo {

// Error numbers of the archive on a server (beside dberrors in Sqlite.h).
namespace dberrors {
// The server cannot be reached, or the connection broke during an operation.
constexpr qint64 kServerUnreachable = 3910;
// A field that this cursor is writing was changed by another workstation since it was read.
constexpr qint64 kChangedElsewhere = 3911;
// The record being written was deleted by another workstation since it was read.
constexpr qint64 kRecordDeleted = 3915;
// A server reached through the network was refused: no TLS, a certificate not recognised, or
// a password asked for other than through SCRAM bound to TLS.
constexpr qint64 kServerNotSecure = 3912;
}  // namespace dberrors

// The reads of one cursor on one source: the first, last, next and previous row in table
// order, and the row with a given ID.
class RowReading {
  public:
    virtual ~RowReading() = default;
    // The row, or nothing when none is there; `key` is the ID to go on from or to find.
    virtual Result<std::optional<StoredRow>> read(RowReader::Read which, qint64 key) = 0;
};

// An edited field that another workstation changed, and its value now in the archive (for the
// picture, its digest when the row read had one, else its size in bytes).
struct FieldConflict {
    patients::Field field = patients::kId;
    QVariant current;
};

// How an update of a record ended.
struct UpdateOutcome {
    enum class Kind { Written, Missing, ChangedElsewhere };
    Kind kind = Kind::Written;
    // With ChangedElsewhere: every edited field changed elsewhere, in row order.
    std::vector<FieldConflict> conflicts;
};

// A whole record as it is copied from one archive to another.
struct FullRow {
    StoredRow row;
    QByteArray picture;  // encoded, as stored
};

// One open connection to the patient archive, a file or a server. The cursors, the copy and
// the checks use only this; the two kinds of archive differ only behind it.
class ArchiveConnection {
  public:
    virtual ~ArchiveConnection() = default;

    // Opens the archive named by `name`: a file path or a server connection string.
    static Result<std::shared_ptr<ArchiveConnection>> open(const QString& name);

    virtual Result<std::unique_ptr<RowReading>> reader(const RecordSource& source) = 0;

    // Inserts a record under `id`, drawn by reserveId() (0 lets the archive draw one). Returns
    // the record's ID. On a server, an insert whose answer was lost is found by that ID when
    // tried again: it never goes in twice, and is never refused for its own ID.
    virtual Result<qint64> insert(qint64 id, const RecordEdits& edits) = 0;
    // Writes the edits into a record in one transaction, unless edited fields no longer hold
    // the values they had in `readBefore` nor the ones being written (compareForUpdate(); then
    // nothing is written). The picture's digest is kept with it.
    virtual Result<UpdateOutcome> update(qint64 id, const RecordEdits& edits,
                                         const StoredRow& readBefore) = 0;
    virtual Status remove(qint64 id) = 0;
    // Takes the next ID from the archive's counter, so that no other record will get it.
    virtual Result<qint64> reserveId() = 0;
    // The stored picture bytes of a record; empty when it has none.
    virtual Result<QByteArray> readPicture(qint64 id) = 0;

    // Every record in ID order, pictures included; stops at the first failing visit.
    using RowVisitor = std::function<Status(const FullRow&)>;
    virtual Status forEachRow(const RowVisitor& visit) = 0;
    virtual Result<qint64> rowCount() = 0;

    // One transaction around many writes: the writes inside it take no transaction of their
    // own. Rolled back when the connection goes without commitAll().
    virtual Status beginAll() = 0;
    virtual Status commitAll() = 0;
};

namespace archive {
// True when an archive name is a server connection string ("host=... dbname=..." or a
// postgresql:// address) rather than a file path.
bool isServerName(const QString& name);
}  // namespace archive

// The digest that tells stored pictures apart: the MD5 of the stored bytes in lower-case hex,
// as the server's md5() gives it; no picture and an empty one have the same digest.
QByteArray pictureDigestOf(const QByteArray& stored);

// True when an update that writes the picture must find the digest of the stored one: the
// row read before knows the digest of the picture it was based on.
bool comparesPictureDigest(const RecordEdits& edits, const StoredRow& readBefore);

// The digest of a stored picture as a row read gives it: `column` is the digest kept beside the
// row (null when none is kept); a row without picture bytes has the digest of no picture, a row
// with some and no digest kept has an unknown (empty) one.
QByteArray storedPictureDigest(const QVariant& column, qint64 pictureBytes);

// True when the stored row holds the value being written into `field`; the picture by its
// digest, when `stored` knows it.
bool holdsEdit(const RecordEdits& edits, const StoredRow& stored, patients::Field field);
// True when the stored row holds every value being written (a write whose answer was lost may
// be in already).
bool holdsEdits(const RecordEdits& edits, const StoredRow& stored);

// The edited fields that another workstation changed since `readBefore` was read: a field whose
// stored value differs from the one read, unless the stored value is the one being written
// (then the archive holds what this write wants already). The picture is compared by its digest
// when comparesPictureDigest() (`storedNow` then holds the stored picture's digest), else by its
// size; it is the one being written when the stored digest is known and equals the new one's.
std::vector<FieldConflict> conflictingFields(const RecordEdits& edits, const StoredRow& readBefore,
                                             const StoredRow& storedNow);

// The outcome of an update from that comparison: Written when nothing edited was changed
// elsewhere, else ChangedElsewhere with the fields and their stored values.
UpdateOutcome compareForUpdate(const RecordEdits& edits, const StoredRow& readBefore,
                               const StoredRow& storedNow);

}  // namespace quarzo
