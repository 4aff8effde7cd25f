#pragma once

#include "core/Error.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

#include <QImage>

#include <optional>

namespace quarzo::geometry {

// Pixels whose channels can be interpolated one by one, for the operations that compute new
// pixels from weighted neighbours (resampling, rotation by any angle):
// - 8-bit gray (Grayscale8), 16-bit gray (Grayscale16), RGB (RGB32) as they are;
// - RGBA and 16-bit gray with alpha as 16-bit RGBA (RGBA64) with the colour premultiplied by
//   alpha, so that transparent pixels, whatever colour they hold, add nothing to their
//   neighbours (no dark or coloured fringes along transparent edges). 16 bits keep the colour of
//   8-bit RGBA exact through the round trip, down to small alphas;
// - palette and 1-bit images converted first: a weighted mean of palette indices means
//   nothing. Palettes with alpha become RGBA; palettes whose entries are all opaque grays
//   become 8-bit gray unless `extra` (a colour the result must be able to show, such as a
//   background) is not gray; the others become RGB.
struct Interpolable {
    QImage pixels;
    ImageType resultType = ImageType::Rgb24;
    bool premultiplied = false;
};

Result<Interpolable> interpolable(const Image& image, const QString& source,
                                  const std::optional<Color>& extra = std::nullopt);

// The raw pixel (in the format of `kind.pixels`) that a background colour is: luma for gray
// types, premultiplied where there is alpha. No colour: transparent black where the result
// type has alpha, opaque black otherwise. The colour's alpha is ignored by types without alpha.
quint64 backgroundSample(const Interpolable& kind, const std::optional<Color>& background);

// The interpolated pixels (in the format of `kind.pixels`) as the image of the result type.
Result<Image> interpolatedImage(const Image& original, const Interpolable& kind, QImage pixels,
                                const QString& source);

}  // namespace quarzo::geometry
