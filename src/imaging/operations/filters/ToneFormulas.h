#pragma once

// The formulas of the tonal filters for one sample, shared by the byte tables and the 16-bit
// row kernels of WordKernels.h so that both give the same values. Every step is one IEEE
// double operation in a fixed order; the kernels are compiled without contracted multiply-adds,
// so a vector lane computes exactly what a table entry holds.

#include "imaging/operations/filters/VectorClones.h"

#include <QtGlobal>

#include <cmath>

namespace quarzo::tone_formulas {

// x rounded to the nearest of 0..maxValue, halves away from zero; 0 for x <= 0 (and NaN).
// The same as std::lround inside the range, written without a library call so that loops of it
// vectorise: for 0 <= x < 2^31, x - trunc(x) is exact, so a half is seen as a half.
// The two selections are the processor's maximum and minimum instructions as they stand.
QUARZO_KERNEL_INLINE quint32 roundedSample(double x, double maxValue) {
    const double above = x > 0 ? x : 0.0;
    const double clamped = above < maxValue ? above : maxValue;
    const qint32 whole = qint32(clamped);
    return quint32(whole + (clamped - double(whole) >= 0.5 ? 1 : 0));
}

// pivot + factor * (v - pivot) + shift, all on the scale of the samples.
struct BrightnessContrast {
    double pivot = 0;
    double factor = 1;
    double shift = 0;
};

QUARZO_KERNEL_INLINE quint32 brightnessContrastSample(const BrightnessContrast& f, quint32 value,
                                                      double maxValue) {
    return roundedSample(f.pivot + f.factor * (double(value) - f.pivot) + f.shift, maxValue);
}

// v / max from bottom..top (fractions of the range) onto from..to (on the scale of the
// samples), kept within from..to.
struct Stretch {
    double bottom = 0;
    double top = 1;
    double from = 0;
    double to = 0;
};

QUARZO_KERNEL_INLINE quint32 stretchedSample(const Stretch& f, quint32 value, double maxValue) {
    const double mapped = f.from + (double(value) / maxValue - f.bottom) * (f.to - f.from) /
                                       (f.top - f.bottom);
    // std::clamp(mapped, from, to), written as its selections
    const double within = mapped < f.from ? f.from : f.to < mapped ? f.to : mapped;
    return roundedSample(within, maxValue);
}

// A sample spread over from..to by `share`, the part of the pixels at or below it (0..1).
struct Spread {
    double from = 0;
    double to = 0;
};

QUARZO_KERNEL_INLINE quint32 spreadSample(const Spread& f, double share, double maxValue) {
    return roundedSample(f.from + (f.to - f.from) * share, maxValue);
}

// floor(scale * v + offset) (one fused multiply-add) kept within low..high (whole numbers in
// 0..65535): a cheap stand-in for a formula that is about round(scale * v + offset - 0.5). It is
// only used where it has been checked to give the same value for every 16-bit sample.
struct Linear {
    double scale = 1;
    double offset = 0.5;
    double low = 0;
    double high = 65535;
};

// Samples at or above `level` become max - v, the others stay.
QUARZO_KERNEL_INLINE quint32 solarizedSample(quint32 value, quint32 level, quint32 maxValue) {
    return value >= level ? maxValue - value : value;
}

QUARZO_KERNEL_INLINE quint32 linearSample(const Linear& f, quint32 value) {
    const double y = std::fma(double(value), f.scale, f.offset);
    const double above = y > f.low ? y : f.low;
    return quint32(qint32(above < f.high ? above : f.high));
}

}  // namespace quarzo::tone_formulas
