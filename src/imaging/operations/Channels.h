#pragma once

#include "core/Error.h"
#include "imaging/operations/OperationGroup.h"

#include <QString>

#include <array>

namespace quarzo {

// Channel-wise adjustments (RGBA and HSL amounts, alpha lookup tables). Each call is one
// undoable change (see ImagingObject for the undo text); a call that changes nothing (all
// amounts 0, an alpha table on an image without alpha) records no step.
class Channels : public OperationGroup {
  public:
    using OperationGroup::OperationGroup;

    // Adds the amounts (8-bit scale) to red, green, blue and alpha.
    Status AdjustRGBA(int red, int green, int blue, int alpha, const QString& undoText = {});
    // Scales red, green, blue and alpha by (1 + percent / 100).
    Status AdjustRGBAPercent(double red, double green, double blue, double alpha,
                             const QString& undoText = {});
    // Turns the hue (255 a whole turn) and adds to saturation and luminance (0..255).
    Status AdjustHSL(int hue, int saturation, int luminance, const QString& undoText = {});
    // Turns the hue by percent / 100 of half a turn and scales saturation and luminance by
    // (1 + percent / 100).
    Status AdjustHSLPercent(double hue, double saturation, double luminance,
                            const QString& undoText = {});
    // Maps the alpha channel through `table`.
    Status AlphaLUT(const std::array<quint8, 256>& table, const QString& undoText = {});
};

}  // namespace quarzo
