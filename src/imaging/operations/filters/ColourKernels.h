#pragma once

#include <QRgb>
#include <QtGlobal>

namespace quarzo::colour_kernels {

// Inner loops of the colour operations over rows of 32-bit pixels (blue, green, red, alpha in
// memory), alpha copied. Plain branch-free float loops built for AVX-512, AVX2 and the baseline
// (VectorClones.h); every variant computes the same values per pixel.

// Hue, saturation (0..1) and lightness (0..255) of a colour, hue in sixths of the circle.
struct HslTarget {
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    bool useHue = false;
    bool useSaturation = false;
    bool useLightness = false;
};

// out = Y + level * (c - Y) with Rec. 601 luma.
void saturate(const QRgb* in, QRgb* out, qsizetype count, float level);
// Adds `shift` sixths (0..6) to the hue, keeping the largest and smallest channel.
void rotateHue(const QRgb* in, QRgb* out, qsizetype count, float shift);
// Replaces the chosen HSL components with those of `target`.
void colorize(const QRgb* in, QRgb* out, qsizetype count, const HslTarget& target);
// Luma below 128: black; else `light` (alpha kept).
void twoTone(const QRgb* in, QRgb* out, qsizetype count, QRgb light);

// 16-bit gray samples straight to 32-bit pixels: at or above `threshold` `light`, else `dark`.
void twoToneOfWords(const quint16* in, QRgb* out, qsizetype count, quint16 threshold, QRgb dark,
                    QRgb light);

// The HSL of one colour, as the kernels compute it.
HslTarget hslOf(int red, int green, int blue);

}  // namespace quarzo::colour_kernels
