#pragma once

#include "core/Error.h"
#include "platform/scanner/ScanAssembler.h"
#include "platform/scanner/Scanner.h"

#include <QThread>

#include <atomic>
#include <memory>

namespace quarzo {

// One acquisition on its own thread: sets the device up, reads its pages (all of a feeder's
// batch, one from the flatbed) and closes it. Only finished pages cross to the receiver's
// thread, through the signals.
class ScanJob : public QThread {
    Q_OBJECT
  public:
    ScanJob(std::unique_ptr<ScannerSession> session, const ScanSettings& settings,
            QObject* parent = nullptr);
    ~ScanJob() override;

    // Stops the scan from any thread (after the read under way); the job then ends with no
    // error to show.
    void cancel();

  Q_SIGNALS:
    void progressed(int percent);
    void pageScanned(const quarzo::ScannedPage& page);
    // The end of the job: the error that stopped it (errors::kIgnored when cancelled), or none.
    void ended(bool failed, const quarzo::Error& error);

  protected:
    void run() override;

  private:
    std::unique_ptr<ScannerSession> m_session;
    ScanSettings m_settings;
    // Devices do not all answer a cancel with a cancelled status (some just end the data):
    // the job remembers it asked.
    std::atomic<bool> m_cancelRequested{false};
};

}  // namespace quarzo
