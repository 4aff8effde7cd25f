#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace quarzo {

// The font of drawn text. The size is in points and becomes an explicit pixel size
// (points x 96 / 72), so that text has the same size in pixels whatever resolution the image
// file declares.
struct TextFont {
    QString name = QStringLiteral("Times New Roman");
    double size = 12;  // points
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    int weight = 0;  // 0 the font's normal weight, 1..9 thin .. heavy

    int pixelSize() const;
    QFont toQFont(bool antialias) const;
};

// Alignment of the lines of a text box.
enum class TextAlign { Left = 0, Centre = 1, Right = 2, Justified = 3 };

// How text is laid out and painted, the same for the preview on the screen and the drawing
// into the image. Coordinates are image pixels.
namespace textlayout {

// Single-line text: (x, y) is the top left corner of the line.
void paintLine(QPainter& painter, const QFont& font, const QString& text, QPointF at);
// The pixels a line may touch (generous: italic overhang, underline).
QRectF lineBounds(const QFont& font, const QString& text, QPointF at);

// A box of width `box.width()` in which the text wraps at words; a height of 0 or less takes
// the height the text needs.
QRectF fittedBox(const QFont& font, const QString& text, const QRectF& box, TextAlign align);
void paintBox(QPainter& painter, const QFont& font, const QString& text, const QRectF& box,
              TextAlign align);
QRectF boxBounds(const QFont& font, const QRectF& fittedBox);

}  // namespace textlayout

}  // namespace quarzo
