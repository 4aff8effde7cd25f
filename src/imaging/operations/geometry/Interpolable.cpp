/*
 * Converts an image into pixels whose channels can be weighted independently, and converts the
 * weighted result back. interpolable picks a direct type, expands palettes, and premultiplies
 * straight-alpha formats into 16-bit RGBA. backgroundSample expresses a fill colour as one raw
 * pixel of that same format. interpolatedImage limits, unpremultiplies and narrows the operation's
 * output. The same Interpolable must go to all three so that formats and types agree.
 */
#include "imaging/operations/geometry/Interpolable.h"

#include "imaging/operations/geometry/GeometryImages.h"
#include "imaging/PixelMath.h"
#include "imaging/RowBands.h"
#include "imaging/TypeConversion.h"

#include <QRgba64>

#include <algorithm>
#include <cstring>

namespace quarzo::geometry {

namespace {

// An empty table passes, because all_of holds over no entries.
bool paletteIsOpaqueGray(const QList<QRgb>& table) {
    return std::all_of(table.begin(), table.end(), [](QRgb c) {
        return qAlpha(c) == 255 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
    });
}

ImageType directTypeOf(const Image& image, const std::optional<Color>& extra) {
    // With no extra colour, nothing forces colour, so a gray palette can stay gray.
    const bool extraIsGray = !extra || (extra->red == extra->green && extra->green == extra->blue);
    switch (image.type()) {
        case ImageType::Mono:
        case ImageType::Colormapped:
            return paletteIsOpaqueGray(image.pixels().colorTable()) && extraIsGray
                       ? ImageType::Gray8
                       : ImageType::Rgb24;
        case ImageType::ColormappedAlpha:
            return ImageType::Rgba32;
        // Other types already hold directly interpolable pixels and are kept.
        default:
            return image.type();
    }
}

// Rows of straight-alpha pixels (ARGB32 or RGBA64) multiplied by their alpha into 16-bit
// RGBA rows of `to`.
void premultiplyInto(const QImage& from, QImage& to) {
    const uchar* src = from.constBits();
    uchar* dst = to.bits();
    const qsizetype srcStride = from.bytesPerLine();
    const qsizetype dstStride = to.bytesPerLine();
    const int w = from.width();
    const bool wide = from.format() == QImage::Format_RGBA64;
    forEachRowBand(from.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // The destination is always RGBA64. 8-bit sources are widened by fromArgb32 before
            // premultiplying, so small alphas lose no colour precision.
            auto* d = reinterpret_cast<QRgba64*>(dst + y * dstStride);
            if (wide) {
                const auto* s = reinterpret_cast<const QRgba64*>(src + y * srcStride);
                for (int x = 0; x < w; ++x)
                    d[x] = s[x].premultiplied();
            } else {
                const auto* s = reinterpret_cast<const QRgb*>(src + y * srcStride);
                for (int x = 0; x < w; ++x)
                    d[x] = QRgba64::fromArgb32(s[x]).premultiplied();
            }
        }
    });
}

// Interpolation with negative lobes can leave a premultiplied channel above its alpha, which
// has no straight colour: such channels are brought down to the alpha (full intensity).
QRgba64 limitedToAlpha(QRgba64 c) {
    // Example: alpha 1000 with red 1200 gives red 1000. Green and blue are checked the same way.
    const quint16 a = c.alpha();
    return QRgba64::fromRgba64(std::min(c.red(), a), std::min(c.green(), a), std::min(c.blue(), a),
                               a);
}

}  // namespace

Result<Interpolable> interpolable(const Image& image, const QString& source,
                                  const std::optional<Color>& extra) {
    Interpolable result;
    result.resultType = directTypeOf(image, extra);
    Image direct = image;
    // Conversion runs only when palette or 1-bit pixels must be expanded.
    if (result.resultType != image.type()) {
        Result<Image> converted = convertImageType(image, result.resultType);
        if (!converted)
            return converted.error();
        direct = std::move(converted).value();
    }
    const QImage& pixels = direct.pixels();
    // Only these two formats carry straight alpha. Gray and RGB32 pixels go through unchanged.
    result.premultiplied =
        pixels.format() == QImage::Format_ARGB32 || pixels.format() == QImage::Format_RGBA64;
    if (!result.premultiplied) {
        result.pixels = pixels;
        return result;
    }
    Result<QImage> allocated =
        allocateResult(pixels, pixels.width(), pixels.height(), QImage::Format_RGBA64, source);
    if (!allocated)
        return allocated.error();
    result.pixels = std::move(allocated).value();
    premultiplyInto(pixels, result.pixels);
    return result;
}

quint64 backgroundSample(const Interpolable& kind, const std::optional<Color>& background) {
    // With no colour given, all channels and alpha are 0.
    const Color c = background.value_or(Color{0, 0, 0, 0, -1});
    // Multiplying by 257 maps 0..255 onto 0..65535 exactly, for example 255 * 257 = 65535.
    const quint16 gray =
        luma16(quint32(c.red) * 257, quint32(c.green) * 257, quint32(c.blue) * 257);
    // Results with colour keep the RGB. Every other premultiplied type is gray with alpha, so it
    // takes the luma in all three channels.
    const QRgba64 straight = kind.resultType == ImageType::Rgba32
                                 ? QRgba64::fromArgb32(c.toRgba())
                                 : QRgba64::fromRgba64(gray, gray, gray, quint16(c.alpha * 257));
    switch (kind.pixels.format()) {
        case QImage::Format_Grayscale8:
            return to8Bit(gray);
        case QImage::Format_Grayscale16:
            return gray;
        case QImage::Format_RGB32:
            // RGB32 has no alpha, so the colour's alpha is dropped.
            return qRgb(c.red, c.green, c.blue);
        case QImage::Format_RGBA64: {
            const QRgba64 premultiplied = straight.premultiplied();
            quint64 raw = 0;
            // The premultiplied pixel's bytes are copied unchanged into the word, as an RGBA64
            // pixel is stored.
            std::memcpy(&raw, &premultiplied, sizeof(raw));
            return raw;
        }
        default:
            Q_UNREACHABLE();
    }
    return 0;
}

Result<Image> interpolatedImage(const Image& original, const Interpolable& kind, QImage pixels,
                                const QString& source) {
    // Without premultiplication, the pixels are already in the result type's format.
    if (!kind.premultiplied)
        return withPixels(original, std::move(pixels), kind.resultType);
    // Back to straight alpha, in place for 16-bit gray, into 8-bit RGBA otherwise.
    QImage straight = pixels;
    // An 8-bit RGBA result needs its own ARGB32 buffer. Gray with alpha stays in RGBA64.
    if (kind.resultType == ImageType::Rgba32) {
        Result<QImage> allocated =
            allocateResult(pixels, pixels.width(), pixels.height(), QImage::Format_ARGB32, source);
        if (!allocated)
            return allocated.error();
        straight = std::move(allocated).value();
    }
    const uchar* src = pixels.constBits();
    const qsizetype srcStride = pixels.bytesPerLine();
    uchar* dst = straight.bits();
    const qsizetype dstStride = straight.bytesPerLine();
    const int w = pixels.width();
    const bool narrow = straight.format() == QImage::Format_ARGB32;
    forEachRowBand(pixels.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* s = reinterpret_cast<const QRgba64*>(src + y * srcStride);
            for (int x = 0; x < w; ++x) {
                // Limiting comes first so that unpremultiplying never divides a channel that
                // exceeds its alpha.
                const QRgba64 c = limitedToAlpha(s[x]).unpremultiplied();
                if (narrow)
                    reinterpret_cast<QRgb*>(dst + y * dstStride)[x] = c.toArgb32();
                else
                    reinterpret_cast<QRgba64*>(dst + y * dstStride)[x] = c;
            }
        }
    });
    return withPixels(original, std::move(straight), kind.resultType);
}

}  // namespace quarzo::geometry
