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
    if (m_commands > 0 && datamessages::isCancelledByBoundControl(error))
        return;
    datamessages::showDataError(error);
}

}  // namespace quarzo
