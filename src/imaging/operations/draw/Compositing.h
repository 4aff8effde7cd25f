#pragma once

#include "core/Error.h"
#include "imaging/Image.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

class QPainter;

namespace quarzo {

// Renders `painting` (in image coordinates, with an opaque pen and brush of the painter's
// choosing) as 8-bit coverage over `bounds`, and lays `color` with opacity `alpha` (0..255)
// through that coverage over a copy of `image`, at the image's own depth: gray types take the
// colour's gray level (x 257 at 16 bits), alpha types combine their alpha with "over". Palette
// and 1-bit images go through RGB and come back to their type. Only `bounds` is rendered and
// touched, in bands of rows spread over the thread pool; hatch patterns are anchored to the
// image's origin, so a pattern does not depend on the area drawn.
Result<Image> compositeDrawing(const Image& image, const QRect& bounds, bool antialias,
                               const std::function<void(QPainter&)>& painting, const QColor& color,
                               int alpha);

// Lays `overlay` over a copy of `image` with its top-left pixel at `at`, by the overlay's own
// alpha ("over"), at the image's own depth. The parts outside the image are dropped.
Result<Image> compositeImage(const Image& image, const Image& overlay, QPoint at);

}  // namespace quarzo
