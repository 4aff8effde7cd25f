// Point operations whose result depends on the sample alone (intensity, solarize, brightness and
// contrast, automatic brightness) run as tone maps through tables of every sample value, or at
// 16 bits straight through their formulas where one exists (ToneFormulas.h); two-tone looks at
// the luma of the whole pixel.

#include "imaging/operations/filters/AdjustmentImages.h"
#include "imaging/operations/filters/ColourKernels.h"
#include "imaging/operations/filters/ColourPixels.h"
#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/ToneFormulas.h"
#include "imaging/operations/filters/ToneMaps.h"
#include "imaging/operations/filters/VectorClones.h"
#include "imaging/operations/filters/WordKernels.h"
#include "imaging/operations/filters/WordTally.h"
#include "imaging/PixelMath.h"
#include "imaging/PixelMemory.h"
#include "imaging/TypeConversion.h"

#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

namespace quarzo {

namespace {

using namespace filter_pixels;

// Samples of the 8-bit scale to the scale of `maxValue` (x 257 for 16 bits).
inline qint64 scaled(qint64 value8, quint32 maxValue) {
    return value8 * qint64(maxValue / 255);
}

// shares[i] = sums[i] / total for every i, in vector registers.
QUARZO_VECTOR_CLONES
void sharesOf(const quint64* __restrict sums, double* __restrict shares, qsizetype count,
              double total) {
    for (qsizetype i = 0; i < count; ++i)
        shares[i] = double(sums[i]) / total;
}

// Histogram of the luma of every pixel: 65536 bins for 16-bit gray, else 256. 64-bit counts:
// a 24-megapixel image overflows 32 bits long before any bin does in a sum.
struct LumaHistogram {
    std::vector<quint64> counts;
    quint64 total = 0;

    quint32 maxValue() const { return quint32(counts.size() - 1); }
    bool singleValue() const {
        return std::count_if(counts.begin(), counts.end(), [](quint64 c) { return c != 0; }) <= 1;
    }
    // The smallest value with more than `fraction` of the pixels at or below it.
    quint32 lowPoint(double fraction) const {
        quint64 sum = 0;
        for (size_t v = 0; v < counts.size(); ++v) {
            sum += counts[v];
            if (double(sum) > fraction * double(total))
                return quint32(v);
        }
        return maxValue();
    }
    // The largest value with more than `fraction` of the pixels at or above it.
    quint32 highPoint(double fraction) const {
        quint64 sum = 0;
        for (size_t v = counts.size(); v-- > 0;) {
            sum += counts[v];
            if (double(sum) > fraction * double(total))
                return quint32(v);
        }
        return 0;
    }
    // The share of the pixels at or below each value.
    std::vector<double> cumulativeShares() const {
        std::vector<quint64> sums(counts.size());
        std::partial_sum(counts.begin(), counts.end(), sums.begin());
        std::vector<double> shares(counts.size());
        sharesOf(sums.data(), shares.data(), qsizetype(sums.size()), double(total));
        return shares;
    }
    double mean() const {
        long double sum = 0;
        for (size_t v = 0; v < counts.size(); ++v)
            sum += (long double)(counts[v]) * v;
        return total ? double(sum / total) : 0.0;
    }
};

// Beyond this many pixels the histogram looks at every n-th row only, n the smallest step that
// reads no more than this many: the levels it gives are the same to well under one step of
// 8 bits, at a fraction of the reading.
constexpr qint64 kHistogramPixels = qint64(1) << 22;

LumaHistogram lumaHistogram(const Image& image) {
    const QImage& pixels = image.pixels();
    const qint64 pixelCount = qint64(pixels.width()) * pixels.height();
    const int rowStep =
        int(std::max<qint64>(1, (pixelCount + kHistogramPixels - 1) / kHistogramPixels));
    const int sampledRows = (pixels.height() + rowStep - 1) / rowStep;
    const bool words = image.type() == ImageType::Gray16Alpha;
    LumaHistogram histogram;
    histogram.counts.assign(words ? 65536 : 256, 0);
    QMutex merge;
    const int width = pixels.width();
    // Luma of the palette entries, for the palette types.
    std::vector<quint8> paletteLuma;
    for (QRgb entry : pixels.colorTable())
        paletteLuma.push_back(
            to8Bit(luma16(qRed(entry) * 257u, qGreen(entry) * 257u, qBlue(entry) * 257u)));
    // One partial histogram per group of rows, a few per thread rather than one per band of
    // rows: 65536 bins of 16-bit gray are a lot to clear and merge for every band (one group
    // per thread there: its counters take a megabyte).
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    const int groupCount = std::max(1, std::min(sampledRows, (words ? 1 : 2) * threads));
    std::vector<std::pair<int, int>> groups;
    for (int g = 0; g < groupCount; ++g)
        groups.emplace_back(int(qint64(sampledRows) * g / groupCount),
                            int(qint64(sampledRows) * (g + 1) / groupCount));
    QtConcurrent::blockingMap(groups, [&](const std::pair<int, int>& group) {
        const auto [first, end] = group;
        if (words) {
            WordTally tally;
            const int step = pixels.format() == QImage::Format_RGBA64 ? 4 : 1;
            for (int sample = first; sample < end; ++sample)
                tally.add(reinterpret_cast<const quint16*>(pixels.constScanLine(sample * rowStep)),
                          width, step);
            QMutexLocker lock(&merge);
            tally.addTo(histogram.counts);
            return;
        }
        std::vector<quint64> local(histogram.counts.size(), 0);
        for (int sample = first; sample < end; ++sample) {
            const uchar* row = pixels.constScanLine(sample * rowStep);
            switch (image.type()) {
                case ImageType::Mono:
                    for (int x = 0; x < width; ++x)
                        ++local[paletteLuma[size_t((row[x >> 3] >> (7 - (x & 7))) & 1)]];
                    break;
                case ImageType::Colormapped:
                case ImageType::ColormappedAlpha:
                    for (int x = 0; x < width; ++x)
                        ++local[row[x] < paletteLuma.size() ? paletteLuma[row[x]] : 0];
                    break;
                case ImageType::Gray8:
                    for (int x = 0; x < width; ++x)
                        ++local[row[x]];
                    break;
                case ImageType::Gray16Alpha:
                    break;  // counted above
                case ImageType::Rgb24:
                case ImageType::Rgba32: {
                    const auto* rgb = reinterpret_cast<const QRgb*>(row);
                    for (int x = 0; x < width; ++x) {
                        const QRgb c = rgb[x];
                        ++local[(19595u * quint32(qRed(c)) + 38470u * quint32(qGreen(c)) +
                                 7471u * quint32(qBlue(c)) + 32768u) >>
                                16];
                    }
                    break;
                }
            }
        }
        QMutexLocker lock(&merge);
        for (size_t v = 0; v < local.size(); ++v)
            histogram.counts[v] += local[v];
    });
    histogram.total = quint64(width) * quint64(sampledRows);
    return histogram;
}

// A palette image's palette is mapped as 8-bit samples; the histogram of its luma is on the
// same scale.
quint32 histogramScale(const Image& image) {
    return image.type() == ImageType::Gray16Alpha ? 65535u : 255u;
}

// Two tones of 16-bit gray without alpha go straight to RGB: what converting every 16-bit value
// to RGB and taking its two tone gives, as a threshold, when it is one (the gray's luma grows
// with the sample).
struct WordTwoTone {
    quint16 threshold;
    QRgb dark;
    QRgb light;
};

std::optional<WordTwoTone> wordTwoTone(QRgb light) {
    // Every value once, 256 to a row.
    QImage ramp(256, 256, QImage::Format_Grayscale16);
    if (ramp.isNull())
        return std::nullopt;
    for (int y = 0; y < 256; ++y)
        std::memcpy(ramp.scanLine(y), word_kernels::everyWord() + 256 * y, 256 * sizeof(quint16));
    const Result<Image> colour = convertImageType(Image(ramp, ImageType::Gray16Alpha),
                                                  ImageType::Rgb24);
    if (!colour)
        return std::nullopt;
    std::vector<QRgb> tones(65536);
    for (int y = 0; y < 256; ++y)
        colour_kernels::twoTone(reinterpret_cast<const QRgb*>(colour->pixels().constScanLine(y)),
                                tones.data() + 256 * y, 256, light);
    const auto firstLight = std::find(tones.begin(), tones.end(), tones.back());
    const WordTwoTone form{quint16(firstLight - tones.begin()), tones.front(), tones.back()};
    for (size_t v = 0; v < tones.size(); ++v)
        if (tones[v] != (v >= form.threshold ? form.light : form.dark))
            return std::nullopt;
    return form;
}

}  // namespace

Result<Image> intensityImage(const Image& image, int amount, ProgressReporter& progress) {
    ToneMap tone;
    const qint64 offset = amount;
    tone.map = [offset](int, quint32 value, quint32 maxValue) {
        return quint32(std::clamp<qint64>(qint64(value) + scaled(offset, maxValue), 0, maxValue));
    };
    tone.offset = offset;
    return applyToneMap(image, tone, progress, QStringLiteral("Filters.Intensity"));
}

Result<Image> solarizeImage(const Image& image, int threshold, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.Solarize");
    if (threshold < 0 || threshold > 255)
        return invalidValueError(QStringLiteral("Solarize threshold must be 0..255"), source);
    const qint64 level = threshold == 0 ? 128 : threshold;
    ToneMap tone;
    tone.map = [level](int, quint32 value, quint32 maxValue) {
        return tone_formulas::solarizedSample(value, quint32(scaled(level, maxValue)), maxValue);
    };
    tone.words = [level16 = quint16(scaled(level, 65535))](const quint16* in, quint16* out,
                                                           qsizetype count, bool keepFourth) {
        word_kernels::solarize(in, out, count, level16, keepFourth);
    };
    return applyToneMap(image, tone, progress, source);
}

Result<Image> brightnessContrastImage(const Image& image, int brightness, int contrast,
                                      bool aroundMidGray, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.BrightnessContrast");
    if (brightness < -100 || brightness > 100 || contrast < -100 || contrast > 100)
        return invalidValueError(QStringLiteral("Brightness and contrast must be -100..100"),
                                 source);
    const double factor = std::pow((100.0 + contrast) / 100.0, 2);
    // The pivot as a fraction of the sample range.
    double pivot = 128.0 / 255.0;
    if (!aroundMidGray && contrast != 0) {
        const LumaHistogram histogram = lumaHistogram(image);
        pivot = histogram.mean() / histogram.maxValue();
    }
    const auto formulaFor = [=](quint32 maxValue) {
        tone_formulas::BrightnessContrast formula;
        formula.pivot = pivot * maxValue;
        formula.factor = factor;
        formula.shift = brightness * double(maxValue) / 100;
        return formula;
    };
    ToneMap tone;
    tone.map = [=](int, quint32 value, quint32 maxValue) {
        return tone_formulas::brightnessContrastSample(formulaFor(maxValue), value, maxValue);
    };
    tone.words = [formula = formulaFor(65535)](const quint16* in, quint16* out, qsizetype count,
                                               bool keepFourth) {
        word_kernels::brightnessContrast(in, out, count, formula, keepFourth);
    };
    // factor * v + (pivot - factor * pivot + shift), rounded.
    const tone_formulas::BrightnessContrast words = formulaFor(65535);
    tone.linear = tone_formulas::Linear{
        words.factor, words.pivot - words.factor * words.pivot + words.shift + 0.5, 0, 65535};
    return applyToneMap(image, tone, progress, source);
}

Result<Image> autoBrightnessImage(const Image& image, int low, int high, bool distribute,
                                  ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.AutoBrightness");
    if (low < 0 || high > 255 || low > high)
        return invalidValueError(
            QStringLiteral("The thresholds must be 0..255, the lower not above the upper"), source);
    const LumaHistogram histogram = lumaHistogram(image);
    if (histogram.singleValue())
        return image;  // a flat image has nothing to stretch
    const quint32 scale = histogramScale(image);
    ToneMap tone;
    if (distribute) {
        const auto cumulative =
            std::make_shared<const std::vector<double>>(histogram.cumulativeShares());
        const auto formulaFor = [=](quint32 maxValue) {
            return tone_formulas::Spread{double(scaled(low, maxValue)),
                                         double(scaled(high, maxValue))};
        };
        tone.map = [=](int, quint32 value, quint32 maxValue) {
            const size_t bin = std::min<size_t>(size_t(value) * scale / maxValue, scale);
            return tone_formulas::spreadSample(formulaFor(maxValue), (*cumulative)[bin],
                                               maxValue);
        };
        if (scale == 65535)  // one share per 16-bit value
            tone.tableWords = [cumulative, words = formulaFor(65535)](
                                  const quint16* in, quint16* out, qsizetype count, bool) {
                word_kernels::spread(in, out, count, cumulative->data(), words);
            };
    } else {
        const double bottom = double(histogram.lowPoint(0.005)) / scale;
        const double top = double(histogram.highPoint(0.005)) / scale;
        if (!(top > bottom))
            return image;
        const auto formulaFor = [=](quint32 maxValue) {
            return tone_formulas::Stretch{bottom, top, double(scaled(low, maxValue)),
                                          double(scaled(high, maxValue))};
        };
        tone.map = [=](int, quint32 value, quint32 maxValue) {
            return tone_formulas::stretchedSample(formulaFor(maxValue), value, maxValue);
        };
        const tone_formulas::Stretch words = formulaFor(65535);
        tone.tableWords = [words](const quint16* in, quint16* out, qsizetype count, bool) {
            word_kernels::stretch(in, out, count, words);
        };
        // from + (v - bottom * 65535) * slope at 16 bits, rounded within from..to.
        const double slope = (words.to - words.from) / (top - bottom) / 65535;
        tone.linear = tone_formulas::Linear{slope, words.from - bottom * 65535 * slope + 0.5,
                                            words.from, words.to};
    }
    return applyToneMap(image, tone, progress, source);
}

Result<Image> twoToneImage(const Image& image, const Color& color, ProgressReporter& progress) {
    const QString source = QStringLiteral("Filters.TwoTone");
    const quint32 red = quint32(std::clamp(color.red, 0, 255));
    const quint32 green = quint32(std::clamp(color.green, 0, 255));
    const quint32 blue = quint32(std::clamp(color.blue, 0, 255));
    const bool grayColour = red == green && green == blue;
    if (grayColour &&
        (image.type() == ImageType::Gray8 || image.type() == ImageType::Gray16Alpha)) {
        ToneMap tone;
        tone.map = [red](int, quint32 value, quint32 maxValue) {
            return qint64(value) >= scaled(128, maxValue) ? quint32(scaled(red, maxValue)) : 0u;
        };
        return applyToneMap(image, tone, progress, source);
    }
    const QRgb light = qRgb(int(red), int(green), int(blue));
    if (image.pixels().format() == QImage::Format_Grayscale16)
        if (const std::optional<WordTwoTone> form = wordTwoTone(light)) {
            const QImage& pixels = image.pixels();
            const qsizetype width = pixels.width();
            return mapRows(
                image,
                PixelMemory::instance().createImage(pixels.width(), pixels.height(),
                                                    storageFormat(ImageType::Rgb24)),
                ImageType::Rgb24,
                [&](const uchar* from, uchar* to) {
                    colour_kernels::twoToneOfWords(reinterpret_cast<const quint16*>(from),
                                                   reinterpret_cast<QRgb*>(to), width,
                                                   form->threshold, form->dark, form->light);
                },
                progress, source);
        }
    return mapColourRows(
        image,
        [light](const QRgb* in, QRgb* out, qsizetype count) {
            colour_kernels::twoTone(in, out, count, light);
        },
        progress, source);
}

}  // namespace quarzo
