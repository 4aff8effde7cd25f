/*
 * Turns each filter request into one call on the owning ImagingObject. Every method passes three
 * things: the caller's undo text, a fixed display name and a "Filters.*" source string, and a
 * callable that builds the new Image from the current one through the free functions of
 * AdjustmentImages.h and FilterImages.h. Every parameter reaches those functions unchanged; the
 * callables only capture the parameters. For intensity, brightness/contrast, saturation and tint,
 * the callable returns the input image as it is when the parameters would change nothing. Gamma
 * alone goes through applyToImageInPlace, which also receives a variant that edits the image
 * directly.
 */
#include "imaging/operations/Filters.h"

#include "imaging/ImagingObject.h"
#include "imaging/operations/filters/AdjustmentImages.h"
#include "imaging/operations/filters/FilterImages.h"

namespace quarzo {

// Two callables serve applyToImageInPlace with the same gamma value: the first builds a new image
// and reports progress, and the second edits the given image and takes no ProgressReporter.
Status Filters::gamma(double gamma, const QString& undoText) {
    return object().applyToImageInPlace(
        undoText, QStringLiteral("Gamma"), QStringLiteral("Filters.Gamma"),
        [gamma](const Image& image, ProgressReporter& progress) {
            return gammaImage(image, gamma, progress);
        },
        [gamma](Image& image) { return gammaImageInPlace(image, gamma); });
}

// The [=] capture copies amount, size and flag into the lambda, so it carries its own values
// whenever applyToImage invokes it.
Status Filters::sharpen(int amount, int size, bool flag, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Sharpen"),
                                 QStringLiteral("Filters.Sharpen"),
                                 [=](const Image& image, ProgressReporter& progress) {
                                     return sharpenImage(image, amount, size, flag, progress);
                                 });
}

Status Filters::soften(int amount, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Soften"),
                                 QStringLiteral("Filters.Soften"),
                                 [amount](const Image& image, ProgressReporter& progress) {
                                     return softenImage(image, amount, progress);
                                 });
}

// despeckleImage takes nothing beyond the image and the reporter, so the function itself serves as
// the callable and no lambda is needed.
Status Filters::despeckle(const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Despeckle"),
                                 QStringLiteral("Filters.Despeckle"), despeckleImage);
}

// color is captured by reference, so the lambda reads the caller's optional at the moment it runs;
// an empty optional and a set one are both passed through to negativeImage.
Status Filters::Negative(const std::optional<Color>& color, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Negative"),
                                 QStringLiteral("Filters.Negative"),
                                 [&color](const Image& image, ProgressReporter& progress) {
                                     return negativeImage(image, color, progress);
                                 });
}

Status Filters::intensity(int amount, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Intensity"),
                                 QStringLiteral("Filters.Intensity"),
                                 [amount](const Image& image, ProgressReporter& p) {
                                     // Both returns of the lambda must deduce one return type,
                                     // hence the explicit Result<Image> around the untouched
                                     // image; amount 0 never reaches intensityImage.
                                     if (amount == 0)
                                         return Result<Image>(image);
                                     return intensityImage(image, amount, p);
                                 });
}

// threshold is forwarded without any range check here, 0 included.
Status Filters::solarize(int threshold, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Solarize"),
                                 QStringLiteral("Filters.Solarize"),
                                 [threshold](const Image& image, ProgressReporter& p) {
                                     return solarizeImage(image, threshold, p);
                                 });
}

Status Filters::brightnessContrast(int brightness, int contrast, bool aroundMidGray,
                                   const QString& undoText) {
    return object().applyToImage(
        undoText, QStringLiteral("Brightness/Contrast"),
        QStringLiteral("Filters.BrightnessContrast"), [=](const Image& image, ProgressReporter& p) {
            // Only the pair 0, 0 skips the work; brightness 0 with contrast 10, for example, still
            // calls brightnessContrastImage. aroundMidGray plays no part in the skip.
            if (brightness == 0 && contrast == 0)
                return Result<Image>(image);
            return brightnessContrastImage(image, brightness, contrast, aroundMidGray, p);
        });
}

// The quint8 bounds are limited to 0..255 by their type, but whether low is below high is not
// checked before autoBrightnessImage.
Status Filters::autoBrightness(quint8 low, quint8 high, bool distribute, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Auto Brightness"),
                                 QStringLiteral("Filters.AutoBrightness"),
                                 [=](const Image& image, ProgressReporter& p) {
                                     return autoBrightnessImage(image, low, high, distribute, p);
                                 });
}

// The colour is captured by value, unlike the optional in Negative.
Status Filters::twoTone(const Color& color, const QString& undoText) {
    return object().applyToImage(
        undoText, QStringLiteral("Two Tone"), QStringLiteral("Filters.TwoTone"),
        [color](const Image& image, ProgressReporter& p) { return twoToneImage(image, color, p); });
}

Status Filters::saturation(double level, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Saturation"),
                                 QStringLiteral("Filters.Saturation"),
                                 [level](const Image& image, ProgressReporter& p) {
                                     // The comparison is exact on the double, so a level such as
                                     // 1.0000001 still runs saturationImage.
                                     if (level == 1)
                                         return Result<Image>(image);
                                     return saturationImage(image, level, p);
                                 });
}

Status Filters::tint(int amount, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Tint"), QStringLiteral("Filters.Tint"),
                                 [amount](const Image& image, ProgressReporter& p) {
                                     // Same shortcut as intensity: tint 0 returns the input, and
                                     // every other amount, negative ones included, goes to
                                     // tintImage.
                                     if (amount == 0)
                                         return Result<Image>(image);
                                     return tintImage(image, amount, p);
                                 });
}

// The three flags choose which parts of color are used; they are forwarded unchanged, even when
// all three are false.
Status Filters::colorize(const Color& color, bool useHue, bool useSaturation, bool useLuminance,
                         const QString& undoText) {
    return object().applyToImage(
        undoText, QStringLiteral("Colorize"), QStringLiteral("Filters.Colorize"),
        [=](const Image& image, ProgressReporter& p) {
            return colorizeImage(image, color, useHue, useSaturation, useLuminance, p);
        });
}

// amount goes to edgeDetectionImage unchecked.
Status Filters::EdgeDetection(int amount, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Edge Detection"),
                                 QStringLiteral("Filters.EdgeDetection"),
                                 [amount](const Image& image, ProgressReporter& p) {
                                     return edgeDetectionImage(image, amount, p);
                                 });
}

// angle, depth, offset and asTexture are all copied into the lambda by [=].
Status Filters::emboss(int angle, int depth, int offset, bool asTexture, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Emboss"),
                                 QStringLiteral("Filters.Emboss"),
                                 [=](const Image& image, ProgressReporter& p) {
                                     return embossImage(image, angle, depth, offset, asTexture, p);
                                 });
}

// [=] copies the whole matrix vector into the lambda together with divisor and bias; a divisor of
// 0 or rows of unequal length reach convolveImage as given.
Status Filters::convolve(const std::vector<std::vector<double>>& matrix, double divisor,
                         double bias, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Convolve"),
                                 QStringLiteral("Filters.Convolve"),
                                 [=](const Image& image, ProgressReporter& p) {
                                     return convolveImage(image, matrix, divisor, bias, p);
                                 });
}

// channelMask is forwarded as the plain int it arrives as; which bits select which channels is up
// to mosaicImage.
Status Filters::mosaic(int width, int height, int channelMask, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Mosaic"),
                                 QStringLiteral("Filters.Mosaic"),
                                 [=](const Image& image, ProgressReporter& p) {
                                     return mosaicImage(image, width, height, channelMask, p);
                                 });
}

// dotSize and smooth are forwarded without checks.
Status Filters::halftone(int dotSize, bool smooth, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Halftone"),
                                 QStringLiteral("Filters.Halftone"),
                                 [=](const Image& image, ProgressReporter& p) {
                                     return halftoneImage(image, dotSize, smooth, p);
                                 });
}

// amount is forwarded without checks.
Status Filters::vibration(int amount, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Vibration"),
                                 QStringLiteral("Filters.Vibration"),
                                 [amount](const Image& image, ProgressReporter& p) {
                                     return vibrationImage(image, amount, p);
                                 });
}

}  // namespace quarzo
