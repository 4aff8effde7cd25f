#include "imaging/operations/Filters.h"

#include "imaging/ImagingObject.h"
#include "imaging/operations/filters/FilterImages.h"

namespace quarzo {

Status Filters::gamma(double gamma, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Gamma"), QStringLiteral("Filters.Gamma"),
                                 [gamma](const Image& image, ProgressReporter& progress) {
                                     return gammaImage(image, gamma, progress);
                                 });
}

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

Status Filters::despeckle(const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Despeckle"),
                                 QStringLiteral("Filters.Despeckle"), despeckleImage);
}

Status Filters::Negative(const std::optional<Color>& color, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Negative"),
                                 QStringLiteral("Filters.Negative"),
                                 [&color](const Image& image, ProgressReporter& progress) {
                                     return negativeImage(image, color, progress);
                                 });
}

}  // namespace quarzo
