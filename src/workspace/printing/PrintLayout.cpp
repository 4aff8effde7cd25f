/*
 * Turns an image's own resolution into its size in device pixels, then scales and places that size
 * inside the printable area.
 */
#include "workspace/printing/PrintLayout.h"

#include <algorithm>
#include <cmath>

namespace quarzo::printlayout {

namespace {
constexpr double kInchesPerMetre = 0.0254;

double dpiOf(int dotsPerMetre) {
    // Dots per metre times 0.0254 gives dots per inch, so 3780 gives 96.012; zero or less means no
    // resolution, and 96 is used.
    return dotsPerMetre > 0 ? dotsPerMetre * kInchesPerMetre : kDefaultImageDpi;
}
}  // namespace

QSizeF imageDpi(const QImage& pixels) {
    return QSizeF(dpiOf(pixels.dotsPerMeterX()), dpiOf(pixels.dotsPerMeterY()));
}

QSizeF naturalSize(const QImage& pixels, QSizeF deviceDpi) {
    const QSizeF dpi = imageDpi(pixels);
    // For example, 960 pixels at 96 dpi on a 600 dpi printer take 6000 device pixels.
    return QSizeF(pixels.width() * deviceDpi.width() / dpi.width(),
                  pixels.height() * deviceDpi.height() / dpi.height());
}

QRectF placeOnPage(QSizeF natural, QSizeF area, PrintPlacement placement) {
    if (natural.isEmpty() || area.isEmpty())
        return QRectF();
    const double toArea =
        std::min(area.width() / natural.width(), area.height() / natural.height());
    // Without fitting, the scale is capped at 1. For example, 6000 by 4000 in a 4800 by 6400 area
    // scales by 0.8 to 4800 by 3200.
    const double scale = placement.fitted ? toArea : std::min(1.0, toArea);
    // Whole device pixels, never beyond the area.
    const double width =
        std::max(1.0, std::min(std::round(natural.width() * scale), std::floor(area.width())));
    const double height =
        std::max(1.0, std::min(std::round(natural.height() * scale), std::floor(area.height())));
    const bool centred = placement.centred || placement.fitted;
    const double left = centred ? std::floor((area.width() - width) / 2) : 0;
    const double top = centred ? std::floor((area.height() - height) / 2) : 0;
    return QRectF(left, top, width, height);
}

}  // namespace quarzo::printlayout
