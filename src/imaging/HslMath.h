#pragma once

#include <algorithm>

namespace quarzo::hsl {

// Hue, saturation and luminance, each 0..1 (hue a fraction of the full circle).
struct Unit {
    double h = 0, s = 0, l = 0;
};

// Red, green and blue 0..1 to hue, saturation and luminance 0..1. A gray has hue and
// saturation 0.
inline Unit fromRgb(double r, double g, double b) {
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    Unit out;
    out.l = (high + low) / 2;
    if (high == low)
        return out;
    const double d = high - low;
    out.s = out.l > 0.5 ? d / (2 - high - low) : d / (high + low);
    if (high == r)
        out.h = (g - b) / d + (g < b ? 6 : 0);
    else if (high == g)
        out.h = (b - r) / d + 2;
    else
        out.h = (r - g) / d + 4;
    out.h /= 6;
    return out;
}

// One channel of the way back, `t` the hue shifted by a third of the circle for red and blue.
inline double hueToChannel(double p, double q, double t) {
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// Hue, saturation and luminance 0..1 back to red, green and blue 0..1.
inline void toRgb(const Unit& c, double& r, double& g, double& b) {
    if (c.s == 0) {
        r = g = b = c.l;
        return;
    }
    const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double p = 2 * c.l - q;
    r = hueToChannel(p, q, c.h + 1.0 / 3);
    g = hueToChannel(p, q, c.h);
    b = hueToChannel(p, q, c.h - 1.0 / 3);
}

}  // namespace quarzo::hsl
