#include "imaging/formats/ReadProgress.h"

#include "imaging/ImagingErrors.h"

namespace quarzo {

void ReadProgress::expect(qint64 decodedBytes) {
    if (m_started || decodedBytes < kReportFromBytes || !m_control || !m_control->progress)
        return;
    m_started = true;
    if (!m_control->progress->report(0))
        m_cancelled = true;
}

bool ReadProgress::consume(qint64 bytes) {
    // Counted also after a cancel, so that a decoder that goes on shows in the count.
    m_consumed += bytes;
    if (m_control)
        m_control->bytesConsumed += bytes;
    if (m_cancelled)
        return false;
    if (!m_started)
        return true;
    // 100 % is kept for the end of the read.
    const int percent = int(std::clamp<qint64>(m_consumed * 100 / m_fileSize, 1, 99));
    if (!m_control->progress->report(percent))
        m_cancelled = true;
    return !m_cancelled;
}

Error ReadProgress::cancelledError() {
    return imagingError(imaging_errors::kCancelled, QStringLiteral("Lettura annullata"),
                        QStringLiteral("Import.FromFile"));
}

void ReadProgress::finish() {
    if (m_started)
        m_control->progress->report(100);
    m_started = false;
}

}  // namespace quarzo
