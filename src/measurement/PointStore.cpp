/*
 * Keeps the clicked points as text in two hidden combo lists, one for x and one for y. Both lists
 * are always appended to and cleared together, so item i of each list makes point i. points()
 * reads that text back through the regional number reader.
 */
#include "measurement/PointStore.h"

#include "measurement/ValueFormats.h"

#include <QComboBox>

namespace quarzo {

namespace {

QComboBox* hiddenList(QWidget* parent, const char* name) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->hide();
    return list;
}

// Text that does not read as a number, including empty text, becomes 0 instead of failing.
float readCoordinate(const QString& text) {
    return float(valueformats::readNumber(text).value_or(0.0));
}

}  // namespace

PointStore::PointStore(QWidget* parent)
    : m_x(hiddenList(parent, "cboX")), m_y(hiddenList(parent, "cboY")) {}

void PointStore::append(geometry::Point point) {
    m_x->addItem(valueformats::exactText(point.x));
    m_y->addItem(valueformats::exactText(point.y));
}

void PointStore::clear() {
    m_x->clear();
    m_y->clear();
}

int PointStore::count() const {
    return m_x->count();
}

QString PointStore::xText(int index) const {
    return index < m_x->count() ? m_x->itemText(index) : QString();
}

// Returns fewer than n points when the store holds fewer, and never pads the result.
std::vector<geometry::Point> PointStore::points(int n) const {
    std::vector<geometry::Point> result;
    for (int i = 0; i < n && i < count(); ++i)
        result.push_back({readCoordinate(m_x->itemText(i)), readCoordinate(m_y->itemText(i))});
    return result;
}

}  // namespace quarzo
