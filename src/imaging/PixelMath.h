#pragma once

#include <QRgba64>
#include <QtGlobal>

#include <cmath>
#include <numbers>

namespace quarzo {

// A 16-bit sample to 8 bits, rounded to nearest (v / 257).
constexpr quint8 to8Bit(quint32 v16) {
    return quint8((v16 * 255u + 32767u) / 65535u);
}

// Luma of a colour (ITU-R BT.601 weights, exact for grays), 16 bits.
constexpr quint16 luma16(quint32 red, quint32 green, quint32 blue) {
    return quint16((19595u * red + 38470u * green + 7471u * blue + 32768u) >> 16);
}
inline quint16 luma16(QRgba64 c) {
    return luma16(c.red(), c.green(), c.blue());
}

// An angle in degrees as radians, reduced to one turn first: a huge angle (1e306 typed into a
// box) keeps its direction instead of becoming infinite, and no sine or cosine of it is NaN. A
// non-finite angle counts as none.
inline double radiansOf(double degrees) {
    if (!std::isfinite(degrees))
        return 0.0;
    return std::fmod(degrees, 360.0) * std::numbers::pi / 180.0;
}

}  // namespace quarzo
