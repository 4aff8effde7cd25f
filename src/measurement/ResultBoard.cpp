/*
 * Builds the five caption and value labels of the results on a panel from a fixed layout table.
 * After that it only shows, hides, fills or empties them by row. Every label is created with the
 * panel as its Qt parent. Each accessor indexes the two arrays that the constructor fills.
 */
#include "measurement/ResultBoard.h"

#include "core/Colors.h"
#include "core/Twips.h"

#include <QLabel>
#include <QPalette>

namespace quarzo {

namespace {

// One row of the board: the names and texts of its two labels, their tops in twips, and the value
// field's background as a packed colour passed to colorFromBgr.
struct RowLayout {
    const char* captionName;
    const char* captionText;
    double captionTop;
    const char* valueName;
    double valueTop;
    quint32 valueBack;
};

// In the order of ResultRow.
constexpr RowLayout kRowLayouts[] = {
    {"Label5", "Angolo:", 1326, "Label22", 1386, 0x00FFC0FF},
    {"Label7", "Prima misura:", 1725, "Label8", 1788, 0x00E0E0E0},
    {"Label6", "Seconda misura:", 2130, "Label9", 2190, 0x00C0FFC0},
    {"Label1", "Terza misura:", 2532, "Label4", 2592, 0x00FFC0C0},
    {"Label2", "Quarta misura:", 2940, "Label3", 3000, 0x00C0FFFF},
};

// Column lefts, label widths and the shared row height, in twips; twipsRect converts them to
// pixels.
constexpr double kLeftColumn = 240;
constexpr double kValueColumn = 2880;
constexpr double kCaptionWidth = 2535;
constexpr double kValueWidth = 1815;
constexpr double kRowHeight = 345;

QFont resultFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(12);
    return font;
}

QLabel* makeLabel(QWidget* panel, const char* name, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, panel);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(resultFont());
    label->setGeometry(place);
    return label;
}

}  // namespace

ResultBoard::ResultBoard(QWidget* panel) {
    for (int i = 0; i < kRows; ++i) {
        const RowLayout& row = kRowLayouts[i];
        m_captions[i] =
            makeLabel(panel, row.captionName, QString::fromUtf8(row.captionText),
                      twipsRect(kLeftColumn, row.captionTop, kCaptionWidth, kRowHeight));
        m_values[i] = makeLabel(panel, row.valueName, QString(),
                                twipsRect(kValueColumn, row.valueTop, kValueWidth, kRowHeight));
        // Value fields are centred and fill their own background, so the row colour shows even
        // while the field is empty.
        m_values[i]->setAlignment(Qt::AlignCenter);
        m_values[i]->setAutoFillBackground(true);
        QPalette palette = m_values[i]->palette();
        palette.setColor(QPalette::Window, colorFromBgr(row.valueBack));
        m_values[i]->setPalette(palette);
    }
    // The angle caption uses the palette's highlight colour as its text colour, unlike the other
    // captions.
    QLabel* angleCaption = caption(ResultRow::Angle);
    QPalette palette = angleCaption->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    angleCaption->setPalette(palette);
    valueField(ResultRow::First)
        ->setToolTip(
            QStringLiteral("Doppio click per trascrivere  automaticamente la distanza misurata"));
}

// The enum's position is the array index, matching the order of kRowLayouts. No range check is
// made.
QLabel* ResultBoard::valueField(ResultRow row) const {
    return m_values[int(row)];
}

QLabel* ResultBoard::caption(ResultRow row) const {
    return m_captions[int(row)];
}

void ResultBoard::setValue(ResultRow row, const QString& text) {
    valueField(row)->setText(text);
}

QString ResultBoard::value(ResultRow row) const {
    return valueField(row)->text();
}

void ResultBoard::showValue(ResultRow row) {
    valueField(row)->show();
}

void ResultBoard::hideValue(ResultRow row) {
    valueField(row)->hide();
}

void ResultBoard::showCaption(ResultRow row) {
    caption(row)->show();
}

void ResultBoard::hideCaption(ResultRow row) {
    caption(row)->hide();
}

void ResultBoard::showAll() {
    for (int i = 0; i < kRows; ++i) {
        m_captions[i]->show();
        m_values[i]->show();
    }
}

void ResultBoard::hideValues() {
    for (QLabel* value : m_values)
        value->hide();
}

void ResultBoard::hideCaptions() {
    for (QLabel* caption : m_captions)
        caption->hide();
}

// Clears only the text; whether each field is shown or hidden stays as it was.
void ResultBoard::emptyValues() {
    for (QLabel* value : m_values)
        value->clear();
}

}  // namespace quarzo
