/*
 * Colour helpers that clamp each int channel argument into 0..255 before building a Color, a
 * packed value or an HSL triple. The HSL conversions work in hsl::Unit doubles: bytes are divided
 * by 255 on the way in, then scaled by 255, rounded and clamped back to bytes on the way out.
 */
#include "imaging/Support.h"

#include "core/Colors.h"
#include "core/Numbers.h"
#include "imaging/HslMath.h"

#include <algorithm>

namespace quarzo {

namespace {
int clampByte(int v) {
    return std::clamp(v, 0, 255);
}
int toByteRounded(double unit) {
    // The product is rounded by roundHalfEven and then clamped, so a unit value slightly outside
    // 0..1 still yields 0 or 255.
    return clampByte(int(roundHalfEven(unit * 255.0)));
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
    const hsl::Unit c =
        hsl::fromRgb(clampByte(red) / 255.0, clampByte(green) / 255.0, clampByte(blue) / 255.0);
    // The modulo folds a hue that rounds to 255 onto 0, so the returned hue lies in 0..254 while
    // saturation and luminance keep 0..255.
    return Hsl{toByteRounded(c.h) % 255, toByteRounded(c.s), toByteRounded(c.l)};
}

quarzo::Color Support::hslToRgb(int hue, int saturation, int luminance) const {
    const hsl::Unit c{clampByte(hue) / 255.0, clampByte(saturation) / 255.0,
                      clampByte(luminance) / 255.0};
    double r, g, b;
    hsl::toRgb(c, r, g, b);
    return quarzo::Color{toByteRounded(r), toByteRounded(g), toByteRounded(b), 255, -1};
}

}  // namespace quarzo
