// Operations on the colour of whole pixels: saturation, hue rotation (tint) and colourise. They
// work on RGB pixels in floating point through the row kernels of ColourKernels.h, one pixel at
// a time, so bands give the same result on any thread.

#include "imaging/operations/filters/AdjustmentImages.h"
#include "imaging/operations/filters/ColourKernels.h"
#include "imaging/operations/filters/ColourPixels.h"
#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/ToneMaps.h"

#include <algorithm>
#include <cmath>

namespace quarzo {

namespace {

using namespace filter_pixels;

bool isGray(const Image& image) {
    return image.type() == ImageType::Gray8 || image.type() == ImageType::Gray16Alpha;
}

}  // namespace

Result<Image> saturationImage(const Image& image, double level, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Saturation");
    if (std::isnan(level))
        return invalidValueError(QStringLiteral("Saturation level is not a number"), source);
    if (isGray(image))
        return image;  // no colour to strengthen or weaken
    const float s = float(std::clamp(level, -1000.0, 1000.0));
    return mapColourRows(
        image,
        [s](const QRgb* in, QRgb* out, qsizetype count) {
            colour_kernels::saturate(in, out, count, s);
        },
        progress, source);
}

Result<Image> tintImage(const Image& image, int amount, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Tint");
    if (isGray(image))
        return image;  // grays have no hue
    // amount * 1.8 degrees in sixths of the circle, whole turns dropped, 0..6.
    double turn = std::fmod(double(amount) * 1.8, 360.0);
    if (turn < 0)
        turn += 360.0;
    const float shift = float(turn / 60.0);
    return mapColourRows(
        image,
        [shift](const QRgb* in, QRgb* out, qsizetype count) {
            colour_kernels::rotateHue(in, out, count, shift);
        },
        progress, source);
}

Result<Image> colorizeImage(const Image& image, const Color& color, bool useHue, bool useSaturation,
                            bool useLuminance, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Colorize");
    if (!useHue && !useSaturation && !useLuminance)
        return image;
    colour_kernels::HslTarget target =
        colour_kernels::hslOf(std::clamp(color.red, 0, 255), std::clamp(color.green, 0, 255),
                              std::clamp(color.blue, 0, 255));
    target.useHue = useHue;
    target.useSaturation = useSaturation;
    target.useLightness = useLuminance;
    if (isGray(image) && !useHue && !useSaturation) {
        // Lightness alone keeps a gray image gray: every sample becomes the colour's lightness.
        const float lightness = target.lightness;
        ToneMap tone;
        tone.map = [lightness](int, quint32, quint32 maxValue) {
            return quint32(std::lround(lightness / 255.0f * float(maxValue)));
        };
        return applyToneMap(image, tone, progress, source);
    }
    // Hue or saturation from the colour give gray pixels colour: mapColourRows turns a gray
    // image into RGB first.
    return mapColourRows(
        image,
        [target](const QRgb* in, QRgb* out, qsizetype count) {
            colour_kernels::colorize(in, out, count, target);
        },
        progress, source);
}

}  // namespace quarzo
