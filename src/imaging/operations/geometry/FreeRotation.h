#pragma once

#include "core/Error.h"
#include "imaging/Progress.h"

#include <QImage>
#include <QSize>

namespace quarzo::geometry {

// Rotates interpolable pixels by `angle` degrees clockwise about their centre onto a canvas
// of `canvas` size centred on it, interpolating bilinearly; canvas pixels whose place falls
// outside the source take `background` (a raw pixel, see backgroundSample in Interpolable.h), and
// pixels at the image's edge blend with it.
Result<QImage> rotateFreely(const QImage& source, double angle, QSize canvas, quint64 background,
                            ProgressReporter& progress, const QString& errorSource);

}  // namespace quarzo::geometry
