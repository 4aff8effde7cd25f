#pragma once

#include "core/Error.h"
#include "records/data/ArchiveCopy.h"

#include <QString>

#include <vector>

namespace quarzo::picturecheck {

// A record whose stored picture cannot be read.
struct DamagedPicture {
    qint64 id = 0;
    QString surname;
    QString name;
};

struct Report {
    archivecopy::Summary summary;  // as archivecopy::summarize() gives it
    qint64 pictures = 0;           // records with a stored picture
    std::vector<DamagedPicture> damaged;
};

// Reads every record once, in ID order and one at a time, and decodes each stored picture
// (picturecodec::inspect()); reports records read so far out of all. The summary comes from
// the same reading.
Result<Report> run(ArchiveConnection& archive, const archivecopy::ProgressReport& progress);

// "ID n. 12: Rossi Mario"
QString describe(const DamagedPicture& record);

}  // namespace quarzo::picturecheck
