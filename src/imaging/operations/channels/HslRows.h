#pragma once

#include <QRgb>

namespace quarzo::hsl_rows {

// An HSL change in the form the row kernels take: the hue turn as a fraction of the circle,
// and saturation and luminance either moved by an amount (0..1 scale) or scaled.
struct Parameters {
    double hue = 0;
    bool percent = false;
    double saturationAdd = 0, saturationScale = 1;
    double luminanceAdd = 0, luminanceScale = 1;
};

// Whether `rows` below takes these parameters: the hue turn must be well inside 2^51.
bool suits(const Parameters& parameters);

// Changes `width` 32-bit pixels (alpha kept). The bytes are those of the colour-by-colour
// change in doubles (hsl::fromRgb, moving s and l, hsl::toRgb, rounding half away from zero).
void rows(const QRgb* in, QRgb* out, int width, const Parameters& parameters);

}  // namespace quarzo::hsl_rows
