#pragma once

// The block, neighbourhood and tonal filters written out pixel by pixel, sample by sample, for
// exact comparison with the engine's row kernels: the mean of every mosaic block, the general
// convolution with mirrored borders, the tone formulas with the library's rounding. They work
// on the image in the type the filter gives back (the caller converts it), on the samples as
// they lie in memory.

#include "imaging/Image.h"
#include "TestImages.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace quarzo::testing {

// The samples of an image's storage as they lie in memory: 8 or 16 bits, 1 or 4 per pixel
// (blue, green, red, alpha for 8-bit colour; red, green, blue, alpha for RGBA64).
class PlainSamples {
  public:
    explicit PlainSamples(const Image& image) : m_pixels(image.pixels().copy()) {
        switch (m_pixels.format()) {
            case QImage::Format_Grayscale16:
                m_words = true;
                break;
            case QImage::Format_RGBA64:
                m_words = true;
                m_step = 4;
                break;
            case QImage::Format_RGB32:
            case QImage::Format_ARGB32:
                m_step = 4;
                break;
            default:
                break;
        }
    }

    int width() const { return m_pixels.width(); }
    int height() const { return m_pixels.height(); }
    int step() const { return m_step; }
    quint32 maxValue() const { return m_words ? 65535u : 255u; }

    quint32 at(int x, int y, int s) const {
        const qsizetype i = qsizetype(x) * m_step + s;
        if (m_words)
            return reinterpret_cast<const quint16*>(m_pixels.constScanLine(y))[i];
        return m_pixels.constScanLine(y)[i];
    }
    void set(int x, int y, int s, quint32 value) {
        const qsizetype i = qsizetype(x) * m_step + s;
        if (m_words)
            reinterpret_cast<quint16*>(m_pixels.scanLine(y))[i] = quint16(value);
        else
            m_pixels.scanLine(y)[i] = quint8(value);
    }
    const QImage& pixels() const { return m_pixels; }

  private:
    QImage m_pixels;
    bool m_words = false;
    int m_step = 1;
};

// Mosaic of `working` (already in the result's type): every sample of a selected channel takes
// the rounded mean of its block; mask bits 1 red, 2 green, 4 blue; alpha is never averaged.
inline QImage plainMosaic(const Image& working, int blockWidth, int blockHeight, int mask) {
    PlainSamples image(working);
    const PlainSamples in(working);
    const auto selected = [&](int s) {
        if (image.step() == 1)
            return mask == 7;
        constexpr int kMaskOfSample[4] = {4, 2, 1, 0};  // memory order blue, green, red, alpha
        return (mask & kMaskOfSample[s]) != 0;
    };
    for (int top = 0; top < image.height(); top += blockHeight)
        for (int left = 0; left < image.width(); left += blockWidth) {
            const int bottom = std::min(image.height(), top + blockHeight);
            const int right = std::min(image.width(), left + blockWidth);
            const quint64 area = quint64(bottom - top) * quint64(right - left);
            for (int s = 0; s < image.step(); ++s) {
                if (!selected(s))
                    continue;
                quint64 sum = 0;
                for (int y = top; y < bottom; ++y)
                    for (int x = left; x < right; ++x)
                        sum += in.at(x, y, s);
                for (int y = top; y < bottom; ++y)
                    for (int x = left; x < right; ++x)
                        image.set(x, y, s, quint32((sum + area / 2) / area));
            }
        }
    return image.pixels();
}

// a * b + c with the product rounded on its own, as the engine's kernels compute it on every
// processor (never a fused multiply-add).
inline float multiplyAdd(float a, float b, float c) {
    const volatile float product = a * b;
    return product + c;
}

// General convolution of `working` (already in the result's type): matrix[i][j] is column i,
// row j; for every sample the products are added column after column within each row, row after
// row, from 0; then * (1 / divisor) + bias (bias on the 8-bit scale), rounded and clamped.
// Alpha (and RGB32's fourth byte) stay.
inline QImage plainConvolution(const Image& working, const std::vector<std::vector<double>>& matrix,
                               double divisor, double bias) {
    PlainSamples image(working);
    const PlainSamples in(working);
    const int columns = int(matrix.size());
    const int rows = int(matrix[0].size());
    const float scale = float(1.0 / (divisor == 0 ? 1.0 : divisor));
    const float maxValue = float(image.maxValue());
    const float scaledBias = float(bias) * float(image.maxValue() / 255);
    const int colourSamples = image.step() == 4 ? 3 : 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int s = 0; s < colourSamples; ++s) {
                float sum = 0.0f;
                for (int j = 0; j < rows; ++j)
                    for (int i = 0; i < columns; ++i) {
                        const int sx = mirroredIndex(x + i - columns / 2, image.width());
                        const int sy = mirroredIndex(y + j - rows / 2, image.height());
                        sum = multiplyAdd(float(matrix[size_t(i)][size_t(j)]),
                                          float(in.at(sx, sy, s)), sum);
                    }
                const float v = multiplyAdd(sum, scale, scaledBias);
                image.set(x, y, s, quint32(v < 0 ? 0.0f : v > maxValue ? maxValue : v + 0.5f));
            }
    return image.pixels();
}

// Saturation of an RGB or RGBA image, pixel by pixel: luma y = 0.299 r + 0.587 g + 0.114 b, each
// channel y + level * (c - y), clamped and rounded, every product rounded on its own.
inline QImage plainSaturation(const Image& working, float level) {
    QImage pixels = working.pixels().copy();
    const auto toByte = [](float v) {
        return quint32(int((v < 0 ? 0.0f : v > 255.0f ? 255.0f : v) + 0.5f));
    };
    for (int y = 0; y < pixels.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const quint32 c = row[x];
            const float r = float(qRed(c)), g = float(qGreen(c)), b = float(qBlue(c));
            const float luma = multiplyAdd(0.114f, b, multiplyAdd(0.587f, g, 0.299f * r));
            row[x] = (c & 0xFF000000u) | (toByte(multiplyAdd(level, r - luma, luma)) << 16) |
                     (toByte(multiplyAdd(level, g - luma, luma)) << 8) |
                     toByte(multiplyAdd(level, b - luma, luma));
        }
    }
    return pixels;
}

// Vibration of `working` (already in the result's type): pixel (x, y) takes the colour samples
// of the pixel (x + dx, y + dy) mirrored into the image, dx and dy in -reach..reach from a hash
// of the position, reach = ceil(amount * 4 / 100); alpha (and RGB32's fourth byte) stay.
inline QImage plainVibration(const Image& working, int amount) {
    const int reach = (amount * 4 + 99) / 100;
    const quint32 span = quint32(2 * reach + 1);
    const auto mirror = [](int i, int n) {
        if (n == 1)
            return 0;
        const int period = 2 * n - 2;
        i = ((i % period) + period) % period;
        return i < n ? i : period - i;
    };
    const PlainSamples image(working);
    PlainSamples out(working);
    const int colourSamples = image.step() == 4 ? 3 : 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            quint32 h = quint32(x) * 0x9E3779B1u ^ (quint32(y) + 0x7F4A7C15u) * 0x85EBCA77u ^
                        0x5EED1234u;
            h ^= h >> 16;
            h *= 0x7FEB352Du;
            h ^= h >> 15;
            h *= 0x846CA68Bu;
            h ^= h >> 16;
            const int dx = int(((h & 0xFFFF) * span) >> 16) - reach;
            const int dy = int(((h >> 16) * span) >> 16) - reach;
            const int sx = mirror(x + dx, image.width());
            const int sy = mirror(y + dy, image.height());
            for (int s = 0; s < colourSamples; ++s)
                out.set(x, y, s, image.at(sx, sy, s));
        }
    return out.pixels();
}

// ---- Tonal filters, sample by sample with the library's rounding ------------------------

// x rounded by std::lround into 0..maxValue (0 for x <= 0).
inline quint32 plainRounded(double x, quint32 maxValue) {
    if (!(x > 0))
        return 0;
    if (x >= maxValue)
        return maxValue;
    return quint32(std::lround(x));
}

// `working` with every colour sample v (not alpha, not RGB32's fourth byte) replaced by
// map(v, maxValue).
inline QImage plainToneMap(const Image& working,
                           const std::function<quint32(quint32 v, quint32 maxValue)>& map) {
    PlainSamples image(working);
    const int colourSamples = image.step() == 4 ? 3 : 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int s = 0; s < colourSamples; ++s)
                image.set(x, y, s, map(image.at(x, y, s), image.maxValue()));
    return image.pixels();
}

// Samples at or above threshold (8-bit scale, 0 meaning 128) become max - v.
inline QImage plainSolarize(const Image& working, int threshold) {
    const quint32 level = quint32(threshold == 0 ? 128 : threshold);
    return plainToneMap(working, [level](quint32 v, quint32 maxValue) {
        return v >= level * (maxValue / 255) ? maxValue - v : v;
    });
}

// pivot + ((100 + contrast) / 100)^2 * (v - pivot) + brightness * max / 100, rounded; the pivot
// is `pivotFraction` of the range.
inline QImage plainBrightnessContrast(const Image& working, int brightness, int contrast,
                                      double pivotFraction) {
    const double factor = std::pow((100.0 + contrast) / 100.0, 2);
    return plainToneMap(working, [=](quint32 v, quint32 maxValue) {
        const double pivot = pivotFraction * maxValue;
        return plainRounded(
            pivot + factor * (double(v) - pivot) + brightness * double(maxValue) / 100, maxValue);
    });
}

// v / max from bottom..top (fractions of the range) onto low..high (8-bit scale), clamped there.
inline QImage plainStretch(const Image& working, int low, int high, double bottom, double top) {
    return plainToneMap(working, [=](quint32 v, quint32 maxValue) {
        const double from = double(low) * (maxValue / 255);
        const double to = double(high) * (maxValue / 255);
        const double mapped = from + (double(v) / maxValue - bottom) * (to - from) / (top - bottom);
        return plainRounded(std::clamp(mapped, from, to), maxValue);
    });
}

// Gray samples spread by their cumulative share: from + (to - from) * (share of the pixels at
// or below v), from..to being low..high on the 8-bit scale; `counts` holds the pixels of each
// value.
inline QImage plainDistribution(const Image& working, int low, int high,
                                const std::vector<quint64>& counts) {
    quint64 total = 0;
    for (quint64 c : counts)
        total += c;
    std::vector<double> shares(counts.size());
    quint64 sum = 0;
    for (size_t v = 0; v < counts.size(); ++v)
        shares[v] = double(sum += counts[v]) / double(total);
    return plainToneMap(working, [&](quint32 v, quint32 maxValue) {
        const double from = double(low) * (maxValue / 255);
        const double to = double(high) * (maxValue / 255);
        return plainRounded(from + (to - from) * shares[v], maxValue);
    });
}

// Two tones of an RGB or RGBA image: luma (BT.601 weights, 16-bit fixed point) below 128 black,
// else `light`; alpha kept.
inline QImage plainTwoTone(const Image& working, QRgb light) {
    QImage pixels = working.pixels().copy();
    for (int y = 0; y < pixels.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb c = row[x];
            const quint32 luma = (19595u * quint32(qRed(c)) + 38470u * quint32(qGreen(c)) +
                                  7471u * quint32(qBlue(c)) + 32768u) >>
                                 16;
            row[x] = (c & 0xFF000000u) | (luma >= 128 ? light & 0x00FFFFFFu : 0u);
        }
    }
    return pixels;
}

}  // namespace quarzo::testing
