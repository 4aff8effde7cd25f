// Tonal filters: every output sample depends only on the input sample, so they run through
// tables of every sample value (256 entries per colour channel, 65536 for 16-bit gray).

#include "imaging/operations/filters/FilterImages.h"
#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/SampleTables.h"
#include "imaging/RowBands.h"
#include "imaging/TypeConversion.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace quarzo {

namespace {

using namespace filter_pixels;

// A tone mapping per channel: new value of `value` (0..maxValue) in channel 0 red, 1 green or
// 2 blue. `neutral` says that the three channels map alike, so that gray stays gray.
struct ToneMap {
    std::function<quint32(int channel, quint32 value, quint32 maxValue)> map;
    bool neutral = true;
};

ByteTables byteTables(const ToneMap& tone) {
    ByteTables tables;
    // Bytes of a 32-bit pixel in memory: blue, green, red, alpha (alpha kept).
    constexpr int kChannelOfByte[3] = {2, 1, 0};
    for (int position = 0; position < 3; ++position)
        for (quint32 v = 0; v < 256; ++v)
            tables.table[position][v] = quint8(tone.map(kChannelOfByte[position], v, 255));
    for (quint32 v = 0; v < 256; ++v)
        tables.table[3][v] = quint8(v);
    return tables;
}

std::vector<quint16> wordTable(const ToneMap& tone) {
    std::vector<quint16> table(65536);
    for (quint32 v = 0; v < 65536; ++v)
        table[v] = quint16(tone.map(0, v, 65535));
    return table;
}

QRgb mapColor(QRgb color, const ToneMap& tone) {
    return qRgba(int(tone.map(0, quint32(qRed(color)), 255)),
                 int(tone.map(1, quint32(qGreen(color)), 255)),
                 int(tone.map(2, quint32(qBlue(color)), 255)), qAlpha(color));
}

// Fills `target` row by row with `mapRow(source row, target row)`, in bands.
Result<Image> mapRows(const Image& image, QImage target, ImageType type,
                      const std::function<void(const uchar*, uchar*)>& mapRow,
                      ProgressReporter& progress, const QString& source) {
    if (target.isNull())
        return outOfMemoryError(source);
    const QImage& pixels = image.pixels();
    // The target's buffer is taken once: bands write their rows from several threads.
    uchar* targetBits = target.bits();
    const qsizetype targetStride = target.bytesPerLine();
    const bool done = forEachRowBand(
        pixels.height(),
        [&](int first, int end) {
            for (int y = first; y < end; ++y)
                mapRow(pixels.constScanLine(y), targetBits + targetStride * y);
        },
        &progress);
    if (!done)
        return cancelledError(source);
    return withPixels(image, std::move(target), type);
}

Result<Image> applyToneMap(const Image& image, const ToneMap& tone, ProgressReporter& progress,
                           const QString& source) {
    const QImage& pixels = image.pixels();
    const qsizetype width = pixels.width();
    switch (image.type()) {
        case ImageType::Mono:
        case ImageType::Colormapped:
        case ImageType::ColormappedAlpha: {
            // The indices stay; only the palette changes.
            QImage target = createLike(pixels);
            if (target.isNull())
                return outOfMemoryError(source);
            QList<QRgb> palette = pixels.colorTable();
            for (QRgb& entry : palette)
                entry = mapColor(entry, tone);
            target.setColorTable(palette);
            const qsizetype rowBytes = (width * pixels.depth() + 7) / 8;
            return mapRows(
                image, std::move(target), image.type(),
                [rowBytes](const uchar* from, uchar* to) { std::memcpy(to, from, rowBytes); },
                progress, source);
        }
        case ImageType::Gray8:
        case ImageType::Gray16Alpha:
            if (!tone.neutral) {
                const ImageType colour = image.hasAlpha() ? ImageType::Rgba32 : ImageType::Rgb24;
                Result<Image> converted = convertImageType(image, colour);
                if (!converted)
                    return converted.error();
                return applyToneMap(*converted, tone, progress, source);
            }
            if (image.type() == ImageType::Gray8) {
                const ByteTables tables = byteTables(tone);
                return mapRows(
                    image, createLike(pixels), image.type(),
                    [&](const uchar* from, uchar* to) {
                        mapBytesSameTable(from, to, width, tables.table[0]);
                    },
                    progress, source);
            } else {
                const std::vector<quint16> table = wordTable(tone);
                // Gray with alpha is held as red = green = blue plus alpha.
                const bool withAlpha = pixels.format() == QImage::Format_RGBA64;
                return mapRows(
                    image, createLike(pixels), image.type(),
                    [&](const uchar* from, uchar* to) {
                        const auto* in = reinterpret_cast<const quint16*>(from);
                        auto* out = reinterpret_cast<quint16*>(to);
                        if (withAlpha)
                            mapWordsKeepingAlpha(in, out, width, table.data());
                        else
                            mapWords(in, out, width, table.data());
                    },
                    progress, source);
            }
        case ImageType::Rgb24:
        case ImageType::Rgba32: {
            const ByteTables tables = byteTables(tone);
            return mapRows(
                image, createLike(pixels), image.type(),
                [&](const uchar* from, uchar* to) { mapPixelBytes(from, to, width, tables); },
                progress, source);
        }
    }
    return invalidValueError(QStringLiteral("Unknown image type"), source);
}

quint32 roundedToRange(double value, quint32 maxValue) {
    if (!(value > 0))
        return 0;
    if (value >= maxValue)
        return maxValue;
    return quint32(std::lround(value));
}

}  // namespace

Result<Image> gammaImage(const Image& image, double gamma, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Gamma");
    if (!(gamma > 0) || !std::isfinite(gamma))
        return invalidValueError(QStringLiteral("Gamma must be above 0"), source);
    const double exponent = 1.0 / gamma;
    ToneMap tone;
    tone.map = [exponent](int, quint32 value, quint32 maxValue) {
        return roundedToRange(maxValue * std::pow(double(value) / maxValue, exponent), maxValue);
    };
    return applyToneMap(image, tone, progress, source);
}

Result<Image> negativeImage(const Image& image, const std::optional<Color>& color,
                            ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Negative");
    ToneMap tone;
    if (!color) {
        tone.map = [](int, quint32 value, quint32 maxValue) { return maxValue - value; };
    } else {
        const quint32 channels[3] = {quint32(qBound(0, color->red, 255)),
                                     quint32(qBound(0, color->green, 255)),
                                     quint32(qBound(0, color->blue, 255))};
        tone.neutral = channels[0] == channels[1] && channels[1] == channels[2];
        // c * (max - v) / max with c scaled to the sample range (c * 257 for 16 bits).
        tone.map = [channels](int channel, quint32 value, quint32 maxValue) {
            const quint64 c = quint64(channels[channel]) * (maxValue / 255);
            return quint32((c * (maxValue - value) + maxValue / 2) / maxValue);
        };
    }
    return applyToneMap(image, tone, progress, source);
}

}  // namespace quarzo
