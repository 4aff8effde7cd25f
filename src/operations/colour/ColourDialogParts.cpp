/*
 * Builds the colour dialogs' controls as children of `parent`, each named with `name` and placed
 * by twips positions and sizes converted through the twips helpers. Colour buttons keep their
 * colour in two places, the palette used to fill their face and a dynamic "color" property.
 * paintButton sets both of them and buttonColour reads the property back.
 */
#include "operations/colour/ColourDialogParts.h"

#include "core/Twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace quarzo::colour_parts {

namespace {
QRect rectOf(TwipsBox box) {
    return twipsRect(box.left, box.top, box.width, box.height);
}
}  // namespace

QScrollBar* bar(QWidget* parent, const char* name, int minimum, int maximum, int value,
                TwipsBox box) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(minimum, maximum);
    // A click in the trough moves the value by 10 and an arrow by 1, so a 0..255 bar takes 26
    // trough clicks from end to end.
    bar->setPageStep(10);
    bar->setSingleStep(1);
    bar->setValue(value);
    bar->setGeometry(rectOf(box));
    return bar;
}

QLabel* label(QWidget* parent, const char* name, const char* text, double left, double top) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    // Only the top-left corner is given; adjustSize then takes the size from the text.
    label->move(twipsX(left), twipsY(top));
    label->adjustSize();
    return label;
}

QCheckBox* check(QWidget* parent, const char* name, const char* text, bool checked, double left,
                 double top, double width) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    box->move(twipsX(left), twipsY(top));
    box->adjustSize();
    // A positive width widens the box to that many twips and keeps the height that adjustSize
    // chose; the default of zero keeps the fitted size.
    if (width > 0)
        box->resize(twipsX(width), box->height());
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, TwipsBox box) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Not auto-default, so focusing this button in a dialog does not make it the button that Enter
    // presses.
    button->setAutoDefault(false);
    button->setGeometry(rectOf(box));
    return button;
}

QPushButton* colourButton(QWidget* parent, const char* name, TwipsBox box) {
    QPushButton* b = button(parent, name, "", box);
    b->setFlat(true);
    // Flat and background-filled, so the palette's Button colour set by paintButton shows as the
    // button's face.
    b->setAutoFillBackground(true);
    return b;
}

void paintButton(QPushButton* button, const QColor& colour) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    button->setPalette(palette);
    // Also kept as a property for buttonColour; a button that was never painted reads back as an
    // invalid QColor.
    button->setProperty("color", colour);
    button->update();
}

QColor buttonColour(const QPushButton* button) {
    return button->property("color").value<QColor>();
}

QLabel* pictureBox(QWidget* parent, TwipsBox box) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(QStringLiteral("picPreview"));
    picture->setGeometry(rectOf(box));
    return picture;
}

QLineEdit* textBox(QWidget* parent, const char* name, double left, double top) {
    // Starts at "0", takes at most three characters (enough for 255) and always gets a fixed size
    // of 435 by 285 twips.
    auto* box = new QLineEdit(QStringLiteral("0"), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(3);
    box->setGeometry(twipsRect(left, top, 435, 285));
    return box;
}

}  // namespace quarzo::colour_parts
