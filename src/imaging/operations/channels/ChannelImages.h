#pragma once

#include "core/Error.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

#include <array>

namespace quarzo {

// The pixel work of the Channels group. Amounts are on the 8-bit scale (scaled by 257 for
// 16-bit gray); results are clamped to the sample range. 1-bit and palette images change their
// palette, their indices stay. An adjustment that changes nothing returns the image itself.

// How amounts apply: `Exact` adds them; `Percent` multiplies the current value by
// (1 + amount / 100).
enum class AdjustMode { Exact, Percent };

// Red, green, blue and alpha amounts. Alpha counts only for images with alpha (none is added).
// A gray image stays gray when the three colour amounts are equal; otherwise the result is
// coloured and the image becomes RGB (RGBA with alpha).
Result<Image> adjustRgbaImage(const Image& image, const std::array<double, 4>& amounts,
                              AdjustMode mode, ProgressReporter& progress);

// Hue, saturation and luminance amounts. Hue turns around the colour circle (exact: 255 is a
// whole turn; percent: 100 is half a turn); saturation and luminance are clamped to 0..255
// (exact) or scaled (percent). Grays have no hue and keep a saturation of 0, so a gray image
// stays gray and only its luminance changes. Alpha is kept.
Result<Image> adjustHslImage(const Image& image, const std::array<double, 3>& amounts,
                             AdjustMode mode, ProgressReporter& progress);

// Maps the alpha channel through a table of 256 entries; 16-bit alpha is mapped between the
// table's entries, and the inverting table (255 - i) maps it exactly to 65535 - a. An image
// without alpha is returned as it is.
Result<Image> alphaTableImage(const Image& image, const std::array<quint8, 256>& table,
                              ProgressReporter& progress);

}  // namespace quarzo
