/*
 * Converts layout measures in twips to pixels of the primary screen. The twips-per-pixel figure is
 * 1440 divided by the screen's logical dots per inch. It falls back to 15, the 96 dpi figure, when
 * there is no screen or the resolution is not positive. twipsToPixels then divides and rounds with
 * roundHalfEven.
 */
#include "core/Twips.h"

#include "core/Numbers.h"

#include <QGuiApplication>
#include <QScreen>

namespace quarzo {

namespace {

constexpr double kDefaultTwipsPerPixel = 15.0;

double twipsPerPixel(double logicalDpi) {
    return logicalDpi > 0 ? kTwipsPerInch / logicalDpi : kDefaultTwipsPerPixel;
}

const QScreen* primaryScreen() {
    // Only a QGuiApplication has screens, so under a plain QCoreApplication, or before any
    // application exists, this gives no screen.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::primaryScreen()
               : nullptr;
}

}  // namespace

int twipsToPixels(double twips, double tpp) {
    // A zero or negative figure would divide by zero or flip signs, so it falls back to 15; 1440
    // twips then make 96 pixels.
    if (tpp <= 0)
        tpp = kDefaultTwipsPerPixel;
    return static_cast<int>(roundHalfEven(twips / tpp));
}

double screenTwipsPerPixelX() {
    const QScreen* screen = primaryScreen();
    return screen ? twipsPerPixel(screen->logicalDotsPerInchX()) : kDefaultTwipsPerPixel;
}

double screenTwipsPerPixelY() {
    const QScreen* screen = primaryScreen();
    return screen ? twipsPerPixel(screen->logicalDotsPerInchY()) : kDefaultTwipsPerPixel;
}

int twipsX(double twips) {
    return twipsToPixels(twips, screenTwipsPerPixelX());
}
int twipsY(double twips) {
    return twipsToPixels(twips, screenTwipsPerPixelY());
}

QRect twipsRect(double left, double top, double width, double height) {
    return QRect(twipsX(left), twipsY(top), twipsX(width), twipsY(height));
}

QSize twipsSize(double width, double height) {
    return QSize(twipsX(width), twipsY(height));
}

}  // namespace quarzo
