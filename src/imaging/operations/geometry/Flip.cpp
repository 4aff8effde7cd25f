#include "imaging/operations/geometry/Flip.h"

#include "imaging/operations/geometry/GeometryImages.h"
#include "imaging/operations/geometry/PixelMoves.h"

namespace quarzo {

Result<Image> flipImage(const Image& image, int direction, ProgressReporter& progress) {
    const QString source = QStringLiteral("Flip");
    if (direction != 0 && direction != 1)
        return geometry::invalidValue(
            QStringLiteral("Invalid flip direction %1 (0 horizontal, 1 vertical)").arg(direction),
            source);
    const auto move = direction == 0 ? geometry::PixelMove::MirrorLeftRight
                                     : geometry::PixelMove::MirrorTopBottom;
    Result<QImage> moved = geometry::movePixels(image.pixels(), move, progress, source);
    if (!moved)
        return moved.error();
    return geometry::withPixels(image, std::move(moved).value(), image.type());
}

}  // namespace quarzo
