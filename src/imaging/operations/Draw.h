#pragma once

#include "core/Error.h"
#include "imaging/operations/draw/TextLayout.h"
#include "imaging/operations/OperationGroup.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace quarzo {

class Image;

// The pen and fill of every drawing into an image.
struct DrawSettings {
    QColor color = Qt::black;  // the alpha is kept apart, in `alpha`
    int alpha = 255;           // 0..255
    int antialias = 1;         // 0 draws aliased; any other level smooths edges
    int thickness = 1;         // pen width in image pixels
    int lineStyle = 0;         // 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot
    int fillStyle = -1;        // -1 none, 0..5 hatches (see brushStyle), 6 solid

    QColor colorWithAlpha() const;
    // Above a thickness of 1 the stroke is solid whatever line style is stored.
    QPen pen() const;
    QBrush brush() const;
    static Qt::PenStyle penStyle(int lineStyle);
    // -1 none, 0 horizontal, 1 vertical, 2 falling diagonals (\), 3 rising diagonals (/),
    // 4 cross, 5 diagonal cross, 6 solid.
    static Qt::BrushStyle brushStyle(int fillStyle);
};

// Draws shapes, text and images into the current image of an imaging object with its drawing
// settings. Each call is one undoable change (see ImagingObject for the undo text). Coordinates
// are image pixels. A drawing is rendered as coverage over the rectangle it touches and laid
// into the image at the image's own depth (16-bit gray stays 16-bit).
class Draw : public OperationGroup {
  public:
    using OperationGroup::OperationGroup;

    DrawSettings& settings() { return m_settings; }
    const DrawSettings& settings() const { return m_settings; }
    TextFont& font() { return m_font; }
    const TextFont& font() const { return m_font; }

    Status line(QPointF from, QPointF to, const QString& undoText = {});
    Status rectangle(const QRectF& rect, const QString& undoText = {});
    Status ellipse(const QRectF& rect, const QString& undoText = {});
    // A closed, filled polygon.
    Status polygon(const QPolygonF& points, const QString& undoText = {});
    // An open line through the points (freehand strokes).
    Status polyline(const QPolygonF& points, const QString& undoText = {});
    // One line of text with its top left corner at `at`, in the font and colour set.
    Status text(QPointF at, const QString& text, const QString& undoText = {});
    // Text wrapped in a box (a height of 0 or less: as tall as the text needs).
    Status textBox(const QRectF& box, const QString& text, TextAlign align,
                   const QString& undoText = {});
    // Lays another image over the current one at `at`, blended by the other image's alpha.
    Status image(const quarzo::Image& overlay, QPoint at, const QString& undoText = {});

    // Paints a shape of these settings as it will be drawn, with its fill and pen (for the
    // previews on the screen; `painter` is set to image coordinates).
    static void paintShape(QPainter& painter, const DrawSettings& settings,
                           const std::function<void(QPainter&)>& shape);

  private:
    using Painting = std::function<void(QPainter&)>;
    // Renders `painting` over `bounds` (image pixels) and lays it into the image.
    Status paint(const QString& undoText, const QString& description, const QString& source,
                 const QRectF& bounds, const Painting& painting);
    Status drawShape(const QString& description, const QString& source, const QRectF& extent,
                     const QString& undoText, const Painting& shape);

    DrawSettings m_settings;
    TextFont m_font;
};

// Paints onto a copy of `image` and gives it back in the image's own type.
Result<Image> paintOnImage(const Image& image, const std::function<void(QPainter&)>& painting);

}  // namespace quarzo
