#pragma once

#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/operations/effects/LineFamily.h"

#include <QImage>

namespace quarzo::effect_pixels {

// Linear motion blur along the lines of `family`: every pixel the rounded mean of the samples
// `step` apart along its line within `half` steps each way, those outside the image left out;
// alpha is copied. Writes `result` (the size and format of `pixels`); false when cancelled.
bool linearStreaks(const QImage& pixels, QImage& result, const ChannelOrder& order,
                   const LineFamily& family, int half, int step, ProgressReporter& progress);

}  // namespace quarzo::effect_pixels
