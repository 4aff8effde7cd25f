#pragma once

#include "imaging/operations/effects/StippleRows.h"

namespace quarzo::stipple {

// The minimum (or maximum) of the square window of 2 radius + 1 pixels around every pixel of
// rows first .. end - 1, from `source` into the same rows of `result`, each channel on its own
// (the copied channel put back); the cost per pixel does not grow with the window.
template <typename T>
void extremeBand(SourceRows& source, const TargetRows& result,
                 const effect_pixels::ChannelOrder& order, int radius, bool maximum, int first,
                 int end);

// How many consecutive source rows extremeBand() holds at once for a band of `bandRows` rows.
int extremeRowsInUse(int radius, int bandRows);

}  // namespace quarzo::stipple
