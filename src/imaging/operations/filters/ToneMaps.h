#pragma once

#include "core/Error.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"
#include "imaging/operations/filters/SampleTables.h"
#include "imaging/operations/filters/ToneFormulas.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace quarzo {

// A tone mapping per channel: new value of `value` (0..maxValue) in channel 0 red, 1 green or
// 2 blue. `neutral` says that the three channels map alike, so that gray stays gray.
struct ToneMap {
    std::function<quint32(int channel, quint32 value, quint32 maxValue)> map;
    bool neutral = true;
    // The map is max - value on every channel (the plain negative): no table needed.
    bool inverts = false;
    // The map is value + offset (on the 8-bit scale, x 257 for 16 bits) clamped to the range on
    // every channel: 16-bit samples are then added to directly instead of through a table.
    std::optional<qint64> offset;
    // Maps `count` 16-bit samples straight from the formula (exactly map(0, v, 65535) for every
    // v) instead of through a table; with `keepFourth` every fourth sample (alpha) is copied.
    WordMap::Rows words;
    // A linear form close to the map at 16 bits: used in its place when it gives the same value
    // for every 16-bit sample (checked each time), being cheaper than the words or a table.
    std::optional<tone_formulas::Linear> linear;
    // Without `words`: maps 16-bit samples as `map` does, only to make the 65536-entry table
    // (the one a `linear` form is checked against, or the one the samples go through): faster
    // than 65536 calls of `map`, slower than a table for whole images.
    WordMap::Rows tableWords;
};

// Runs `tone` over every sample through tables of all sample values: palettes are mapped in
// place of the pixels (indices kept), 16-bit gray through a 65536-entry table (or the map's
// direct formula when it has one), alpha untouched.
// A gray image with a map that is not neutral becomes RGB (RGBA with alpha).
Result<Image> applyToneMap(const Image& image, const ToneMap& tone, ProgressReporter& progress,
                           const QString& source);

// Fills `target` row by row with `mapRow(source row, target row)`, in bands over the thread
// pool, and returns `image` with `target` (of type `type`) as its pixels.
Result<Image> mapRows(const Image& image, QImage target, ImageType type,
                      const std::function<void(const uchar*, uchar*)>& mapRow,
                      ProgressReporter& progress, const QString& source);

}  // namespace quarzo
