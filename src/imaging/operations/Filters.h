#pragma once

#include "core/Error.h"
#include "imaging/Color.h"
#include "imaging/operations/OperationGroup.h"

#include <QString>

#include <optional>

namespace quarzo {

// Tonal and neighbourhood filters of the current image. Each call is one undoable change (see
// ImagingObject for the undo text) and goes through ImagingObject::applyToImage.
class Filters : public OperationGroup {
  public:
    using OperationGroup::OperationGroup;

    // Gamma correction: above 1 brightens the mid-tones, below 1 darkens them, 1 changes nothing.
    Status gamma(double gamma, const QString& undoText = {});
    // Unsharp sharpening with an amount in percent; `size` and `flag` tune the kernel.
    Status sharpen(int amount, int size, bool flag, const QString& undoText = {});
    // Smoothing with an amount in percent.
    Status soften(int amount, const QString& undoText = {});
    // Removes isolated specks (salt-and-pepper noise).
    Status despeckle(const QString& undoText = {});
    // Without a colour the plain negative; with one, the negative taken against that colour
    // (white gives the plain negative).
    Status Negative(const std::optional<Color>& color = std::nullopt,
                    const QString& undoText = {});
};

}  // namespace quarzo
