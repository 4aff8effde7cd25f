#pragma once

#include "imaging/operations/channels/HslRows.h"

#include <QRgb>

namespace quarzo::hsl_rows {

// The HSL change in floats, for parameters that suit it. Its bytes are those of `rows` except
// for pixels it flags as unsure: a channel there lies too near a rounding midpoint for the
// floats to settle it, and the change in doubles gives it.

// The float form of the parameters. Both modes are one formula, value * scale + add: the other
// mode's scale of 1 and add of 0 change no value.
struct FloatParameters {
    float hueSixths = 0;  // 0..6: the hue turn without its whole turns, in sixths of the circle
    float saturationScale = 1, saturationAdd = 0;
    float luminanceStep = 1.0f / 510, luminanceAdd = 0;  // per unit of high + low (0..510)
    bool hueOnly = false;  // saturation and luminance stay as they are
};

// Whether every amount is small enough that its float rounding keeps the float change within
// its error bound.
bool floatSuits(const Parameters& parameters);

FloatParameters floatParameters(const Parameters& parameters);

// Flags are looked through in groups of this many.
constexpr int kUnsureGroup = 16;

// Changes `count` pixels (alpha kept) and flags the pixels whose bytes are not settled:
// `unsure[x]` is all ones for those, 0 for the others. Returns whether any pixel is unsure.
quint32 floatChunk(const QRgb* in, QRgb* out, int count, const FloatParameters& parameters,
                   quint32* unsure);

// Writes to `positions` the indices of the pixels flagged in `unsure`, in order, and returns how
// many there are. `unsure` holds `count` flags and zeros after them up to a whole group.
int unsurePositions(const quint32* unsure, int count, int* positions);

}  // namespace quarzo::hsl_rows
