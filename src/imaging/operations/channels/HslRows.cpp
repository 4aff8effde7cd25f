#include "imaging/operations/channels/HslRows.h"

#include "imaging/operations/filters/VectorClones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace quarzo::hsl_rows {

namespace {

constexpr int kChunk = 64;

// ---------------------------------------------------------------------------------------------
// The change in doubles, for whole rows. Every operation on doubles is the one of the
// colour-by-colour change, in the same order, so the bytes are identical; it is written
// without calls or branches so that the compiler vectorises it. floor() and lround() are done
// by adding and removing a large constant, which needs the hue turn well inside 2^51.

// Every comparison is made before any selection, so none is conditional and the compiler can
// turn the selections into blends.
inline double clampUnit(double v) {
    const bool below = v < 0.0, above = 1.0 < v;
    return below ? 0.0 : (above ? 1.0 : v);
}

inline double hueChannelSelect(double p, double q, double t) {
    const bool negative = t < 0;
    const double raised = t + 1;
    t = negative ? raised : t;
    const bool beyond = t > 1;
    const double lowered = t - 1;
    t = beyond ? lowered : t;
    const double rising = p + (q - p) * 6 * t;
    const double falling = p + (q - p) * (2.0 / 3 - t) * 6;
    const bool first = t < 1.0 / 6, second = t < 0.5, third = t < 2.0 / 3;
    return first ? rising : (second ? q : (third ? falling : p));
}

// Adding and removing 1.5 * 2^52 rounds a double of magnitude below 2^51 to the nearest integer
// (ties to even) in plain arithmetic the vectoriser handles.
constexpr double kRoundingMagic = 6755399441055744.0;

// std::lround() of a value of magnitude below 2^51, as a double.
inline double roundHalfAway(double v) {
    const double nearest = (v + kRoundingMagic) - kRoundingMagic;
    const double rest = v - nearest;
    const bool up = (rest == 0.5) & (v > 0), down = (rest == -0.5) & (v < 0);
    const double upper = nearest + 1, lower = nearest - 1;
    return up ? upper : (down ? lower : nearest);
}

// std::floor() of a value of magnitude below 2^51.
inline double floorSmall(double v) {
    const double nearest = (v + kRoundingMagic) - kRoundingMagic;
    const bool above = nearest > v;
    const double lower = nearest - 1;
    return above ? lower : nearest;
}

// One chunk of pixels whose channels are already doubles 0..1; the results are 0..255 doubles.
template <bool percent>
[[gnu::always_inline]] inline void exactChunk(const double* __restrict red,
                                              const double* __restrict green,
                                              const double* __restrict blue,
                                              double* __restrict outRed,
                                              double* __restrict outGreen,
                                              double* __restrict outBlue, int count,
                                              const Parameters& k) {
    const double hueShift = k.hue;
    const double sAdd = k.saturationAdd, sScale = k.saturationScale;
    const double lAdd = k.luminanceAdd, lScale = k.luminanceScale;
    for (int x = 0; x < count; ++x) {
        const double r = red[x], g = green[x], b = blue[x];
        const bool greenOverRed = r < g;
        const double highRG = greenOverRed ? g : r, lowRG = greenOverRed ? r : g;
        const bool blueOver = highRG < b, blueUnder = b < lowRG;
        const double high = blueOver ? b : highRG;
        const double low = blueUnder ? b : lowRG;
        double l = (high + low) / 2;
        const bool achromatic = high == low;
        const double d = high - low;
        const bool upperHalf = l > 0.5;
        const double fromWhite = 2 - high - low, fromBlack = high + low;
        const double denominator = upperHalf ? fromWhite : fromBlack;
        // Both divisions run for every pixel (a gray's give NaN and are not used): that keeps
        // the loop free of branches.
        const double chroma = d / denominator;
        double s = achromatic ? 0.0 : chroma;
        const bool redHigh = high == r, greenHigh = high == g;
        const double gb = g - b, br = b - r, rg = r - g;
        const double numerator = redHigh ? gb : (greenHigh ? br : rg);
        const bool wraps = g < b;
        const double sector = redHigh ? (wraps ? 6.0 : 0.0) : (greenHigh ? 2.0 : 4.0);
        const double hue = (numerator / d + sector) / 6;
        double h = achromatic ? 0.0 : hue;
        h = h + hueShift;
        h -= floorSmall(h);
        const double scaledS = s * sScale, shiftedS = s + sAdd;
        const double movedS = clampUnit(percent ? scaledS : shiftedS);
        s = achromatic ? s : movedS;
        const double scaledL = l * lScale, shiftedL = l + lAdd;
        l = clampUnit(percent ? scaledL : shiftedL);
        const bool darkHalf = l < 0.5;
        const double darkQ = l * (1 + s), lightQ = l + s - l * s;
        const double q = darkHalf ? darkQ : lightQ;
        const double p = 2 * l - q;
        const bool gray = s == 0;
        const double hueR = hueChannelSelect(p, q, h + 1.0 / 3);
        const double hueG = hueChannelSelect(p, q, h);
        const double hueB = hueChannelSelect(p, q, h - 1.0 / 3);
        outRed[x] = roundHalfAway((gray ? l : hueR) * 255);
        outGreen[x] = roundHalfAway((gray ? l : hueG) * 255);
        outBlue[x] = roundHalfAway((gray ? l : hueB) * 255);
    }
}

[[gnu::always_inline]] inline void exactRowKernel(const QRgb* in, QRgb* out, int width,
                                                  const Parameters& k) {
    alignas(32) double red[kChunk], green[kChunk], blue[kChunk];
    alignas(32) double outRed[kChunk], outGreen[kChunk], outBlue[kChunk];
    for (int start = 0; start < width; start += kChunk) {
        const int count = std::min(kChunk, width - start);
        const QRgb* from = in + start;
        for (int x = 0; x < count; ++x) {
            red[x] = double(int((from[x] >> 16) & 0xFF)) / 255.0;
            green[x] = double(int((from[x] >> 8) & 0xFF)) / 255.0;
            blue[x] = double(int(from[x] & 0xFF)) / 255.0;
        }
        if (k.percent)
            exactChunk<true>(red, green, blue, outRed, outGreen, outBlue, count, k);
        else
            exactChunk<false>(red, green, blue, outRed, outGreen, outBlue, count, k);
        QRgb* to = out + start;
        for (int x = 0; x < count; ++x)
            to[x] = (from[x] & 0xFF000000u) | ((quint32(int(outRed[x])) & 0xFF) << 16) |
                    ((quint32(int(outGreen[x])) & 0xFF) << 8) | (quint32(int(outBlue[x])) & 0xFF);
    }
}

void exactRowPlain(const QRgb* in, QRgb* out, int width, const Parameters& k) {
    exactRowKernel(in, out, width, k);
}

#if defined(__x86_64__) && defined(__GNUC__)
// AVX2 without FMA: contracted multiply-adds would round differently.
[[gnu::target("avx2")]] void exactRowAvx2(const QRgb* in, QRgb* out, int width,
                                          const Parameters& k) {
    exactRowKernel(in, out, width, k);
}
#endif

using ExactRow = void (*)(const QRgb*, QRgb*, int, const Parameters&);

ExactRow exactRowFunction() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2"))
        return exactRowAvx2;
#endif
    return exactRowPlain;
}

// ---------------------------------------------------------------------------------------------
// The same change in floats, which run twice as many lanes and divide several times faster.
// A float result is within kFloatError (in 0..255 units) of the double one: the steps are all
// continuous in the colour (hue wraps where the channel curves meet, a saturation of 0 makes
// every curve the luminance), and each loses at most a few float roundings of values below 6.
// Summed with every factor at its worst the error stays under 2e-3. A channel whose float value
// lies farther than that from a rounding midpoint (x.5) rounds to the same byte as the double;
// the pixels where one does not are sent through the double change.

constexpr float kFloatError = 1.0f / 128;

// The float form of the parameters; only taken when every amount is small enough that its
// float rounding stays inside the error above.
struct FloatParameters {
    float hueTurn = 0;  // 0..1: the hue turn without its whole turns
    float saturationScale = 1, saturationAdd = 0;
    float luminanceScale = 1, luminanceAdd = 0;
};

bool floatSuits(const Parameters& k) {
    const auto small = [](double v, double limit) { return std::abs(v) <= limit; };
    return small(k.hue, 64) &&
           (k.percent ? small(k.saturationScale, 1024) && small(k.luminanceScale, 1024)
                      : small(k.saturationAdd, 2) && small(k.luminanceAdd, 2));
}

FloatParameters floatParameters(const Parameters& k) {
    FloatParameters f;
    f.hueTurn = float(k.hue - std::floor(k.hue));
    if (f.hueTurn >= 1.0f)
        f.hueTurn = 0;
    if (k.percent) {
        f.saturationScale = float(k.saturationScale);
        f.luminanceScale = float(k.luminanceScale);
    } else {
        f.saturationAdd = float(k.saturationAdd);
        f.luminanceAdd = float(k.luminanceAdd);
    }
    return f;
}

QUARZO_KERNEL_INLINE float clampUnitFloat(float v) {
    const bool below = v < 0.0f, above = 1.0f < v;
    return below ? 0.0f : (above ? 1.0f : v);
}

// Rounds `value` (0..255) to its byte and flags it when it lies too near a midpoint.
QUARZO_KERNEL_INLINE quint32 roundedByte(float value, bool& unsure) {
    const float nearest = std::nearbyint(value);
    unsure = unsure | (std::abs(value - nearest) > 0.5f - kFloatError);
    return quint32(int(nearest)) & 0xFF;
}

// Changes a chunk of pixels in floats; `unsure[x]` is set for the pixels whose bytes the
// floats cannot settle.
QUARZO_VECTOR_CLONES void floatChunk(const QRgb* __restrict in, QRgb* __restrict out, int count,
                                     const FloatParameters& k, quint8* __restrict unsure) {
    const float turn = k.hueTurn;
    const float sScale = k.saturationScale, sAdd = k.saturationAdd;
    const float lScale = k.luminanceScale, lAdd = k.luminanceAdd;
    for (int x = 0; x < count; ++x) {
        const QRgb c = in[x];
        const int ri = int((c >> 16) & 0xFF), gi = int((c >> 8) & 0xFF), bi = int(c & 0xFF);
        const int highI = std::max(ri, std::max(gi, bi));
        const int lowI = std::min(ri, std::min(gi, bi));
        const bool achromatic = highI == lowI;
        const bool redHigh = highI == ri, greenHigh = highI == gi;
        const int numeratorI = redHigh ? gi - bi : (greenHigh ? bi - ri : ri - gi);
        const float hueBase = redHigh ? (gi < bi ? 6.0f : 0.0f) : (greenHigh ? 2.0f : 4.0f);
        const int sumI = highI + lowI;
        const float sum = float(sumI), d = float(highI - lowI);
        const float denominator = float(sumI > 255 ? 510 - sumI : sumI);
        // A gray divides by zero here; its results are not used.
        const float chroma = d / denominator;
        const float hue = (float(numeratorI) / d + hueBase) * (1.0f / 6);
        float h = (achromatic ? 0.0f : hue) + turn;
        h -= std::floor(h);
        const float movedS = clampUnitFloat(chroma * sScale + sAdd);
        const float s = achromatic ? 0.0f : movedS;
        const float l = clampUnitFloat(sum * (1.0f / 510) * lScale + lAdd);
        const float darkQ = l * (1 + s), lightQ = l + s - l * s;
        const float q = l < 0.5f ? darkQ : lightQ;
        const float p = 2 * l - q;
        // In each sixth of the circle one channel is q, one p and one moves between them: the
        // curves of the three channels, each taken where it is not flat.
        const float sixths = h * 6;
        const int truncated = int(sixths);  // sixths >= 0
        const int sector = truncated > 5 ? 5 : truncated;
        const float f = sixths - float(sector);
        const bool falling = (sector & 1) != 0;
        const float along = falling ? 1 - f : f;
        bool doubtful = false;
        const quint32 top = roundedByte(255 * q, doubtful);
        const quint32 bottom = roundedByte(255 * p, doubtful);
        const quint32 moving = roundedByte(255 * (p + (q - p) * along), doubtful);
        // Sector by sector (0..5), q top, p bottom, m moving: red q m p p m q, green m q q m p p,
        // blue p p m q q m.
        const bool redTop = (sector == 0) | (sector == 5), redMoving = (sector == 1) | (sector == 4);
        const bool greenTop = (sector == 1) | (sector == 2), greenMoving = (sector == 0) | (sector == 3);
        const bool blueTop = (sector == 3) | (sector == 4), blueMoving = (sector == 2) | (sector == 5);
        const quint32 red = redTop ? top : (redMoving ? moving : bottom);
        const quint32 green = greenTop ? top : (greenMoving ? moving : bottom);
        const quint32 blue = blueTop ? top : (blueMoving ? moving : bottom);
        out[x] = (c & 0xFF000000u) | (red << 16) | (green << 8) | blue;
        unsure[x] = doubtful;
    }
}

void floatRows(const QRgb* in, QRgb* out, int width, const Parameters& k, ExactRow exact) {
    const FloatParameters f = floatParameters(k);
    std::array<quint8, kChunk> unsure;
    std::array<QRgb, kChunk> doubtColours, doubtResults;
    std::array<int, kChunk> doubtPositions;
    for (int start = 0; start < width; start += kChunk) {
        const int count = std::min(kChunk, width - start);
        floatChunk(in + start, out + start, count, f, unsure.data());
        // Most groups of eight pixels hold no doubt: one load of their flags skips them.
        std::fill(unsure.begin() + count, unsure.begin() + ((count + 7) & ~7), quint8(0));
        int doubts = 0;
        for (int group = 0; group < count; group += 8) {
            quint64 flags;
            std::memcpy(&flags, unsure.data() + group, sizeof flags);
            if (flags == 0)
                continue;
            for (int x = group; x < std::min(group + 8, count); ++x) {
                doubtColours[size_t(doubts)] = in[start + x];
                doubtPositions[size_t(doubts)] = start + x;
                doubts += unsure[size_t(x)];
            }
        }
        if (doubts == 0)
            continue;
        exact(doubtColours.data(), doubtResults.data(), doubts, k);
        for (int i = 0; i < doubts; ++i)
            out[doubtPositions[size_t(i)]] = doubtResults[size_t(i)];
    }
}

}  // namespace

bool suits(const Parameters& parameters) {
    return std::abs(parameters.hue) < 1e6;
}

void rows(const QRgb* in, QRgb* out, int width, const Parameters& parameters) {
    static const ExactRow exact = exactRowFunction();
    if (floatSuits(parameters))
        floatRows(in, out, width, parameters, exact);
    else
        exact(in, out, width, parameters);
}

}  // namespace quarzo::hsl_rows
