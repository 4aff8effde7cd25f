/*
 * Helpers shared by the geometric operations. They build errors from the engine's imaging error
 * codes, allocate result images that keep the source's palette and resolution, and rewrap an image
 * around new pixels. ProgressStage narrows one stage's progress into a slice of the whole
 * operation's progress.
 */
#include "imaging/operations/geometry/GeometryImages.h"

#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"

namespace quarzo::geometry {

Error invalidValue(const QString& description, const QString& source) {
    return imagingError(imaging_errors::kInvalidValue, description, source);
}

Error cancelled(const QString& source) {
    return imagingError(imaging_errors::kCancelled, QStringLiteral("Operation cancelled"), source);
}

Result<QImage> allocateResult(const QImage& like, int width, int height, QImage::Format format,
                              const QString& source, bool swapAxes) {
    Result<QImage> allocated =
        allocateImage(width, height, format, imaging_errors::kInvalidValue, source);
    if (!allocated)
        return allocated;
    QImage image = std::move(allocated).value();
    // Only indexed and 1-bit formats store colour indices, so the table is copied to keep each
    // index meaning the same colour.
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono)
        image.setColorTable(like.colorTable());
    // A quarter turn makes the result's horizontal axis the source's vertical one, so the two
    // resolutions trade places.
    image.setDotsPerMeterX(swapAxes ? like.dotsPerMeterY() : like.dotsPerMeterX());
    image.setDotsPerMeterY(swapAxes ? like.dotsPerMeterX() : like.dotsPerMeterY());
    return image;
}

Image withPixels(const Image& image, QImage pixels, ImageType type) {
    Image result = image;
    result.setPixels(std::move(pixels), type);
    return result;
}

// Without an active whole reporter, the stage gets an empty callback. The lambda holds `whole` by
// reference, so the stage must not outlive it.
ProgressStage::ProgressStage(ProgressReporter& whole, int from, int to)
    : m_stage(whole.active()
                  ? ProgressCallback([&whole, from, to](int percent, const QString&, bool& cancel) {
                        // Integer mapping, for example from 1 to 50 at 50%: 1 + 49 * 50 / 100 = 1
                        // + 24 = 25. A false return from the whole reporter sets cancel for the
                        // stage.
                        cancel = !whole.report(from + (to - from) * percent / 100);
                    })
                  : ProgressCallback{},
              QString()) {}

}  // namespace quarzo::geometry
