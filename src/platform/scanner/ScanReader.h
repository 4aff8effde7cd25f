#pragma once

#include "core/Error.h"
#include "platform/scanner/ScanAssembler.h"
#include "platform/scanner/Scanner.h"

#include <functional>
#include <vector>

namespace quarzo {

// The error of a device status: the Italian message of the common ones, the device's own text
// (`deviceText`) of the others. A cancelled scan is no error to show (errors::kIgnored).
Error scanStatusError(ScanStatus status, const QString& deviceText);

// Reads the pages of one acquisition from an opened, set-up device, on the scanning thread.
class ScanReader {
  public:
    using ProgressFunction = std::function<void(int percent)>;
    // Asked after every read: true cancels the device from the scanning thread itself (a
    // backend's reads and its cancel must not run at once on two threads).
    using CancelCheck = std::function<bool()>;

    ScanReader(ScannerSession& session, ProgressFunction progress = {},
               CancelCheck cancelled = {});

    struct Outcome {
        ScannedPage page;
        bool endOfBatch = false;  // the feeder is empty: no page
    };
    // Starts the device and reads every frame of the next page. After the first page of a
    // batch, an empty feeder ends the batch instead of failing.
    Result<Outcome> readPage(bool firstPage);

  private:
    Error fail(ScanStatus status);
    void report(const ScanAssembler& assembler, int expectedFrames);

    ScannerSession& m_session;
    ProgressFunction m_progress;
    CancelCheck m_cancelled;
    std::vector<unsigned char> m_buffer;
    int m_lastPercent = -1;
};

}  // namespace quarzo
