/*
 * Forwards each geometric and effect operation to the imaging object, pairing an undo text, a
 * description and a source key with a lambda that calls the matching image function and hands on
 * its progress reporter. Each lambda captures the arguments by reference and returns the image
 * function's result unchanged, so this code checks no parameters and leaves every range check and
 * error to those functions. Most operations go through applyToImage. Flip goes through
 * applyToImageInPlace, which also takes an optional operation that changes the image where it
 * lies.
 */
#include "imaging/operations/Effects.h"

#include "imaging/ImagingObject.h"
#include "imaging/operations/effects/EffectImages.h"
#include "imaging/operations/geometry/Flip.h"
#include "imaging/operations/geometry/Resample.h"
#include "imaging/operations/geometry/Rotate.h"

namespace quarzo {

Status Effects::flip(int direction, const QString& undoText) {
    // Top to bottom is an exchange of rows, which a batch job does where the pixels are.
    ImagingObject::InPlaceOperation inPlace;
    if (direction == 1)
        inPlace = [](Image& image) {
            flipTopToBottomInPlace(image);
            return Status::success();
        };
    // Both operations are passed. The copying one, flipImage, covers every direction, 1 included,
    // while inPlace may be empty.
    return object().applyToImageInPlace(
        undoText, QStringLiteral("Flip"), QStringLiteral("Effects.Flip"),
        [&](const Image& image, ProgressReporter& progress) {
            return flipImage(image, direction, progress);
        },
        inPlace);
}

Status Effects::Resize(int width, int height, int method, const QString& undoText) {
    // Width, height and method reach resizeImage without any check or clamping here.
    return object().applyToImage(undoText, QStringLiteral("Resize"),
                                 QStringLiteral("Effects.Resize"),
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return resizeImage(image, width, height, method, progress);
                                 });
}

Status Effects::rotate(double angle, const std::optional<Color>& background, int mode,
                       const QString& undoText) {
    // An empty background is forwarded as is, leaving its handling to rotateImage along with the
    // angle and mode.
    return object().applyToImage(undoText, QStringLiteral("Rotate"),
                                 QStringLiteral("Effects.Rotate"),
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return rotateImage(image, angle, background, mode, progress);
                                 });
}

Status Effects::replaceColor(const Color& from, const Color& to, double tolerance, bool keepOpacity,
                             const QString& undoText) {
    // Tolerance and keepOpacity go to replaceColorImage unchanged; both colours are captured by
    // reference.
    return object().applyToImage(
        undoText, QStringLiteral("Replace Color"), QStringLiteral("Effects.ReplaceColor"),
        [&](const Image& image, ProgressReporter& progress) {
            return replaceColorImage(image, from, to, tolerance, keepOpacity, progress);
        });
}

Status Effects::canvasResize(int width, int height, const Color& fill, int offsetX, int offsetY,
                             const QString& undoText) {
    // The new size, fill colour and offsets pass to canvasResizeImage in the same order as they
    // are received.
    return object().applyToImage(
        undoText, QStringLiteral("Canvas Resize"), QStringLiteral("Effects.CanvasResize"),
        [&](const Image& image, ProgressReporter& progress) {
            return canvasResizeImage(image, width, height, fill, offsetX, offsetY, progress);
        });
}

Status Effects::bevel(int size, int leftPercent, int topPercent, int rightPercent,
                      int bottomPercent, double smoothness, const QString& undoText) {
    // The four edge percentages are forwarded in left, top, right, bottom order, followed by
    // smoothness; changing that order here would swap edges silently.
    return object().applyToImage(undoText, QStringLiteral("Bevel"), QStringLiteral("Effects.Bevel"),
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return bevelImage(image, size, leftPercent, topPercent,
                                                       rightPercent, bottomPercent, smoothness,
                                                       progress);
                                 });
}

Status Effects::crackle(int depth, int mode, const QString& undoText) {
    // Depth and mode are forwarded to crackleImage as plain integers.
    return object().applyToImage(undoText, QStringLiteral("Crackle"),
                                 QStringLiteral("Effects.Crackle"),
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return crackleImage(image, depth, mode, progress);
                                 });
}

Status Effects::DropShadow(int offsetX, int offsetY, const std::optional<Color>& colour,
                           double blurLevel, bool enlarge, const QString& undoText) {
    // The shadow colour is optional and is forwarded as is; enlarge and blurLevel go to
    // dropShadowImage without change.
    return object().applyToImage(
        undoText, QStringLiteral("Drop Shadow"), QStringLiteral("Effects.DropShadow"),
        [&](const Image& image, ProgressReporter& progress) {
            return dropShadowImage(image, offsetX, offsetY, colour, blurLevel, enlarge, progress);
        });
}

Status Effects::motionBlur(double distance, int offset, double angle, int style,
                           const QString& undoText) {
    // Distance, offset, angle and style reach motionBlurImage in that order, with no conversion
    // between them.
    return object().applyToImage(
        undoText, QStringLiteral("Motion Blur"), QStringLiteral("Effects.MotionBlur"),
        [&](const Image& image, ProgressReporter& progress) {
            return motionBlurImage(image, distance, offset, angle, style, progress);
        });
}

Status Effects::stipple(int size, int filter, bool filterFirst, const QString& undoText) {
    // Size, filter and filterFirst pass to stippleImage as they are, with filterFirst choosing the
    // order of the two steps there.
    return object().applyToImage(
        undoText, QStringLiteral("Stipple"), QStringLiteral("Effects.Stipple"),
        [&](const Image& image, ProgressReporter& progress) {
            return stippleImage(image, size, filter, filterFirst, progress);
        });
}

}  // namespace quarzo
