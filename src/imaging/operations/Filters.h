#pragma once

#include "core/Error.h"
#include "imaging/Color.h"
#include "imaging/operations/OperationGroup.h"

#include <QString>

#include <optional>
#include <vector>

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
    Status Negative(const std::optional<Color>& color = std::nullopt, const QString& undoText = {});

    // Tonal adjustments (details in operations/filters/AdjustmentImages.h). Parameters that
    // change nothing (intensity 0, brightness and contrast 0, ...) record no undo step.
    Status intensity(int amount, const QString& undoText = {});
    // Threshold on the 8-bit scale; 0 means mid-gray.
    Status solarize(int threshold, const QString& undoText = {});
    Status brightnessContrast(int brightness, int contrast, bool aroundMidGray,
                              const QString& undoText = {});
    Status autoBrightness(quint8 low, quint8 high, bool distribute, const QString& undoText = {});
    Status twoTone(const Color& color, const QString& undoText = {});

    // Colour adjustments.
    Status saturation(double level, const QString& undoText = {});
    Status tint(int amount, const QString& undoText = {});
    Status colorize(const Color& color, bool useHue, bool useSaturation, bool useLuminance,
                    const QString& undoText = {});

    // Neighbourhood and block filters.
    Status EdgeDetection(int amount, const QString& undoText = {});
    Status emboss(int angle, int depth, int offset, bool asTexture, const QString& undoText = {});
    // matrix[i][j]: column i, row j. The undo text doubles as the step's description.
    Status convolve(const std::vector<std::vector<double>>& matrix, double divisor, double bias,
                    const QString& undoText = {});
    Status mosaic(int width, int height, int channelMask, const QString& undoText = {});
    Status halftone(int dotSize, bool smooth, const QString& undoText = {});
    Status vibration(int amount, const QString& undoText = {});
};

}  // namespace quarzo
