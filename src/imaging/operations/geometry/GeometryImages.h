#pragma once

#include "core/Error.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

#include <QImage>
#include <QString>

namespace quarzo::geometry {

// An error of a geometric operation, numbered as the engine numbers them.
Error invalidValue(const QString& description, const QString& source);
Error cancelled(const QString& source);

// A pooled image of the given size and format for the result of `source`: same palette and
// resolution (swapped when the axes swap). Errors name `source`.
Result<QImage> allocateResult(const QImage& like, int width, int height, QImage::Format format,
                              const QString& source, bool swapAxes = false);

// The image with its attributes kept and new pixels of `type`.
Image withPixels(const Image& image, QImage pixels, ImageType type);

// Forwards the progress of one stage of an operation to the reporter of the whole operation,
// mapping the stage's 0..100 onto from..to; cancelling either cancels both.
class ProgressStage {
  public:
    ProgressStage(ProgressReporter& whole, int from, int to);
    ProgressReporter& reporter() { return m_stage; }

  private:
    ProgressReporter m_stage;
};

}  // namespace quarzo::geometry
