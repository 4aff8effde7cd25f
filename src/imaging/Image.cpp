/*
 * Holds an image's pixels together with its type, and keeps the pixels in a storage format of that
 * type. fromQImage picks the type from any QImage and converts where needed, while the constructor
 * and setPixels only assert that the format already matches. The readers answer from the type and
 * the stored format. pixel goes through pixel64, so 16-bit and 8-bit storage are read the same
 * way.
 */
#include "imaging/Image.h"

#include <algorithm>

namespace quarzo {

namespace {

// Only a table of exactly 256 entries whose entry i is opaque gray i counts, e.g. entry 200 =
// (200, 200, 200, 255). Any other size, or a single differing entry, keeps the palette.
bool isGrayRamp(const QList<QRgb>& table) {
    if (table.size() != 256)
        return false;
    for (int i = 0; i < 256; ++i)
        if (table[i] != qRgb(i, i, i))
            return false;
    return true;
}

bool paletteHasAlpha(const QList<QRgb>& table) {
    return std::any_of(table.begin(), table.end(), [](QRgb c) { return qAlpha(c) != 255; });
}

// True when every pixel of a 16-bit colour image has red = green = blue.
bool isGray64(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        // Reads rows as QRgba64, so the image must already be Format_RGBA64; fromQImage converts
        // before calling.
        const auto* row = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x].red() != row[x].green() || row[x].red() != row[x].blue())
                return false;
    }
    return true;
}

bool anyTransparent64(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x].alpha() != 65535)
                return true;
    }
    return false;
}

}  // namespace

Image::Image(QImage pixels, ImageType type) : m_pixels(std::move(pixels)), m_type(type) {
    Q_ASSERT(m_pixels.isNull() || isStorageFormat(type, m_pixels.format()));
}

Image Image::fromQImage(const QImage& source) {
    if (source.isNull())
        return {};
    switch (source.format()) {
        case QImage::Format_Mono:
            return Image(source, ImageType::Mono);
        case QImage::Format_MonoLSB:
            // Mono is stored only as Format_Mono, so the other bit order is converted.
            return Image(source.convertToFormat(QImage::Format_Mono), ImageType::Mono);
        case QImage::Format_Indexed8:
            // A palette that is the gray ramp is how several formats store 8-bit gray.
            if (isGrayRamp(source.colorTable()))
                return Image(source.convertToFormat(QImage::Format_Grayscale8), ImageType::Gray8);
            return Image(source, paletteHasAlpha(source.colorTable()) ? ImageType::ColormappedAlpha
                                                                      : ImageType::Colormapped);
        case QImage::Format_Grayscale8:
            return Image(source, ImageType::Gray8);
        case QImage::Format_Grayscale16:
            return Image(source, ImageType::Gray16Alpha);
        case QImage::Format_RGB32:
            return Image(source, ImageType::Rgb24);
        case QImage::Format_ARGB32:
            return Image(source, ImageType::Rgba32);
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied: {
            // Converting to straight RGBA64 first removes premultiplication and gives RGBX64 an
            // alpha of 65535. The gray and transparency tests below then read true values.
            QImage straight = source.convertToFormat(QImage::Format_RGBA64);
            if (isGray64(straight)) {
                // A transparent gray stays in RGBA64 with red = green = blue, the type's form with
                // alpha; an opaque one drops to Grayscale16.
                if (anyTransparent64(straight))
                    return Image(straight, ImageType::Gray16Alpha);
                return Image(straight.convertToFormat(QImage::Format_Grayscale16),
                             ImageType::Gray16Alpha);
            }
            // A 16-bit colour image has no type of its own, so it falls through to the 8-bit RGB
            // or RGBA conversion below.
            break;
        }
        default:
            break;
    }
    // Every other format lands here, e.g. Format_RGB888 or Format_ARGB32_Premultiplied. One that
    // QImage reports as having alpha becomes Rgba32; the rest become Rgb24.
    if (source.hasAlphaChannel())
        return Image(source.convertToFormat(QImage::Format_ARGB32), ImageType::Rgba32);
    return Image(source.convertToFormat(QImage::Format_RGB32), ImageType::Rgb24);
}

void Image::setPixels(QImage pixels, ImageType type) {
    Q_ASSERT(pixels.isNull() || isStorageFormat(type, pixels.format()));
    m_pixels = std::move(pixels);
    m_type = type;
}

qint64 Image::colorCount() const {
    switch (m_type) {
        case ImageType::Mono:
            return 2;
        case ImageType::Colormapped:
        case ImageType::ColormappedAlpha:
            return m_pixels.colorCount();
        case ImageType::Gray8:
            return 256;
        case ImageType::Gray16Alpha:
            return 65536;
        case ImageType::Rgb24:
        case ImageType::Rgba32:
            return 16777216;
    }
    return 0;
}

bool Image::hasAlpha() const {
    switch (m_type) {
        case ImageType::ColormappedAlpha:
        case ImageType::Rgba32:
            return true;
        case ImageType::Gray16Alpha:
            // A Gray16Alpha image has alpha only while stored as RGBA64; Grayscale16 storage means
            // every pixel is opaque.
            return m_pixels.format() == QImage::Format_RGBA64;
        default:
            return false;
    }
}

QList<Color> Image::palette() const {
    QList<Color> result;
    const QList<QRgb> table = m_pixels.colorTable();
    result.reserve(table.size());
    for (int i = 0; i < table.size(); ++i) {
        Color c = Color::fromRgba(table[i]);
        // The index recorded is the entry's position in the colour table, from 0. An image without
        // a table gives an empty list.
        c.paletteIndex = i;
        result.append(c);
    }
    return result;
}

QRgba64 Image::pixel64(int x, int y) const {
    if (m_pixels.isNull() || !m_pixels.valid(x, y))
        return QRgba64::fromRgba64(0, 0, 0, 0);
    switch (m_pixels.format()) {
        case QImage::Format_Grayscale16: {
            // Read straight from the row so all 16 bits survive; QImage::pixel returns only 8 bits
            // per channel.
            const quint16 v = reinterpret_cast<const quint16*>(m_pixels.constScanLine(y))[x];
            return QRgba64::fromRgba64(v, v, v, 65535);
        }
        case QImage::Format_RGBA64:
            return reinterpret_cast<const QRgba64*>(m_pixels.constScanLine(y))[x];
        default:
            // Other storage formats hold at most 8 bits per channel, so the 8-bit ARGB value is
            // widened to 16 bits.
            return QRgba64::fromArgb32(m_pixels.pixel(x, y));
    }
}

Color Image::pixel(int x, int y) const {
    if (m_pixels.isNull() || !m_pixels.valid(x, y))
        return Color{0, 0, 0, 0, -1};
    const QRgba64 v = pixel64(x, y);
    // The 8-bit accessors scale each 16-bit channel down, so a Grayscale16 value of 65535 reads as
    // 255.
    Color c{v.red8(), v.green8(), v.blue8(), v.alpha8(), -1};
    // Only the palette formats have an index; pixels of other formats keep -1.
    if (m_pixels.format() == QImage::Format_Indexed8)
        c.paletteIndex = m_pixels.pixelIndex(x, y);
    else if (m_pixels.format() == QImage::Format_Mono)
        c.paletteIndex = m_pixels.pixelIndex(x, y);
    return c;
}

bool Image::sharesPixelsWith(const Image& other) const {
    // Compares buffer addresses on const images, which does not detach either one. The null test
    // keeps two null images from counting as sharing.
    return !m_pixels.isNull() && m_pixels.constBits() == other.m_pixels.constBits();
}

}  // namespace quarzo
