#pragma once

#include <vector>

namespace quarzo::effect_pixels {

// The digital lines of a direction: along the major axis every pixel of a line lies one step
// further; across it, line k holds the pixel at shift[i] + k. Lines of consecutive k never share
// a pixel and together cover the image.
struct LineFamily {
    bool alongX = true;
    std::vector<int> shift;  // per major-axis index
    int firstLine = 0;
    int lineCount = 0;
};

// The lines at `angle` degrees (counter-clockwise, 90 pointing up the screen) over an image of
// width x height pixels.
LineFamily linesOf(double angle, int width, int height);

}  // namespace quarzo::effect_pixels
