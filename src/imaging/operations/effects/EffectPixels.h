#pragma once

#include "core/Error.h"
#include "imaging/Color.h"
#include "imaging/Image.h"
#include "imaging/Progress.h"

#include <QImage>
#include <QString>

#include <array>
#include <utility>

namespace quarzo::effect_pixels {

// Where the channels of a working format lie in a pixel. Working formats: 8-bit gray, 16-bit
// gray, RGB32, ARGB32 (bytes blue, green, red, alpha) and RGBA64 (16-bit gray with alpha, red =
// green = blue). Gray formats have one colour channel.
struct ChannelOrder {
    bool words = false;        // 16-bit samples
    int step = 1;              // samples per pixel
    int colours = 1;           // colour channels: 1 gray, 3 colour
    std::array<int, 3> rgb{};  // positions of red, green, blue (all 0 for gray)
    int alpha = -1;            // position of alpha, -1 when there is none (RGB32's fourth byte
                               // is a constant 255)
    int maxValue() const { return words ? 65535 : 255; }
};

ChannelOrder channelOrder(QImage::Format format);

// The image in a working format: 1-bit and palette images become 8-bit gray (opaque gray
// palettes), RGB or RGBA, as their indices cannot hold computed values; other types stay.
Result<Image> workingImage(const Image& image, const QString& source);

// `image` as a type that can show `colour` too: a gray image with a colour that is not a gray
// becomes RGB (RGBA when it had alpha), since the result holds that colour.
Result<Image> workingImageShowing(const Image& image, const Color& colour, const QString& source);

// A colour as samples of a working format (scaled to 16 bits by 257; gray formats take its
// luma): red, green, blue, alpha.
std::array<quint32, 4> colourSamples(const Color& colour, const ChannelOrder& order);

// A counter-based hash of a position and a seed: the same value whatever the thread that asks.
inline quint32 pixelHash(quint32 x, quint32 y, quint32 seed) {
    quint64 z = (quint64(y) << 32 | x) ^ (quint64(seed) * 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return quint32((z ^ (z >> 31)) >> 16);
}

// A 16-bit mix of one half word (multipliers of Wellons' hash prospector): vector lanes do 32
// of these at a time with one multiply instruction each.
inline quint16 mixedHalfWord(quint16 h) {
    h = quint16(h ^ (h >> 8));
    h = quint16(h * 0xA3D3u);
    h = quint16(h ^ (h >> 7));
    h = quint16(h * 0x4B2Du);
    return quint16(h ^ (h >> 9));
}

// The stipple's dots: about one pixel in eight, chosen by a hash of its position (the same
// whatever the thread that asks). Each row has a key from pixelHash(); a pixel is a dot when
// the mix of its column with the key has its top three bits clear.
inline quint16 stippleRowKey(quint32 y) {
    return quint16(pixelHash(0, y, 0x53545050u));
}
inline bool isStippleDot(quint32 x, quint16 rowKey) {
    return mixedHalfWord(quint16(quint16(x) ^ rowKey)) >> 13 == 0;
}

// An image of the same size and format as `pixels` (its colour table and resolution too).
Result<QImage> allocateLike(const QImage& pixels, const QString& source);

// Calls `work(T{})` with T = quint16 for 16-bit formats and quint8 for the others.
template <typename Work>
decltype(auto) withSampleType(const ChannelOrder& order, Work&& work) {
    if (order.words)
        return work(quint16{});
    return work(quint8{});
}

Error cancelled(const QString& source);

// `like` (its type, resolution and the rest) holding the effect's new `pixels`.
inline Image withPixels(const Image& like, QImage pixels) {
    Image out = like;
    out.setPixels(std::move(pixels), like.type());
    return out;
}
Error invalidValue(const QString& description, const QString& source);

}  // namespace quarzo::effect_pixels
