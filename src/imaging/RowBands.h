#pragma once

#include "imaging/Progress.h"

#include <functional>

namespace quarzo {

// Runs `work(firstRow, endRow)` over rows 0..height-1 in bands spread over the thread pool.
// Bands never overlap, so the result does not depend on the number of threads. Between groups
// of bands it reports progress from 1 to 99 (0 and 100 are the caller's); returns false when
// the receiver cancelled, in which case some rows may not have been processed.
bool forEachRowBand(int height, const std::function<void(int, int)>& work,
                    ProgressReporter* progress = nullptr);

// The same for long operations: progress is reported after every few bands (as many as the
// pool has threads), moving from `firstPercent` to `lastPercent`, so the progress window moves
// steadily and a cancel is seen within a band or two. The bands are the same as above.
bool forEachRowBandStepwise(int height, const std::function<void(int, int)>& work,
                            ProgressReporter& progress, int firstPercent = 1, int lastPercent = 99);

}  // namespace quarzo
