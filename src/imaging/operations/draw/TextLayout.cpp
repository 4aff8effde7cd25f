/*
 * Builds QFonts from TextFont settings and lays out text in image pixels, either as one line
 * placed by its top left corner or as a box that wraps at words. The point size becomes a pixel
 * size at 96/72, and hinting is turned off so glyph shapes do not change with scale. The bounds
 * functions pad the font metrics by a margin of half the pixel size plus 2 on every side.
 * fittedBox settles a box's height first, and paintBox and boxBounds then take that fitted
 * rectangle.
 */
#include "imaging/operations/draw/TextLayout.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quarzo {

namespace {

// 96 pixels per inch over 72 points per inch, so 12 points becomes 16 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
// A height so large that measuring the wrapped text never runs out of room in the box.
constexpr double kTallestBox = 1e6;

// Left is the default; every alignment starts at the box's top and wraps at word boundaries.
int flagsOf(TextAlign align) {
    int horizontal = Qt::AlignLeft;
    switch (align) {
        case TextAlign::Centre:
            horizontal = Qt::AlignHCenter;
            break;
        case TextAlign::Right:
            horizontal = Qt::AlignRight;
            break;
        case TextAlign::Justified:
            horizontal = Qt::AlignJustify;
            break;
        case TextAlign::Left:
            break;
    }
    return horizontal | Qt::AlignTop | Qt::TextWordWrap;
}

// Room around laid-out text for what metrics leave out: italic overhang, antialiasing.
double marginOf(const QFont& font) {
    // For a 16-pixel font the margin is 10 pixels.
    return font.pixelSize() / 2.0 + 2;
}

}  // namespace

int TextFont::pixelSize() const {
    // The pixel size is rounded, then held at 1 or more: 12 points gives 16, and 0.3 points gives
    // 0.4, which rounds to 0 and becomes 1.
    return qMax(1, int(std::lround(size * kPixelsPerPoint)));
}

QFont TextFont::toQFont(bool antialias) const {
    QFont font(name);
    font.setPixelSize(pixelSize());
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikethrough);
    // Weights 1..9 map onto Qt's 100..900 scale; 0 and any other value fall back to Normal.
    font.setWeight(weight >= 1 && weight <= 9 ? QFont::Weight(weight * 100) : QFont::Normal);
    font.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);  // the same shapes at any zoom
    return font;
}

namespace textlayout {

void paintLine(QPainter& painter, const QFont& font, const QString& text, QPointF at) {
    painter.setFont(font);
    // drawText places its point on the baseline, so the ascent moves the text down until `at` is
    // its top.
    painter.drawText(at + QPointF(0, QFontMetricsF(font).ascent()), text);
}

QRectF lineBounds(const QFont& font, const QString& text, QPointF at) {
    const QFontMetricsF metrics(font);
    const double margin = marginOf(font);
    // Width is the text's advance and height one line, then the margin is added on all four sides.
    return QRectF(at, QSizeF(metrics.horizontalAdvance(text), metrics.height()))
        .adjusted(-margin, -margin, margin, margin);
}

QRectF fittedBox(const QFont& font, const QString& text, const QRectF& box, TextAlign align) {
    // A positive height is kept even when the text needs more; paintBox's clip cuts off the
    // overflow.
    if (box.height() > 0)
        return box;
    const QRectF needed = QFontMetricsF(font).boundingRect(
        QRectF(box.topLeft(), QSizeF(box.width(), kTallestBox)), flagsOf(align), text);
    // The height is rounded up so the last line is not cut: 37.2 becomes 38.
    return QRectF(box.topLeft(), QSizeF(box.width(), std::ceil(needed.height())));
}

void paintBox(QPainter& painter, const QFont& font, const QString& text, const QRectF& box,
              TextAlign align) {
    // save and restore keep the caller's clip and font; IntersectClip narrows any clip already set
    // instead of replacing it.
    painter.save();
    painter.setClipRect(boxBounds(font, box), Qt::IntersectClip);
    painter.setFont(font);
    painter.drawText(box, flagsOf(align), text);
    painter.restore();
}

QRectF boxBounds(const QFont& font, const QRectF& fittedBox) {
    const double margin = marginOf(font);
    return fittedBox.adjusted(-margin, -margin, margin, margin);
}

}  // namespace textlayout

}  // namespace quarzo
