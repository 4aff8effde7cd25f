// Tonal filters: every output sample depends only on the input sample, so they run through
// tables of every sample value (256 entries per colour channel, 65536 for 16-bit gray).

#include "imaging/operations/filters/FilterImages.h"
#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/SampleTables.h"
#include "imaging/operations/filters/ToneFormulas.h"
#include "imaging/operations/filters/ToneMaps.h"
#include "imaging/operations/filters/WordKernels.h"
#include "imaging/RowBands.h"
#include "imaging/TypeConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace quarzo {

namespace {

using namespace filter_pixels;

// Tables of the bytes of a 32-bit pixel in memory: blue, green, red and alpha (kept).
ByteMap pixelByteMap(const ToneMap& tone) {
    // One 256-entry table per byte position of a little-endian 32-bit pixel, indexed by the byte's
    // value.
    std::array<ByteMap::Table, 4> tables;
    // Byte 0 is blue, so it reads channel 2 of the tone map (mapColor uses 0 for red, 1 for green
    // and 2 for blue); byte 2, red, reads channel 0.
    constexpr int kChannelOfByte[3] = {2, 1, 0};
    for (int position = 0; position < 3; ++position)
        for (quint32 v = 0; v < 256; ++v)
            tables[size_t(position)][v] = quint8(tone.map(kChannelOfByte[position], v, 255));
    // The fourth byte gets an identity table, so it passes through unchanged.
    for (quint32 v = 0; v < 256; ++v)
        tables[3][v] = quint8(v);
    return ByteMap(tables);
}

// Gray bytes: the same table at every position.
ByteMap grayByteMap(const ToneMap& tone) {
    ByteMap::Table table;
    for (quint32 v = 0; v < 256; ++v)
        table[v] = quint8(tone.map(0, v, 255));
    // Only channel 0 is used, so a gray map must be neutral, which applyToneMap checks before
    // calling this.
    return ByteMap({table, table, table, table});
}

// The 65536 entries are worked out in bands over the thread pool (each entry on its own, so the
// table is the same for any number of threads), from the map's row kernel when it has one.
std::vector<quint16> wordTable(const ToneMap& tone) {
    std::vector<quint16> table(65536);
    // A row kernel is preferred, first words and then tableWords; when both are empty every entry
    // goes through tone.map.
    const WordMap::Rows& rows = tone.words ? tone.words : tone.tableWords;
    constexpr int kEntriesPerRow = 256;
    // 65536 entries are split into 256 rows of 256; a band of rows 3..5 fills entries 768 to 1279.
    forEachRowBand(65536 / kEntriesPerRow, [&](int first, int end) {
        const quint32 from = quint32(first * kEntriesPerRow);
        const quint32 to = quint32(end * kEntriesPerRow);
        if (rows) {
            // The kernel maps count inputs starting at from into the table at the same offset;
            // false asks for every sample to be mapped.
            rows(word_kernels::everyWord() + from, table.data() + from, to - from, false);
            return;
        }
        // Each entry is worked out with maxValue 65535, the 16-bit range.
        for (quint32 v = from; v < to; ++v)
            table[v] = quint16(tone.map(0, v, 65535));
    });
    return table;
}

// Picks the cheapest form giving the same output: a linear kernel, a row kernel, a flip, an
// offset, or else a full table.
WordMap grayWordMap(const ToneMap& tone) {
    if (tone.linear) {
        std::vector<quint16> table = wordTable(tone);
        // The linear kernel is used only when it reproduces every one of the 65536 table entries,
        // so either form gives the same image.
        if (word_kernels::linearMatches(*tone.linear, table.data()))
            return WordMap::computing([linear = *tone.linear](const quint16* in, quint16* out,
                                                              qsizetype count, bool keepFourth) {
                word_kernels::linear(in, out, count, linear, keepFourth);
            });
        // Without a row kernel the table already built is kept instead of building it again at the
        // end.
        if (!tone.words)
            return WordMap(std::move(table));
    }
    if (tone.words)
        return WordMap::computing(tone.words);
    if (tone.inverts)
        return WordMap::flipping(0xFFFF);
    if (tone.offset)
        return WordMap::offsetting(qint32(std::clamp<qint64>(*tone.offset * 257, -65535, 65535)));
    return WordMap(wordTable(tone));
}

// ln(v / 65535) for every 16-bit v (v = 0 gives -infinity), made once: a 16-bit gamma table is
// then one exp per entry instead of one pow.
const std::vector<double>& logarithmsOf16BitFractions() {
    // A function-local static is built once, on first call, and that initialisation is thread-safe
    // in C++11.
    static const std::vector<double> logarithms = [] {
        std::vector<double> values(65536);
        for (int v = 0; v < 65536; ++v)
            values[size_t(v)] = std::log(v / 65535.0);
        return values;
    }();
    return logarithms;
}

QRgb mapColor(QRgb color, const ToneMap& tone) {
    // Alpha is copied; each colour channel goes through its own map at 8-bit range.
    return qRgba(int(tone.map(0, quint32(qRed(color)), 255)),
                 int(tone.map(1, quint32(qGreen(color)), 255)),
                 int(tone.map(2, quint32(qBlue(color)), 255)), qAlpha(color));
}

}  // namespace

// Fills `target` row by row with `mapRow(source row, target row)`, in bands.
Result<Image> mapRows(const Image& image, QImage target, ImageType type,
                      const std::function<void(const uchar*, uchar*)>& mapRow,
                      ProgressReporter& progress, const QString& source) {
    // createLike gives a null image when it can't allocate, reported here as out of memory.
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
    // A false result from forEachRowBand means the reporter cancelled, so a partial target is
    // never returned.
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
            // Palette images keep their index data and map only the colour table, a few entries
            // instead of every pixel.
            QList<QRgb> palette = pixels.colorTable();
            for (QRgb& entry : palette)
                entry = mapColor(entry, tone);
            target.setColorTable(palette);
            // Bits per row rounded up to whole bytes, so stride padding is not copied: width 10 at
            // depth 1 gives (10 + 7) / 8 = 2 bytes.
            const qsizetype rowBytes = (width * pixels.depth() + 7) / 8;
            return mapRows(
                image, std::move(target), image.type(),
                [rowBytes](const uchar* from, uchar* to) { std::memcpy(to, from, rowBytes); },
                progress, source);
        }
        case ImageType::Gray8:
        case ImageType::Gray16Alpha:
            // A tone map that treats channels differently can't keep gray, so the image becomes
            // Rgb24 or Rgba32 and is mapped again.
            if (!tone.neutral) {
                const ImageType colour = image.hasAlpha() ? ImageType::Rgba32 : ImageType::Rgb24;
                Result<Image> converted = convertImageType(image, colour);
                if (!converted)
                    return converted.error();
                // The recursion ends after one step, since the converted type falls into the
                // colour case.
                return applyToneMap(*converted, tone, progress, source);
            }
            if (image.type() == ImageType::Gray8) {
                const ByteMap map = grayByteMap(tone);
                return mapRows(
                    image, createLike(pixels), image.type(),
                    [&](const uchar* from, uchar* to) { map.apply(from, to, width); }, progress,
                    source);
            } else {
                const WordMap map = grayWordMap(tone);
                // Gray with alpha is held as red = green = blue plus alpha.
                const bool withAlpha = pixels.format() == QImage::Format_RGBA64;
                return mapRows(
                    image, createLike(pixels), image.type(),
                    [&](const uchar* from, uchar* to) {
                        const auto* in = reinterpret_cast<const quint16*>(from);
                        auto* out = reinterpret_cast<quint16*>(to);
                        if (withAlpha)
                            map.applyKeepingAlpha(in, out, width);
                        else
                            map.apply(in, out, width);
                    },
                    progress, source);
            }
        case ImageType::Rgb24:
        case ImageType::Rgba32: {
            // Both colour types are held as four bytes per pixel, hence 4 * width samples per row.
            const ByteMap map = pixelByteMap(tone);
            return mapRows(
                image, createLike(pixels), image.type(),
                [&](const uchar* from, uchar* to) { map.apply(from, to, 4 * width); }, progress,
                source);
        }
    }
    // Reached only for a type value outside the listed cases.
    return invalidValueError(QStringLiteral("Unknown image type"), source);
}

namespace {

ToneMap gammaTone(double gamma) {
    // The exponent is 1 / gamma, so gamma 2 brightens: 64 of 255 is a fraction of 0.251, whose
    // square root 0.501 gives about 128.
    const double exponent = 1.0 / gamma;
    const std::vector<double>& logarithms = logarithmsOf16BitFractions();
    ToneMap tone;
    // The vector captured by reference is a static, so it outlives every tone map.
    tone.map = [exponent, &logarithms](int, quint32 value, quint32 maxValue) {
        if (value == 0)
            return quint32(0);
        // For 16 bits exp(exponent * ln(v / 65535)) equals (v / 65535) to the exponent; other
        // ranges call pow directly.
        const double fraction = maxValue == 65535 ? std::exp(exponent * logarithms[value])
                                                  : std::pow(double(value) / maxValue, exponent);
        return tone_formulas::roundedSample(maxValue * fraction, maxValue);
    };
    return tone;
}

Status checkGamma(double gamma, const QString& source) {
    // !(gamma > 0) rejects zero, negatives and NaN; isfinite rejects infinity.
    if (!(gamma > 0) || !std::isfinite(gamma))
        return invalidValueError(QStringLiteral("Gamma must be above 0"), source);
    return Status::success();
}

}  // namespace

Result<Image> gammaImage(const Image& image, double gamma, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Gamma");
    if (Status s = checkGamma(gamma, source); !s)
        return s.error();
    return applyToneMap(image, gammaTone(gamma), progress, source);
}

Status gammaImageInPlace(Image& image, double gamma) {
    const QString source = QStringLiteral("Filters.Gamma");
    if (Status s = checkGamma(gamma, source); !s)
        return s;
    const ToneMap tone = gammaTone(gamma);
    QImage& pixels = image.changeablePixels();
    const qsizetype width = pixels.width();
    std::optional<ByteMap> map;
    // One sample per pixel for Gray8; colour types set four below.
    qsizetype rowSamples = width;
    switch (image.type()) {
        case ImageType::Rgb24:
        case ImageType::Rgba32:
            map.emplace(pixelByteMap(tone));
            rowSamples = 4 * width;
            break;
        case ImageType::Gray8:
            map.emplace(grayByteMap(tone));
            break;
        // Types without an in-place byte table go through applyToneMap, and the mapped image
        // replaces the original.
        default: {
            // Palettes and 16-bit gray get new pixels.
            ProgressReporter none({}, {});
            Result<Image> mapped = applyToneMap(image, tone, none, source);
            if (!mapped)
                return mapped.error();
            image = std::move(mapped).value();
            return Status::success();
        }
    }
    // Byte tables read each sample before writing it: a row may be its own target.
    uchar* const bits = pixels.bits();
    const qsizetype stride = pixels.bytesPerLine();
    forEachRowBand(pixels.height(), [&](int first, int end) {
        for (int y = first; y < end; ++y)
            map->apply(bits + y * stride, bits + y * stride, rowSamples);
    });
    return Status::success();
}

Result<Image> negativeImage(const Image& image, const std::optional<Color>& color,
                            ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Negative");
    ToneMap tone;
    if (!color) {
        // Plain inversion, max - v (200 becomes 55 in 8 bits); inverts lets 16-bit gray use a flip
        // of 0xFFFF instead of a table.
        tone.map = [](int, quint32 value, quint32 maxValue) { return maxValue - value; };
        tone.inverts = true;
    } else {
        // Each component is clamped to 0..255 before being scaled to the sample range.
        const quint32 channels[3] = {quint32(qBound(0, color->red, 255)),
                                     quint32(qBound(0, color->green, 255)),
                                     quint32(qBound(0, color->blue, 255))};
        // Equal components keep gray images gray; otherwise applyToneMap converts them to colour
        // first.
        tone.neutral = channels[0] == channels[1] && channels[1] == channels[2];
        // c * (max - v) / max with c scaled to the sample range (c * 257 for 16 bits).
        tone.map = [channels](int channel, quint32 value, quint32 maxValue) {
            // maxValue / 255 is 1 for 8-bit samples and 257 for 16-bit ones.
            const quint64 c = quint64(channels[channel]) * (maxValue / 255);
            // Adding maxValue / 2 rounds to nearest: c = 128, v = 55 in 8 bits gives (128 * 200 +
            // 127) / 255 = 100.
            return quint32((c * (maxValue - value) + maxValue / 2) / maxValue);
        };
    }
    return applyToneMap(image, tone, progress, source);
}

}  // namespace quarzo
