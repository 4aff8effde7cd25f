/*
 * Copies a patient archive record by record into a new target and proves the copy by reading it
 * back. Each record fed to the target also goes into a running Summarizer and a per-record SHA-1
 * list. The copy's own read-back summary must equal the one built while writing; on a mismatch,
 * the list names the first record that differs. Only then is the target kept, and any earlier
 * return drops it.
 */
#include "records/data/ArchiveCopy.h"

#include "records/data/Archive.h"
#include "records/data/ArchiveName.h"
#include "records/data/FieldValues.h"

#include <QCryptographicHash>

#include <vector>

namespace quarzo::archivecopy {

using namespace patients;

namespace {

const QString kSource = QStringLiteral("Archivio");

// Adds one record to a checksum, each value with its length so that no two records read the
// same.
void addTo(QCryptographicHash& hash, const FullRow& full) {
    // Only fields numbered below kPicture are taken from values; the picture follows as its own
    // bytes. A null adds just its marker, while a value adds its marker, an 8-byte length and its
    // text, so "ab","c" and "a","bc" add different bytes.
    for (int f = 0; f < kPicture; ++f) {
        const QVariant& value = full.row.values[f];
        if (value.isNull()) {
            hash.addData(QByteArrayView("N", 1));
            continue;
        }
        const QByteArray text = toColumn(value).toString().toUtf8();
        const qint64 length = text.size();
        hash.addData(QByteArrayView("V", 1));
        // The length goes in as its raw bytes, in the machine's own byte order.
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
        hash.addData(text);
    }
    const qint64 length = full.picture.size();
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
    hash.addData(full.picture);
}

QByteArray recordChecksum(const FullRow& full) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    addTo(hash, full);
    return hash.result();
}

// ID and null fields are left out: the ID goes to insert() on its own, and a null is written as no
// edit. An empty picture becomes no picture.
RecordEdits editsOf(const FullRow& full) {
    RecordEdits edits;
    for (int f = 0; f < kPicture; ++f)
        if (f != kId && !full.row.values[f].isNull())
            edits.fields[f] = full.row.values[f];
    if (!full.picture.isEmpty())
        edits.picture = full.picture;
    return edits;
}

}  // namespace

void Summarizer::add(const FullRow& full) {
    addTo(m_hash, full);
    ++m_records;
}

// The count and the hex of the hash over every record added so far.
Summary Summarizer::result() const {
    return Summary{m_records, m_hash.result().toHex()};
}

Result<Summary> summarize(ArchiveConnection& archive) {
    Summarizer summary;
    const Status read = archive.forEachRow([&](const FullRow& full) {
        summary.add(full);
        return Status();
    });
    if (!read)
        return read.error();
    return summary.result();
}

Result<Summary> copy(const QString& from, const QString& to, const ProgressReport& progress) {
    auto source = ArchiveConnection::open(from);
    if (!source)
        return source.error();
    // The count sizes the checksum list and is the total given to the progress report.
    const Result<qint64> total = source.value()->rowCount();
    if (!total)
        return archive::describedFailure(total.error(), from);
    auto target = ArchiveTarget::createEmpty(to);
    if (!target)
        return target.error();
    ArchiveConnection& copyArchive = target.value()->archive();

    Summarizer summary;
    // Each record's own checksum, to name the first one that differs.
    std::vector<std::pair<qint64, QByteArray>> records;
    records.reserve(size_t(*total));
    bool targetFailed = false;
    // Each record keeps its source ID in the copy. targetFailed tells whether the insert or the
    // source's read failed, so the message names the right archive.
    const Status written = source.value()->forEachRow([&](const FullRow& full) -> Status {
        const Result<qint64> id =
            copyArchive.insert(full.row.values[kId].toLongLong(), editsOf(full));
        if (!id) {
            targetFailed = true;
            return id.error();
        }
        summary.add(full);
        records.emplace_back(full.row.values[kId].toLongLong(), recordChecksum(full));
        if (progress)
            progress(qint64(records.size()), *total);
        return {};
    });
    if (!written)
        return archive::describedFailure(written.error(), targetFailed ? to : from);
    const Summary copied = summary.result();

    const Result<Summary> readBack = summarize(copyArchive);
    if (!readBack)
        return readBack.error();
    if (!(*readBack == copied)) {
        // Walks the copy in ID order beside the list, and returning an Error stops the walk at the
        // first record whose ID or checksum differs. differing stays 0 when every record read back
        // matches the list in order, as when the copy lacks records only at its end.
        qint64 differing = 0;
        size_t next = 0;
        copyArchive.forEachRow([&](const FullRow& full) -> Status {
            const qint64 id = full.row.values[kId].toLongLong();
            if (next >= records.size() || records[next].first != id ||
                records[next].second != recordChecksum(full)) {
                differing = id;
                return Error{};
            }
            ++next;
            return {};
        });
        return Error{dberrors::kArchiveLayout,
                     QStringLiteral("La copia dell'archivio \"%1\" non corrisponde all'originale "
                                    "(%2 record copiati, %3 riletti; primo record diverso: ID "
                                    "n. %4): non viene tenuta.")
                         .arg(archive::redacted(to))
                         .arg(copied.records)
                         .arg(readBack->records)
                         .arg(differing),
                     kSource};
    }
    // Every return before this one drops the target, so a failed or unproven copy leaves nothing
    // at `to`.
    if (Status s = target.value()->keep(); !s)
        return s.error();
    return copied;
}

}  // namespace quarzo::archivecopy
