#pragma once

#include "core/Error.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

namespace quarzo {

// Mirrors an image: direction 0 left to right (horizontal), 1 top to bottom (vertical). Every
// type keeps its type, palette and depth. Any other direction is an error numbered 380.
Result<Image> flipImage(const Image& image, int direction, ProgressReporter& progress);

// Mirrors an image top to bottom where its pixels are, exchanging rows; the pixels are copied
// first if another image shares them.
void flipTopToBottomInPlace(Image& image);

}  // namespace quarzo
