#pragma once

// Small images built pixel by pixel for the engine's tests, and readers that give their
// samples back for exact comparisons.

#include "imaging/Image.h"
#include "imaging/TypeConversion.h"

#include <QImage>
#include <QList>

#include <functional>

namespace quarzo::testing {

// A gray image of `width` columns from row-major 8-bit values.
inline Image gray8(int width, const QList<int>& values) {
    QImage pixels(width, int(values.size()) / width, QImage::Format_Grayscale8);
    for (int i = 0; i < values.size(); ++i)
        pixels.scanLine(i / width)[i % width] = uchar(values[i]);
    return Image(pixels, ImageType::Gray8);
}

// A 16-bit gray image of `width` columns from row-major samples.
inline Image gray16(int width, const QList<int>& values) {
    QImage pixels(width, int(values.size()) / width, QImage::Format_Grayscale16);
    for (int i = 0; i < values.size(); ++i)
        reinterpret_cast<quint16*>(pixels.scanLine(i / width))[i % width] = quint16(values[i]);
    return Image(pixels, ImageType::Gray16Alpha);
}

// An RGB (or RGBA) image of `width` columns from row-major colours.
inline Image rgb(int width, const QList<QRgb>& values, ImageType type = ImageType::Rgb24) {
    QImage pixels(width, int(values.size()) / width,
                  type == ImageType::Rgba32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int i = 0; i < values.size(); ++i)
        pixels.setPixel(i % width, i / width, values[i]);
    return Image(pixels, type);
}

// An RGBA image whose pixels come from `colour(x, y)`, brought to `type`.
inline Image makeImage(int width, int height, ImageType type,
                       const std::function<QRgb(int, int)>& colour) {
    QImage pixels(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixel(x, y, colour(x, y));
    return convertImageType(Image::fromQImage(pixels), type).value();
}

// A 16-bit gray image whose samples come from `value(x, y)`, with 16-bit alpha from
// `alpha(x, y)` when one is given.
inline Image makeGray16(int width, int height, const std::function<quint16(int, int)>& value,
                        const std::function<quint16(int, int)>& alpha = {}) {
    QImage pixels(width, height, alpha ? QImage::Format_RGBA64 : QImage::Format_Grayscale16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (alpha) {
                const quint16 v = value(x, y);
                reinterpret_cast<QRgba64*>(pixels.scanLine(y))[x] =
                    QRgba64::fromRgba64(v, v, v, alpha(x, y));
            } else {
                reinterpret_cast<quint16*>(pixels.scanLine(y))[x] = value(x, y);
            }
        }
    return Image(pixels, ImageType::Gray16Alpha);
}

// Pseudo-random colours with some transparency, a pure function of the position.
inline QRgb noiseColour(int x, int y) {
    quint32 h = quint32(x) * 2654435761u ^ quint32(y) * 2246822519u;
    h ^= h >> 13;
    h *= 3266489917u;
    h ^= h >> 16;
    return qRgba(int(h & 0xFF), int((h >> 8) & 0xFF), int((h >> 16) & 0xFF),
                 (h >> 24) < 64 ? 128 : 255);
}

// Deterministic noise with every channel and alpha (64..255) varying, brought to `type`, so
// that neighbourhood filters change every pixel.
inline Image noise(int width, int height, ImageType type) {
    QImage pixels(width, height, QImage::Format_ARGB32);
    quint32 seed = 99;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            pixels.setPixel(x, y, seed | 0x40000000u);
        }
    return convertImageType(Image(pixels, ImageType::Rgba32), type).value();
}

// Gray values (the red channel at 8 bits), row-major.
inline QList<int> grays(const Image& image) {
    QList<int> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            values.append(image.pixel(x, y).red);
    return values;
}

// Gray values at 16 bits (the red channel), row-major.
inline QList<int> words(const Image& image) {
    QList<int> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            values.append(image.pixel64(x, y).red());
    return values;
}

// Every pixel at full precision, row-major, for exact comparisons.
inline QList<quint64> samples(const Image& image) {
    QList<quint64> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            values.append(image.pixel64(x, y));
    return values;
}

// Index i of 0..n-1 mirrored about the first and last index, which are not repeated
// (-1 -> 1, n -> n - 2): the border rule of the plain reference filters.
inline int mirroredIndex(int i, int n) {
    if (n == 1)
        return 0;
    const int period = 2 * n - 2;
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - i;
}

}  // namespace quarzo::testing
