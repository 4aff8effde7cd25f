#include "imaging/Support.h"

#include "core/Colors.h"
#include "core/Numbers.h"

#include <algorithm>

namespace quarzo {

namespace {
int clampByte(int v) {
    return std::clamp(v, 0, 255);
}
int toByteRounded(double unit) {
    return clampByte(int(roundHalfEven(unit * 255.0)));
}

double hueToChannel(double p, double q, double t) {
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
}  // namespace

quarzo::Color Support::Color(quint32 packed, int alpha) const {
    return quarzo::Color::fromPacked(packed, clampByte(alpha));
}

quarzo::Color Support::ColorRGB(int red, int green, int blue, int alpha) const {
    return quarzo::Color{clampByte(red), clampByte(green), clampByte(blue), clampByte(alpha), -1};
}

quint32 Support::packedColor(int red, int green, int blue) const {
    return packBgr(clampByte(red), clampByte(green), clampByte(blue));
}

Hsl Support::rgbToHsl(int red, int green, int blue) const {
    const double r = clampByte(red) / 255.0;
    const double g = clampByte(green) / 255.0;
    const double b = clampByte(blue) / 255.0;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double l = (high + low) / 2;
    if (high == low)
        return Hsl{0, 0, toByteRounded(l)};
    const double d = high - low;
    const double s = l > 0.5 ? d / (2 - high - low) : d / (high + low);
    double h;
    if (high == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (high == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h /= 6;
    return Hsl{toByteRounded(h) % 255, toByteRounded(s), toByteRounded(l)};
}

quarzo::Color Support::hslToRgb(int hue, int saturation, int luminance) const {
    const double h = clampByte(hue) / 255.0;
    const double s = clampByte(saturation) / 255.0;
    const double l = clampByte(luminance) / 255.0;
    if (s == 0) {
        const int v = toByteRounded(l);
        return quarzo::Color{v, v, v, 255, -1};
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return quarzo::Color{toByteRounded(hueToChannel(p, q, h + 1.0 / 3)),
                         toByteRounded(hueToChannel(p, q, h)),
                         toByteRounded(hueToChannel(p, q, h - 1.0 / 3)), 255, -1};
}

}  // namespace quarzo
