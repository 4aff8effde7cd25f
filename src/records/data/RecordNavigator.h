#pragma once

#include <QPointer>
#include <QWidget>

namespace quarzo {

class DataCursor;

// The visible part of the card's cursor: buttons for the first, previous, next and last
// record. Next on the last record and previous on the first stay there. Failures reach the
// cursor's dataError() signal.
class RecordNavigator : public QWidget {
    Q_OBJECT
  public:
    RecordNavigator(DataCursor& cursor, QWidget* parent = nullptr);

  private:
    QPointer<DataCursor> m_cursor;
};

}  // namespace quarzo
