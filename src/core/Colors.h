#pragma once

#include <QColor>
#include <QtGlobal>

namespace quarzo {

// Colours are packed as &H00BBGGRR: red in the low byte, then green, then blue.
constexpr quint32 packBgr(int red, int green, int blue) {
    return quint32(red & 0xFF) | (quint32(green & 0xFF) << 8) | (quint32(blue & 0xFF) << 16);
}

inline QColor colorFromBgr(quint32 bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline quint32 bgrFromColor(const QColor& color) {
    return packBgr(color.red(), color.green(), color.blue());
}

}  // namespace quarzo
