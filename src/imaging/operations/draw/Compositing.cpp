#include "imaging/operations/draw/Compositing.h"

#include "imaging/PixelMath.h"
#include "imaging/PixelMemory.h"
#include "imaging/RowBands.h"
#include "imaging/TypeConversion.h"

#include <QPainter>

#include <cstring>

namespace quarzo {

namespace {

constexpr quint32 kFull = 255u * 255u;  // weight of a fully covered, fully opaque pixel
// Areas up to this many pixels are drawn in one piece; larger ones in bands of rows.
constexpr qint64 kOnePieceArea = qint64(1) << 20;

// What lands on one pixel: a colour and its weight 0..kFull (coverage x opacity).
struct Source {
    quint8 red = 0, green = 0, blue = 0;
    quint32 weight = 0;
};

quint8 grayOf(const Source& s) {
    return quint8(luma16(s.red, s.green, s.blue));
}

quint32 mix(quint32 source, quint32 target, quint32 weight) {
    return (source * weight + target * (kFull - weight) + kFull / 2) / kFull;
}

quint16 mix16(quint32 source, quint32 target, quint32 weight) {
    return quint16((quint64(source) * weight + quint64(target) * (kFull - weight) + kFull / 2) /
                   kFull);
}

// "Over" on straight (not premultiplied) samples whose full scale is `one`: returns the new
// alpha and writes the new channels.
template <typename T>
T over(const T source[3], T target[3], T targetAlpha, quint32 weight, double one) {
    const double sa = double(weight) / kFull;
    const double da = double(targetAlpha) / one;
    const double oa = sa + da * (1 - sa);
    if (oa <= 0)
        return T(0);
    for (int c = 0; c < 3; ++c)
        target[c] = T(qBound(0.0, (source[c] * sa + target[c] * da * (1 - sa)) / oa + 0.5, one));
    return T(qBound(0.0, oa * one + 0.5, one));
}

// Pixels being blended into, by bands on several threads: the rows are reached through the
// raw bits taken once (QImage::scanLine would detach on each call).
struct Canvas {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    QImage::Format format = QImage::Format_Invalid;

    template <typename Pixel>
    Pixel* row(int y) const {
        return reinterpret_cast<Pixel*>(bits + stride * y);
    }
};

template <typename Pixel, typename SourceAt, typename Lay>
void blendRows(const Canvas& canvas, const QRect& area, const SourceAt& sourceAt, const Lay& lay) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        Pixel* line = canvas.row<Pixel>(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            const Source s = sourceAt(x, y);
            if (s.weight != 0)
                lay(line[x], s);
        }
    }
}

// Lays the sources over `area` of the canvas, which must be in a storage format of a gray or
// RGB type. `sourceAt(x, y)` gives what lands on image pixel (x, y).
template <typename SourceAt>
void blend(const Canvas& canvas, const QRect& area, const SourceAt& sourceAt) {
    switch (canvas.format) {
        case QImage::Format_RGB32:
            blendRows<QRgb>(canvas, area, sourceAt, [](QRgb& p, const Source& s) {
                p = qRgb(int(mix(s.red, quint32(qRed(p)), s.weight)),
                         int(mix(s.green, quint32(qGreen(p)), s.weight)),
                         int(mix(s.blue, quint32(qBlue(p)), s.weight)));
            });
            break;
        case QImage::Format_ARGB32:
            blendRows<QRgb>(canvas, area, sourceAt, [](QRgb& p, const Source& s) {
                const quint8 source[3] = {s.red, s.green, s.blue};
                quint8 target[3] = {quint8(qRed(p)), quint8(qGreen(p)), quint8(qBlue(p))};
                const quint8 a = over<quint8>(source, target, quint8(qAlpha(p)), s.weight, 255);
                p = qRgba(target[0], target[1], target[2], a);
            });
            break;
        case QImage::Format_Grayscale8:
            blendRows<uchar>(canvas, area, sourceAt, [](uchar& p, const Source& s) {
                p = uchar(mix(grayOf(s), p, s.weight));
            });
            break;
        case QImage::Format_Grayscale16:
            blendRows<quint16>(canvas, area, sourceAt, [](quint16& p, const Source& s) {
                p = mix16(grayOf(s) * 257u, p, s.weight);
            });
            break;
        case QImage::Format_RGBA64:
            blendRows<QRgba64>(canvas, area, sourceAt, [](QRgba64& p, const Source& s) {
                const quint16 g = quint16(grayOf(s) * 257u);
                const quint16 source[3] = {g, g, g};
                quint16 target[3] = {p.red(), p.green(), p.blue()};
                const quint16 a = over<quint16>(source, target, p.alpha(), s.weight, 65535);
                p = QRgba64::fromRgba64(target[0], target[1], target[2], a);
            });
            break;
        default:
            break;
    }
}

// A private copy of the pixels to blend into: the undo history keeps the original.
QImage writableCopy(const QImage& pixels) {
    QImage copy =
        PixelMemory::instance().createImage(pixels.width(), pixels.height(), pixels.format());
    if (copy.isNull())
        return copy;
    copy.setColorTable(pixels.colorTable());
    const qsizetype rowBytes = qMin(copy.bytesPerLine(), pixels.bytesPerLine());
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(copy.scanLine(y), pixels.constScanLine(y), size_t(rowBytes));
    return copy;
}

bool blendsDirectly(ImageType type) {
    return type == ImageType::Gray8 || type == ImageType::Gray16Alpha || type == ImageType::Rgb24 ||
           type == ImageType::Rgba32;
}

Error outOfMemory() {
    return Error{errors::kOverflow, QStringLiteral("Out of memory"), QStringLiteral("Draw")};
}

// A band of rows of the area being drawn: `blendBand(pixels, band)` blends it.
using BandBlend = std::function<void(const Canvas& canvas, const QRect& band)>;

// Runs the blend on a copy of `image` in a type it can blend into, band by band over `area`,
// and brings the result back to the image's type. Palette and 1-bit images need new colours:
// they are blended in RGB.
Result<Image> blendCopy(const Image& image, const QRect& area, const BandBlend& blendBand) {
    const QRect inside = area & QRect(QPoint(0, 0), QSize(image.width(), image.height()));
    if (inside.isEmpty())
        return image;
    Image working = image;
    if (!blendsDirectly(image.type())) {
        const ImageType rgb =
            image.type() == ImageType::ColormappedAlpha ? ImageType::Rgba32 : ImageType::Rgb24;
        Result<Image> converted = convertImageType(image, rgb);
        if (!converted)
            return converted.error();
        working = std::move(converted).value();
    }
    QImage pixels = writableCopy(working.pixels());
    if (pixels.isNull())
        return outOfMemory();
    const Canvas canvas{pixels.bits(), pixels.bytesPerLine(), pixels.format()};
    if (qint64(inside.width()) * inside.height() <= kOnePieceArea) {
        // A small area in one piece: a drawing is rendered once, not once a band.
        blendBand(canvas, inside);
    } else {
        // Bands never overlap: each writes its own rows.
        forEachRowBand(inside.height(), [&](int first, int end) {
            blendBand(canvas,
                      QRect(inside.left(), inside.top() + first, inside.width(), end - first));
        });
    }
    working.setPixels(std::move(pixels), working.type());
    if (working.type() != image.type())
        return convertImageType(working, image.type());
    return working;
}

}  // namespace

Result<Image> compositeDrawing(const Image& image, const QRect& bounds, bool antialias,
                               const std::function<void(QPainter&)>& painting, const QColor& color,
                               int alpha) {
    const quint32 opacity = quint32(qBound(0, alpha, 255));
    Source source;
    source.red = quint8(color.red());
    source.green = quint8(color.green());
    source.blue = quint8(color.blue());
    return blendCopy(image, bounds, [&](const Canvas& canvas, const QRect& band) {
        // The band's coverage: the drawing painted opaque on a transparent band.
        QImage coverage(band.size(), QImage::Format_ARGB32_Premultiplied);
        if (coverage.isNull())
            return;
        coverage.fill(Qt::transparent);
        {
            QPainter painter(&coverage);
            painter.setRenderHint(QPainter::Antialiasing, antialias);
            painter.setRenderHint(QPainter::TextAntialiasing, antialias);
            painter.translate(-band.topLeft());
            painter.setBrushOrigin(0, 0);
            painting(painter);
        }
        const QPoint origin = band.topLeft();
        blend(canvas, band, [&](int x, int y) {
            Source s = source;
            const QRgb covered = reinterpret_cast<const QRgb*>(
                coverage.constScanLine(y - origin.y()))[x - origin.x()];
            s.weight = quint32(qAlpha(covered)) * opacity;
            return s;
        });
    });
}

Result<Image> compositeImage(const Image& image, const Image& overlay, QPoint at) {
    if (overlay.isNull())
        return image;
    const QImage layer = overlay.pixels().convertToFormat(QImage::Format_ARGB32);
    if (layer.isNull())
        return outOfMemory();
    return blendCopy(image, QRect(at, layer.size()), [&](const Canvas& canvas, const QRect& band) {
        blend(canvas, band, [&](int x, int y) {
            const QRgb p =
                reinterpret_cast<const QRgb*>(layer.constScanLine(y - at.y()))[x - at.x()];
            return Source{quint8(qRed(p)), quint8(qGreen(p)), quint8(qBlue(p)),
                          quint32(qAlpha(p)) * 255u};
        });
    });
}

}  // namespace quarzo
