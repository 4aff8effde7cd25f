#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

namespace quarzo {

// Where an image goes on the page: at the top left or centred, at its own size or fitted to the
// printable area.
struct PrintPlacement {
    bool centred = false;
    bool fitted = false;

    // The entries of File > "Stampa", by index: 0 top left, 1 centred, 2 fitted to the page.
    static PrintPlacement ofEntry(int entry) { return {entry >= 1, entry >= 2}; }
    // The working image alone, as the print range "selection" prints it.
    static PrintPlacement selection() { return {true, false}; }
};

namespace printlayout {

// The resolution assumed for pixels whose image says nothing about it.
constexpr double kDefaultImageDpi = 96;

// The image's resolution (x, y) in dots per inch: its own when it has one, else 96.
QSizeF imageDpi(const QImage& pixels);

// The image's own size in device pixels of a device of `deviceDpi`.
QSizeF naturalSize(const QImage& pixels, QSizeF deviceDpi);

// The image's rectangle inside a printable area of `area` (device pixels, origin at its top
// left). Not fitted: the natural size, shrunk to the area when larger (proportions kept, never
// enlarged). Fitted: scaled up or down to fill the area, proportions kept. Fitted images are
// always centred; the others when `placement.centred`. Corners fall on whole device pixels.
QRectF placeOnPage(QSizeF natural, QSizeF area, PrintPlacement placement);

}  // namespace printlayout
}  // namespace quarzo
