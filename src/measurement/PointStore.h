#pragma once

#include "measurement/Geometry.h"

#include <QString>

#include <vector>

class QComboBox;
class QWidget;

namespace quarzo {

// The clicked points in click order, kept as text in two hidden parallel lists, cboX and cboY
// (surface millimetres written exactly, with the locale's decimal separator).
class PointStore {
  public:
    // Creates the two hidden lists as children of `parent`.
    explicit PointStore(QWidget* parent);

    void append(geometry::Point point);
    void clear();
    int count() const;
    // Text of item `index` of the x list; empty beyond the end.
    QString xText(int index) const;
    bool holds(int index) const { return !xText(index).isEmpty(); }
    // The first `n` points read back from their text.
    std::vector<geometry::Point> points(int n) const;

  private:
    QComboBox* m_x;
    QComboBox* m_y;
};

}  // namespace quarzo
