#pragma once

#include "core/Error.h"
#include "imaging/Color.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

#include <optional>

namespace quarzo {

// The pixel work of the Filters group, as plain functions of an image. Each returns a new image
// (its buffer from PixelMemory) and leaves the source untouched; rows are spread over the thread
// pool in bands that do not overlap, so the result is the same for any number of threads. A
// cancelled run returns the error numbered imaging_errors::kCancelled. Attributes (name, origin,
// metadata) are kept.
//
// Image types:
// - 16-bit gray stays 16-bit and is computed on its 16-bit samples.
// - Alpha is never changed; only the colour (or gray) channels are filtered.
// - Tonal filters (gamma, negative) change the palette of 1-bit and palette images: exact, and
//   the indices stay as they are.
// - Neighbourhood filters (sharpen, soften, despeckle) make new values that a palette cannot
//   hold, so 1-bit and palette images are first converted: to 8-bit gray when every palette
//   entry is a gray and no entry is transparent, otherwise to RGB (RGBA for palettes with alpha).

// Gamma correction: out = max * (in / max)^(1 / gamma) per channel, through a table of every
// sample value (rounded to nearest). Gamma above 1 brightens the mid-tones, below 1 darkens them;
// 0 and the maximum stay where they are and gamma 1 changes nothing. Gamma must be a finite
// number above 0 (else error imaging_errors::kInvalidValue).
Result<Image> gammaImage(const Image& image, double gamma, ProgressReporter& progress);
// The same on the image's own pixels where the samples map one to one (RGB, RGBA, 8-bit gray);
// other types get new pixels. It cannot be cancelled.
Status gammaImageInPlace(Image& image, double gamma);

// Negative. Without a colour: max - v per channel (255 - v, 65535 - v for 16-bit gray). With a
// colour c: c * (max - v) / max per channel (rounded), so black becomes c and white becomes
// black; white gives the plain negative. The colour's alpha is not used. A gray image with a
// colour that is not a gray becomes RGB (RGBA when it had alpha): the result is coloured.
Result<Image> negativeImage(const Image& image, const std::optional<Color>& color,
                            ProgressReporter& progress);

// Unsharp masking: out = v + amount% * (v - blur(v)) per channel, clamped to the sample range.
// `size` is the side of the square neighbourhood of the blur: an odd number from 3 to 9. With
// `weighted` the blur weighs the neighbours by their distance from the centre (binomial
// weights, 1 2 1 for size 3); without it every neighbour counts the same (box mean). Amount is
// 0..1000 percent, 0 changes nothing. Outside these ranges: error imaging_errors::kInvalidValue.
// Results are rounded to nearest. Beyond the border the image is mirrored (the border pixel not
// repeated), as for every neighbourhood filter.
Result<Image> sharpenImage(const Image& image, int amount, int size, bool weighted,
                           ProgressReporter& progress);

// Smoothing: out = v + amount% * (blur(v) - v) with the 3x3 binomial blur (weights 1 2 1), so
// 100 is the full blur and 0 changes nothing. Amount 0..100, else imaging_errors::kInvalidValue.
Result<Image> softenImage(const Image& image, int amount, ProgressReporter& progress);

// Removes specks: a sample that is strictly brighter than all eight neighbours or strictly
// darker than all of them is replaced by the median of its 3x3 neighbourhood; every other sample
// is kept, so edges, lines and texture survive. Per channel; a speck on the border counts too.
Result<Image> despeckleImage(const Image& image, ProgressReporter& progress);

}  // namespace quarzo
