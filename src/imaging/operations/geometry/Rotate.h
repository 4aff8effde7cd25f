#pragma once

#include "core/Error.h"
#include "imaging/Color.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

#include <QSize>

#include <optional>

namespace quarzo {

// Rotates an image by `angle` degrees, clockwise as seen on screen (negative angles turn
// counter-clockwise).
//
// - Multiples of 90 degrees (-90, 450 ...) move pixels without changing any: every type keeps
//   its type and palette. 0 and 360 give the image back as it is.
// - Any other angle (mode 0, the only mode): each pixel of a canvas that holds the whole
//   rotated image is interpolated bilinearly from the four source pixels around its place;
//   the canvas outside the image is `background`. With no background, images without alpha
//   get black and images with alpha transparent black. A background's alpha only counts for
//   types with alpha; gray types take its luma. Palette and 1-bit images become 8-bit gray, RGB
//   or RGBA first, as the interpolated colours and the background need not be in the palette
//   (see Interpolable.h); 16-bit gray stays 16-bit.
//
// A mode other than 0, or an angle that is not a finite number, is an error numbered 380.
Result<Image> rotateImage(const Image& image, double angle, const std::optional<Color>& background,
                          int mode, ProgressReporter& progress);

// The canvas of a rotation by a non-right angle: the smallest whole-pixel size holding the
// rotated image.
QSize rotatedCanvasSize(QSize size, double angle);

}  // namespace quarzo
