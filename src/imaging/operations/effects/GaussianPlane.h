#pragma once

#include <vector>

namespace quarzo::effect_pixels {

// The radii of three box blurs in a row that together come close to a Gaussian of `sigma`
// (sizes chosen so that their variances add up to sigma^2); all 0 for sigma 0.
std::vector<int> gaussianBoxRadii(double sigma);

// Blurs a plane of width x height values in place with the three boxes of `sigma`, each a
// running sum, so the cost per value does not depend on sigma. Beyond the plane the values are 0.
void gaussianBlurPlane(std::vector<float>& plane, int width, int height, double sigma);

// The same blur along one line of values.
void gaussianBlurLine(std::vector<float>& line, double sigma);

}  // namespace quarzo::effect_pixels
