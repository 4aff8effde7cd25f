#include "imaging/operations/Draw.h"

#include "imaging/ImagingObject.h"
#include "imaging/PixelMemory.h"
#include "imaging/TypeConversion.h"

#include <QPainter>

#include <cstring>
#include <functional>

namespace quarzo {

QColor DrawSettings::colorWithAlpha() const {
    QColor c = color;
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
        default:
            return Qt::NoBrush;
    }
}

QPen DrawSettings::pen() const {
    QPen p(colorWithAlpha(), qMax(1, thickness), penStyle(lineStyle), Qt::RoundCap, Qt::RoundJoin);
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
    if (pixels.format() == format || (pixels.format() == QImage::Format_RGB32 &&
                                      format == QImage::Format_ARGB32_Premultiplied)) {
        QImage copy =
            PixelMemory::instance().createImage(pixels.width(), pixels.height(), pixels.format());
        if (copy.isNull())
            return copy;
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
        QPainter painter(&canvas);
        painting(painter);
    }
    Image painted = image;
    if (canvas.format() == QImage::Format_RGB32) {
        painted.setPixels(std::move(canvas), image.type());
        return painted;
    }
    // Back to the image's own type (its palette is rebuilt for palette types).
    Image drawn = Image::fromQImage(canvas);
    drawn.setName(image.name());
    drawn.setFileName(image.fileName());
    drawn.setFileFormat(image.fileFormat());
    drawn.textMetadata() = image.textMetadata();
    drawn.fileMetadata() = image.fileMetadata();
    return convertImageType(drawn, image.type());
}

Status Draw::paint(const QString& undoText, const QString& description, const QString& source,
                   const Painting& painting) {
    const DrawSettings settings = m_settings;
    return object().applyToImage(
        undoText, description, source, [&](const Image& image, ProgressReporter&) {
            return paintOnImage(image, [&](QPainter& painter) {
                painter.setRenderHint(QPainter::Antialiasing, settings.antialias != 0);
                painter.setPen(settings.pen());
                painter.setBrush(settings.brush());
                painting(painter);
            });
        });
}

Status Draw::line(QPointF from, QPointF to, const QString& undoText) {
    return paint(undoText, QStringLiteral("Line"), QStringLiteral("Draw.Line"),
                 [&](QPainter& p) { p.drawLine(from, to); });
}

Status Draw::rectangle(const QRectF& rect, const QString& undoText) {
    return paint(undoText, QStringLiteral("Rectangle"), QStringLiteral("Draw.Rectangle"),
                 [&](QPainter& p) { p.drawRect(rect.normalized()); });
}

Status Draw::ellipse(const QRectF& rect, const QString& undoText) {
    return paint(undoText, QStringLiteral("Ellipse"), QStringLiteral("Draw.Ellipse"),
                 [&](QPainter& p) { p.drawEllipse(rect.normalized()); });
}

Status Draw::polygon(const QPolygonF& points, const QString& undoText) {
    return paint(undoText, QStringLiteral("Polygon"), QStringLiteral("Draw.Polygon"),
                 [&](QPainter& p) { p.drawPolygon(points); });
}

Status Draw::polyline(const QPolygonF& points, const QString& undoText) {
    return paint(undoText, QStringLiteral("Freehand"), QStringLiteral("Draw.Freehand"),
                 [&](QPainter& p) {
                     p.setBrush(Qt::NoBrush);
                     p.drawPolyline(points);
                 });
}

}  // namespace quarzo
