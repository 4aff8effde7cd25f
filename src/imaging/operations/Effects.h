#pragma once

#include "core/Error.h"
#include "imaging/Color.h"
#include "imaging/operations/OperationGroup.h"

#include <QString>

#include <optional>

namespace quarzo {

// Geometric transforms and effects of the current image. Each call is one undoable change (see
// ImagingObject for the undo text) and goes through ImagingObject::applyToImage.
class Effects : public OperationGroup {
  public:
    using OperationGroup::OperationGroup;

    // 0 mirrors left to right (horizontal), 1 top to bottom (vertical).
    Status flip(int direction, const QString& undoText = {});
    // Resamples to width x height with one of the 22 method codes (0 bilinear, 1 bicubic,
    // 2 nearest, 3 area averaging, 4 default, 5..21 filter kernels). Height 0 keeps the
    // proportions.
    Status Resize(int width, int height, int method, const QString& undoText = {});
    // Rotates by `angle` degrees; multiples of 90 are exact, other angles are interpolated on a
    // canvas holding the whole rotated image, filled with `background` (transparent black
    // when none is given).
    Status rotate(double angle, const std::optional<Color>& background = std::nullopt, int mode = 0,
                  const QString& undoText = {});
    // Replaces the colours within `tolerance` percent of `from` by `to`; with `keepOpacity`
    // false the replaced pixels of an image with alpha become transparent.
    Status replaceColor(const Color& from, const Color& to, double tolerance, bool keepOpacity,
                        const QString& undoText = {});
    // A width x height canvas filled with `fill`, the image placed at (offsetX, offsetY).
    Status canvasResize(int width, int height, const Color& fill, int offsetX, int offsetY,
                        const QString& undoText = {});
    Status bevel(int size, int leftPercent, int topPercent, int rightPercent, int bottomPercent,
                 double smoothness, const QString& undoText = {});
    Status crackle(int depth, int mode, const QString& undoText = {});
    // Without a colour the default shadow (black, half opaque).
    Status DropShadow(int offsetX, int offsetY, const std::optional<Color>& colour,
                      double blurLevel, bool enlarge, const QString& undoText = {});
    // Styles: 0 linear, 1 radial, 2 zoom.
    Status motionBlur(double distance, int offset, double angle, int style,
                      const QString& undoText = {});
    // Filters: 0 arithmetic mean, 1 minimum, 2 maximum, 3 geometric mean, 4 Yp mean.
    Status stipple(int size, int filter, bool filterFirst, const QString& undoText = {});
};

}  // namespace quarzo
