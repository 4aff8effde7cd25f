#pragma once

#include "core/Error.h"
#include "imaging/Color.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

#include <vector>

namespace quarzo {

// More pixel work of the Filters group, under the same rules as FilterImages.h: a new image is
// returned and the source kept; bands of rows over the thread pool with the same result for any
// number of threads; alpha untouched; 16-bit gray computed on its 16-bit samples, with values
// given on the 8-bit scale (offsets, thresholds, colours) multiplied by 257; point operations on
// palette images change the palette only. Invalid arguments give imaging_errors::kInvalidValue.

// ---- Point operations -------------------------------------------------------------------

// v + amount (8-bit scale) per channel, clamped. 0 changes nothing.
Result<Image> intensityImage(const Image& image, int amount, ProgressReporter& progress);

// Samples at or above the threshold (8-bit scale, 0 meaning 128) become max - v, the others stay.
// Threshold 0..255.
Result<Image> solarizeImage(const Image& image, int threshold, ProgressReporter& progress);

// Brightness and contrast, each -100..100: out = pivot + f * (v - pivot) + brightness * max / 100
// with f = ((100 + contrast) / 100)^2 (0 at -100, 1 at 0, 4 at +100, no pole). The pivot is
// mid-gray when `aroundMidGray`, else the mean luma of the image. 0 and 0 change nothing.
Result<Image> brightnessContrastImage(const Image& image, int brightness, int contrast,
                                      bool aroundMidGray, ProgressReporter& progress);

// Automatic brightness. The luma histogram (64-bit counts) gives the points below which 0.5 %
// and above which 0.5 % of the pixels lie; one linear mapping for all channels sends them to
// `low` and `high` (8-bit scale), so hues are kept. With `distribute` the histogram is
// equalised into low..high instead. low > high is an error; an image of one value is returned
// unchanged (nothing to stretch).
Result<Image> autoBrightnessImage(const Image& image, int low, int high, bool distribute,
                                  ProgressReporter& progress);

// Two tones: pixels whose luma is below mid-gray become black, the others `color` (alpha of
// the colour unused). A gray image with a colour that is not a gray becomes RGB: the result has
// colour.
Result<Image> twoToneImage(const Image& image, const Color& color, ProgressReporter& progress);

// ---- Colour operations -----------------------------------------------------------------

// out = Y + level * (c - Y) per channel with Rec. 601 luma Y: 1 changes nothing, 0 gives gray,
// above 1 strengthens the colours. The level is clamped to -1000..1000 first. Gray images have
// no colour to change and are returned as they are.
Result<Image> saturationImage(const Image& image, double level, ProgressReporter& progress);

// Rotates every hue by amount * 1.8 degrees (100 = half the circle), keeping saturation and
// lightness (HSL). Grays have no hue and stay.
Result<Image> tintImage(const Image& image, int amount, ProgressReporter& progress);

// Replaces the hue, saturation and/or lightness (HSL) of every pixel with those of `color`.
// Replacing hue or saturation makes colour, so a gray image becomes RGB (RGBA with alpha); with
// lightness alone it stays gray. Nothing chosen changes nothing.
Result<Image> colorizeImage(const Image& image, const Color& color, bool useHue, bool useSaturation,
                            bool useLuminance, ProgressReporter& progress);

// ---- Neighbourhood operations ---------------------------------------------------------
// Palette and 1-bit images are first converted as for the other neighbourhood filters.
// Beyond the border the image is mirrored.

// Sobel gradient magnitude per channel, times amount / 25, clamped. Amount 0..1000.
Result<Image> edgeDetectionImage(const Image& image, int amount, ProgressReporter& progress);

// Emboss: mid-gray + (v(p + d) - v(p - d)) * depth / 10 per channel, d being `offset` pixels in
// the direction `angle` (degrees, counter-clockwise from the right, y growing downwards). With
// `asTexture` the difference is added to the image itself instead of to mid-gray. Offsets are
// clamped to 0..1024 and depths to -1000..1000.
Result<Image> embossImage(const Image& image, int angle, int depth, int offset, bool asTexture,
                          ProgressReporter& progress);

// General convolution: matrix[i][j] weighs the pixel at column offset i - columns / 2 and row
// offset j - rows / 2 (every inner vector has the same length). out = sum / divisor + bias
// (bias on the 8-bit scale), clamped; a divisor of 0 counts as 1. At most 31 x 31.
Result<Image> convolveImage(const Image& image, const std::vector<std::vector<double>>& matrix,
                            double divisor, double bias, ProgressReporter& progress);

// Mosaic: blocks of width x height pixels from the top left (blocks below 1 count as 1) take the
// mean of their pixels (64-bit sums) in the channels of `channelMask` (bit 0 red, bit 1 green,
// bit 2 blue); the other channels stay. A gray image keeps its type with mask 0 or 7; other
// masks treat channels apart and so give colour (RGB). Mask 0..7.
Result<Image> mosaicImage(const Image& image, int width, int height, int channelMask,
                          ProgressReporter& progress);

// Halftone per channel: cells of dotSize x dotSize pixels (below 1 counts as 1) each hold a
// round dark dot whose area is the darkness of the cell's mean; inside the dot 0, outside the
// maximum. `smooth` blends the dot's rim over one pixel.
Result<Image> halftoneImage(const Image& image, int dotSize, bool smooth,
                            ProgressReporter& progress);

// Vibration: each pixel takes the pixel up to r = ceil(amount * 4 / 100) away in each
// direction, chosen by a hash of its position and a fixed seed (the same result for any thread
// count; mirrored at the border). Amount 0..1000; 0 changes nothing.
Result<Image> vibrationImage(const Image& image, int amount, ProgressReporter& progress);

}  // namespace quarzo
