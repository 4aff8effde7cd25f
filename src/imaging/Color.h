#pragma once

#include "core/Colors.h"

#include <QRgb>
#include <QtGlobal>

namespace quarzo {

// A colour as the engine hands it out: channels 0..255, the packed &H00BBGGRR value and, for
// palette images, the palette index (-1 otherwise).
struct Color {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;
    int paletteIndex = -1;

    quint32 packed() const { return packBgr(red, green, blue); }
    QRgb toRgba() const { return qRgba(red, green, blue, alpha); }

    static Color fromPacked(quint32 bgr, int alpha = 255) {
        return Color{int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF), alpha & 0xFF,
                     -1};
    }
    static Color fromRgba(QRgb rgba) {
        return Color{qRed(rgba), qGreen(rgba), qBlue(rgba), qAlpha(rgba), -1};
    }

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace quarzo
