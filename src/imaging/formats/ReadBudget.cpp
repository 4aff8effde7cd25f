/*
 * Enforces the limits of one read. checkPageCount refuses too many pages, and admit adds each
 * page's header size to a running total. settle charges only what a decoded page took beyond its
 * admitted size. Errors name the file by its base name.
 */
#include "imaging/formats/ReadBudget.h"

#include "imaging/ImagingErrors.h"

#include <QFileInfo>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("Import.FromFile");

}  // namespace

ReadBudget::ReadBudget(QString fileName, qint64 maxBytes, int maxPages)
    : m_fileName(QFileInfo(fileName).fileName()), m_maxBytes(maxBytes), m_maxPages(maxPages) {}

qint64 ReadBudget::bytesFor(qint64 width, qint64 height, int bitsPerPixel) {
    // Width times bits is rounded up to whole 32-bit words, and negative sizes count as 0.
    // Example: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12 bytes per row.
    return (std::max<qint64>(width, 0) * bitsPerPixel + 31) / 32 * 4 * std::max<qint64>(height, 0);
}

Status ReadBudget::checkPageCount(qint64 pages) const {
    if (pages <= m_maxPages)
        return Status::success();
    return imagingError(imaging_errors::kInvalidFormat,
                        QStringLiteral("Il file \"%1\" contiene più di %2 immagini: non può "
                                       "essere aperto.")
                            .arg(m_fileName)
                            .arg(m_maxPages),
                        kSource);
}

Status ReadBudget::admit(qint64 bytes) {
    // Compared against the room left rather than m_used + bytes, so a huge value cannot overflow;
    // negative sizes are refused too.
    if (bytes < 0 || bytes > m_maxBytes - m_used)
        return tooLarge();
    m_used += bytes;
    return Status::success();
}

Status ReadBudget::settle(qint64 announced, qint64 decoded) {
    if (decoded <= announced)
        return Status::success();
    return admit(decoded - announced);
}

Error ReadBudget::tooLarge() const {
    return imagingError(imaging_errors::kInvalidFormat,
                        QStringLiteral("Le immagini del file \"%1\" occuperebbero più di %2 MB "
                                       "di memoria: il file non può essere aperto.")
                            .arg(m_fileName)
                            .arg(m_maxBytes >> 20),
                        kSource);
}

}  // namespace quarzo
