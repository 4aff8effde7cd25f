/*
 * Routes each channel adjustment to the matching image function through the imaging object's
 * applyToImage, which receives an undo text, a description, a source key and a lambda that turns
 * the current image into a new one. The RGBA and HSL calls convert their integer or percent
 * amounts into a fixed array of doubles and add an AdjustMode telling the image function how to
 * read them. The exact and percent variants of each family share one source key, kRgba or kHsl,
 * while the alpha table passes its own key inline.
 */
#include "imaging/operations/Channels.h"

#include "imaging/ImagingObject.h"
#include "imaging/operations/channels/ChannelImages.h"

namespace quarzo {

namespace {
const QString kRgba = QStringLiteral("Channels.AdjustRGBA");
const QString kHsl = QStringLiteral("Channels.AdjustHSL");
}  // namespace

Status Channels::AdjustRGBA(int red, int green, int blue, int alpha, const QString& undoText) {
    // Integers are widened to double so both RGBA variants hand adjustRgbaImage the same array
    // type; with AdjustMode::Exact, red 20 adds 20 to red on the 8-bit scale.
    const std::array<double, 4> amounts{double(red), double(green), double(blue), double(alpha)};
    return object().applyToImage(undoText, QStringLiteral("Adjust RGBA"), kRgba,
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return adjustRgbaImage(image, amounts, AdjustMode::Exact,
                                                            progress);
                                 });
}

Status Channels::AdjustRGBAPercent(double red, double green, double blue, double alpha,
                                   const QString& undoText) {
    // Percent amounts pass through unchanged; red 50 scales red by 1 + 50 / 100 = 1.5, and red
    // -100 scales it by 0.
    const std::array<double, 4> amounts{red, green, blue, alpha};
    return object().applyToImage(undoText, QStringLiteral("Adjust RGBA"), kRgba,
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return adjustRgbaImage(image, amounts, AdjustMode::Percent,
                                                            progress);
                                 });
}

Status Channels::AdjustHSL(int hue, int saturation, int luminance, const QString& undoText) {
    // Hue counts 255 steps to a whole turn, so hue 64 turns it by about a quarter turn (64 / 255 ≈
    // 0.25).
    const std::array<double, 3> amounts{double(hue), double(saturation), double(luminance)};
    return object().applyToImage(undoText, QStringLiteral("Adjust HSL"), kHsl,
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return adjustHslImage(image, amounts, AdjustMode::Exact,
                                                           progress);
                                 });
}

Status Channels::AdjustHSLPercent(double hue, double saturation, double luminance,
                                  const QString& undoText) {
    // Percent hue is a share of half a turn: hue 50 turns by a quarter turn, while saturation 50
    // scales saturation by 1.5.
    const std::array<double, 3> amounts{hue, saturation, luminance};
    return object().applyToImage(undoText, QStringLiteral("Adjust HSL"), kHsl,
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return adjustHslImage(image, amounts, AdjustMode::Percent,
                                                           progress);
                                 });
}

Status Channels::AlphaLUT(const std::array<quint8, 256>& table, const QString& undoText) {
    // The table is captured by reference and handed on as is; its 256 entries give one output for
    // each 8-bit alpha value.
    return object().applyToImage(undoText, QStringLiteral("Alpha LUT"),
                                 QStringLiteral("Channels.AlphaLUT"),
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return alphaTableImage(image, table, progress);
                                 });
}

}  // namespace quarzo
