#include "imaging/operations/channels/HslFloatKernel.h"

#include "imaging/operations/filters/VectorClones.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace quarzo::hsl_rows {

namespace {

// The HSL change in floats, sixteen pixels to an AVX-512 vector, with one division per pixel
// and no selection of channels by hue sector. A float result is within kFloatError (in 0..255
// units) of the double one: the steps are all continuous in the colour (hue wraps where the
// channel curves meet, a saturation of 0 makes every curve the luminance), and each loses at
// most a few float roundings of values below 12. The largest part is the error of the hue
// position (sixths of the circle, below 12 before its wrap, under 1.5e-6 with every rounding at
// its worst) times the span between the bottom and the top channel (at most 255); with the
// roundings of saturation, luminance and the fixed point the whole stays under 8e-4. Over every
// colour with a dozen sets of parameters the largest difference measured is 2.5e-4. A channel
// whose float value lies farther than kFloatError from a rounding midpoint (x.5) rounds to the
// same byte as the double; the pixels where one does not are sent through the double change.

constexpr float kFloatError = 1.0f / 1024;

// Channels are rounded in fixed point: value * kFixedOne + kFixedOne / 2, truncated, holds the
// byte in its top bits and, in the bits below, how far the value lies from the midpoints. The
// truncation and the float rounding of the product (below 2^22) lose at most 1.5 of its units,
// which the band of doubt around a midpoint takes in.
constexpr int kFixedShift = 14;
constexpr int kFixedOne = 1 << kFixedShift;
constexpr int kDoubtBand = int(kFloatError * kFixedOne) + 2;

QUARZO_KERNEL_INLINE float clampUnitFloat(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

// A channel's fixed-point value (see kFixedShift) from `distance`, the sixths of the circle
// between the hue and the hue where the channel is lowest (opposite its peak), 0..3: within one
// sixth the channel is at the bottom (`floor` + `span`), from two on at the top (`floor` + 2
// `span`), and it moves straight between them in the sixth between.
QUARZO_KERNEL_INLINE int fixedChannel(float distance, float floor, float span) {
    const float along = std::min(std::max(distance, 1.0f), 2.0f);  // 1 bottom .. 2 top
    return int(floor + span * along);  // positive: truncation is rounding down
}

// A fixed-point channel's place against the midpoints, the band of doubt around one being
// 0 .. 2 kDoubtBand.
QUARZO_KERNEL_INLINE quint32 fromMidpoint(int fixed) {
    return quint32(fixed + kDoubtBand) & quint32(kFixedOne - 1);
}

}  // namespace

bool floatSuits(const Parameters& k) {
    const auto small = [](double v, double limit) { return std::abs(v) <= limit; };
    return small(k.hue, 64) &&
           (k.percent ? small(k.saturationScale, 1024) && small(k.luminanceScale, 1024)
                      : small(k.saturationAdd, 2) && small(k.luminanceAdd, 2));
}

FloatParameters floatParameters(const Parameters& k) {
    FloatParameters f;
    f.hueSixths = float((k.hue - std::floor(k.hue)) * 6);
    if (!(f.hueSixths < 6.0f))
        f.hueSixths = 0;
    if (k.percent) {
        f.saturationScale = float(k.saturationScale);
        f.luminanceStep = float(k.luminanceScale / 510);
    } else {
        f.saturationAdd = float(k.saturationAdd);
        f.luminanceAdd = float(k.luminanceAdd);
    }
    f.hueOnly = k.percent ? k.saturationScale == 1 && k.luminanceScale == 1
                          : k.saturationAdd == 0 && k.luminanceAdd == 0;
    return f;
}

namespace {

// The change of a chunk; `hueOnly` when saturation and luminance stay as they are.
template <bool hueOnly>
QUARZO_KERNEL_INLINE quint32 changeChunk(const QRgb* __restrict in, QRgb* __restrict out,
                                         int count, const FloatParameters& k,
                                         quint32* __restrict unsure) {
    const float turn = k.hueSixths;
    const float sScale = k.saturationScale, sAdd = k.saturationAdd;
    const float lStep = k.luminanceStep, lAdd = k.luminanceAdd;
    constexpr float scale = 255.0f * kFixedOne;
    quint32 anyUnsure = 0;
    for (int x = 0; x < count; ++x) {
        const QRgb c = in[x];
        const int ri = int((c >> 16) & 0xFF), gi = int((c >> 8) & 0xFF), bi = int(c & 0xFF);
        // Two ordered swaps, green with blue and then red with the larger of them, leave the
        // highest channel first; the hue in sixths of the circle is then the distance of the
        // swaps' offset from the slope of the middle channel over the spread.
        const bool blueOverGreen = gi < bi;
        const int upperGB = std::max(gi, bi), lowerGB = std::min(gi, bi);
        const float greenBlueOffset = blueOverGreen ? -6.0f : 0.0f;
        const bool redUnder = ri < upperGB;
        const int highI = std::max(ri, upperGB), middleI = std::min(ri, upperGB);
        const float hueOffset = redUnder ? -2.0f - greenBlueOffset : greenBlueOffset;
        const int lowI = std::min(middleI, lowerGB);
        const int numeratorI = middleI - lowerGB;
        const int sumI = highI + lowI, dI = highI - lowI;
        const float d = float(dI);
        float hueInSixths = 0, span = 0, floor = 0;  // hue 0..6
        if constexpr (hueOnly) {
            // The top and bottom stay the highest and lowest channel: whole numbers, exact in
            // floats. Only the moving channel is computed.
            hueInSixths = std::abs(float(numeratorI) / std::max(d, 1.0f) + hueOffset);
            span = d * kFixedOne;
            floor = float(2 * lowI - highI) * kFixedOne + float(kFixedOne / 2);
        } else {
            const float denominator = float(sumI > 255 ? 510 - sumI : sumI);
            // One reciprocal serves the saturation d / denominator and the hue numerator / d
            // (the products of small integers are exact). A gray (d = 0) takes 1 instead of 0
            // to keep its numbers finite; its saturation is 0 whatever they are.
            const float reciprocal = 1.0f / std::max(d * denominator, 1.0f);
            const float chroma = (d * d) * reciprocal;
            hueInSixths = std::abs((float(numeratorI) * denominator) * reciprocal + hueOffset);
            const float movedS = clampUnitFloat(chroma * sScale + sAdd);
            const float s = dI == 0 ? 0.0f : movedS;
            const float l = clampUnitFloat(float(sumI) * lStep + lAdd);
            // Top q = l + a, bottom p = l - a, with a = s * min(l, 1 - l); in fixed point the
            // bottom is floor + span and the top floor + 2 span.
            span = (s * std::min(l, 1.0f - l)) * (2 * scale);
            floor = l * scale + float(kFixedOne / 2) - 1.5f * span;
        }
        const float turned = hueInSixths + turn;  // 0..12
        const float h = turned >= 6.0f ? turned - 6.0f : turned;  // red peaks at 0, green 2, blue 4
        // Each channel is lowest opposite its peak: red at 3, green at 5, blue at 1.
        const float redDistance = std::abs(h - 3.0f);
        const float greenDistance = std::min(h + 1.0f, std::abs(h - 5.0f));
        const float blueDistance = std::min(std::abs(h - 1.0f), 7.0f - h);
        const int red = fixedChannel(redDistance, floor, span);
        const int green = fixedChannel(greenDistance, floor, span);
        const int blue = fixedChannel(blueDistance, floor, span);
        // The fixed values are below 256 * kFixedOne (channels stay within 0..1): their bytes
        // are bits 14..21.
        out[x] = (c & 0xFF000000u) | ((quint32(red) << 2) & 0xFF0000u) |
                 ((quint32(green) >> 6) & 0xFF00u) | (quint32(blue) >> kFixedShift);
        const quint32 nearest =
            std::min(fromMidpoint(red), std::min(fromMidpoint(green), fromMidpoint(blue)));
        const quint32 doubtful = nearest < 2 * kDoubtBand ? ~0u : 0u;
        unsure[x] = doubtful;
        anyUnsure |= doubtful;
    }
    return anyUnsure;
}

}  // namespace

QUARZO_VECTOR_CLONES quint32 floatChunk(const QRgb* __restrict in, QRgb* __restrict out, int count,
                                        const FloatParameters& k, quint32* __restrict unsure) {
    return k.hueOnly ? changeChunk<true>(in, out, count, k, unsure)
                     : changeChunk<false>(in, out, count, k, unsure);
}

namespace {

int unsurePositionsPlain(const quint32* __restrict unsure, int count, int* __restrict positions) {
    int found = 0;
    for (int group = 0; group < count; group += kUnsureGroup) {
        quint32 any = 0;
        for (int i = 0; i < kUnsureGroup; ++i)
            any |= unsure[group + i];
        if (any == 0)
            continue;
        for (int i = 0; i < kUnsureGroup; ++i) {
            positions[found] = group + i;
            found += int(unsure[group + i] & 1);
        }
    }
    return found;
}

#if defined(__x86_64__) && defined(__GNUC__)
// A group's sixteen flags become the bits of a mask in one test.
[[gnu::target("avx512f")]] int unsurePositionsAvx512(const quint32* unsure, int count,
                                                     int* positions) {
    static_assert(kUnsureGroup == 16);
    int found = 0;
    for (int group = 0; group < count; group += kUnsureGroup) {
        const __m512i flags = _mm512_loadu_si512(unsure + group);
        for (quint32 bits = _mm512_test_epi32_mask(flags, flags); bits != 0; bits &= bits - 1)
            positions[found++] = group + std::countr_zero(bits);
    }
    return found;
}
#endif

using UnsurePositions = int (*)(const quint32*, int, int*);

UnsurePositions unsurePositionsFunction() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx512f"))
        return unsurePositionsAvx512;
#endif
    return unsurePositionsPlain;
}

}  // namespace

int unsurePositions(const quint32* unsure, int count, int* positions) {
    static const UnsurePositions find = unsurePositionsFunction();
    return find(unsure, count, positions);
}

}  // namespace quarzo::hsl_rows
