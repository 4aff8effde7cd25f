/*
 * Applies per-channel level changes to an Image: additive or proportional RGBA amounts, HSL
 * shifts, and an 8-bit alpha lookup table. Each public function first returns the image as it is
 * when there is nothing to do: all-zero amounts, or no alpha for the table. It then picks a path
 * by image type. Palette images map only their colour table. Grays stay gray, or become RGB when
 * the red, green and blue amounts differ. All other types run lookup tables or HSL kernels row by
 * row. All row work goes through forEachRowBand with the caller's ProgressReporter, and a
 * cancelled pass returns cancelled(...) in place of the image.
 */
#include "imaging/HslMath.h"
#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"
#include "imaging/PixelMath.h"
#include "imaging/operations/channels/ChannelImages.h"
#include "imaging/operations/channels/GrayToColourKernels.h"
#include "imaging/operations/channels/HslRows.h"
#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/operations/filters/SampleTables.h"
#include "imaging/RowBands.h"
#include "imaging/TypeConversion.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace quarzo {

using namespace effect_pixels;

namespace {

// Source strings attached to errors and cancellations, one for each public function.
const QString kRgbaSource = QStringLiteral("Channels.AdjustRGBA");
const QString kHslSource = QStringLiteral("Channels.AdjustHSL");
const QString kAlphaSource = QStringLiteral("Channels.AlphaLUT");

// One channel's new value for every value 0..maxValue.
std::vector<quint16> channelTable(double amount, AdjustMode mode, int maxValue) {
    std::vector<quint16> table(size_t(maxValue) + 1);
    // Exact adds the amount on the 8-bit scale, stretched to maxValue: with maxValue 65535 the
    // scale is 257, so amount 10 adds 2570. Percent multiplies, so amount -50 halves every value.
    // Results are rounded and clamped: Exact 10 with maxValue 255 maps 250 to 255. Amount 0 gives
    // the identity table in both modes.
    const double scale = maxValue / 255.0;
    for (int v = 0; v <= maxValue; ++v) {
        const double value =
            mode == AdjustMode::Exact ? v + amount * scale : v * (1.0 + amount / 100.0);
        table[size_t(v)] = quint16(std::lround(std::clamp(value, 0.0, double(maxValue))));
    }
    return table;
}

bool isGray(const Image& image) {
    // Only these two types count as gray here; every other type goes down the palette or colour
    // paths.
    return image.type() == ImageType::Gray8 || image.type() == ImageType::Gray16Alpha;
}

// Runs `mapRow(in, out)` over the rows of a copy of `pixels`.
Result<QImage> mapRows(const QImage& pixels, const QString& source, ProgressReporter& progress,
                       const std::function<void(const uchar*, uchar*)>& mapRow) {
    Result<QImage> allocated = allocateLike(pixels, source);
    if (!allocated)
        return allocated;
    QImage result = std::move(allocated).value();
    uchar* bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    // forEachRowBand hands out half-open row ranges [first, end) and returns false when the pass
    // was cancelled through progress; in that case the partly written copy is dropped.
    if (!forEachRowBand(
            pixels.height(),
            [&](int first, int end) {
                for (int y = first; y < end; ++y)
                    mapRow(pixels.constScanLine(y), bits + stride * y);
            },
            &progress))
        return cancelled(source);
    return result;
}

// The palette of a 1-bit or palette image with every entry mapped; the indices are copied.
Result<Image> mapPalette(const Image& image, const std::function<QRgb(QRgb)>& map,
                         const QString& source, ProgressReporter& progress) {
    const QImage& pixels = image.pixels();
    // Row length of the indices in bytes, rounded up: a 1-bit row of width 10 holds (10 + 7) / 8 =
    // 2 bytes, and an 8-bit row of width 10 holds 10. Only these bytes are copied, not the scan
    // line's padding.
    const qsizetype rowBytes = (qsizetype(pixels.width()) * pixels.depth() + 7) / 8;
    Result<QImage> copied = mapRows(pixels, source, progress, [&](const uchar* in, uchar* out) {
        std::copy_n(in, rowBytes, out);
    });
    if (!copied)
        return copied.error();
    QImage result = std::move(copied).value();
    // Only the colour table is mapped, so the colour work grows with the palette size, not the
    // pixel count; the result keeps the image's type.
    QList<QRgb> palette = pixels.colorTable();
    for (QRgb& entry : palette)
        entry = map(entry);
    result.setColorTable(palette);
    Image mapped = image;
    mapped.setPixels(std::move(result), image.type());
    return mapped;
}

bool isPalette(const Image& image) {
    return image.type() == ImageType::Mono || image.type() == ImageType::Colormapped ||
           image.type() == ImageType::ColormappedAlpha;
}

// The HSL change of one colour (channels 0..1).
class HslShift {
  public:
    HslShift(const std::array<double, 3>& amounts, AdjustMode mode) : m_mode(mode) {
        // Exact: a hue of 255 is the whole circle; percent: 100 is half of it.
        m_hue = mode == AdjustMode::Exact ? amounts[0] / 255.0 : amounts[0] / 100.0 * 0.5;
        // Saturation and luminance amounts are stored raw; level() applies them on the mode's own
        // scale.
        m_saturation = amounts[1];
        m_luminance = amounts[2];
    }

    // Exact moves a 0..1 value by amount/255, so amount 51 moves 0.5 to 0.7. Percent scales it, so
    // amount 20 moves 0.5 to 0.6. Either result is clamped to 0..1.
    double level(double v, double amount) const {
        const double moved =
            m_mode == AdjustMode::Exact ? v + amount / 255.0 : v * (1.0 + amount / 100.0);
        return std::clamp(moved, 0.0, 1.0);
    }

    void apply(double& r, double& g, double& b) const {
        hsl::Unit c = hsl::fromRgb(r, g, b);
        // Read before the shift: a pixel with saturation 0 keeps it at 0, so a gray stays gray
        // instead of taking on a hue.
        const bool achromatic = c.s == 0;
        c.h = c.h + m_hue;
        // Wraps the hue into 0..1: 0.9 + 0.3 gives 1.2 and then 0.2, and a result of -0.1 becomes
        // 0.9 because floor(-0.1) is -1.
        c.h -= std::floor(c.h);
        if (!achromatic)
            c.s = level(c.s, m_saturation);
        c.l = level(c.l, m_luminance);
        hsl::toRgb(c, r, g, b);
    }

    QRgb apply(QRgb colour) const {
        // Alpha takes no part in the HSL change and is restored from the input colour.
        double r = qRed(colour) / 255.0, g = qGreen(colour) / 255.0, b = qBlue(colour) / 255.0;
        apply(r, g, b);
        return qRgba(int(std::lround(r * 255)), int(std::lround(g * 255)),
                     int(std::lround(b * 255)), qAlpha(colour));
    }

    double luminanceAmount() const { return m_luminance; }

    // The row kernel's form of this change, when its hue shift suits it.
    std::optional<hsl_rows::Parameters> rowParameters() const {
        // Both the additive and the scaled forms are filled in, and percent records the mode. When
        // hsl_rows::suits rejects the set, adjustHslImage falls back to apply() per pixel.
        hsl_rows::Parameters k;
        k.hue = m_hue;
        k.percent = m_mode == AdjustMode::Percent;
        k.saturationAdd = m_saturation / 255.0;
        k.saturationScale = 1.0 + m_saturation / 100.0;
        k.luminanceAdd = m_luminance / 255.0;
        k.luminanceScale = 1.0 + m_luminance / 100.0;
        if (!hsl_rows::suits(k))
            return std::nullopt;
        return k;
    }

  private:
    AdjustMode m_mode;
    double m_hue = 0;
    double m_saturation = 0;
    double m_luminance = 0;
};

// Generic over the arrays used here: 3 HSL amounts or 4 RGBA amounts.
bool allZero(const auto& amounts) {
    return std::all_of(amounts.begin(), amounts.end(), [](double a) { return a == 0; });
}

// Callers reject non-finite amounts before any table is built from them.
bool finite(const auto& amounts) {
    return std::all_of(amounts.begin(), amounts.end(), [](double a) { return std::isfinite(a); });
}


// The constant k when `table` is v -> clamp(v + k) over 0..65535, so rows can be moved by
// saturating arithmetic instead of lookups.
std::optional<int> constantOffset(const std::vector<quint16>& table) {
    // k is read at the middle entry, and then all 65536 entries are checked against clamp(v + k).
    // For example, Exact +10 on the 16-bit scale gives table[32768] = 35338, so k = 2570. The
    // table must have exactly 65536 entries.
    const int k = int(table[32768]) - 32768;
    for (int v = 0; v <= 65535; ++v)
        if (table[size_t(v)] != std::clamp(v + k, 0, 65535))
            return std::nullopt;
    return k;
}

// Samples through a 16-bit table; with a constant offset the loop is plain arithmetic that the
// compiler vectorises.
void mapWords(const quint16* in, quint16* out, qsizetype count, const std::vector<quint16>& table,
              std::optional<int> offset) {
    // With a constant offset no table is read: 60000 + 10000 clamps to 65535.
    if (offset) {
        const int k = *offset;
        for (qsizetype i = 0; i < count; ++i)
            out[i] = quint16(std::clamp(int(in[i]) + k, 0, 65535));
        return;
    }
    const quint16* t = table.data();
    qsizetype i = 0;
    // Four lookups per pass, then the tail: a count of 10 runs two passes of four and then two
    // single samples.
    for (; i + 4 <= count; i += 4) {
        const quint16 a = t[in[i]], b = t[in[i + 1]], c = t[in[i + 2]], d = t[in[i + 3]];
        out[i] = a;
        out[i + 1] = b;
        out[i + 2] = c;
        out[i + 3] = d;
    }
    for (; i < count; ++i)
        out[i] = t[in[i]];
}

// An opaque 8- or 16-bit gray adjusted with different red, green and blue amounts: the RGB
// result comes straight from the gray samples through one table of final pixels, the same
// values as converting to RGB first and adjusting that.
Result<Image> adjustGrayToColour(const Image& image, const std::array<double, 4>& used,
                                 AdjustMode mode, ProgressReporter& progress) {
    // Only opaque Grayscale8 and Grayscale16 pixels reach this function (see adjustRgbaImage), so
    // used[3] is never read and the output is RGB32 without alpha.
    const QImage& pixels = image.pixels();
    const bool words = pixels.format() == QImage::Format_Grayscale16;
    const std::vector<quint16> r = channelTable(used[0], mode, 255);
    const std::vector<quint16> g = channelTable(used[1], mode, 255);
    const std::vector<quint16> b = channelTable(used[2], mode, 255);
    // RGB keeps 8 bits: a 16-bit sample is first rounded to its byte, as the conversion does.
    std::array<QRgb, 256> table;
    // Each of the 256 entries is a finished pixel: gray 100 with Exact amounts 10, 0, -10 becomes
    // qRgb(110, 100, 90).
    for (size_t v = 0; v < table.size(); ++v)
        table[v] = qRgb(r[v], g[v], b[v]);
    Result<QImage> allocated = allocateImage(pixels.width(), pixels.height(),
                                             QImage::Format_RGB32, imaging_errors::kInvalidValue,
                                             kRgbaSource);
    if (!allocated)
        return allocated.error();
    QImage result = std::move(allocated).value();
    uchar* bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const int width = pixels.width();
    const QRgb* t = table.data();
    const bool done = forEachRowBand(
        pixels.height(),
        [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                auto* out = reinterpret_cast<QRgb*>(bits + stride * y);
                if (words)
                    gray_to_colour::wordsToPixels(
                        reinterpret_cast<const quint16*>(pixels.constScanLine(y)), out, width, t);
                else
                    gray_to_colour::bytesToPixels(pixels.constScanLine(y), out, width, t);
            }
        },
        &progress);
    if (!done)
        return cancelled(kRgbaSource);
    Image coloured = image;
    // The type becomes Rgb24, and everything else is taken from the input Image.
    coloured.setPixels(std::move(result), ImageType::Rgb24);
    return coloured;
}

}  // namespace

Result<Image> adjustRgbaImage(const Image& image, const std::array<double, 4>& amounts,
                              AdjustMode mode, ProgressReporter& progress) {
    if (!finite(amounts))
        return invalidValue(QStringLiteral("Invalid channel amount"), kRgbaSource);
    std::array<double, 4> used = amounts;
    if (!image.hasAlpha())
        used[3] = 0;  // no alpha channel to change, and none is added
    // When every amount in use is 0, the input image is the result.
    if (allZero(used))
        return image;
    if (isPalette(image)) {
        // A palette image changes only its colour table, alpha included, so a Mono image keeps its
        // 1-bit indices.
        const std::vector<quint16> r = channelTable(used[0], mode, 255);
        const std::vector<quint16> g = channelTable(used[1], mode, 255);
        const std::vector<quint16> b = channelTable(used[2], mode, 255);
        const std::vector<quint16> a = channelTable(used[3], mode, 255);
        return mapPalette(
            image,
            [&](QRgb c) {
                return qRgba(r[size_t(qRed(c))], g[size_t(qGreen(c))], b[size_t(qBlue(c))],
                             a[size_t(qAlpha(c))]);
            },
            kRgbaSource, progress);
    }
    // A gray with equal red, green and blue amounts stays gray and goes through the tables below.
    if (isGray(image) && !(used[0] == used[1] && used[1] == used[2])) {
        // Different amounts for red, green and blue colour a gray: only a colour type holds it.
        const QImage::Format format = image.pixels().format();
        if (!image.hasAlpha() &&
            (format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16))
            return adjustGrayToColour(image, used, mode, progress);
        // Grays with alpha or in other formats are converted to a colour type and run again; the
        // requested type is not a gray type, so the repeated call takes a later branch.
        Result<Image> coloured =
            convertImageType(image, image.hasAlpha() ? ImageType::Rgba32 : ImageType::Rgb24);
        if (!coloured)
            return coloured.error();
        return adjustRgbaImage(*coloured, used, mode, progress);
    }
    const QImage& pixels = image.pixels();
    const ChannelOrder order = channelOrder(pixels.format());
    const qsizetype width = pixels.width();
    Result<QImage> mapped = withSampleType(order, [&](auto sample) -> Result<QImage> {
        using T = decltype(sample);
        if constexpr (sizeof(T) == 1) {
            // Bytes of a row, by position: blue, green, red, alpha (or gray alone).
            std::array<ByteMap::Table, 4> tables;
            // Filled in byte order: colour[0] is blue, built from used[2], and colour[2] is red,
            // built from used[0].
            const std::vector<quint16> colour[3] = {channelTable(used[2], mode, 255),
                                                    channelTable(used[1], mode, 255),
                                                    channelTable(used[0], mode, 255)};
            // Formats with no alpha position get the identity table (amount 0) for the fourth
            // byte, so that byte passes through unchanged.
            const std::vector<quint16> alpha =
                channelTable(order.alpha >= 0 ? used[3] : 0, mode, 255);
            for (int v = 0; v < 256; ++v) {
                for (int p = 0; p < 3; ++p)
                    tables[size_t(p)][size_t(v)] = quint8(colour[p][size_t(v)]);
                tables[3][size_t(v)] = quint8(alpha[size_t(v)]);
            }
            // With one sample per pixel every position uses tables[0]. A gray reaches this point
            // only with equal red, green and blue amounts, so the blue table fits the gray value.
            if (order.step == 1)
                tables[1] = tables[2] = tables[3] = tables[0];
            const ByteMap map(tables);
            return mapRows(pixels, kRgbaSource, progress, [&](const uchar* in, uchar* out) {
                map.apply(in, out, width * order.step);
            });
        } else {
            // Tables span 0..65535. colourOffset lets mapWords replace the lookups with saturating
            // additions on one-sample rows.
            const std::vector<quint16> colour = channelTable(used[0], mode, 65535);
            const std::vector<quint16> alpha = channelTable(used[3], mode, 65535);
            const std::optional<int> colourOffset = constantOffset(colour);
            return mapRows(pixels, kRgbaSource, progress, [&](const uchar* from, uchar* to) {
                const auto* in = reinterpret_cast<const quint16*>(from);
                auto* out = reinterpret_cast<quint16*>(to);
                if (order.step == 1) {
                    mapWords(in, out, width, colour, colourOffset);
                    return;
                }
                for (qsizetype x = 0; x < width; ++x, in += 4, out += 4) {
                    out[0] = colour[in[0]];
                    out[1] = colour[in[1]];
                    out[2] = colour[in[2]];
                    // The fourth word uses the alpha table only where the format has an alpha
                    // position, and the colour table otherwise.
                    out[3] = order.alpha >= 0 ? alpha[in[3]] : colour[in[3]];
                }
            });
        }
    });
    if (!mapped)
        return mapped.error();
    Image result = image;
    result.setPixels(std::move(mapped).value(), image.type());
    return result;
}

Result<Image> adjustHslImage(const Image& image, const std::array<double, 3>& amounts,
                             AdjustMode mode, ProgressReporter& progress) {
    if (!finite(amounts))
        return invalidValue(QStringLiteral("Invalid channel amount"), kHslSource);
    if (allZero(amounts))
        return image;
    const HslShift shift(amounts, mode);
    // Each palette entry takes the full per-colour HSL change, alpha kept.
    if (isPalette(image))
        return mapPalette(
            image, [&](QRgb c) { return shift.apply(c); }, kHslSource, progress);
    if (isGray(image)) {
        // A gray's luminance is its value; hue and saturation do not apply.
        const std::array<double, 4> luminance{shift.luminanceAmount(), shift.luminanceAmount(),
                                              shift.luminanceAmount(), 0};
        return adjustRgbaImage(image, luminance, mode, progress);
    }
    const QImage& pixels = image.pixels();
    const int width = pixels.width();
    const std::optional<hsl_rows::Parameters> rowParameters = shift.rowParameters();
    // Without row parameters, every pixel goes through HslShift::apply. Both paths read each row
    // as 32-bit QRgb pixels.
    if (!rowParameters) {
        Result<QImage> mapped =
            mapRows(pixels, kHslSource, progress, [&](const uchar* in, uchar* out) {
                const auto* p = reinterpret_cast<const QRgb*>(in);
                auto* q = reinterpret_cast<QRgb*>(out);
                for (int x = 0; x < width; ++x)
                    q[x] = shift.apply(p[x]);
            });
        if (!mapped)
            return mapped.error();
        Image result = image;
        result.setPixels(std::move(mapped).value(), image.type());
        return result;
    }
    // The kernel path writes rows into a fresh image of the same format, with the same
    // cancellation handling as mapRows.
    Result<QImage> allocated = allocateLike(pixels, kHslSource);
    if (!allocated)
        return allocated.error();
    QImage changed = std::move(allocated).value();
    uchar* bits = changed.bits();
    const qsizetype stride = changed.bytesPerLine();
    const bool done = forEachRowBand(
        pixels.height(),
        [&](int first, int end) {
            for (int y = first; y < end; ++y)
                hsl_rows::rows(reinterpret_cast<const QRgb*>(pixels.constScanLine(y)),
                               reinterpret_cast<QRgb*>(bits + stride * y), width,
                               *rowParameters);
        },
        &progress);
    if (!done)
        return cancelled(kHslSource);
    Image result = image;
    result.setPixels(std::move(changed), image.type());
    return result;
}

Result<Image> alphaTableImage(const Image& image, const std::array<quint8, 256>& table,
                              ProgressReporter& progress) {
    // Without alpha there is no channel for the table, so the image comes back as it is.
    if (!image.hasAlpha())
        return image;
    if (isPalette(image))
        return mapPalette(
            image,
            [&](QRgb c) { return qRgba(qRed(c), qGreen(c), qBlue(c), table[size_t(qAlpha(c))]); },
            kAlphaSource, progress);
    const QImage& pixels = image.pixels();
    const ChannelOrder order = channelOrder(pixels.format());
    const qsizetype width = pixels.width();
    Result<QImage> mapped = withSampleType(order, [&](auto sample) -> Result<QImage> {
        using T = decltype(sample);
        // map spans the sample range: 256 entries for byte samples, 65536 for 16-bit ones.
        std::vector<quint16> map(size_t(order.maxValue()) + 1);
        if constexpr (sizeof(T) == 1) {
            for (int v = 0; v < 256; ++v)
                map[size_t(v)] = table[size_t(v)];
        } else {
            // A table whose entry i equals 255 - i for all 256 entries is an inversion; 16-bit
            // alpha then maps straight to 65535 - v without interpolating.
            bool inverting = true;
            for (int i = 0; i < 256; ++i)
                inverting = inverting && table[size_t(i)] == 255 - i;
            for (int v = 0; v <= 65535; ++v) {
                if (inverting) {
                    map[size_t(v)] = quint16(65535 - v);
                    continue;
                }
                // Between the entries of the 8-bit table, on the 16-bit scale.
                const int low = v / 257;
                // v = 32768 gives low 127, high 128 and t = 129/257, about 0.5, so the result is a
                // blend of the two entries. v = 65535 gives low 255, high held at 255 and t = 0,
                // so the result is table[255] * 257.
                const int high = std::min(255, low + 1);
                const double t = (v - low * 257) / 257.0;
                map[size_t(v)] = quint16(
                    std::lround((table[size_t(low)] * (1 - t) + table[size_t(high)] * t) * 257.0));
            }
        }
        return mapRows(pixels, kAlphaSource, progress, [&](const uchar* from, uchar* to) {
            const T* in = reinterpret_cast<const T*>(from);
            T* out = reinterpret_cast<T*>(to);
            // The whole row is copied first, and then only the alpha sample of each pixel, at
            // offset x * step + alpha, is rewritten through map.
            std::copy_n(in, width * order.step, out);
            for (qsizetype x = 0; x < width; ++x) {
                T& a = out[x * order.step + order.alpha];
                a = T(map[size_t(a)]);
            }
        });
    });
    if (!mapped)
        return mapped.error();
    Image result = image;
    // The type is unchanged; only the alpha samples differ from the input.
    result.setPixels(std::move(mapped).value(), image.type());
    return result;
}

}  // namespace quarzo
