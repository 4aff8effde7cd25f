/*
 * Builds the pixel lines of a direction: the faster-moving axis becomes the major one, and each
 * major index gets its rounded offset across it, a slope of at most one.
 */
#include "imaging/operations/effects/LineFamily.h"

#include "imaging/PixelMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarzo::effect_pixels {

LineFamily linesOf(double angle, int width, int height) {
    const double radians = radiansOf(angle);
    const double dx = std::cos(radians);
    const double dy = -std::sin(radians);  // 90 degrees points up the screen
    LineFamily family;
    family.alongX = std::abs(dx) >= std::abs(dy);
    const int major = family.alongX ? width : height;
    const int minor = family.alongX ? height : width;
    const double slope = family.alongX ? dy / dx : dx / dy;
    family.shift.resize(size_t(major));
    for (int i = 0; i < major; ++i)
        family.shift[size_t(i)] = int(std::lround(i * slope));
    const auto [low, high] = std::minmax_element(family.shift.begin(), family.shift.end());
    family.firstLine = -*high;
    family.lineCount = minor - *low - family.firstLine;
    return family;
}

}  // namespace quarzo::effect_pixels
