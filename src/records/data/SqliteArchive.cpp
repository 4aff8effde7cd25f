/*
 * Implements ArchiveConnection on one SQLite connection. Rows are read through RowReader; writes
 * go through the patienttable helpers, each write inside a WriteTransaction that its destructor
 * rolls back on any early return. When the archive keeps picture digests, each written picture's
 * digest is stored in the same transaction. update() rereads the row under the write lock and
 * writes only when compareForUpdate allows it. beginAll() and commitAll() hold one transaction
 * across many writes, which inner transactions join; createTarget() uses this to fill a new file
 * under a name of its own, renamed only when kept.
 */
#include "records/data/SqliteArchive.h"

#include "records/data/WildcardPattern.h"

namespace quarzo {

using namespace patients;

namespace {

// Adapts a RowReader to the RowReading interface; reader() prepares m_reader before handing the
// object out.
class SqliteRowReading : public RowReading {
  public:
    Result<std::optional<StoredRow>> read(RowReader::Read which, qint64 key) override {
        return m_reader.read(which, key);
    }
    RowReader m_reader;
};

}  // namespace

Result<std::shared_ptr<ArchiveConnection>> SqliteArchive::open(const QString& path) {
    auto opened = SqliteConnection::open(path, SqliteConnection::Mode::ReadWrite);
    if (!opened)
        return opened.error();
    // Registered on the new connection before any statement is prepared on it, so the wildcard
    // function is there for every reader of this archive.
    registerWildcardFunction(opened.value()->handle());
    return std::shared_ptr<ArchiveConnection>(std::make_shared<SqliteArchive>(opened.value()));
}

Result<std::unique_ptr<RowReading>> SqliteArchive::reader(const RecordSource& source) {
    auto reading = std::make_unique<SqliteRowReading>();
    // Prepared with the archive's digest setting, so digests are read with the rows only when the
    // archive keeps them.
    if (Status s = reading->m_reader.prepare(*m_connection, source, m_digests); !s)
        return s.error();
    return std::unique_ptr<RowReading>(std::move(reading));
}

Result<qint64> SqliteArchive::insert(qint64 id, const RecordEdits& edits) {
    // Between beginAll() and commitAll() this transaction joins the open one, so the insert
    // commits with all the rest.
    WriteTransaction transaction(*m_connection);
    if (Status s = transaction.begin(); !s)
        return s.error();
    const Result<qint64> inserted = patienttable::insert(*m_connection, id, edits);
    // Returning here, or at any later failure, leaves the transaction open, and its destructor
    // rolls back the insert.
    if (!inserted)
        return inserted;
    if (Status s = keepDigestOf(*inserted, edits); !s)
        return s.error();
    if (Status s = transaction.commit(); !s)
        return s.error();
    return inserted;
}

Status SqliteArchive::keepDigestOf(qint64 id, const RecordEdits& edits) {
    // Nothing to store when the archive keeps no digests or the edits carry no picture.
    if (!m_digests || !edits.picture)
        return {};
    return patienttable::storeDigest(*m_connection, id, pictureDigestOf(*edits.picture));
}

Result<UpdateOutcome> SqliteArchive::update(qint64 id, const RecordEdits& edits,
                                            const StoredRow& readBefore) {
    // The comparison and the write under one write lock: nobody writes in between.
    WriteTransaction transaction(*m_connection);
    if (Status s = transaction.begin(); !s)
        return s.error();
    // A fresh reader by key gives the row as it is now, under the lock, rather than as the caller
    // last read it.
    RowReader current;
    if (Status s = current.prepare(*m_connection, RecordSource::table(), m_digests); !s)
        return s.error();
    const Result<std::optional<StoredRow>> now = current.read(RowReader::Read::Key, id);
    if (!now)
        return now.error();
    UpdateOutcome outcome;
    if (!*now) {
        // The row was deleted after it was read; nothing is written, and the destructor ends the
        // transaction.
        outcome.kind = UpdateOutcome::Kind::Missing;
        return outcome;
    }
    StoredRow stored = **now;
    // An archive that keeps no digests: the stored picture's is worked out here.
    if (comparesPictureDigest(edits, readBefore) && stored.pictureDigest.isEmpty()) {
        // The blob is read only when comparesPictureDigest says the comparison involves the
        // picture.
        const Result<QByteArray> picture = patienttable::readPicture(*m_connection, id);
        if (!picture)
            return picture.error();
        stored.pictureDigest = pictureDigestOf(*picture);
    }
    // Any kind but Written returns below without writing, and the transaction is rolled back.
    outcome = compareForUpdate(edits, readBefore, stored);
    if (outcome.kind != UpdateOutcome::Kind::Written)
        return outcome;
    const Result<bool> updated = patienttable::update(*m_connection, id, edits);
    if (!updated)
        return updated.error();
    if (Status s = keepDigestOf(id, edits); !s)
        return s.error();
    if (Status s = transaction.commit(); !s)
        return s.error();
    // If the write changed no row, the outcome is Missing even though the commit went through.
    if (!*updated)
        outcome.kind = UpdateOutcome::Kind::Missing;
    return outcome;
}

Status SqliteArchive::remove(qint64 id) {
    return patienttable::remove(*m_connection, id);
}

Result<qint64> SqliteArchive::reserveId() {
    return patienttable::reserveId(*m_connection);
}

Result<QByteArray> SqliteArchive::readPicture(qint64 id) {
    return patienttable::readPicture(*m_connection, id);
}

Status SqliteArchive::forEachRow(const RowVisitor& visit) {
    // Digests are not read (false), since each full row carries its own picture.
    RowReader rows;
    if (Status s = rows.prepare(*m_connection, RecordSource::table(), false); !s)
        return s;
    // Each read asks for the row after the ID last visited, beginning at 0; an empty result ends
    // the walk successfully.
    qint64 after = 0;
    for (;;) {
        const Result<std::optional<StoredRow>> row = rows.read(RowReader::Read::Next, after);
        if (!row)
            return row.error();
        if (!*row)
            return {};
        FullRow full{**row, {}};
        after = full.row.values[kId].toLongLong();
        // The blob is read only when the row reports picture bytes; otherwise the picture stays an
        // empty array.
        if (full.row.pictureBytes > 0) {
            Result<QByteArray> picture = readPicture(after);
            if (!picture)
                return picture.error();
            full.picture = std::move(picture).value();
        }
        // A failing visitor stops the walk, and its status is returned unchanged.
        if (Status s = visit(full); !s)
            return s;
    }
}

Result<qint64> SqliteArchive::rowCount() {
    SqliteStatement count;
    if (Status s =
            count.prepare(*m_connection, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(kTable));
        !s)
        return s.error();
    const Result<bool> row = count.step();
    if (!row)
        return row.error();
    const qint64 n = count.integer(0);
    // count(*) always yields exactly one row; the reset releases the read lock before returning.
    count.reset();
    return n;
}

Status SqliteArchive::beginAll() {
    // Replaces any earlier m_all; if that one is still open, its destructor rolls it back.
    m_all = std::make_unique<WriteTransaction>(*m_connection);
    return m_all->begin();
}

Status SqliteArchive::commitAll() {
    if (!m_all)
        return {};
    const Status s = m_all->commit();
    // Dropped whether or not the commit worked. After a failed commit this destroys a still-open
    // transaction, which rolls it back.
    m_all.reset();
    return s;
}

}  // namespace quarzo

#include "records/data/ArchiveCopy.h"
#include "records/data/ArchiveFile.h"

#include <QDir>
#include <QFileInfo>

namespace quarzo::sqlitearchive {

namespace {

const QString kSource = QStringLiteral("Archivio");

// Holds the unfinished file and the archive filling it. keep() commits the transaction
// createTarget began, releases the connection and then lets the file take its final name.
class FileTarget : public ArchiveTarget {
  public:
    FileTarget(std::unique_ptr<UnfinishedArchiveFile> file,
               std::shared_ptr<ArchiveConnection> archive)
        : m_file(std::move(file)), m_archive(std::move(archive)) {}
    ~FileTarget() override {
        // Closed before the unfinished file is removed.
        m_archive.reset();
    }
    ArchiveConnection& archive() override { return *m_archive; }
    Status keep() override {
        if (Status s = m_archive->commitAll(); !s)
            return s;
        // The archive is released before the rename, so the engine closes the file first when this
        // is the last owner.
        m_archive.reset();
        return m_file->keep();
    }

  private:
    std::unique_ptr<UnfinishedArchiveFile> m_file;
    std::shared_ptr<ArchiveConnection> m_archive;
};

// The SQL that makes the patient table with the reserved record in an empty file.
QString schemaSql() {
    using namespace patients;
    // One column per field, in fields() order, each written as "name" TYPE and separated by a
    // comma and a newline.
    QString columns;
    for (const FieldInfo& field : fields()) {
        QString type;
        switch (field.kind) {
            case FieldKind::Counter:
                // AUTOINCREMENT makes the engine remember the highest ID used, so no ID is handed
                // out twice, even after its row is deleted.
                type = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
                break;
            case FieldKind::Text:
            case FieldKind::Memo:
                type = QStringLiteral("TEXT");
                break;
            case FieldKind::Date:
                type = QStringLiteral("DATE");  // ISO text yyyy-MM-dd
                break;
            case FieldKind::Picture:
                type = QStringLiteral("BLOB");
                break;
        }
        if (!columns.isEmpty())
            columns += QStringLiteral(",\n  ");
        columns += u'"' + field.name + QStringLiteral("\" ") + type;
    }
    // The INSERT of the reserved record makes the counter count its ID. %3 is filled by the second
    // arg(), after kTable and columns have filled %1 and %2.
    return QStringLiteral(
               "CREATE TABLE \"%1\" (\n  %2\n);\n"
               "INSERT INTO \"%1\" (\"ID\") VALUES (%3);\n")
        .arg(kTable, columns)
        .arg(kReservedId);
}

}  // namespace

Result<std::unique_ptr<ArchiveTarget>> createTarget(const QString& path) {
    // An existing file is never replaced; the message shows its path with the platform's
    // separators.
    if (QFileInfo::exists(path))
        return Error{dberrors::kArchiveExists,
                     QStringLiteral("Il file \"%1\" esiste già: non viene sostituito.")
                         .arg(QDir::toNativeSeparators(path)),
                     kSource};
    auto file = UnfinishedArchiveFile::create(path);
    if (!file)
        return file.error();
    // Opened on the unfinished file's own path, not on `path`.
    auto opened = SqliteConnection::open(file.value()->path(), SqliteConnection::Mode::ReadWrite);
    if (!opened)
        return opened.error();
    SqliteConnection& db = *opened.value();
    // page_size only takes effect before the first table is written, so it comes before the
    // schema; DELETE is the rollback-journal mode.
    if (Status s = db.execute("PRAGMA page_size = 8192; PRAGMA journal_mode = DELETE;"); !s)
        return s.error();
    auto target = std::make_unique<FileTarget>(std::move(file).value(),
                                               std::make_shared<SqliteArchive>(opened.value()));
    ArchiveConnection& archive = target->archive();
    // The table and every record in one transaction. Every record comes from the original, the
    // reserved one too; its ID stays taken (the table's counter remembers it).
    if (Status s = archive.beginAll(); !s)
        return s.error();
    if (Status s = db.execute(schemaSql().toUtf8().constData()); !s)
        return s.error();
    // Removed inside the same transaction, so dropping the target before keep() rolls back the
    // schema and the removal together.
    if (Status s = archive.remove(patients::kReservedId); !s)
        return s.error();
    // The transaction stays open: the caller inserts the records through archive(), and keep()
    // commits them.
    return std::unique_ptr<ArchiveTarget>(std::move(target));
}

}  // namespace quarzo::sqlitearchive
