/*
 * Reads every record of the archive once to check its stored picture, counting the records that
 * hold one and listing those whose bytes cannot be read. The same pass feeds the summary, and
 * progress is reported after each row.
 */
#include "records/data/PictureCheck.h"

#include "records/data/PictureCodec.h"

#include <algorithm>

namespace quarzo::picturecheck {

using namespace patients;

Result<Report> run(ArchiveConnection& archive, const archivecopy::ProgressReport& progress) {
    const Result<qint64> total = archive.rowCount();
    if (!total)
        return total.error();
    Report report;
    archivecopy::Summarizer summary;
    qint64 done = 0;
    const Status read = archive.forEachRow([&](const FullRow& full) {
        summary.add(full);
        const picturecodec::Content content = picturecodec::inspect(full.picture);
        if (content != picturecodec::Content::None)
            ++report.pictures;
        if (content == picturecodec::Content::Unreadable)
            report.damaged.push_back({full.row.values[kId].toLongLong(),
                                      full.row.values[kSurname].toString(),
                                      full.row.values[kName].toString()});
        if (progress)
            progress(++done, std::max(done, *total));
        return Status();
    });
    if (!read)
        return read.error();
    report.summary = summary.result();
    return report;
}

QString describe(const DamagedPicture& record) {
    return QStringLiteral("ID n. %1: %2 %3")
        .arg(record.id)
        .arg(record.surname, record.name)
        .trimmed();
}

}  // namespace quarzo::picturecheck
