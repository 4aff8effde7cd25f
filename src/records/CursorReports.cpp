#include "records/CursorReports.h"

#include "records/data/DataCursor.h"
#include "records/data/DataMessages.h"

namespace quarzo {

CursorReports::CursorReports(DataCursor& cursor, QObject* parent) : QObject(parent) {
    connect(&cursor, &DataCursor::dataError, this, &CursorReports::report);
}

bool CursorReports::cancelledByBoundControl() const {
    return m_last && datamessages::isCancelledByBoundControl(*m_last);
}

void CursorReports::report(const Error& error) {
    m_last = error;
    if (m_silenced > 0)
        return;
    // Told at start and by the commands that need the archive; a window that merely opens or
    // refreshes its cursor says nothing more.
    if (datamessages::isArchiveUnavailable(error))
        return;
    if (m_commands > 0 && datamessages::isCancelledByBoundControl(error))
        return;
    datamessages::showDataError(error);
}

}  // namespace quarzo
