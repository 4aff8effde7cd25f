#pragma once

#include "core/Error.h"
#include "imaging/Color.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

#include <optional>

namespace quarzo {

// The pixel work of the Effects group, as plain functions of an image. Each returns a new image
// and leaves the source untouched; rows are spread over the thread pool in fixed bands, so the
// result is the same for any number of threads, and random-looking patterns come from a hash of
// the position and a fixed seed. 1-bit and palette images are first converted (see
// effect_pixels::workingImage); 16-bit gray stays 16-bit with colours and 8-bit amounts scaled
// by 257; alpha is kept unless the effect is about transparency. A cancelled run returns the
// error numbered imaging_errors::kCancelled.

// Puts the image at (offsetX, offsetY) of a width x height canvas filled with `fill` (its alpha
// counts for images with alpha; gray images take its luma). Parts beyond the canvas are cut.
// Sizes outside 1..32767 or above 2^28 pixels: error 380.
Result<Image> canvasResizeImage(const Image& image, int width, int height, const Color& fill,
                                int offsetX, int offsetY, ProgressReporter& progress);

// Replaces the pixels within `tolerance` (0..100, percent of the channel range) of `from`,
// measured as the largest difference of red, green and blue, by `to`. With `keepOpacity` false
// the replaced pixels of an image with alpha also become fully transparent; an image without
// alpha gains none. A gray image becomes RGB when `to` is not a gray.
Result<Image> replaceColorImage(const Image& image, const Color& from, const Color& to,
                                double tolerance, bool keepOpacity, ProgressReporter& progress);

// Bevel: bands of `size` pixels along the four sides (the nearest side wins in the corners)
// whose brightness is multiplied by the side's percentage; the inner part of a band, `smoothness`
// / 500 of its width (0..500), fades to the unchanged picture. The size is bounded by half the
// smaller side.
Result<Image> bevelImage(const Image& image, int size, int leftPercent, int topPercent,
                         int rightPercent, int bottomPercent, double smoothness,
                         ProgressReporter& progress);

// Crackle: a network of fine cracks (the borders of irregular cells) darkened by `depth`
// percent (0..100). Modes 0..4 choose the cell size, from fine to coarse.
Result<Image> crackleImage(const Image& image, int depth, int mode, ProgressReporter& progress);

// Drop shadow: the image over its shadow, moved by (offsetX, offsetY). The shadow has the
// image's outline (its alpha, or its rectangle) in `colour` (default black at half opacity, the
// colour's alpha being the opacity), blurred by a Gaussian of sigma = blurLevel / 255 * 8
// pixels. `enlarge` grows the canvas to hold the offset and blurred shadow (3 sigma);
// otherwise the size stays. The result has alpha: RGBA, or 16-bit gray with alpha.
Result<Image> dropShadowImage(const Image& image, int offsetX, int offsetY,
                              const std::optional<Color>& colour, double blurLevel, bool enlarge,
                              ProgressReporter& progress);

// Motion blur. Style 0 linear: the mean of the samples every `offset` pixels along the direction
// `angle` (degrees, 0 to the right, 90 up) over `distance` pixels centred on the pixel. Style 1
// radial: a spin around the centre, the image's corners moving by `distance` pixels. Style 2 zoom:
// a streak towards the centre of `distance` pixels at the corners, shorter nearer the centre.
// The distance is bounded by the image's diagonal and an offset below 1 counts as 1; the cost
// per pixel does not grow with them.
Result<Image> motionBlurImage(const Image& image, double distance, int offset, double angle,
                              int style, ProgressReporter& progress);

// Stipple: a neighbourhood filter over a square of side size / 10 * 2 + 1 (0 arithmetic mean,
// 1 minimum, 2 maximum, 3 geometric mean, 4 Yp mean, the power mean with p = 2) and dots spread
// by a hash of the position that darken about one pixel in eight to half its value; with
// `filterFirst` the filter runs before the dots are set, otherwise after.
Result<Image> stippleImage(const Image& image, int size, int filter, bool filterFirst,
                           ProgressReporter& progress);

}  // namespace quarzo
