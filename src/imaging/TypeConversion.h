#pragma once

#include "core/Error.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

namespace quarzo {

// Converts an image to another type, keeping its attributes (name, origin, metadata).
//
// - Colour to gray uses BT.601 luma, computed on 16-bit samples; gray to colour copies the
//   gray into the three channels. 16-bit gray survives every conversion that keeps 16 bits.
// - Alpha is kept by the types that hold it and dropped by the others (colours stay as they are,
//   not composited).
// - To 1 bit: luma of 50 % and above is white (palette: black, white).
// - To a palette: an exact palette when the image has at most 256 colours, otherwise Qt's
//   quantiser. Palette to palette keeps the indices.
//
// Converting to the type the image has returns it unchanged and sharing its pixels. Progress
// between 1 and 99 goes to `progress`; a cancelled conversion returns the error numbered
// errors::kIgnored.
Result<Image> convertImageType(const Image& image, ImageType target,
                               ProgressReporter* progress = nullptr);

}  // namespace quarzo
