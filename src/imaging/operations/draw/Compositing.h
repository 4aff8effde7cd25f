#pragma once

#include "core/Error.h"
#include "imaging/Image.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

class QPainter;

namespace quarzo {

// A drawing rendered as 8-bit coverage over a rectangle of an image: `coverage` (the alpha of a
// premultiplied ARGB image) says how much of each pixel of `area` the drawing covers.
struct CoverageMask {
    QRect area;  // image pixels, inside the image
    QImage coverage;

    bool isEmpty() const { return area.isEmpty(); }
};

// Renders `painting` (in image coordinates, in an opaque colour of the painter's choosing)
// over `bounds` clipped to an image of `imageSize`. Hatch patterns are anchored to the image's
// origin, so that a pattern does not depend on the rectangle that was touched.
CoverageMask renderCoverage(const QRect& bounds, QSize imageSize, bool antialias,
                            const std::function<void(QPainter&)>& painting);

// Lays `color` with opacity `alpha` (0..255) through the mask over a copy of `image`, at the
// image's own depth: gray types take the colour's gray level (x 257 at 16 bits), alpha types
// combine their alpha with "over". Palette and 1-bit images go through RGB and come back to
// their type. Only the mask's area is touched.
Result<Image> compositeColor(const Image& image, const CoverageMask& mask, const QColor& color,
                             int alpha);

// Lays `overlay` over a copy of `image` with its top-left pixel at `at`, by the overlay's own
// alpha ("over"), at the image's own depth. The parts outside the image are dropped.
Result<Image> compositeImage(const Image& image, const Image& overlay, QPoint at);

}  // namespace quarzo
