#pragma once

#include "core/Error.h"
#include "imaging/Progress.h"

#include <QImage>
#include <QString>

namespace quarzo::geometry {

// The lossless rearrangements of an image: every pixel moves, none changes. Quarter turns are
// clockwise as the image is seen on screen (y pointing down).
enum class PixelMove {
    MirrorLeftRight,
    MirrorTopBottom,
    QuarterTurn,       // 90 degrees clockwise
    HalfTurn,          // 180 degrees
    ThreeQuarterTurn,  // 270 degrees clockwise, that is 90 counter-clockwise
};

// The moved pixels in a pooled image of the same format (and palette); any storage format of
// the engine (1, 8, 16, 32 or 64 bits per pixel). Errors and cancellation name `source`.
Result<QImage> movePixels(const QImage& image, PixelMove move, ProgressReporter& progress,
                          const QString& source);

}  // namespace quarzo::geometry
