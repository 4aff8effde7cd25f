#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quarzo {

// Window positions and sizes are designed in twips (1/1440 inch). At 96 dpi a pixel is
// 15 twips; the screen's own figure comes from its logical resolution.
constexpr double kTwipsPerInch = 1440.0;

int twipsToPixels(double twips, double twipsPerPixel);

// Twips per pixel of the primary screen (15 when there is no screen).
double screenTwipsPerPixelX();
double screenTwipsPerPixelY();

// Convenience for layouts written in twips on the primary screen.
int twipsX(double twips);
int twipsY(double twips);
QRect twipsRect(double left, double top, double width, double height);
QSize twipsSize(double width, double height);

}  // namespace quarzo
