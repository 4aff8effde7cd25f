#include "imaging/operations/Effects.h"

#include "imaging/ImagingObject.h"
#include "imaging/operations/geometry/Flip.h"
#include "imaging/operations/geometry/Resample.h"
#include "imaging/operations/geometry/Rotate.h"

namespace quarzo {

Status Effects::flip(int direction, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Flip"), QStringLiteral("Effects.Flip"),
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return flipImage(image, direction, progress);
                                 });
}

Status Effects::Resize(int width, int height, int method, const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Resize"),
                                 QStringLiteral("Effects.Resize"),
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return resizeImage(image, width, height, method, progress);
                                 });
}

Status Effects::rotate(double angle, const std::optional<Color>& background, int mode,
                       const QString& undoText) {
    return object().applyToImage(undoText, QStringLiteral("Rotate"),
                                 QStringLiteral("Effects.Rotate"),
                                 [&](const Image& image, ProgressReporter& progress) {
                                     return rotateImage(image, angle, background, mode, progress);
                                 });
}

}  // namespace quarzo
