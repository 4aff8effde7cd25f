#pragma once

// Plain, single-threaded forms of effects whose engine kernels are written for speed: the
// straightforward loops the kernels must match sample for sample. Doubles are added in the
// order the engine adds them (column sums restarted at every band of 64 rows), so means of
// transformed values compare exactly.

#include "imaging/HslMath.h"
#include "imaging/operations/effects/EffectPixels.h"
#include "TestImages.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quarzo::testing {

namespace plain_detail {

inline bool isCopied(const effect_pixels::ChannelOrder& order, int c) {
    return c == order.alpha || (order.step == 4 && order.alpha < 0 && c == 3);
}

template <typename T>
void darkenDots(QImage& image, const effect_pixels::ChannelOrder& order) {
    for (int y = 0; y < image.height(); ++y) {
        T* row = reinterpret_cast<T*>(image.scanLine(y));
        const quint16 key = effect_pixels::stippleRowKey(quint32(y));
        for (int x = 0; x < image.width(); ++x) {
            if (!effect_pixels::isStippleDot(quint32(x), key))
                continue;
            for (int c = 0; c < order.colours; ++c) {
                T& v = row[qsizetype(x) * order.step + order.rgb[size_t(c)]];
                v = T(v / 2);
            }
        }
    }
}

// Window of (2 radius + 1)^2 pixels: minimum (1) and maximum (2) directly, the means (0, 3, 4)
// as sums of f(v) kept per column from row to row and run along each row.
template <typename T>
QImage neighbourhood(const QImage& pixels, int radius, int filter) {
    const effect_pixels::ChannelOrder order = effect_pixels::channelOrder(pixels.format());
    const int width = pixels.width(), height = pixels.height(), channels = order.step;
    const double maxValue = order.maxValue();
    QImage result(pixels.size(), pixels.format());
    const auto at = [&](int x, int y, int c) {
        return reinterpret_cast<const T*>(pixels.constScanLine(
            mirroredIndex(y, height)))[qsizetype(mirroredIndex(x, width)) * channels + c];
    };
    const auto f = [&](T v) {
        return filter == 3   ? std::log(double(v) + 1.0)
               : filter == 4 ? double(v) * double(v)
                             : double(v);
    };
    const auto back = [&](double m) {
        const double v = filter == 3   ? std::exp(m) - 1.0
                         : filter == 4 ? std::sqrt(std::max(0.0, m))
                                       : m;
        return T(std::lround(std::clamp(v, 0.0, maxValue)));
    };
    const double count = double(2 * radius + 1) * double(2 * radius + 1);
    for (int first = 0; first < height; first += 64) {
        const int end = std::min(height, first + 64);
        std::vector<double> columns(size_t(width) * size_t(channels), 0.0);
        for (int y = first - radius; y <= first + radius; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                    columns[size_t(x * channels + c)] += f(at(x, y, c));
        for (int y = first; y < end; ++y) {
            T* out = reinterpret_cast<T*>(result.scanLine(y));
            for (int c = 0; c < channels; ++c) {
                const auto column = [&](int x) {
                    return columns[size_t(mirroredIndex(x, width) * channels + c)];
                };
                double sum = 0;
                for (int x = -radius; x <= radius; ++x)
                    sum += column(x);
                for (int x = 0; x < width; ++x) {
                    T& o = out[qsizetype(x) * channels + c];
                    if (isCopied(order, c)) {
                        o = at(x, y, c);
                    } else if (filter == 1 || filter == 2) {
                        T extreme = at(x, y, c);
                        for (int dy = -radius; dy <= radius; ++dy)
                            for (int dx = -radius; dx <= radius; ++dx)
                                extreme = filter == 1 ? std::min(extreme, at(x + dx, y + dy, c))
                                                      : std::max(extreme, at(x + dx, y + dy, c));
                        o = extreme;
                    } else {
                        o = back(sum / count);
                    }
                    if (x + 1 < width)
                        sum += column(x + radius + 1) - column(x - radius);
                }
            }
            if (y + 1 < end)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < channels; ++c)
                        columns[size_t(x * channels + c)] +=
                            f(at(x, y + radius + 1, c)) - f(at(x, y - radius, c));
        }
    }
    return result;
}

}  // namespace plain_detail

// The stipple effect on an image of a working format (8- or 16-bit gray, RGB32, ARGB32 or
// RGBA64).
inline QImage plainStipple(const QImage& pixels, int size, int filter, bool filterFirst) {
    const effect_pixels::ChannelOrder order = effect_pixels::channelOrder(pixels.format());
    const int radius = std::clamp(std::max(0, size) / 10, 0,
                                  std::max(0, std::min(pixels.width(), pixels.height()) - 1));
    const auto run = [&](auto sample) {
        using T = decltype(sample);
        if (filterFirst) {
            QImage result = plain_detail::neighbourhood<T>(pixels, radius, filter);
            plain_detail::darkenDots<T>(result, order);
            return result;
        }
        QImage dotted = pixels.copy();
        plain_detail::darkenDots<T>(dotted, order);
        return plain_detail::neighbourhood<T>(dotted, radius, filter);
    };
    return order.words ? run(quint16{}) : run(quint8{});
}

// Linear motion blur (style 0) on an image of a working format: each pixel the rounded mean of
// the samples every `offset` pixels along its digital line (rounded steps of the slope along the
// major axis) within the streak, those outside the image left out; alpha copied.
inline QImage plainLinearBlur(const QImage& pixels, double distance, int offset, double angle) {
    const effect_pixels::ChannelOrder order = effect_pixels::channelOrder(pixels.format());
    const int width = pixels.width(), height = pixels.height(), channels = order.step;
    const int step = std::max(1, offset);
    const double length = std::clamp(distance, 0.0, std::hypot(double(width), double(height)));
    if (length < 1)
        return pixels;
    const double radians = angle * std::numbers::pi / 180.0;
    const double dx = std::cos(radians), dy = -std::sin(radians);
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const double slope = alongX ? dy / dx : dx / dy;
    const int half = int(std::lround(length * std::max(std::abs(dx), std::abs(dy)) / 2 / step));
    const int major = alongX ? width : height, minor = alongX ? height : width;
    const auto shift = [&](int i) { return int(std::lround(i * slope)); };
    QImage result(pixels.size(), pixels.format());
    const auto run = [&](auto sample) {
        using T = decltype(sample);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int i = alongX ? x : y;
                const int k = (alongX ? y : x) - shift(i);
                T* q = reinterpret_cast<T*>(result.scanLine(y)) + qsizetype(x) * channels;
                for (int c = 0; c < channels; ++c) {
                    quint64 sum = 0, count = 0;
                    for (int t = -half; t <= half; ++t) {
                        const int j = i + t * step;
                        if (j < 0 || j >= major || shift(j) + k < 0 || shift(j) + k >= minor)
                            continue;
                        const int sx = alongX ? j : shift(j) + k;
                        const int sy = alongX ? shift(j) + k : j;
                        sum += reinterpret_cast<const T*>(
                            pixels.constScanLine(sy))[qsizetype(sx) * channels + c];
                        ++count;
                    }
                    const T own = reinterpret_cast<const T*>(
                        pixels.constScanLine(y))[qsizetype(x) * channels + c];
                    q[c] = c == order.alpha ? own : T((sum + count / 2) / count);
                }
            }
    };
    if (order.words)
        run(quint16{});
    else
        run(quint8{});
    return result;
}

// The HSL change of one colour, step by step in doubles: hue turned (exact: 255 is a whole
// turn, percent: 100 is half of one), saturation (of a non-gray) and luminance moved by
// amount / 255 or scaled by 1 + amount / 100 and kept inside 0..1, each channel rounded half
// away from zero. Alpha is kept.
inline QRgb plainHslChange(QRgb colour, double hue, double saturation, double luminance,
                           bool percent) {
    const auto moved = [&](double v, double amount) {
        return std::clamp(percent ? v * (1.0 + amount / 100.0) : v + amount / 255.0, 0.0, 1.0);
    };
    hsl::Unit c = hsl::fromRgb(qRed(colour) / 255.0, qGreen(colour) / 255.0, qBlue(colour) / 255.0);
    const bool gray = c.s == 0;
    c.h += percent ? hue / 100.0 * 0.5 : hue / 255.0;
    c.h -= std::floor(c.h);
    if (!gray)
        c.s = moved(c.s, saturation);
    c.l = moved(c.l, luminance);
    double r = 0, g = 0, b = 0;
    hsl::toRgb(c, r, g, b);
    return qRgba(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)),
                 qAlpha(colour));
}

}  // namespace quarzo::testing
