/*
 * Picks the archive implementation for a name, a server connection or a file. It also holds the
 * comparisons behind an update that must not overwrite changes made elsewhere. A row read before
 * the edit and the row stored now are compared field by field, with the picture compared by digest
 * or by size.
 */
#include "records/data/ArchiveConnection.h"

#include "records/data/ArchiveCopy.h"
#include "records/data/server/PgArchive.h"
#include "records/data/SqliteArchive.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace quarzo {

using namespace patients;

Result<std::shared_ptr<ArchiveConnection>> ArchiveConnection::open(const QString& name) {
    if (archive::isServerName(name))
        return PgArchive::open(name);
    return SqliteArchive::open(name);
}

Result<std::unique_ptr<ArchiveTarget>> ArchiveTarget::createEmpty(const QString& name) {
    if (archive::isServerName(name))
        return pgarchive::createTarget(name);
    return sqlitearchive::createTarget(name);
}

namespace archive {

bool isServerName(const QString& name) {
    // A connection string starts with a lower-case keyword and '=', after optional blanks:
    // "host=server dbname=quarzo" and " dbname = quarzo" match, "/data/Quarzo.mdb" does not.
    static const QRegularExpression keyword(QStringLiteral("^\\s*[a-z_]+\\s*="));
    return name.startsWith(QLatin1String("postgresql://")) ||
           name.startsWith(QLatin1String("postgres://")) || keyword.match(name).hasMatch();
}

}  // namespace archive

QByteArray pictureDigestOf(const QByteArray& stored) {
    return QCryptographicHash::hash(stored, QCryptographicHash::Md5).toHex();
}

bool comparesPictureDigest(const RecordEdits& edits, const StoredRow& readBefore) {
    return edits.picture && !readBefore.pictureDigest.isEmpty();
}

// A kept digest is used as it is. With none kept, zero bytes stand for no picture and get the
// digest of empty bytes, while a row with bytes gets an empty, unknown digest.
QByteArray storedPictureDigest(const QVariant& column, qint64 pictureBytes) {
    if (!column.isNull())
        return column.toString().toLatin1();
    return pictureBytes > 0 ? QByteArray() : pictureDigestOf(QByteArray());
}

bool holdsEdit(const RecordEdits& edits, const StoredRow& stored, Field field) {
    if (field == kPicture)
        return edits.picture && !stored.pictureDigest.isEmpty() &&
               stored.pictureDigest == pictureDigestOf(*edits.picture);
    // A field that is not being edited never counts as held.
    return edits.fields[field] && *edits.fields[field] == stored.values[field];
}

// ID is skipped and only edited fields are tested, so edits that touch nothing are held by any
// row.
bool holdsEdits(const RecordEdits& edits, const StoredRow& stored) {
    for (int f = 0; f < kFieldCount; ++f)
        if (f != kId && (f == kPicture ? edits.picture.has_value() : edits.fields[f].has_value()) &&
            !holdsEdit(edits, stored, Field(f)))
            return false;
    return true;
}

std::vector<FieldConflict> conflictingFields(const RecordEdits& edits, const StoredRow& readBefore,
                                             const StoredRow& storedNow) {
    std::vector<FieldConflict> conflicts;
    // Fields numbered below kPicture, except ID, that were edited and have changed since the read,
    // unless the row now holds the new value.
    for (int f = 0; f < kPicture; ++f)
        if (f != kId && edits.fields[f] && readBefore.values[f] != storedNow.values[f] &&
            !holdsEdit(edits, storedNow, Field(f)))
            conflicts.push_back({Field(f), storedNow.values[f]});
    if (!edits.picture || holdsEdit(edits, storedNow, kPicture))
        return conflicts;
    const bool byDigest = comparesPictureDigest(edits, readBefore);
    // Without a digest from the read, sizes stand in: a picture read at 1200 bytes and stored now
    // at 1500 is a conflict reported with 1500.
    const bool changed = byDigest ? readBefore.pictureDigest != storedNow.pictureDigest
                                  : readBefore.pictureBytes != storedNow.pictureBytes;
    if (changed)
        conflicts.push_back({kPicture, byDigest ? QVariant(storedNow.pictureDigest)
                                                : QVariant(storedNow.pictureBytes)});
    return conflicts;
}

UpdateOutcome compareForUpdate(const RecordEdits& edits, const StoredRow& readBefore,
                               const StoredRow& storedNow) {
    // Kind stays Written when there are no conflicts; Missing is never set here.
    UpdateOutcome outcome;
    outcome.conflicts = conflictingFields(edits, readBefore, storedNow);
    if (!outcome.conflicts.empty())
        outcome.kind = UpdateOutcome::Kind::ChangedElsewhere;
    return outcome;
}

}  // namespace quarzo
