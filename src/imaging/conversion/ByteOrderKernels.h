#pragma once

#include <QtGlobal>

namespace quarzo::conversion {

// Rows of bytes in file order (red, green, blue[, alpha]) into QImage's 32-bit pixels (blue,
// green, red, alpha in memory): the layout decoders hand out. `source` and `target` must not
// overlap. Both give the bytes of QImage's own conversion from Format_RGB888 to Format_RGB32
// and from Format_RGBA8888 to Format_ARGB32.
void rgbBytesToRgb32(const uchar* source, uchar* target, qsizetype width);
void rgbaBytesToArgb32(const uchar* source, uchar* target, qsizetype width);

}  // namespace quarzo::conversion
