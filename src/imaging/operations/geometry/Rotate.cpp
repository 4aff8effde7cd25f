#include "imaging/operations/geometry/Rotate.h"

#include "imaging/PixelMath.h"

#include "imaging/ImageLimits.h"
#include "imaging/operations/geometry/FreeRotation.h"
#include "imaging/operations/geometry/GeometryImages.h"
#include "imaging/operations/geometry/Interpolable.h"
#include "imaging/operations/geometry/PixelMoves.h"

#include <cmath>
#include <numbers>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("Rotate");

// The exact rearrangement of an angle that is a whole number of quarter turns.
std::optional<geometry::PixelMove> quarterTurnOf(double angle) {
    const double turned = std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0);
    if (turned == 90.0)
        return geometry::PixelMove::QuarterTurn;
    if (turned == 180.0)
        return geometry::PixelMove::HalfTurn;
    if (turned == 270.0)
        return geometry::PixelMove::ThreeQuarterTurn;
    return std::nullopt;
}

bool isWholeTurn(double angle) {
    return std::fmod(angle, 360.0) == 0.0;
}

}  // namespace

QSize rotatedCanvasSize(QSize size, double angle) {
    const double radians = radiansOf(angle);
    const double c = std::abs(std::cos(radians));
    const double s = std::abs(std::sin(radians));
    // The tolerance keeps sizes that are whole up to rounding from gaining a pixel.
    // A thousandth of a pixel is far below anything visible, and large enough that an angle a
    // hair away from a quarter turn (90.0000001) on the largest image adds no seam.
    constexpr double kTolerance = 1e-3;
    return QSize(int(std::ceil(size.width() * c + size.height() * s - kTolerance)),
                 int(std::ceil(size.width() * s + size.height() * c - kTolerance)));
}

Result<Image> rotateImage(const Image& image, double angle, const std::optional<Color>& background,
                          int mode, ProgressReporter& progress) {
    if (mode != 0)
        return geometry::invalidValue(QStringLiteral("Invalid rotation mode %1").arg(mode),
                                      kSource);
    if (!std::isfinite(angle))
        return geometry::invalidValue(QStringLiteral("Invalid rotation angle"), kSource);
    if (isWholeTurn(angle))
        return image;
    if (const std::optional<geometry::PixelMove> move = quarterTurnOf(angle)) {
        Result<QImage> moved = geometry::movePixels(image.pixels(), *move, progress, kSource);
        if (!moved)
            return moved.error();
        return geometry::withPixels(image, std::move(moved).value(), image.type());
    }

    const QSize canvas = rotatedCanvasSize(image.pixels().size(), angle);
    if (Status s = checkResultSize(canvas.width(), canvas.height(), kSource); !s)
        return s.error();
    Result<geometry::Interpolable> source = geometry::interpolable(image, kSource, background);
    if (!source)
        return source.error();
    Result<QImage> rotated =
        geometry::rotateFreely(source->pixels, angle, canvas,
                               geometry::backgroundSample(*source, background), progress, kSource);
    if (!rotated)
        return rotated.error();
    return geometry::interpolatedImage(image, *source, std::move(rotated).value(), kSource);
}

}  // namespace quarzo
