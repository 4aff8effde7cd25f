#include "imaging/Progress.h"

namespace quarzo {

bool ProgressReporter::report(int percent) {
    if (m_cancelled)
        return false;
    if (!m_callback || percent == m_last)
        return true;
    m_last = percent;
    bool cancel = false;
    m_callback(percent, m_text, cancel);
    // The end of an operation cannot be cancelled any more.
    if (cancel && percent < 100)
        m_cancelled = true;
    return !m_cancelled;
}

}  // namespace quarzo
