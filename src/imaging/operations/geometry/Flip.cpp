/*
 * flipImage checks the direction, turns it into a mirror move for movePixels and wraps the moved
 * pixels in a copy of the image with its own type. flipTopToBottomInPlace instead swaps rows
 * within the image's own buffer.
 */
#include "imaging/operations/geometry/Flip.h"

#include "imaging/operations/geometry/GeometryImages.h"
#include "imaging/operations/geometry/PixelMoves.h"
#include "imaging/RowBands.h"

#include <cstring>
#include <vector>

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

void flipTopToBottomInPlace(Image& image) {
    QImage& pixels = image.changeablePixels();
    const int height = pixels.height();
    // The buffer is taken once: bits() detaches and is not for several threads.
    uchar* const bits = pixels.bits();
    const qsizetype stride = pixels.bytesPerLine();
    // Only the top height / 2 rows are walked, each swapped with its mirror: with height 5, rows 0
    // and 1 trade with rows 4 and 3, and the middle row 2 stays.
    forEachRowBand(height / 2, [&](int first, int end) {
        // Each band gets its own spare row, so bands running at once do not share it.
        std::vector<uchar> spare(static_cast<std::size_t>(stride));
        for (int y = first; y < end; ++y) {
            uchar* top = bits + y * stride;
            uchar* bottom = bits + (height - 1 - y) * stride;
            std::memcpy(spare.data(), top, spare.size());
            std::memcpy(top, bottom, spare.size());
            std::memcpy(bottom, spare.data(), spare.size());
        }
    });
}

}  // namespace quarzo
