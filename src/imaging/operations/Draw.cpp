/*
 * Draws into the imaging object's current image. DrawSettings turns the stored colour, opacity,
 * thickness and style numbers into a Qt pen and brush. Each Draw call wraps a painting lambda and
 * hands it through applyToImage to compositeDrawing or compositeImage. Shapes go through
 * drawShape, which renders them in opaque white over a padded bounding rectangle so the compositor
 * applies colour and alpha once, and text goes straight to paint with a white pen. paintOnImage is
 * a separate path that paints directly onto a copy of the image at 8-bit or 16-bit depth and
 * converts the result back to the image's type.
 */
#include "imaging/operations/Draw.h"

#include "imaging/ImagingObject.h"
#include "imaging/operations/draw/Compositing.h"
#include "imaging/PixelMemory.h"
#include "imaging/TypeConversion.h"

#include <QPainter>

#include <cstring>
#include <functional>

namespace quarzo {

QColor DrawSettings::colorWithAlpha() const {
    QColor c = color;
    // Alpha is clamped into 0..255, so 300 becomes 255 and -5 becomes 0; any alpha the colour
    // carries is overwritten.
    c.setAlpha(qBound(0, alpha, 255));
    return c;
}

Qt::PenStyle DrawSettings::penStyle(int lineStyle) {
    switch (lineStyle) {
        case 1:
            return Qt::DashLine;
        case 2:
            return Qt::DotLine;
        case 3:
            return Qt::DashDotLine;
        case 4:
            return Qt::DashDotDotLine;
        // Any value outside 1..4, negatives included, falls back to a solid line.
        default:
            return Qt::SolidLine;
    }
}

Qt::BrushStyle DrawSettings::brushStyle(int fillStyle) {
    switch (fillStyle) {
        case 0:
            return Qt::HorPattern;
        case 1:
            return Qt::VerPattern;
        case 2:
            return Qt::FDiagPattern;
        case 3:
            return Qt::BDiagPattern;
        case 4:
            return Qt::CrossPattern;
        case 5:
            return Qt::DiagCrossPattern;
        case 6:
            return Qt::SolidPattern;
        // -1 and every value outside 0..6 give no fill.
        default:
            return Qt::NoBrush;
    }
}

QPen DrawSettings::pen() const {
    // Dash patterns apply only at thickness 1 or less, so thickness 3 with lineStyle 1 still
    // strokes solid.
    const Qt::PenStyle style = thickness > 1 ? Qt::SolidLine : penStyle(lineStyle);
    // A thickness below 1 is raised to 1, so a zero or negative setting still draws a one-pixel
    // pen.
    QPen p(colorWithAlpha(), qMax(1, thickness), style, Qt::RoundCap, Qt::RoundJoin);
    return p;
}

QBrush DrawSettings::brush() const {
    return QBrush(colorWithAlpha(), brushStyle(fillStyle));
}

namespace {

// The format a type is painted in: 8-bit types through premultiplied ARGB, 16-bit gray through
// 16-bit RGBA so that its depth survives.
QImage::Format paintFormat(const Image& image) {
    return image.type() == ImageType::Gray16Alpha ? QImage::Format_RGBA64_Premultiplied
                                                  : QImage::Format_ARGB32_Premultiplied;
}

QImage paintableCopy(const QImage& pixels, QImage::Format format) {
    // When the pixels already have the paint format, or are RGB32 headed for premultiplied ARGB32
    // (opaque RGB32 pixels are already valid premultiplied values), the rows are copied into a
    // fresh PixelMemory buffer that keeps the source format instead of being converted.
    if (pixels.format() == format || (pixels.format() == QImage::Format_RGB32 &&
                                      format == QImage::Format_ARGB32_Premultiplied)) {
        QImage copy =
            PixelMemory::instance().createImage(pixels.width(), pixels.height(), pixels.format());
        // A null image means the allocation failed; paintOnImage turns it into an out-of-memory
        // error.
        if (copy.isNull())
            return copy;
        // Copying the smaller of the two row strides keeps each memcpy inside both the source and
        // the destination row.
        const qsizetype rowBytes = qMin(copy.bytesPerLine(), pixels.bytesPerLine());
        for (int y = 0; y < pixels.height(); ++y)
            std::memcpy(copy.scanLine(y), pixels.constScanLine(y), size_t(rowBytes));
        return copy;
    }
    return pixels.convertToFormat(format);
}

}  // namespace

Result<Image> paintOnImage(const Image& image, const std::function<void(QPainter&)>& painting) {
    const QImage::Format format = paintFormat(image);
    QImage canvas = paintableCopy(image.pixels(), format);
    if (canvas.isNull())
        return Error{errors::kOverflow, QStringLiteral("Out of memory"), QStringLiteral("Draw")};
    {
        // The painter lives in its own scope so that it is destroyed, which ends painting, before
        // canvas is read or moved.
        QPainter painter(&canvas);
        painting(painter);
    }
    // Starts from a copy of the source so that its name, metadata and type carry over.
    Image painted = image;
    // An RGB32 canvas kept the source layout, so its pixels go back under the original type with
    // no conversion.
    if (canvas.format() == QImage::Format_RGB32) {
        painted.setPixels(std::move(canvas), image.type());
        return painted;
    }
    // Back to the image's own type (its palette is rebuilt for palette types).
    Image drawn = Image::fromQImage(canvas);
    // fromQImage builds a fresh image, so the name, file details and both metadata sets are copied
    // across before it is converted back to the original type.
    drawn.setName(image.name());
    drawn.setFileName(image.fileName());
    drawn.setFileFormat(image.fileFormat());
    drawn.textMetadata() = image.textMetadata();
    drawn.fileMetadata() = image.fileMetadata();
    return convertImageType(drawn, image.type());
}

namespace {

// Room around a shape's outline for the pen, its caps and the antialiased edge.
QRectF strokeBounds(const QRectF& extent, const DrawSettings& settings) {
    // Half the pen width plus two pixels: thickness 4 gives a margin of 4 on each side, turning a
    // 10x10 extent into 18x18.
    const double margin = qMax(1, settings.thickness) / 2.0 + 2;
    // normalized flips negative widths and heights first, so a line drawn right to left or upwards
    // still gets a proper rectangle.
    return extent.normalized().adjusted(-margin, -margin, margin, margin);
}

QRect pixelsOf(const QRectF& bounds) {
    // toAlignedRect rounds outwards to the smallest whole-pixel rectangle that covers the bounds.
    return bounds.toAlignedRect();
}

}  // namespace

void Draw::paintShape(QPainter& painter, const DrawSettings& settings, const Painting& shape) {
    // The pen and brush are set before the shape runs, so a shape lambda can still override them,
    // as polyline does with its brush.
    painter.setPen(settings.pen());
    painter.setBrush(settings.brush());
    shape(painter);
}

Status Draw::paint(const QString& undoText, const QString& description, const QString& source,
                   const QRectF& bounds, const Painting& painting) {
    // compositeDrawing takes its colour and alpha from this copy, while the painting itself is
    // white coverage; any non-zero antialias level counts as on.
    const DrawSettings settings = m_settings;
    return object().applyToImage(
        undoText, description, source, [&](const Image& image, ProgressReporter&) {
            return compositeDrawing(image, pixelsOf(bounds), settings.antialias != 0, painting,
                                    settings.color, settings.alpha);
        });
}

Status Draw::drawShape(const QString& description, const QString& source, const QRectF& extent,
                       const QString& undoText, const Painting& shape) {
    // The coverage is rendered opaque; colour and opacity are laid in afterwards, so that
    // where the pen crosses the fill nothing is covered twice.
    DrawSettings coverage = m_settings;
    coverage.color = Qt::white;
    coverage.alpha = 255;
    // The padding is computed from m_settings, whose thickness coverage shares, so the bounds fit
    // the pen that is actually drawn.
    return paint(undoText, description, source, strokeBounds(extent, m_settings),
                 [&](QPainter& p) { paintShape(p, coverage, shape); });
}

Status Draw::line(QPointF from, QPointF to, const QString& undoText) {
    // QRectF(from, to) may have a negative size; strokeBounds normalizes it.
    return drawShape(QStringLiteral("Line"), QStringLiteral("Draw.Line"), QRectF(from, to),
                     undoText, [&](QPainter& p) { p.drawLine(from, to); });
}

Status Draw::rectangle(const QRectF& rect, const QString& undoText) {
    return drawShape(QStringLiteral("Rectangle"), QStringLiteral("Draw.Rectangle"), rect, undoText,
                     [&](QPainter& p) { p.drawRect(rect.normalized()); });
}

Status Draw::ellipse(const QRectF& rect, const QString& undoText) {
    return drawShape(QStringLiteral("Ellipse"), QStringLiteral("Draw.Ellipse"), rect, undoText,
                     [&](QPainter& p) { p.drawEllipse(rect.normalized()); });
}

Status Draw::polygon(const QPolygonF& points, const QString& undoText) {
    return drawShape(QStringLiteral("Polygon"), QStringLiteral("Draw.Polygon"),
                     points.boundingRect(), undoText, [&](QPainter& p) { p.drawPolygon(points); });
}

Status Draw::polyline(const QPolygonF& points, const QString& undoText) {
    return drawShape(QStringLiteral("Freehand"), QStringLiteral("Draw.Freehand"),
                     points.boundingRect(), undoText, [&](QPainter& p) {
                         // Clears the brush that paintShape set from fillStyle, so an open stroke
                         // is never filled even when a fill style is chosen.
                         p.setBrush(Qt::NoBrush);
                         p.drawPolyline(points);
                     });
}

Status Draw::text(QPointF at, const QString& text, const QString& undoText) {
    // The font's antialiasing follows the draw settings, with any non-zero level turning it on.
    const QFont font = m_font.toQFont(m_settings.antialias != 0);
    return paint(undoText, QStringLiteral("Text"), QStringLiteral("Draw.Text"),
                 textlayout::lineBounds(font, text, at), [&](QPainter& p) {
                     // Text is drawn as white coverage like the shapes, so compositeDrawing lays
                     // in the real colour and alpha.
                     p.setPen(Qt::white);
                     textlayout::paintLine(p, font, text, at);
                 });
}

Status Draw::textBox(const QRectF& box, const QString& text, TextAlign align,
                     const QString& undoText) {
    const QFont font = m_font.toQFont(m_settings.antialias != 0);
    // The box is fitted once and used for both the bounds and the painting, so the rectangle that
    // is composited matches the one the text is laid out in.
    const QRectF fitted = textlayout::fittedBox(font, text, box, align);
    return paint(undoText, QStringLiteral("Text"), QStringLiteral("Draw.TextBox"),
                 textlayout::boxBounds(font, fitted), [&](QPainter& p) {
                     p.setPen(Qt::white);
                     textlayout::paintBox(p, font, text, fitted, align);
                 });
}

Status Draw::image(const quarzo::Image& overlay, QPoint at, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Draw Image"),
                                 QStringLiteral("Draw.Image"),
                                 [&](const quarzo::Image& image, ProgressReporter&) {
                                     // An overlay skips paint and coverage entirely;
                                     // compositeImage blends it at the integer position `at`.
                                     return compositeImage(image, overlay, at);
                                 });
}

}  // namespace quarzo
