#pragma once

#include "core/Error.h"

#include <QObject>

namespace quarzo {

class DataCursor;

// Reports the failures of a window's data cursor with the data-error message. While a command
// that answers a failure caused by a bound control itself is running, that failure is left to
// the command, so the user sees one message, not two.
class CursorReports : public QObject {
    Q_OBJECT
  public:
    CursorReports(DataCursor& cursor, QObject* parent);

    // Held by a command for as long as it answers bound-control failures itself.
    class CommandScope {
      public:
        explicit CommandScope(CursorReports& reports) : m_reports(reports) {
            ++m_reports.m_commands;
        }
        ~CommandScope() { --m_reports.m_commands; }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

      private:
        CursorReports& m_reports;
    };

    // Held by a command that tells the user of the cursor's failures itself: they are kept as
    // the last failure, and not shown.
    class Silence {
      public:
        explicit Silence(CursorReports& reports) : m_reports(reports) { ++m_reports.m_silenced; }
        ~Silence() { --m_reports.m_silenced; }
        Silence(const Silence&) = delete;
        Silence& operator=(const Silence&) = delete;

      private:
        CursorReports& m_reports;
    };

    // The last failure since clear(), reported or not.
    const std::optional<Error>& lastFailure() const { return m_last; }
    void clear() { m_last.reset(); }
    // True when the last failure was caused by a bound control.
    bool cancelledByBoundControl() const;

  private:
    void report(const Error& error);

    int m_commands = 0;
    int m_silenced = 0;
    std::optional<Error> m_last;
};

}  // namespace quarzo
