#pragma once

#include "core/Error.h"
#include "imaging/operations/draw/TextLayout.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>

namespace quarzo {

// What the text window asks to draw, read from its boxes.
struct TextSettings {
    TextFont font;
    QColor color = Qt::black;
    int alpha = 255;
    int antialias = 1;
    bool multiline = false;
    QString text;
    TextAlign align = TextAlign::Left;
    QPoint position;  // image pixels
    int width = 100;  // of the box, multi-line only
    int height = 0;   // of the box; 0 or less: as tall as the text needs
};

// The typed values of the text window, as the boxes hold them.
struct TypedTextSettings {
    QString fontName;
    QString fontSize;
    int weight = 0;
    bool italic = false, underline = false, strikethrough = false;
    QString alpha, antialias, x, y, width, height;
};

// Which typed value is wrong, and why.
enum class TextField { FontSize, Alpha, Antialias, X, Y, Width, Height };
struct TextFault {
    TextField field;
    Error error;
};

// Reads the typed values into `settings` (whose colour, text, mode and alignment are already
// set): every value that reads well is stored, and each one that does not is listed, in the
// order of the window's fields. Numbers are read by their leading number; the font size takes
// "," or "." as its decimal separator.
QList<TextFault> readTextSettings(const TypedTextSettings& typed, TextSettings& settings);

// The font size typed (points): "12,5" and "12.5" are both twelve and a half.
double parseFontSize(const QString& text);

}  // namespace quarzo
