#pragma once

#include "core/Error.h"
#include "imaging/Progress.h"

#include <QtGlobal>

namespace quarzo {

// Optional companions of a file read: where a long read reports its progress (the receiver
// may cancel it), and a count of the bytes the decoders took from the file, for measuring.
struct ReadControl {
    ProgressReporter* progress = nullptr;
    qint64 bytesConsumed = 0;
};

// The progress of one file read. Reports start (0 %) only once the read is known to decode
// enough pixels to take a noticeable time; small files open without a progress window.
class ReadProgress {
  public:
    static constexpr qint64 kReportFromBytes = qint64(64) << 20;

    // `fileSize` is the whole of what `consume` will count.
    ReadProgress(ReadControl* control, qint64 fileSize)
        : m_control(control), m_fileSize(std::max<qint64>(fileSize, 1)) {}
    ReadProgress(const ReadProgress&) = delete;
    ReadProgress& operator=(const ReadProgress&) = delete;

    // Tells that the read will decode `decodedBytes` bytes of pixels in all.
    void expect(qint64 decodedBytes);
    // `bytes` more of the file were taken by a decoder; false once the receiver cancelled.
    bool consume(qint64 bytes);
    bool cancelled() const { return m_cancelled; }
    // The error of a read the user cancelled (never shown).
    static Error cancelledError();
    // Reports the end of a read that reported its start.
    void finish();

  private:
    ReadControl* m_control;
    qint64 m_fileSize;
    qint64 m_consumed = 0;
    bool m_started = false;
    bool m_cancelled = false;
};

}  // namespace quarzo
