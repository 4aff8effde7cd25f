#pragma once

#include "core/Error.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

#include <QSize>

namespace quarzo {

// The size a resize to (width, height) gives an image of `current` size: a height of 0 keeps
// the proportions (height = width * H / W rounded, at least 1), and so does a width of 0 with a
// height given. Both 0, or any negative size, is an error numbered 380.
Result<QSize> resizedSize(QSize current, int width, int height);

// Resamples an image to (width, height) (see resizedSize) with a method code 0..21:
// 0 bilinear, 1 bicubic, 2 nearest, 3 area averaging, 4 default, 5..21 filter kernels (see
// ResampleKernels.cpp). Two separable passes, parallel over rows, the same result whatever the
// number of threads. Nearest keeps every type with its palette; the other methods keep gray,
// 16-bit gray (computed at 16 bits), RGB and RGBA, weigh colours by their alpha, and turn
// palette and 1-bit images into 8-bit gray, RGB or RGBA (see Interpolable.h). Another method
// code is an error numbered 380.
Result<Image> resizeImage(const Image& image, int width, int height, int method,
                          ProgressReporter& progress);

}  // namespace quarzo
