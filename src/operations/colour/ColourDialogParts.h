#pragma once

#include <QColor>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

namespace quarzo::colour_parts {

// Controls of the colour dialogs, placed in twips and named as the dialogs document them.
struct TwipsBox {
    double left;
    double top;
    double width;
    double height;
};

// A horizontal scroll bar with a large step of 10.
QScrollBar* bar(QWidget* parent, const char* name, int minimum, int maximum, int value,
                TwipsBox box);
// An auto-sized label (UTF-8 text).
QLabel* label(QWidget* parent, const char* name, const char* text, double left, double top);
QCheckBox* check(QWidget* parent, const char* name, const char* text, bool checked, double left,
                 double top, double width = 0);
QPushButton* button(QWidget* parent, const char* name, const char* text, TwipsBox box);
// A button drawn in its back colour, which its "color" property also holds.
QPushButton* colourButton(QWidget* parent, const char* name, TwipsBox box);
void paintButton(QPushButton* button, const QColor& colour);
QColor buttonColour(const QPushButton* button);
// picPreview, the box the preview is shown in.
QLabel* pictureBox(QWidget* parent, TwipsBox box);
QLineEdit* textBox(QWidget* parent, const char* name, double left, double top);

}  // namespace quarzo::colour_parts
