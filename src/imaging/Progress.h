#pragma once

#include <QString>

#include <functional>

namespace quarzo {

// Receives the progress of a long operation: percent 0 at the start, 100 at the end, the
// operation's text, and a flag the receiver sets to true to abandon the operation.
using ProgressCallback = std::function<void(int percent, const QString& text, bool& cancel)>;

// Reports the progress of one operation run to a callback (which may be empty). Reports are
// made on the calling thread only, and a percent is reported at most once.
class ProgressReporter {
  public:
    ProgressReporter(ProgressCallback callback, QString text)
        : m_callback(std::move(callback)), m_text(std::move(text)) {}

    // Reports `percent` (0..100); returns false when the receiver cancelled.
    bool report(int percent);
    bool cancelled() const { return m_cancelled; }
    bool active() const { return bool(m_callback); }

  private:
    ProgressCallback m_callback;
    QString m_text;
    int m_last = -1;
    bool m_cancelled = false;
};

}  // namespace quarzo
