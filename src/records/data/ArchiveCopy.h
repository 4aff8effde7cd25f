#pragma once

#include "core/Error.h"
#include "records/data/ArchiveConnection.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <functional>

namespace quarzo {

// An archive that is being filled: kept only when keep() succeeds; dropped whole otherwise
// (a file under a temporary name, or one transaction on a server).
class ArchiveTarget {
  public:
    virtual ~ArchiveTarget() = default;
    // Opens a new, empty archive (without even the reserved record) named `name`; refused when
    // one is there already.
    static Result<std::unique_ptr<ArchiveTarget>> createEmpty(const QString& name);

    virtual ArchiveConnection& archive() = 0;
    // Makes the filled archive the one named at creation.
    virtual Status keep() = 0;
};

namespace archivecopy {

// What identifies an archive's content: the number of records, and a SHA-256 over every
// record in ID order, all fields and the stored picture bytes.
struct Summary {
    qint64 records = 0;
    QByteArray checksum;

    friend bool operator==(const Summary&, const Summary&) = default;
};

// Adds records one by one, in ID order, to a Summary.
class Summarizer {
  public:
    void add(const FullRow& full);
    Summary result() const;

  private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_records = 0;
};

Result<Summary> summarize(ArchiveConnection& archive);

// Reports records copied so far out of all.
using ProgressReport = std::function<void(qint64 done, qint64 total)>;

// Copies every record of archive `from` into a new archive `to` (a file or a server), then
// reads the copy back and compares count and checksum. The copy is kept only when they agree;
// an interrupted or failed copy leaves no archive at `to`.
Result<Summary> copy(const QString& from, const QString& to, const ProgressReport& progress);

}  // namespace archivecopy
}  // namespace quarzo
