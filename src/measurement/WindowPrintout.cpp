/*
 * Prints a screen picture at the physical size it has on screen, shrunk to fit the printable area
 * when needed.
 */
#include "measurement/WindowPrintout.h"

#include <QPainter>
#include <QPixmap>
#include <QPrinter>

#include <algorithm>

namespace quarzo::printout {

QRectF placeOnPage(QSizeF natural, const QRectF& printable) {
    if (natural.isEmpty() || printable.isEmpty())
        return QRectF(printable.topLeft(), QSizeF(0, 0));
    // The scale is capped at 1, so a picture is never enlarged. Example: natural 2000x1000 on
    // printable 1000x1000 gives min(1, 0.5, 1) = 0.5, a 1000x500 rectangle.
    const double scale =
        std::min({1.0, printable.width() / natural.width(), printable.height() / natural.height()});
    return QRectF(printable.topLeft(), natural * scale);
}

bool printPicture(const QPixmap& picture, QSizeF screenDpi, QPrinter& printer) {
    const QSizeF logical = picture.deviceIndependentSize();
    const double resolution = printer.resolution();
    // Logical pixels divided by the screen's dots per inch give inches; multiplying by the
    // printer's dots per inch gives device pixels.
    const QSizeF natural(logical.width() / screenDpi.width() * resolution,
                         logical.height() / screenDpi.height() * resolution);
    // The painter's origin is the top-left corner of the printable area.
    const QRectF printable(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(placeOnPage(natural, printable), picture, QRectF(picture.rect()));
    return painter.end();
}

}  // namespace quarzo::printout
