/*
 * Builds a row of four tool buttons, with first and previous on the left and next and last pushed
 * right by a stretch. Each button calls one move on the cursor.
 */
#include "records/data/RecordNavigator.h"

#include "records/data/DataCursor.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace quarzo {

RecordNavigator::RecordNavigator(DataCursor& cursor, QWidget* parent)
    : QWidget(parent), m_cursor(&cursor) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto add = [&](const char* name, const QString& text, const QString& tip, auto action) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setToolTip(tip);
        layout->addWidget(button);
        // The cursor is held through a QPointer, so a click after the cursor is destroyed does
        // nothing.
        connect(button, &QToolButton::clicked, this, [this, action] {
            if (m_cursor)
                action(*m_cursor);
        });
    };
    add("navFirst", QStringLiteral("|◀"), QStringLiteral("Primo record"),
        [](DataCursor& c) { c.moveFirst(); });
    add("navPrevious", QStringLiteral("◀"), QStringLiteral("Record precedente"), [](DataCursor& c) {
        // A move past the first record leaves the cursor before it, so it moves back onto the
        // first; next does the same past the last record.
        if (c.movePrevious() && c.isBof())
            c.moveFirst();
    });
    layout->addStretch(1);
    add("navNext", QStringLiteral("▶"), QStringLiteral("Record successivo"), [](DataCursor& c) {
        if (c.moveNext() && c.isEof())
            c.moveLast();
    });
    add("navLast", QStringLiteral("▶|"), QStringLiteral("Ultimo record"),
        [](DataCursor& c) { c.moveLast(); });
}

}  // namespace quarzo
