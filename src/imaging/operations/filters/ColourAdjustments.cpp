// Operations on the colour of whole pixels: saturation, hue rotation (tint) and colourise. They
// work on RGB pixels in floating point, one pixel at a time, so bands give the same result on
// any thread.

#include "imaging/operations/filters/AdjustmentImages.h"
#include "imaging/operations/filters/ColourPixels.h"
#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/ToneMaps.h"

#include <algorithm>
#include <cmath>

namespace quarzo {

namespace {

using namespace filter_pixels;

inline int toByte(float v) {
    return int(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// Share of the colour's range that a channel takes at hue position t (in sixths of the circle,
// 0 red, 2 green, 4 blue): 1 within one sixth of the channel's own hue, 0 from two sixths away,
// linear between.
inline float channelShare(float t) {
    t = std::fmod(t, 6.0f);
    if (t < 0)
        t += 6.0f;
    return std::clamp(std::fabs(t - 3.0f) - 1.0f, 0.0f, 1.0f);
}

// Hue of a colour in sixths of the circle (0..6), given its largest and smallest channel.
inline float hueOf(float r, float g, float b, float high, float range) {
    float h;
    if (high == r)
        h = (g - b) / range;
    else if (high == g)
        h = (b - r) / range + 2.0f;
    else
        h = (r - g) / range + 4.0f;
    return h < 0 ? h + 6.0f : h;
}

inline QRgb fromHueAndRange(float hue, float low, float range, QRgb alphaOf) {
    return qRgba(toByte(low + range * channelShare(hue)),
                 toByte(low + range * channelShare(hue - 2.0f)),
                 toByte(low + range * channelShare(hue - 4.0f)), qAlpha(alphaOf));
}

// HSL on the 0..255 scale for the lightness, 0..1 for saturation, sixths for hue.
struct HslF {
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
};

inline HslF toHsl(QRgb c) {
    const float r = float(qRed(c)), g = float(qGreen(c)), b = float(qBlue(c));
    const float high = std::max({r, g, b});
    const float low = std::min({r, g, b});
    const float range = high - low;
    HslF hsl;
    hsl.lightness = (high + low) / 2;
    if (range > 0) {
        hsl.hue = hueOf(r, g, b, high, range);
        const float spread = 255.0f - std::fabs(high + low - 255.0f);
        hsl.saturation = spread > 0 ? range / spread : 0;
    }
    return hsl;
}

inline QRgb fromHsl(const HslF& hsl, QRgb alphaOf) {
    const float spread = 255.0f - std::fabs(2 * hsl.lightness - 255.0f);
    const float range = hsl.saturation * spread;
    return fromHueAndRange(hsl.hue, hsl.lightness - range / 2, range, alphaOf);
}

bool isGray(const Image& image) {
    return image.type() == ImageType::Gray8 || image.type() == ImageType::Gray16Alpha;
}

}  // namespace

Result<Image> saturationImage(const Image& image, double level, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Saturation");
    if (std::isnan(level))
        return invalidValueError(QStringLiteral("Saturation level is not a number"), source);
    if (isGray(image))
        return image;  // no colour to strengthen or weaken
    const float s = float(std::clamp(level, -1000.0, 1000.0));
    return mapColourPixels(
        image,
        [s](QRgb c) {
            const float r = float(qRed(c)), g = float(qGreen(c)), b = float(qBlue(c));
            const float y = 0.299f * r + 0.587f * g + 0.114f * b;
            return qRgba(toByte(y + s * (r - y)), toByte(y + s * (g - y)), toByte(y + s * (b - y)),
                         qAlpha(c));
        },
        progress, source);
}

Result<Image> tintImage(const Image& image, int amount, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Tint");
    if (isGray(image))
        return image;  // grays have no hue
    // amount * 1.8 degrees, in sixths of the circle; whole turns dropped first.
    const float shift = float(std::fmod(double(amount) * 1.8, 360.0) / 60.0);
    return mapColourPixels(
        image,
        [shift](QRgb c) {
            const float r = float(qRed(c)), g = float(qGreen(c)), b = float(qBlue(c));
            const float high = std::max({r, g, b});
            const float low = std::min({r, g, b});
            const float range = high - low;
            if (range == 0)
                return c;
            return fromHueAndRange(hueOf(r, g, b, high, range) + shift, low, range, c);
        },
        progress, source);
}

Result<Image> colorizeImage(const Image& image, const Color& color, bool useHue,
                            bool useSaturation, bool useLuminance, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Colorize");
    if (!useHue && !useSaturation && !useLuminance)
        return image;
    const HslF wanted = toHsl(qRgb(std::clamp(color.red, 0, 255), std::clamp(color.green, 0, 255),
                                   std::clamp(color.blue, 0, 255)));
    if (isGray(image) && !useHue && !useSaturation) {
        // Lightness alone keeps a gray image gray: every sample becomes the colour's lightness.
        ToneMap tone;
        tone.map = [&wanted](int, quint32, quint32 maxValue) {
            return quint32(std::lround(wanted.lightness / 255.0f * float(maxValue)));
        };
        return applyToneMap(image, tone, progress, source);
    }
    // Hue or saturation from the colour give gray pixels colour: mapColourPixels turns a gray
    // image into RGB first.
    return mapColourPixels(
        image,
        [=](QRgb c) {
            HslF hsl = toHsl(c);
            if (useHue)
                hsl.hue = wanted.hue;
            if (useSaturation)
                hsl.saturation = wanted.saturation;
            if (useLuminance)
                hsl.lightness = wanted.lightness;
            return fromHsl(hsl, c);
        },
        progress, source);
}

}  // namespace quarzo
