#pragma once

#include "imaging/Color.h"

#include <QtGlobal>

namespace quarzo {

// Hue, saturation and luminance, each 0..255 (hue 0..255 covering the colour circle).
struct Hsl {
    int hue = 0;
    int saturation = 0;
    int luminance = 0;
    friend bool operator==(const Hsl&, const Hsl&) = default;
};

// Colour helpers of the imaging object.
class Support {
  public:
    // A colour from a packed &H00BBGGRR value and an alpha.
    quarzo::Color Color(quint32 packed, int alpha = 255) const;
    quarzo::Color ColorRGB(int red, int green, int blue, int alpha = 255) const;

    quint32 packedColor(int red, int green, int blue) const;
    int red(quint32 packed) const { return int(packed & 0xFF); }
    int green(quint32 packed) const { return int((packed >> 8) & 0xFF); }
    int blue(quint32 packed) const { return int((packed >> 16) & 0xFF); }

    Hsl rgbToHsl(int red, int green, int blue) const;
    // Returns the colour (alpha 255).
    quarzo::Color hslToRgb(int hue, int saturation, int luminance) const;
};

}  // namespace quarzo
