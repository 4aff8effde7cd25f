#include "records/data/SqliteArchive.h"

#include "records/data/WildcardPattern.h"

namespace quarzo {

using namespace patients;

namespace {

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
    registerWildcardFunction(opened.value()->handle());
    return std::shared_ptr<ArchiveConnection>(std::make_shared<SqliteArchive>(opened.value()));
}

Result<std::unique_ptr<RowReading>> SqliteArchive::reader(const RecordSource& source) {
    auto reading = std::make_unique<SqliteRowReading>();
    if (Status s = reading->m_reader.prepare(*m_connection, source, m_digests); !s)
        return s.error();
    return std::unique_ptr<RowReading>(std::move(reading));
}

Result<qint64> SqliteArchive::insert(qint64 id, const RecordEdits& edits) {
    WriteTransaction transaction(*m_connection);
    if (Status s = transaction.begin(); !s)
        return s.error();
    const Result<qint64> inserted = patienttable::insert(*m_connection, id, edits);
    if (!inserted)
        return inserted;
    if (Status s = keepDigestOf(*inserted, edits); !s)
        return s.error();
    if (Status s = transaction.commit(); !s)
        return s.error();
    return inserted;
}

Status SqliteArchive::keepDigestOf(qint64 id, const RecordEdits& edits) {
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
    RowReader current;
    if (Status s = current.prepare(*m_connection, RecordSource::table(), m_digests); !s)
        return s.error();
    const Result<std::optional<StoredRow>> now = current.read(RowReader::Read::Key, id);
    if (!now)
        return now.error();
    UpdateOutcome outcome;
    if (!*now) {
        outcome.kind = UpdateOutcome::Kind::Missing;
        return outcome;
    }
    StoredRow stored = **now;
    // An archive that keeps no digests: the stored picture's is worked out here.
    if (comparesPictureDigest(edits, readBefore) && stored.pictureDigest.isEmpty()) {
        const Result<QByteArray> picture = patienttable::readPicture(*m_connection, id);
        if (!picture)
            return picture.error();
        stored.pictureDigest = pictureDigestOf(*picture);
    }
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
    RowReader rows;
    if (Status s = rows.prepare(*m_connection, RecordSource::table(), false); !s)
        return s;
    qint64 after = 0;
    for (;;) {
        const Result<std::optional<StoredRow>> row = rows.read(RowReader::Read::Next, after);
        if (!row)
            return row.error();
        if (!*row)
            return {};
        FullRow full{**row, {}};
        after = full.row.values[kId].toLongLong();
        if (full.row.pictureBytes > 0) {
            Result<QByteArray> picture = readPicture(after);
            if (!picture)
                return picture.error();
            full.picture = std::move(picture).value();
        }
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
    count.reset();
    return n;
}

Status SqliteArchive::beginAll() {
    m_all = std::make_unique<WriteTransaction>(*m_connection);
    return m_all->begin();
}

Status SqliteArchive::commitAll() {
    if (!m_all)
        return {};
    const Status s = m_all->commit();
    m_all.reset();
    return s;
}

}  // namespace quarzo

#include "records/data/Archive.h"
#include "records/data/ArchiveCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quarzo::sqlitearchive {

namespace {

class FileTarget : public ArchiveTarget {
  public:
    FileTarget(QString path, QString building, std::shared_ptr<ArchiveConnection> archive)
        : m_path(std::move(path)), m_building(std::move(building)), m_archive(std::move(archive)) {}
    ~FileTarget() override {
        m_archive.reset();
        if (!m_kept)
            QFile::remove(m_building);
    }
    ArchiveConnection& archive() override { return *m_archive; }
    Status keep() override {
        if (Status s = m_archive->commitAll(); !s)
            return s;
        m_archive.reset();
        if (!QFile::rename(m_building, m_path))
            return Error{dberrors::kArchiveExists,
                         QStringLiteral("Il file \"%1\" non può essere creato.")
                             .arg(QDir::toNativeSeparators(m_path)),
                         QStringLiteral("Archivio")};
        m_kept = true;
        return {};
    }

  private:
    QString m_path;
    QString m_building;
    std::shared_ptr<ArchiveConnection> m_archive;
    bool m_kept = false;
};

}  // namespace

Result<std::unique_ptr<ArchiveTarget>> createTarget(const QString& path) {
    if (QFileInfo::exists(path))
        return Error{dberrors::kArchiveExists,
                     QStringLiteral("Il file \"%1\" esiste già: non viene sostituito.")
                         .arg(QDir::toNativeSeparators(path)),
                     QStringLiteral("Archivio")};
    const QString building = path + QStringLiteral(".copia");
    QFile::remove(building);
    if (Status s = archive::create(building); !s)
        return s.error();
    auto opened = SqliteArchive::open(building);
    if (!opened) {
        QFile::remove(building);
        return opened.error();
    }
    auto target = std::make_unique<FileTarget>(path, building, opened.value());
    ArchiveConnection& copy = target->archive();
    // Every record comes from the original, the reserved one too.
    if (Status s = copy.beginAll(); !s)
        return s.error();
    if (Status s = copy.remove(patients::kReservedId); !s)
        return s.error();
    return std::unique_ptr<ArchiveTarget>(std::move(target));
}

}  // namespace quarzo::sqlitearchive
