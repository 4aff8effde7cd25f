/*
 * Runs one scan on the job's thread. run() applies the settings to the session, then reads pages
 * through a ScanReader that reports progress and polls the cancel flag, emitting each page as it
 * arrives. The session is released before ended(), so the device is closed by the time receivers
 * react. The destructor cancels and waits for run() to return.
 */
#include "acquisition/scanning/ScanJob.h"

#include "platform/scanner/ScanReader.h"

namespace quarzo {

ScanJob::ScanJob(std::unique_ptr<ScannerSession> session, const ScanSettings& settings,
                 QObject* parent)
    : QThread(parent), m_session(std::move(session)), m_settings(settings) {
    // These are registered so a page and an error can travel through queued connections to another
    // thread.
    qRegisterMetaType<quarzo::ScannedPage>();
    qRegisterMetaType<quarzo::Error>();
}

ScanJob::~ScanJob() {
    cancel();
    wait();
}

void ScanJob::cancel() {
    // Only marked here: the scanning thread cancels the device after its current read, since a
    // backend's cancel must not run while the same handle is reading on another thread.
    m_cancelRequested = true;
}

void ScanJob::run() {
    Error error;
    bool failed = false;
    if (Status s = m_session->apply(m_settings); !s) {
        failed = true;
        error = s.error();
    } else {
        ScanReader reader(
            *m_session, [this](int percent) { Q_EMIT progressed(percent); },
            [this] { return m_cancelRequested.load(); });
        const bool batch = m_settings.source == ScanSource::Feeder;
        for (bool first = true;; first = false) {
            Result<ScanReader::Outcome> read = reader.readPage(first);
            // This is checked before the read's result, so a cancel turns any outcome, page or
            // error, into the cancelled error.
            if (m_cancelRequested) {
                failed = true;
                error = scanStatusError(ScanStatus::Cancelled, QString());
                break;
            }
            if (!read) {
                failed = true;
                error = read.error();
                break;
            }
            if (read->endOfBatch)
                break;
            Q_EMIT pageScanned(read->page);
            // A flatbed gives one page; a feeder loops until the reader reports the end of the
            // batch.
            if (!batch)
                break;
        }
    }
    m_session.reset();
    Q_EMIT ended(failed, error);
}

}  // namespace quarzo
