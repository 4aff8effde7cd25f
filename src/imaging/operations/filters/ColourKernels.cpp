#include "imaging/operations/filters/ColourKernels.h"
#include "imaging/operations/filters/VectorClones.h"

#include <cmath>

namespace quarzo::colour_kernels {

namespace {

QUARZO_KERNEL_INLINE float maxOf(float a, float b) {
    return a < b ? b : a;
}
QUARZO_KERNEL_INLINE float minOf(float a, float b) {
    return a < b ? a : b;
}
// The bounds of a byte for toByte.
struct ByteRange {
    float low = 0.0f;
    float high = 255.0f;
};

// v clamped to the range and rounded.
QUARZO_KERNEL_INLINE quint32 toByte(float v, ByteRange range = {}) {
    return quint32(int(minOf(maxOf(v, range.low), range.high) + 0.5f));
}

// 0 and 255 as values the optimiser cannot see through. With the constants in view GCC turns
// the clamp and the rounding after it into blends of the constant results under mask registers,
// several times slower than the plain minimum and maximum it keeps with these. Same values.
QUARZO_KERNEL_INLINE ByteRange opaqueByteRange() {
    ByteRange range;
#if defined(__GNUC__) && defined(__x86_64__)
    asm("" : "+x"(range.low), "+x"(range.high));
#endif
    return range;
}

// Share of the colour's range a channel takes at hue position t (sixths, -6 < t < 6): 1 within
// one sixth of the channel's own hue, 0 from two sixths away, linear between.
QUARZO_KERNEL_INLINE float share(float t) {
    t = t < 0 ? t + 6.0f : t;
    return minOf(maxOf(std::fabs(t - 3.0f) - 1.0f, 0.0f), 1.0f);
}

// Hue in sixths (0..6) from the channels and their largest, with `inverse` = 1 / range (0 for
// grays, whose hue is 0).
QUARZO_KERNEL_INLINE float hueOf(float r, float g, float b, float high, float inverse) {
    const float h = high == r ? (g - b) * inverse
                              : (high == g ? (b - r) * inverse + 2.0f : (r - g) * inverse + 4.0f);
    return h < 0 ? h + 6.0f : h;
}

QUARZO_KERNEL_INLINE quint32 pack(float low, float range, float hue, quint32 alpha) {
    return (alpha & 0xFF000000u) | (toByte(low + range * share(hue)) << 16) |
           (toByte(low + range * share(hue - 2.0f)) << 8) | toByte(low + range * share(hue - 4.0f));
}

}  // namespace

QUARZO_VECTOR_CLONES
void saturate(const QRgb* __restrict in, QRgb* __restrict out, qsizetype count, float level) {
    const ByteRange bytes = opaqueByteRange();
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 c = in[i];
        const float r = float((c >> 16) & 0xFF), g = float((c >> 8) & 0xFF), b = float(c & 0xFF);
        const float y = 0.299f * r + 0.587f * g + 0.114f * b;
        out[i] = (c & 0xFF000000u) | (toByte(y + level * (r - y), bytes) << 16) |
                 (toByte(y + level * (g - y), bytes) << 8) | toByte(y + level * (b - y), bytes);
    }
}

QUARZO_VECTOR_CLONES
void rotateHue(const QRgb* __restrict in, QRgb* __restrict out, qsizetype count, float shift) {
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 c = in[i];
        const float r = float((c >> 16) & 0xFF), g = float((c >> 8) & 0xFF), b = float(c & 0xFF);
        const float high = maxOf(r, maxOf(g, b));
        const float low = minOf(r, minOf(g, b));
        const float range = high - low;
        const float inverse = range > 0 ? 1.0f / maxOf(range, 1.0f) : 0.0f;
        float hue = hueOf(r, g, b, high, inverse) + shift;
        hue = hue >= 6.0f ? hue - 6.0f : hue;
        out[i] = pack(low, range, hue, c);
    }
}

QUARZO_VECTOR_CLONES
void colorize(const QRgb* __restrict in, QRgb* __restrict out, qsizetype count,
              const HslTarget& target) {
    // Each component is a blend with a weight of 0 or 1, so the loop has no branch.
    const float hueWeight = target.useHue ? 1.0f : 0.0f;
    const float saturationWeight = target.useSaturation ? 1.0f : 0.0f;
    const float lightnessWeight = target.useLightness ? 1.0f : 0.0f;
    const float wantedHue = target.hue * hueWeight;
    const float wantedSaturation = target.saturation * saturationWeight;
    const float wantedLightness = target.lightness * lightnessWeight;
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 c = in[i];
        const float r = float((c >> 16) & 0xFF), g = float((c >> 8) & 0xFF), b = float(c & 0xFF);
        const float high = maxOf(r, maxOf(g, b));
        const float low = minOf(r, minOf(g, b));
        const float range = high - low;
        const float inverse = range > 0 ? 1.0f / maxOf(range, 1.0f) : 0.0f;
        const float spread = 255.0f - std::fabs(high + low - 255.0f);
        const float hue = wantedHue + (1.0f - hueWeight) * hueOf(r, g, b, high, inverse);
        const float saturation =
            wantedSaturation + (1.0f - saturationWeight) * (range / maxOf(spread, 1.0f));
        const float lightness = wantedLightness + (1.0f - lightnessWeight) * (high + low) * 0.5f;
        const float newRange = saturation * (255.0f - std::fabs(2.0f * lightness - 255.0f));
        out[i] = pack(lightness - newRange * 0.5f, newRange, hue, c);
    }
}

QUARZO_VECTOR_CLONES
void twoTone(const QRgb* __restrict in, QRgb* __restrict out, qsizetype count, QRgb light) {
    const quint32 colour = light & 0x00FFFFFFu;
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 c = in[i];
        const quint32 y = (19595u * ((c >> 16) & 0xFF) + 38470u * ((c >> 8) & 0xFF) +
                           7471u * (c & 0xFF) + 32768u) >>
                          16;
        out[i] = (c & 0xFF000000u) | (y >= 128 ? colour : 0u);
    }
}

QUARZO_VECTOR_CLONES
void twoToneOfWords(const quint16* __restrict in, QRgb* __restrict out, qsizetype count,
                    quint16 threshold, QRgb dark, QRgb light) {
    for (qsizetype i = 0; i < count; ++i)
        out[i] = in[i] >= threshold ? light : dark;
}

HslTarget hslOf(int red, int green, int blue) {
    const float r = float(red), g = float(green), b = float(blue);
    const float high = maxOf(r, maxOf(g, b));
    const float low = minOf(r, minOf(g, b));
    const float range = high - low;
    const float spread = 255.0f - std::fabs(high + low - 255.0f);
    HslTarget hsl;
    hsl.hue = hueOf(r, g, b, high, range > 0 ? 1.0f / range : 0.0f);
    hsl.saturation = spread > 0 ? range / spread : 0.0f;
    hsl.lightness = (high + low) * 0.5f;
    return hsl;
}

}  // namespace quarzo::colour_kernels
