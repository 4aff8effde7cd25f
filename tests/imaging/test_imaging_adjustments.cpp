/*
 * Tests the library's tone and neighbourhood filters (intensity, solarize, saturation, tint,
 * two-tone, colourise, brightness and contrast, automatic stretch and spread, mosaic, vibration,
 * convolution, edge detection, emboss) and the 16-bit kernels, tally and table lookups beneath
 * them. Small hand-computed images pin exact values. Generated images of every layout and many
 * widths are compared pixel for pixel with plain reference versions, which run on the input
 * converted to the result's type. Most tests wrap a filter as an Operation, call it through run,
 * which aborts on failure, and repeat it on several thread counts, expecting identical pixels.
 */
#include "imaging/ImagingErrors.h"
#include "imaging/ImagingObject.h"
#include "imaging/operations/filters/AdjustmentImages.h"
#include "imaging/operations/filters/SampleTables.h"
#include "imaging/operations/filters/ToneFormulas.h"
#include "imaging/operations/filters/WordKernels.h"
#include "imaging/operations/filters/WordTally.h"
#include "imaging/TypeConversion.h"
#include "EngineRuns.h"
#include "PlainFilters.h"
#include "TestImages.h"

#include <QThreadPool>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

using Operation = std::function<Result<Image>(const Image&, ProgressReporter&)>;

// Index i mirrored about the first and last index (-1 -> 1, n -> n - 2).
int mirrored(int i, int n) {
    // A single reflection that does not repeat the edge pixel: for n = 5, -4 gives 4 and 6 gives
    // 2. Offsets must stay within n - 1 of the edges, so callers here use offsets of at most 4 on
    // images 150 by 140.
    return i < 0 ? -i : i >= n ? 2 * (n - 1) - i : i;
}

Image run(const Operation& operation, const Image& image) {
    // Each call gets a fresh reporter built from empty arguments.
    ProgressReporter progress({}, {});
    Result<Image> result = operation(image, progress);
    // qFatal ends the whole test binary, not just the current test, so run is only for calls that
    // are meant to succeed; tests that expect an error call the filter directly and check the
    // Result.
    if (!result)
        qFatal("operation failed: %s", qPrintable(result.error().description));
    return result.value();
}

// Three rows of columns 0, 0, 90: a vertical edge at the right.
Image edgeImage() {
    // Three columns wide, so the nine values are three identical rows. Each sample of the centre
    // column has 0 on its left and 90 on its right, which the edge, emboss and convolution tests
    // trace by hand.
    return gray8(3, {0, 0, 90, 0, 0, 90, 0, 0, 90});
}

// Images of every sample layout the block and neighbourhood filters work on, with samples
// varying over the whole range (16-bit ones too), a pure function of the position.
enum class Layout { Gray8, Gray16, Gray16Alpha, Rgb, Rgba, Palette };

Image layoutImage(Layout layout, int width, int height) {
    // 16-bit sample taken from one noise colour, with red in the high byte and green in the low
    // one, so gray samples reach values across 0..65535 and not only multiples of 257.
    const auto word = [](int x, int y) {
        const QRgb c = noiseColour(x, y);
        return quint16((qRed(c) << 8) | qGreen(c));
    };
    switch (layout) {
        case Layout::Gray8:
            // The 8-bit gray image is RGB noise converted by the library's own conversion, not
            // built from word.
            return convertImageType(noise(width, height, ImageType::Rgb24), ImageType::Gray8)
                .value();
        case Layout::Gray16:
            return makeGray16(width, height, word);
        case Layout::Gray16Alpha:
            return makeGray16(width, height, word, [](int x, int y) {
                // Alpha from the blue byte: 0..255 maps to 7..63757 (255 * 250 + 7), so alpha is
                // never 0 or 65535.
                return quint16(qBlue(noiseColour(x, y)) * 250 + 7);
            });
        case Layout::Rgb:
            return makeImage(width, height, ImageType::Rgb24, noiseColour);
        case Layout::Rgba:
            return makeImage(width, height, ImageType::Rgba32, noiseColour);
        case Layout::Palette: {
            // Indexed image with three colours. (x * 7 + y * 3) % 3 reduces to x % 3, so the
            // indices cycle 0, 1, 2 along each row and every row is the same.
            QImage pixels(width, height, QImage::Format_Indexed8);
            pixels.setColorTable({qRgb(10, 200, 30), qRgb(250, 0, 100), qRgb(1, 2, 3)});
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.scanLine(y)[x] = uchar((x * 7 + y * 3) % 3);
            return Image(pixels, ImageType::Colormapped);
        }
    }
    // Reached only for a value outside the enum; returns an empty image.
    return {};
}

const char* layoutName(Layout layout) {
    // The names must stay in enum order, because the layout's integer value is the index.
    constexpr const char* kNames[] = {"gray8", "gray16", "gray16+alpha", "rgb", "rgba", "palette"};
    return kNames[int(layout)];
}

// All six layouts in enum order; the data builders loop over this array.
constexpr Layout kLayouts[] = {Layout::Gray8, Layout::Gray16, Layout::Gray16Alpha,
                               Layout::Rgb,   Layout::Rgba,   Layout::Palette};

// Rows "<layout> <width>" for widths 1..67 and 257 (odd and even, shorter and longer than the
// kernels' vectors).
void addLayoutWidthRows() {
    // Gives 6 layouts by 68 widths, 408 rows; each test then varies the height and its own
    // parameters inside the row.
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<int>("width");
    for (Layout layout : kLayouts) {
        QList<int> widths;
        for (int w = 1; w <= 67; ++w)
            widths.append(w);
        widths.append(257);
        for (int width : widths)
            QTest::addRow("%s %d", layoutName(layout), width) << layout << width;
    }
}

// The engine's result must be the plain version's, computed on the input in the result's type.
void compareWithPlain(const Image& result, const Image& image,
                      const std::function<QImage(const Image&)>& plain) {
    // Filters may change the type (a partial mosaic mask on gray gives Rgb24, two-tone of gray
    // with alpha gives Rgba32), so the reference runs on the input converted to the result's type.
    // value() takes that conversion as successful.
    const Image working = convertImageType(image, result.type()).value();
    const QImage expected = plain(working);
    // The formats are compared first so that a type mismatch is reported as such, before the
    // whole-image comparison, which can only say that the images differ.
    QCOMPARE(result.pixels().format(), expected.format());
    QCOMPARE(result.pixels(), expected);
}

// One mosaic parameter set: the block size in pixels and a channel mask. Mask 1 averages red alone
// (see mosaicMaskAveragesOnlyItsChannels), and mask 0 changes nothing (see identities).
struct MosaicCase {
    int blockWidth;
    int blockHeight;
    int mask;
};
// Square and oblong blocks, 1x1 blocks, partial masks, and blocks 300 high, taller than the 1- and
// 5-row images they run on, so that one block spans the whole height.
constexpr MosaicCase kMosaicCases[] = {{10, 10, 7}, {3, 2, 7}, {1, 1, 7},
                                       {4, 3, 5},   {7, 1, 2}, {2, 300, 7}};

// A convolution kernel, its divisor and the bias added to the result. matrix[i] is one column of
// the kernel, as convolutionMatrixIsColumnMajorAndDivisorZeroCountsAsOne checks.
struct ConvolutionCase {
    std::vector<std::vector<double>> matrix;
    double divisor;
    double bias;
};
const std::vector<ConvolutionCase>& convolutionCases() {
    // Built once on first use and shared by the plain-comparison test and the thread test.
    static const std::vector<ConvolutionCase> cases = [] {
        std::vector<ConvolutionCase> all;
        // 5 columns x 3 rows of -3 -1 0 1 3, as the oil painting look.
        std::vector<std::vector<double>> oil;
        for (double v : {-3.0, -1.0, 0.0, 1.0, 3.0})
            oil.push_back(std::vector<double>(3, v));
        // A negative divisor.
        all.push_back({oil, -0.3, 0});
        all.push_back({{{0.1, 0.2, -0.05}, {0.3, 1.7, 0.3}, {-0.05, 0.2, 0.1}}, 1.3, 10});
        // 1x1 kernel with divisor 0, which counts as 1: each sample times 2.5, minus 20.
        all.push_back({{{2.5}}, 0, -20});
        // 5 x 5 with zeros and fractions; 7 x 1; 7 x 7 (more taps than one pass takes).
        std::vector<std::vector<double>> mixed(5, std::vector<double>(5, 0.0));
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                if ((i + j) % 3 != 0)
                    mixed[size_t(i)][size_t(j)] = (i - 2) * 0.7 + (j - 1) * 0.45;
        all.push_back({mixed, 2.1, 128});
        // Seven columns of one tap each, all 1/7: a horizontal box average.
        all.push_back({std::vector<std::vector<double>>(7, std::vector<double>{1.0 / 7}), 1, 0});
        // 49 taps of 0.02, summing to 0.98, with bias 3.
        all.push_back({std::vector<std::vector<double>>(7, std::vector<double>(7, 0.02)), 1, 3});
        // All-zero 3x3 kernel with bias 200.
        all.push_back({std::vector<std::vector<double>>(3, std::vector<double>(3, 0.0)), 1, 200});
        return all;
    }();
    return cases;
}

// Every 16-bit value once, in a scrambled order (an odd multiplier permutes 0..65535), over 256
// rows of 256; then `extra` rows of 256 alternating between `first` and `second`, which move the
// mean and the percentiles of the histogram. With `alpha` a varying alpha goes along.
Image everyWordImage(bool alpha, int extra = 0, quint16 first = 0, quint16 second = 0) {
    // Captures first and second by value, so the lambda carries everything makeGray16 needs.
    const auto value = [=](int x, int y) {
        if (y >= 256)
            return x % 2 == 0 ? first : second;
        // y * 256 + x runs over 0..65535 once. Multiplying by 40503 and truncating to 16 bits
        // permutes that range: index 1 becomes 40503 and index 2 becomes 81006 - 65536 = 15470, so
        // neighbouring pixels differ widely.
        return quint16(quint32(y * 256 + x) * 40503u);
    };
    // Alpha follows the position and wraps at 16 bits: x = 255, y = 255 gives 64005 + 3315 =
    // 67320, which is stored as 1784.
    const auto alphaOf = [](int x, int y) { return quint16(x * 251 + y * 13); };
    // Both branches build 256 columns and 256 + extra rows. With extra = 400 that is 65536 +
    // 102400 pixels, 51200 each of first and second.
    return alpha ? makeGray16(256, 256 + extra, value, alphaOf)
                 : makeGray16(256, 256 + extra, value);
}

// Luma histogram of a gray image (8 or 16 bits; the sample is the luma).
std::vector<quint64> grayHistogram(const Image& image) {
    // Channel 0 of a gray image is its luma, so one channel suffices. The vector is sized one past
    // the largest sample value that PlainSamples reports, so every sample is a valid index.
    const PlainSamples samples(image);
    std::vector<quint64> counts(samples.maxValue() + 1, 0);
    for (int y = 0; y < samples.height(); ++y)
        for (int x = 0; x < samples.width(); ++x)
            ++counts[samples.at(x, y, 0)];
    return counts;
}

// Mean of the histogram as a fraction of the range.
double meanFraction(const std::vector<quint64>& counts) {
    // long double accumulators keep rounding small in the sum of value times count over millions
    // of pixels.
    long double sum = 0, total = 0;
    for (size_t v = 0; v < counts.size(); ++v) {
        sum += (long double)(counts[v]) * v;
        total += counts[v];
    }
    // The mean divided by the largest value gives a fraction of the range: 8-bit pixels 0 and 255
    // give 127.5 / 255 = 0.5. An empty histogram would divide by zero, so callers pass histograms
    // of real images.
    return double(sum / total) / double(counts.size() - 1);
}

// The values with more than 0.5 % of the pixels at or below (bottom) and at or above (top), as
// fractions of the range.
std::pair<double, double> halfPercentPoints(const std::vector<quint64>& counts) {
    quint64 total = 0;
    for (quint64 c : counts)
        total += c;
    // Kept as a double, so the limit may fall between whole counts.
    const double limit = 0.005 * double(total);
    // These defaults are returned only if the running count never exceeds the limit.
    size_t bottom = 0, top = counts.size() - 1;
    quint64 sum = 0;
    // Bottom is the first value at which the running count strictly exceeds the limit. For
    // everyWordImage(false) alone the total is 65536 and the limit 327.68; the count reaches 328
    // at value 327, so bottom is 327.
    for (size_t v = 0; v < counts.size(); ++v)
        if (double(sum += counts[v]) > limit) {
            bottom = v;
            break;
        }
    sum = 0;
    // The same from the top, with an unsigned index that stops after 0. For the same image the top
    // is 65535 - 327 = 65208.
    for (size_t v = counts.size(); v-- > 0;)
        if (double(sum += counts[v]) > limit) {
            top = v;
            break;
        }
    // Both points are divided by the largest value, so 0 and 1 are the ends of the range.
    const double scale = double(counts.size() - 1);
    return {double(bottom) / scale, double(top) / scale};
}

}  // namespace

// Lets QTest data columns and QFETCH carry the filter wrapper, images and layouts.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(quarzo::Image)
Q_DECLARE_METATYPE(Layout)

class TestImagingAdjustments : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Each row is a filter with a parameter that must leave the image unchanged. Tint 200 is two
    // half turns (100 is one half turn in tintRotatesHue), a 1x1 mosaic averages each pixel with
    // itself, and a 1x1 kernel of weight 1 reproduces each sample.
    void identities_data() {
        QTest::addColumn<Operation>("operation");
        const auto row = [](const char* name, Operation op) { QTest::newRow(name) << op; };
        row("saturation 1",
            [](const Image& i, ProgressReporter& p) { return saturationImage(i, 1.0, p); });
        row("tint 0", [](const Image& i, ProgressReporter& p) { return tintImage(i, 0, p); });
        row("tint full circle",
            [](const Image& i, ProgressReporter& p) { return tintImage(i, 200, p); });
        row("intensity 0",
            [](const Image& i, ProgressReporter& p) { return intensityImage(i, 0, p); });
        row("mosaic mask 0",
            [](const Image& i, ProgressReporter& p) { return mosaicImage(i, 4, 4, 0, p); });
        row("mosaic 1x1",
            [](const Image& i, ProgressReporter& p) { return mosaicImage(i, 1, 1, 7, p); });
        row("brightness/contrast 0 0", [](const Image& i, ProgressReporter& p) {
            return brightnessContrastImage(i, 0, 0, true, p);
        });
        row("colourise nothing", [](const Image& i, ProgressReporter& p) {
            return colorizeImage(i, Color{255, 0, 0}, false, false, false, p);
        });
        row("vibration 0",
            [](const Image& i, ProgressReporter& p) { return vibrationImage(i, 0, p); });
        row("convolution 1x1",
            [](const Image& i, ProgressReporter& p) { return convolveImage(i, {{1.0}}, 1, 0, p); });
        row("emboss texture depth 0",
            [](const Image& i, ProgressReporter& p) { return embossImage(i, 45, 0, 4, true, p); });
    }
    // The identity must hold on RGBA, RGB and 16-bit gray with alpha, keeping the type and every
    // sample, alpha included.
    void identities() {
        QFETCH(Operation, operation);
        for (ImageType type : {ImageType::Rgba32, ImageType::Rgb24, ImageType::Gray16Alpha}) {
            const Image image = noise(7, 5, type);
            const Image result = run(operation, image);
            QCOMPARE(result.type(), type);
            QCOMPARE(samples(result), samples(image));
        }
    }

    // Intensity adds the amount to each sample and clamps; on 16-bit images the amount is scaled
    // by 257.
    void intensity_data() {
        QTest::addColumn<bool>("sixteen");
        QTest::addColumn<int>("amount");
        QTest::addColumn<QList<int>>("in");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("8-bit up") << false << 25 << QList<int>{0, 100, 240, 255}
                                  << QList<int>{25, 125, 255, 255};
        // 255 - 100 = 155, and 99 and 100 both reach 0.
        QTest::newRow("8-bit down")
            << false << -100 << QList<int>{0, 99, 100, 255} << QList<int>{0, 0, 0, 155};
        // 59110 + 6425 = 65535 exactly, and 59111 is the first input that clamps.
        QTest::newRow("16-bit +25 is +6425") << true << 25 << QList<int>{0, 1000, 59110, 59111}
                                             << QList<int>{6425, 7425, 65535, 65535};
        // Down by 6425: 6425 gives 0, 6424 clamps at 0, and 65535 gives 59110.
        QTest::newRow("16-bit down")
            << true << -25 << QList<int>{6425, 6424, 65535} << QList<int>{0, 0, 59110};
    }
    void intensity() {
        QFETCH(bool, sixteen);
        QFETCH(int, amount);
        QFETCH(QList<int>, in);
        QFETCH(QList<int>, expected);
        // gray8 and gray16 take the width first, so these are one-row images.
        const Image image = sixteen ? gray16(int(in.size()), in) : gray8(int(in.size()), in);
        const Image result = run(
            [amount](const Image& i, ProgressReporter& p) { return intensityImage(i, amount, p); },
            image);
        QCOMPARE(result.type(), image.type());
        // words reads 16-bit samples and grays reads 8-bit ones, matching the image built above.
        QCOMPARE(sixteen ? words(result) : grays(result), expected);
    }

    // On a colour-mapped image, intensity works on the colour table. Each entry gains 10 per
    // channel, 250 clamps to 255, the type stays Colormapped and the pixel indices are unchanged.
    void intensityOnPaletteChangesThePaletteOnly() {
        QImage pixels(2, 1, QImage::Format_Indexed8);
        pixels.setColorTable({qRgb(10, 20, 30), qRgb(250, 0, 100)});
        pixels.scanLine(0)[0] = 1;
        pixels.scanLine(0)[1] = 0;
        const Image result =
            run([](const Image& i, ProgressReporter& p) { return intensityImage(i, 10, p); },
                Image(pixels, ImageType::Colormapped));
        QCOMPARE(result.type(), ImageType::Colormapped);
        QCOMPARE(result.pixels().colorTable(), (QList<QRgb>{qRgb(20, 30, 40), qRgb(255, 10, 110)}));
        QCOMPARE(result.pixels().scanLine(0)[0], uchar(1));
    }

    // A sample at or above the threshold is inverted; threshold 0 is taken as 128.
    void solarizeRamp_data() {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QList<int>>("expected");
        // Ramp 0, 64, 127, 128, 200, 255.
        QTest::newRow("0 means 128") << 0 << QList<int>{0, 64, 127, 127, 55, 0};
        QTest::newRow("200") << 200 << QList<int>{0, 64, 127, 128, 55, 0};
        // Only 255 reaches threshold 255, so 200 stays.
        QTest::newRow("255") << 255 << QList<int>{0, 64, 127, 128, 200, 0};
    }
    void solarizeRamp() {
        QFETCH(int, threshold);
        QFETCH(QList<int>, expected);
        const Image result =
            run([threshold](const Image& i,
                            ProgressReporter& p) { return solarizeImage(i, threshold, p); },
                gray8(6, {0, 64, 127, 128, 200, 255}));
        QCOMPARE(grays(result), expected);
    }

    // Going by the rows, amount 5 scales the gradient by 0.2 (360 becomes 72), 25 scales it by 1
    // so 360 clamps at 255, and 0 blanks the image.
    void edgeDetectionOnAHandComputedEdge_data() {
        QTest::addColumn<int>("amount");
        QTest::addColumn<QList<int>>("expected");
        // Centre column: gx = 4 * 90 = 360; the border columns see mirrored zeros both sides.
        QTest::newRow("5: 360 * 0.2") << 5 << QList<int>{0, 72, 0, 0, 72, 0, 0, 72, 0};
        QTest::newRow("25: clamped") << 25 << QList<int>{0, 255, 0, 0, 255, 0, 0, 255, 0};
        QTest::newRow("0") << 0 << QList<int>(9, 0);
    }
    void edgeDetectionOnAHandComputedEdge() {
        QFETCH(int, amount);
        QFETCH(QList<int>, expected);
        const Image result =
            run([amount](const Image& i,
                         ProgressReporter& p) { return edgeDetectionImage(i, amount, p); },
                edgeImage());
        // All three output rows are alike, since the input's rows are.
        QCOMPARE(grays(result), expected);
    }

    // Emboss compares each sample with the one offset steps along the angle; the rows pin the
    // right, left and vertical directions.
    void embossOnAHandComputedEdge_data() {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("texture");
        QTest::addColumn<QList<int>>("row");
        // Angle 0, offset 1: 128 + v(x + 1) - v(x - 1), mirrored at the border.
        QTest::newRow("right, depth 10") << 0 << 10 << false << QList<int>{128, 218, 128};
        // Depth 5 halves the difference: 128 + 45 = 173.
        QTest::newRow("right, depth 5") << 0 << 5 << false << QList<int>{128, 173, 128};
        // Angle 180 swaps the neighbours: 128 + 0 - 90 = 38.
        QTest::newRow("left, depth 10") << 180 << 10 << false << QList<int>{128, 38, 128};
        // Angle 90 looks along the columns, where every sample equals its neighbour, so every
        // output is 128.
        QTest::newRow("up: rows alike") << 90 << 10 << false << QList<int>{128, 128, 128};
        QTest::newRow("texture") << 0 << 10 << true << QList<int>{0, 90, 90};
    }
    void embossOnAHandComputedEdge() {
        QFETCH(int, angle);
        QFETCH(int, depth);
        QFETCH(bool, texture);
        QFETCH(QList<int>, row);
        const Image result =
            run([=](const Image& i,
                    ProgressReporter& p) { return embossImage(i, angle, depth, 1, texture, p); },
                edgeImage());
        // The expected row is repeated three times, once per image row.
        QCOMPARE(grays(result), row + row + row);
    }

    // Three columns of one row each, so the output is 128 - v(x - 1) + v(x + 1). At the centre
    // that is 128 + 90 = 218; at both border columns the mirrored neighbour equals the other one,
    // giving 128.
    void convolutionMatrixIsColumnMajorAndDivisorZeroCountsAsOne() {
        // matrix[i][j]: i is the column; -1 0 1 across, bias 128.
        const std::vector<std::vector<double>> across{{-1.0}, {0.0}, {1.0}};
        // Divisor 0 must behave as 1, so both passes expect the same rows.
        for (double divisor : {1.0, 0.0}) {
            const Image result =
                run([&](const Image& i,
                        ProgressReporter& p) { return convolveImage(i, across, divisor, 128, p); },
                    edgeImage());
            QCOMPARE(grays(result), (QList<int>{128, 218, 128, 128, 218, 128, 128, 218, 128}));
        }
        ProgressReporter progress({}, {});
        // An empty matrix and a ragged one, whose columns differ in length, are refused. run is
        // not used here because it would abort on the expected error.
        QVERIFY(!convolveImage(edgeImage(), {}, 1, 0, progress));
        QVERIFY(!convolveImage(edgeImage(), {{1.0, 2.0}, {1.0}}, 1, 0, progress));
    }

    // Each 2x2 block is replaced by the rounded mean of its four samples, and with mask 7 the type
    // stays Gray8.
    void mosaicAveragesBlocks() {
        const Image image = gray8(4, {0, 2, 10, 10,    //
                                      4, 5, 10, 11,    //
                                      100, 100, 7, 8,  //
                                      100, 101, 9, 9});
        const Image result = run(
            [](const Image& i, ProgressReporter& p) { return mosaicImage(i, 2, 2, 7, p); }, image);
        QCOMPARE(result.type(), ImageType::Gray8);
        // (0+2+4+5)/4 = 2.75 -> 3; 41/4 -> 10; 401/4 -> 100; 33/4 -> 8.
        QCOMPARE(grays(result),
                 (QList<int>{3, 3, 10, 10, 3, 3, 10, 10, 100, 100, 8, 8, 100, 100, 8, 8}));
    }

    // Mask 1 averages red alone: 0 and 100 become 50 in both pixels, while green and blue keep
    // their own values.
    void mosaicMaskAveragesOnlyItsChannels() {
        const Image image = rgb(2, {qRgb(0, 10, 200), qRgb(100, 20, 0)});
        const Image result = run(
            [](const Image& i, ProgressReporter& p) { return mosaicImage(i, 2, 1, 1, p); }, image);
        QCOMPARE(result.pixel(0, 0), (Color{50, 10, 200, 255, -1}));
        QCOMPARE(result.pixel(1, 0), (Color{50, 20, 0, 255, -1}));
        // On gray a partial mask gives colour.
        const Image fromGray =
            run([](const Image& i, ProgressReporter& p) { return mosaicImage(i, 2, 1, 1, p); },
                gray8(2, {0, 100}));
        // After only red is averaged the channels are no longer equal, so the result is promoted
        // to RGB. Red 0 and 100 give 50, and the second pixel keeps 100 in green and blue.
        QCOMPARE(fromGray.type(), ImageType::Rgb24);
        QCOMPARE(fromGray.pixel(1, 0), (Color{50, 100, 100, 255, -1}));
    }

    // Each row pairs a filter called with degenerate arguments (zero, negative or largest-int
    // sizes, huge saturation, extreme emboss, flat images for the automatic modes, one pixel for
    // vibration) with an image to run it on.
    void robustness_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Image>("image");
        const Image photo = noise(9, 6, ImageType::Rgb24);
        const auto row = [](const char* name, Operation op, const Image& image) {
            QTest::newRow(name) << op << image;
        };
        row(
            "mosaic 0 x 0",
            [](const Image& i, ProgressReporter& p) { return mosaicImage(i, 0, 0, 7, p); }, photo);
        row(
            "mosaic -3",
            [](const Image& i, ProgressReporter& p) { return mosaicImage(i, -3, -3, 7, p); },
            photo);
        row(
            "mosaic larger than the image",
            [](const Image& i, ProgressReporter& p) {
                return mosaicImage(i, 2147483647, 2147483647, 7, p);
            },
            photo);
        row(
            "halftone 0",
            [](const Image& i, ProgressReporter& p) { return halftoneImage(i, 0, false, p); },
            photo);
        row(
            "halftone huge smooth",
            [](const Image& i, ProgressReporter& p) {
                return halftoneImage(i, 2147483647, true, p);
            },
            photo);
        row(
            "saturation 1e300",
            [](const Image& i, ProgressReporter& p) { return saturationImage(i, 1e300, p); },
            photo);
        row(
            "saturation -1e300",
            [](const Image& i, ProgressReporter& p) { return saturationImage(i, -1e300, p); },
            photo);
        row(
            "emboss extreme",
            [](const Image& i, ProgressReporter& p) {
                return embossImage(i, -2147483647, 2147483647, 2147483647, false, p);
            },
            photo);
        row(
            "auto brightness flat",
            [](const Image& i, ProgressReporter& p) {
                return autoBrightnessImage(i, 8, 248, false, p);
            },
            gray8(3, {77, 77, 77}));
        row(
            "equalise flat",
            [](const Image& i, ProgressReporter& p) {
                return autoBrightnessImage(i, 8, 248, true, p);
            },
            gray16(3, {5000, 5000, 5000}));
        row(
            "vibration on one pixel",
            [](const Image& i, ProgressReporter& p) { return vibrationImage(i, 1000, p); },
            gray8(1, {42}));
    }
    // Only success, an unchanged size and non-null pixels are required; the values are not
    // checked. The call is made directly so that a failure shows as a test failure, not an abort.
    void robustness() {
        QFETCH(Operation, operation);
        QFETCH(Image, image);
        ProgressReporter progress({}, {});
        const Result<Image> result = operation(image, progress);
        QVERIFY(result);
        QCOMPARE(result->width(), image.width());
        QCOMPARE(result->height(), image.height());
        QVERIFY(!result->pixels().isNull());
    }

    // With every pixel equal there is no range to stretch or spread, so both modes must return an
    // image that shares the input's pixel buffer.
    void flatImageIsLeftAsItIsByAutoBrightness() {
        const Image flat = gray8(3, {77, 77, 77});
        ProgressReporter progress({}, {});
        for (bool distribute : {false, true}) {
            const Result<Image> result = autoBrightnessImage(flat, 8, 248, distribute, progress);
            QVERIFY(result);
            QVERIFY(result->sharesPixelsWith(flat));
        }
    }

    // 151 values from 50 to 200: the darkest must map exactly to 8, the brightest to 248, and the
    // order must be kept.
    void autoBrightnessStretchesTheRange() {
        QList<int> ramp;
        for (int v = 50; v <= 200; ++v)
            ramp.append(v);
        const Image result =
            run([](const Image& i,
                   ProgressReporter& p) { return autoBrightnessImage(i, 8, 248, false, p); },
                gray8(int(ramp.size()), ramp));
        const QList<int> out = grays(result);
        QCOMPARE(out.first(), 8);
        QCOMPARE(out.last(), 248);
        QVERIFY(std::is_sorted(out.begin(), out.end()));
        // 16-bit stays 16-bit and uses the 16-bit scale.
        QList<int> ramp16;
        // 200 words from 10000 to 29900 in steps of 100, stretched to the 8-bit target 0..255,
        // which on 16 bits is 0..65535.
        for (int v = 0; v < 200; ++v)
            ramp16.append(10000 + v * 100);
        const Image wide =
            run([](const Image& i,
                   ProgressReporter& p) { return autoBrightnessImage(i, 0, 255, false, p); },
                gray16(int(ramp16.size()), ramp16));
        // A 16-bit input stays 16-bit gray with alpha and is not reduced to 8 bits.
        QCOMPARE(wide.type(), ImageType::Gray16Alpha);
        QCOMPARE(words(wide).first(), 0);
        QCOMPARE(words(wide).last(), 65535);
    }

    // A low bound of 200 above a high bound of 100 must fail with kInvalidValue.
    void autoBrightnessRefusesLowAboveHigh() {
        ProgressReporter progress({}, {});
        const Result<Image> result =
            autoBrightnessImage(gray8(2, {0, 255}), 200, 100, false, progress);
        QVERIFY(!result);
        QCOMPARE(result.error().number, imaging_errors::kInvalidValue);
    }

    // Saturation 0 replaces each colour by its luma, with weights 0.299, 0.587 and 0.114, rounded.
    void saturationZeroGivesLuma() {
        const Image result =
            run([](const Image& i, ProgressReporter& p) { return saturationImage(i, 0, p); },
                rgb(2, {qRgb(255, 0, 0), qRgb(10, 200, 30)}));
        // 0.299 * 255 = 76.2; 0.299 * 10 + 0.587 * 200 + 0.114 * 30 = 123.8.
        QCOMPARE(result.pixel(0, 0), (Color{76, 76, 76, 255, -1}));
        QCOMPARE(result.pixel(1, 0), (Color{124, 124, 124, 255, -1}));
        ProgressReporter progress({}, {});
        // A NaN level is refused.
        QVERIFY(!saturationImage(rgb(1, {qRgb(1, 2, 3)}), std::nan(""), progress));
    }

    // One step is 1.8 degrees. 100 is a half turn, so red becomes cyan; -100 turns blue the other
    // way to yellow; gray has no hue and stays.
    void tintRotatesHue_data() {
        QTest::addColumn<int>("amount");
        QTest::addColumn<QRgb>("in");
        QTest::addColumn<QRgb>("expected");
        QTest::newRow("half turn") << 100 << qRgb(255, 0, 0) << qRgb(0, 255, 255);
        QTest::newRow("a third of a turn") << 67 << qRgb(255, 0, 0) << qRgb(0, 255, 0);
        QTest::newRow("back a half turn") << -100 << qRgb(0, 0, 200) << qRgb(200, 200, 0);
        QTest::newRow("gray stays") << 37 << qRgb(90, 90, 90) << qRgb(90, 90, 90);
    }
    void tintRotatesHue() {
        QFETCH(int, amount);
        QFETCH(QRgb, in);
        QFETCH(QRgb, expected);
        const Image result =
            run([amount](const Image& i, ProgressReporter& p) { return tintImage(i, amount, p); },
                rgb(1, {in}));
        const Color c = result.pixel(0, 0);
        // A third of a turn is 66.67 steps: 67 steps are 120.6 degrees, a few levels off.
        QVERIFY2(std::abs(c.red - qRed(expected)) <= 4 &&
                     std::abs(c.green - qGreen(expected)) <= 4 &&
                     std::abs(c.blue - qBlue(expected)) <= 4,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(c.red).arg(c.green).arg(c.blue)));
    }

    // Two-tone splits the samples: 20 becomes black and 200 becomes the given colour, so a red
    // tone promotes gray to RGB.
    void twoToneAndColourise() {
        const Image gray = gray8(2, {20, 200});
        const Image twoTone = run(
            [](const Image& i, ProgressReporter& p) {
                return twoToneImage(i, Color{255, 0, 0}, p);
            },
            gray);
        QCOMPARE(twoTone.type(), ImageType::Rgb24);  // a red tone is colour
        QCOMPARE(twoTone.pixel(0, 0), (Color{0, 0, 0, 255, -1}));
        QCOMPARE(twoTone.pixel(1, 0), (Color{255, 0, 0, 255, -1}));
        // A gray tone keeps the image gray; on 16 bits the light pixel becomes 90 * 257 = 23130.
        const Image grayTone = run(
            [](const Image& i, ProgressReporter& p) {
                return twoToneImage(i, Color{90, 90, 90}, p);
            },
            gray16(2, {100, 60000}));
        QCOMPARE(grayTone.type(), ImageType::Gray16Alpha);
        QCOMPARE(words(grayTone), (QList<int>{0, 90 * 257}));

        // Colourise with white and only the last flag set turns both pixels to 255 and keeps the
        // image as 8-bit gray.
        const Image lightness = run(
            [](const Image& i, ProgressReporter& p) {
                return colorizeImage(i, Color{255, 255, 255}, false, false, true, p);
            },
            gray);
        QCOMPARE(lightness.type(), ImageType::Gray8);
        QCOMPARE(grays(lightness), (QList<int>{255, 255}));
        // With the first two flags set, mid-gray 128 coloured red must come out in RGB as nearly
        // pure red.
        const Image hued = run(
            [](const Image& i, ProgressReporter& p) {
                return colorizeImage(i, Color{255, 0, 0}, true, true, false, p);
            },
            gray8(1, {128}));
        QCOMPARE(hued.type(), ImageType::Rgb24);
        const Color c = hued.pixel(0, 0);
        QVERIFY2(c.red > 250 && c.green < 3 && c.blue < 3,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(c.red).arg(c.green).arg(c.blue)));
    }

    void brightnessAndContrast() {
        // Runs brightness/contrast with the pivot at mid-gray (the fourth argument true).
        const auto bc = [](int b, int c, const Image& image) {
            return run(
                [=](const Image& i, ProgressReporter& p) {
                    return brightnessContrastImage(i, b, c, true, p);
                },
                image);
        };
        const Image ramp = gray8(5, {0, 64, 128, 192, 255});
        // Brightness 50 adds half of 255: 0 + 127.5 rounds to 128, 64 becomes 192, and the rest
        // clamp at 255.
        QCOMPARE(grays(bc(50, 0, ramp)), (QList<int>{128, 192, 255, 255, 255}));
        // Contrast -100 gives a factor ((100 - 100) / 100)^2 = 0, which collapses every sample
        // onto the pivot 128.
        QCOMPARE(grays(bc(0, -100, ramp)), (QList<int>{128, 128, 128, 128, 128}));
        // +100 has no pole: a factor of 4 around mid-gray.
        QCOMPARE(grays(bc(0, 100, ramp)), (QList<int>{0, 0, 128, 255, 255}));
        // Brightness 10 on 16 bits shifts by 6553.5, which rounds to 6554; 65535 clamps.
        const Image wide = bc(10, 0, gray16(2, {0, 65535}));
        QCOMPARE(wide.type(), ImageType::Gray16Alpha);
        QCOMPARE(words(wide), (QList<int>{6554, 65535}));
        ProgressReporter progress({}, {});
        // Brightness 101 is outside the accepted range and fails.
        QVERIFY(!brightnessContrastImage(ramp, 101, 0, true, progress));
    }

    // Vibration against its plain per-pixel form: rows and columns near the borders (mirrored)
    // and inside, images lower and narrower than the reach, on one and two threads.
    void vibrationIsThePlainHashedShift_data() { addLayoutWidthRows(); }
    // For each height, amount and thread count, the result must equal plainVibration computed on
    // the input in the result's type.
    void vibrationIsThePlainHashedShift() {
        QFETCH(Layout, layout);
        QFETCH(int, width);
        for (int height : {1, 4, 11})
            for (int amount : {25, 50, 100, 1000}) {
                const Image image = layoutImage(layout, width, height);
                for (int threads : {1, 2}) {
                    // Runs the filter with the given number of threads, so output that depends on
                    // the thread split would differ from the plain version.
                    const Image result = withThreads(threads, [&] {
                        return run(
                            [amount](const Image& i, ProgressReporter& p) {
                                return vibrationImage(i, amount, p);
                            },
                            image);
                    });
                    compareWithPlain(result, image, [amount](const Image& working) {
                        return plainVibration(working, amount);
                    });
                }
            }
    }

    // Sets the global pool size by hand and restores it before comparing, so that a failed
    // comparison cannot leave later tests with a changed pool.
    void vibrationIsTheSameOnAnyNumberOfThreads() {
        const Image image = noise(150, 140, ImageType::Rgba32);
        const auto vibrate = [&] {
            return run(
                [](const Image& i, ProgressReporter& p) { return vibrationImage(i, 100, p); },
                image);
        };
        QThreadPool& pool = *QThreadPool::globalInstance();
        const int threads = pool.maxThreadCount();
        pool.setMaxThreadCount(1);
        const Image one = vibrate();
        pool.setMaxThreadCount(4);
        const Image four = vibrate();
        pool.setMaxThreadCount(threads);
        QCOMPARE(samples(one), samples(four));
        // Amount 100 must move at least some pixels of the 150 by 140 noise.
        QVERIFY(samples(one) != samples(image));
        // Alpha stays in place; colours come from at most 4 pixels away.
        for (int y = 0; y < image.height(); y += 13)
            for (int x = 0; x < image.width(); x += 11) {
                QCOMPARE(one.pixel(x, y).alpha, image.pixel(x, y).alpha);
                bool found = false;
                // The 0xFFFFFF mask drops alpha from the QRgb, so only the colour is matched.
                const QRgb colour = one.pixels().pixel(x, y) & 0xFFFFFF;
                for (int dy = -4; dy <= 4 && !found; ++dy)
                    for (int dx = -4; dx <= 4 && !found; ++dx) {
                        const int sx = mirrored(x + dx, image.width());
                        const int sy = mirrored(y + dy, image.height());
                        found = (image.pixels().pixel(sx, sy) & 0xFFFFFF) == colour;
                    }
                QVERIFY(found);
            }
    }

    void mosaicIsThePlainBlockMean_data() { addLayoutWidthRows(); }
    // Every mosaic case runs on each layout and width at heights 1 and 5, compared with
    // plainMosaic on the input in the result's type.
    void mosaicIsThePlainBlockMean() {
        QFETCH(Layout, layout);
        QFETCH(int, width);
        for (int height : {1, 5}) {
            const Image image = layoutImage(layout, width, height);
            for (const MosaicCase& c : kMosaicCases) {
                const Image result = run(
                    [&](const Image& i, ProgressReporter& p) {
                        return mosaicImage(i, c.blockWidth, c.blockHeight, c.mask, p);
                    },
                    image);
                compareWithPlain(result, image, [&](const Image& working) {
                    return plainMosaic(working, c.blockWidth, c.blockHeight, c.mask);
                });
            }
        }
    }

    // Three block and mask combinations on 19 by 300 images; mask 6 on RGBA leaves out bit 1, the
    // red bit in mask 1. One thread is checked against the plain result, then two and three
    // threads must give the identical pixels.
    void mosaicOfTallBlocksAndManyBandsOnAnyNumberOfThreads() {
        // 300 rows: byte sums of more than 257 rows, and blocks in several bands.
        for (Layout layout : {Layout::Gray8, Layout::Rgba, Layout::Gray16Alpha}) {
            const Image image = layoutImage(layout, 19, 300);
            for (const MosaicCase& c : {MosaicCase{5, 280, 7}, MosaicCase{3, 1, 7},
                                        MosaicCase{2, 290, layout == Layout::Rgba ? 6 : 7}}) {
                const auto mosaic = [&] {
                    return run(
                        [&](const Image& i, ProgressReporter& p) {
                            return mosaicImage(i, c.blockWidth, c.blockHeight, c.mask, p);
                        },
                        image);
                };
                const Image one = withThreads(1, mosaic);
                compareWithPlain(one, image, [&](const Image& working) {
                    return plainMosaic(working, c.blockWidth, c.blockHeight, c.mask);
                });
                for (int threads : {2, 3})
                    QCOMPARE(withThreads(threads, mosaic).pixels(), one.pixels());
            }
        }
    }

    void convolutionIsThePlainWeightedSum_data() { addLayoutWidthRows(); }
    // Every convolution case runs on each layout and width at heights 1 and 4, against
    // plainConvolution.
    void convolutionIsThePlainWeightedSum() {
        QFETCH(Layout, layout);
        QFETCH(int, width);
        for (int height : {1, 4}) {
            const Image image = layoutImage(layout, width, height);
            for (const ConvolutionCase& c : convolutionCases()) {
                const Image result = run(
                    [&](const Image& i, ProgressReporter& p) {
                        return convolveImage(i, c.matrix, c.divisor, c.bias, p);
                    },
                    image);
                compareWithPlain(result, image, [&](const Image& working) {
                    return plainConvolution(working, c.matrix, c.divisor, c.bias);
                });
            }
        }
    }

    // Only the colour layouts, at widths just below, on and above 16, 32 and 64, plus 1, 2, 3, 7,
    // 67 and 257.
    void saturationIsThePlainBlendWithLuma_data() {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<int>("width");
        for (Layout layout : {Layout::Rgb, Layout::Rgba})
            for (int width : {1, 2, 3, 7, 15, 16, 17, 31, 33, 64, 67, 257})
                QTest::addRow("%s %d", layoutName(layout), width) << layout << width;
    }
    void saturationIsThePlainBlendWithLuma() {
        QFETCH(Layout, layout);
        QFETCH(int, width);
        const Image image = layoutImage(layout, width, 3);
        for (double level : {0.0, 0.3, 1.5, 2.7, -1.0, 40.0}) {
            const Image result =
                run([level](const Image& i,
                            ProgressReporter& p) { return saturationImage(i, level, p); },
                    image);
            // plainSaturation takes the input itself, not a converted copy, so the result must
            // keep the input's format. The levels cover 0 (luma), fractions, a negative value and
            // 40.
            QCOMPARE(result.pixels(), plainSaturation(image, float(level)));
        }
    }

    // 70 by 150 RGB and 16-bit gray images. One thread is checked against the plain sum, then more
    // threads against one thread.
    void convolutionOnAnyNumberOfThreads() {
        for (Layout layout : {Layout::Rgb, Layout::Gray16}) {
            const Image image = layoutImage(layout, 70, 150);
            for (const ConvolutionCase& c : convolutionCases()) {
                const auto convolve = [&] {
                    return run(
                        [&](const Image& i, ProgressReporter& p) {
                            return convolveImage(i, c.matrix, c.divisor, c.bias, p);
                        },
                        image);
                };
                const Image one = withThreads(1, convolve);
                compareWithPlain(one, image, [&](const Image& working) {
                    return plainConvolution(working, c.matrix, c.divisor, c.bias);
                });
                for (int threads : {2, 3})
                    QCOMPARE(withThreads(threads, convolve).pixels(), one.pixels());
            }
        }
    }

    // 16-bit gray through a table of every value: rows of every length against the formula.
    void solarizeOfSixteenBitSamples_data() { intensityOfSixteenBitSamplesIsTheClampedSum_data(); }
    // Two rows of scrambled words. For each threshold, scaled to 16 bits by 257, a word v at or
    // above threshold * 257 becomes 65535 - v, and alpha, when present, is kept.
    void solarizeOfSixteenBitSamples() {
        QFETCH(bool, alpha);
        QFETCH(int, width);
        const int height = 2;
        const auto value = [width](int x, int y) {
            // The product is unsigned and wraps at 32 bits; its top 16 bits spread consecutive
            // indices across the range.
            return quint16((y * width + x) * 2654435761u >> 16);
        };
        const auto alphaOf = [](int x, int y) { return quint16(x * 1000 + y * 7); };
        const Image image =
            alpha ? makeGray16(width, height, value, alphaOf) : makeGray16(width, height, value);
        for (int threshold : {1, 100, 128, 255}) {
            const Image result =
                run([threshold](const Image& i,
                                ProgressReporter& p) { return solarizeImage(i, threshold, p); },
                    image);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int v = value(x, y);
                    const QRgba64 out = result.pixel64(x, y);
                    // Threshold 128 compares against 32896 and threshold 1 against 257.
                    QCOMPARE(int(out.red()), v >= threshold * 257 ? 65535 - v : v);
                    QCOMPARE(int(out.alpha()), alpha ? int(alphaOf(x, y)) : 65535);
                }
        }
    }

    // Ten widths, each with and without alpha; the solarize test above uses the same rows.
    void intensityOfSixteenBitSamplesIsTheClampedSum_data() {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<int>("width");
        for (bool alpha : {false, true})
            for (int width : {1, 2, 3, 7, 16, 31, 33, 64, 67, 257})
                QTest::addRow("%s %d", alpha ? "with alpha" : "gray", width) << alpha << width;
    }
    void intensityOfSixteenBitSamplesIsTheClampedSum() {
        QFETCH(bool, alpha);
        QFETCH(int, width);
        const int height = 3;
        // Every value near both ends and across the range.
        const auto value = [width](int x, int y) {
            // The indices cycle through three kinds of value: near 0, near 65535, and spread out,
            // so clamping at both ends is exercised. For example i = 1 gives 65534 and i = 3 gives
            // 3.
            const int i = y * width + x;
            return quint16(i % 3 == 0   ? i % 700
                           : i % 3 == 1 ? 65535 - i % 700
                                        : i * 2654435761u >> 16);
        };
        const auto alphaOf = [](int x, int y) { return quint16(x * 1000 + y * 7); };
        const Image image =
            alpha ? makeGray16(width, height, value, alphaOf) : makeGray16(width, height, value);
        // ±300 times 257 is 77100, more than the whole range, so at those amounts every sample
        // clamps.
        for (int amount : {-300, -255, -100, -1, 1, 25, 100, 255, 300}) {
            const Image result = withThreads(2, [&] {
                return run([amount](const Image& i,
                                    ProgressReporter& p) { return intensityImage(i, amount, p); },
                           image);
            });
            QCOMPARE(result.pixels().format(), image.pixels().format());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const QRgba64 out = result.pixel64(x, y);
                    // The expected value is the word plus amount * 257, clamped: 1000 with amount
                    // 25 gives 7425.
                    const int expected = std::clamp(int(value(x, y)) + amount * 257, 0, 65535);
                    QCOMPARE(int(out.red()), expected);
                    QCOMPARE(int(out.alpha()), alpha ? int(alphaOf(x, y)) : 65535);
                }
        }
    }

    // The rounding of the tone formulas is the library's lround inside the range: around every
    // half of the 16-bit range, on both sides of it, and at the ends and beyond.
    void toneRoundingIsTheLibrarys() {
        // Special values (infinities, NaN, signed zeros, tiny and huge values), then for each k:
        // k, k + 0.25, k + 0.5, the doubles just below and just above k + 0.5, and k + 0.75. That
        // makes 15 + 6 * 65536 inputs.
        const double infinity = std::numeric_limits<double>::infinity();
        QList<double> values = {-infinity, -1e300, -0.5, -0.0, 0.0, 1e-300, 0.49999999999999994,
                                65534.5, 65535.0, 65535.4, 65535.5, 70000.0, 1e300, infinity,
                                std::numeric_limits<double>::quiet_NaN()};
        for (int k = 0; k < 65536; ++k) {
            const double half = k + 0.5;
            values << double(k) << k + 0.25 << half << std::nextafter(half, 0.0)
                   << std::nextafter(half, infinity) << k + 0.75;
        }
        // The 16-bit kernels' own rounding: with no factor, every sample becomes the shift.
        std::vector<quint16> in(37), out(37), portable(37);
        // 37 samples spread by 1771, up to 36 * 1771 = 63756.
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = quint16(i * 1771);
        for (double x : values) {
            // With pivot 0 and factor 0, every output sample is the rounded shift alone, so each x
            // is checked at all 37 positions at once.
            tone_formulas::BrightnessContrast formula;
            formula.pivot = 0;
            formula.factor = 0;
            formula.shift = x;
            // The main kernel writes to out and the kernel without AVX-512 to portable; both must
            // equal plainRounded(x, 65535) everywhere.
            word_kernels::brightnessContrast(in.data(), out.data(), 37, formula, false);
            word_kernels::brightnessContrastWithoutAvx512(in.data(), portable.data(), 37, formula);
            const quint16 expected = quint16(plainRounded(x, 65535));
            for (size_t i = 0; i < out.size(); ++i)
                if (out[i] != expected || portable[i] != expected)
                    QFAIL(qPrintable(QStringLiteral("%1 in the kernels: %2 and %3, lround %4")
                                         .arg(x, 0, 'g', 17)
                                         .arg(out[i])
                                         .arg(portable[i])
                                         .arg(expected)));
        }
        // roundedSample is checked on its own over the same inputs, at both the 8-bit and the
        // 16-bit maximum.
        for (quint32 maxValue : {255u, 65535u})
            for (double x : values)
                if (tone_formulas::roundedSample(x, maxValue) != plainRounded(x, maxValue))
                    QFAIL(qPrintable(QStringLiteral("%1 (max %2): %3, lround %4")
                                         .arg(x, 0, 'g', 17)
                                         .arg(maxValue)
                                         .arg(tone_formulas::roundedSample(x, maxValue))
                                         .arg(plainRounded(x, maxValue))));
    }

    // Every 16-bit value through solarize at every threshold, with and without alpha.
    void solarizeOfEverySixteenBitValue() {
        // 512 runs in all, each over every 16-bit value once.
        for (bool alpha : {false, true}) {
            const Image image = everyWordImage(alpha);
            for (int threshold = 0; threshold <= 255; ++threshold) {
                const Image result = run(
                    [threshold](const Image& i,
                                ProgressReporter& p) { return solarizeImage(i, threshold, p); },
                    image);
                QVERIFY2(result.pixels() == plainSolarize(image, threshold),
                         qPrintable(QStringLiteral("threshold %1, alpha %2")
                                        .arg(threshold)
                                        .arg(alpha)));
            }
        }
    }

    // Every 16-bit value through brightness and contrast: the ends of both ranges, nothing at
    // all, brightness steps of 655.35 (a half on every sample), factors that halve or quarter
    // the distance to the pivot, and pivots at the mean of an image.
    void brightnessContrastOfEverySixteenBitValue_data() {
        // Each pair gives two rows: one around mid-gray with no extra rows, and one around the
        // mean with 3 extra rows of 9000 and 61234 that move the mean.
        QTest::addColumn<int>("brightness");
        QTest::addColumn<int>("contrast");
        QTest::addColumn<bool>("aroundMidGray");
        QTest::addColumn<int>("extraRows");
        // Unnamed local struct that only lists the pairs.
        const struct {
            int brightness, contrast;
        } pairs[] = {{0, 0},     {-100, -100}, {-100, 100}, {100, -100}, {100, 100}, {0, -100},
                     {0, 100},   {-100, 0},    {100, 0},    {10, 0},     {-10, 0},   {30, 0},
                     {-90, 0},   {1, 0},       {0, -50},    {10, -50},   {-30, -30}, {0, -30},
                     {50, -29},  {0, 1},       {-1, -1},    {-7, 13},    {20, 30},   {0, 41},
                     {-50, 100}, {99, -99}};
        for (const auto& pair : pairs) {
            QTest::addRow("%d %d mid-gray", pair.brightness, pair.contrast)
                << pair.brightness << pair.contrast << true << 0;
            QTest::addRow("%d %d mean", pair.brightness, pair.contrast)
                << pair.brightness << pair.contrast << false << 3;
        }
    }
    void brightnessContrastOfEverySixteenBitValue() {
        QFETCH(int, brightness);
        QFETCH(int, contrast);
        QFETCH(bool, aroundMidGray);
        QFETCH(int, extraRows);
        for (bool alpha : {false, true}) {
            const Image image = everyWordImage(alpha, extraRows, 9000, 61234);
            // With contrast 0 the pivot does not matter, so mid-gray is used even in the mean
            // rows; otherwise the pivot is the histogram mean as a fraction of the range.
            const double pivot = aroundMidGray || contrast == 0
                                     ? 128.0 / 255.0
                                     : meanFraction(grayHistogram(image));
            const Image result = withThreads(2, [&] {
                return run(
                    [&](const Image& i, ProgressReporter& p) {
                        return brightnessContrastImage(i, brightness, contrast, aroundMidGray, p);
                    },
                    image);
            });
            // plainBrightnessContrast is given the pivot as a fraction of the range.
            const QImage expected = plainBrightnessContrast(image, brightness, contrast, pivot);
            QCOMPARE(result.pixels().format(), image.pixels().format());
            QVERIFY2(result.pixels() == expected, alpha ? "with alpha" : "gray");
            // The row-kernel check that follows runs on the gray image only.
            if (alpha)
                continue;
            // The kernel processors without AVX-512 run, on the same samples.
            tone_formulas::BrightnessContrast formula;
            // The same formula in 16-bit units: pivot times 65535, factor ((100 + contrast) /
            // 100)^2 and shift brightness percent of 65535. Contrast 30 gives a factor of 1.69.
            formula.pivot = pivot * 65535;
            formula.factor = std::pow((100.0 + contrast) / 100.0, 2);
            formula.shift = brightness * 65535.0 / 100;
            // Starts from a copy, so the kernel reads each scan line of the input and writes the
            // same line of its own buffer.
            QImage portable = image.pixels().copy();
            for (int y = 0; y < portable.height(); ++y)
                word_kernels::brightnessContrastWithoutAvx512(
                    reinterpret_cast<const quint16*>(image.pixels().constScanLine(y)),
                    reinterpret_cast<quint16*>(portable.scanLine(y)), portable.width(), formula);
            QVERIFY2(portable == expected, "without AVX-512");
        }
    }

    // Every 16-bit value through the automatic stretch, for percentiles moved by clusters of
    // pixels: wide, narrow and empty target ranges, and spans that put samples on exact halves.
    void autoBrightnessOfEverySixteenBitValue_data() {
        // Each row is a target range in 8-bit units and, for the clustered rows, the two values
        // held by the extra rows.
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("extraRows");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        // 400 extra rows put 0.5 % of the pixels at 840: clusters below that set the bottom,
        // clusters above 64695 the top.
        QTest::newRow("8..248 from the whole range") << 8 << 248 << 0 << 0 << 0;
        QTest::newRow("0..255 from 0..65280, 255 halves") << 0 << 255 << 400 << 0 << 65280;
        // A cluster at 65535 itself, the very top of the range.
        QTest::newRow("8..248 from 735..65535, 240 halves") << 8 << 248 << 400 << 735 << 65535;
        QTest::newRow("0..255 from 800..64700, 15 halves") << 0 << 255 << 400 << 800 << 64700;
        QTest::newRow("0..1 from 800..64700") << 0 << 1 << 400 << 800 << 64700;
        // Targets only one or two levels wide, from wide source ranges.
        QTest::newRow("10..11 from 100..65436") << 10 << 11 << 400 << 100 << 65436;
        QTest::newRow("0..2 from 101..65434") << 0 << 2 << 400 << 101 << 65434;
        QTest::newRow("37..200 from 300..65000") << 37 << 200 << 400 << 300 << 65000;
        // Empty target ranges, where low equals high.
        QTest::newRow("0..0") << 0 << 0 << 400 << 5 << 65530;
        QTest::newRow("255..255") << 255 << 255 << 400 << 7 << 64999;
    }
    void autoBrightnessOfEverySixteenBitValue() {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, extraRows);
        QFETCH(int, first);
        QFETCH(int, second);
        for (bool alpha : {false, true}) {
            const Image image = everyWordImage(alpha, extraRows, quint16(first), quint16(second));
            // Percentiles from the reference histogram; they serve as the source range for
            // plainStretch.
            const auto [bottom, top] = halfPercentPoints(grayHistogram(image));
            if (extraRows > 0) {
                // With extra rows the measured percentiles must be the cluster values, which
                // confirms that each row sets the range its name says.
                QCOMPARE(qRound(bottom * 65535), first);
                QCOMPARE(qRound(top * 65535), second);
            }
            const Image result = withThreads(2, [&] {
                return run(
                    [&](const Image& i, ProgressReporter& p) {
                        return autoBrightnessImage(i, low, high, false, p);
                    },
                    image);
            });
            QCOMPARE(result.pixels().format(), image.pixels().format());
            QVERIFY2(result.pixels() == plainStretch(image, low, high, bottom, top),
                     alpha ? "with alpha" : "gray");
        }
    }

    // A radiograph just past the size from which the histogram reads every other row only: the
    // stretch and the spread stay within one 8-bit step of those from every pixel.
    void largeSixteenBitPicturesAreStretchedAsFromEveryPixel() {
        const int width = 2100, height = 2000;  // 4.2 million pixels, a little over 2^22
        const Image image = makeGray16(width, height, [](int x, int y) {
            // A diagonal ramp from 9000, plus up to 910 of position-based variation. The largest
            // value, 9000 + 41980 + 11994 + 910 = 63884, stays below 65535.
            const quint32 ramp = quint32(9000 + 20 * x + 6 * y);
            return quint16(std::min<quint32>(65535, ramp + (quint32(x * 7919 + y * 104729) % 911)));
        });
        const std::vector<quint64> histogram = grayHistogram(image);
        const auto [bottom, top] = halfPercentPoints(histogram);
        // Largest difference between corresponding words of two 16-bit images, read one scan line
        // at a time, one word per pixel.
        const auto largestDifference = [](const QImage& a, const QImage& b) {
            int largest = 0;
            for (int y = 0; y < a.height(); ++y) {
                const auto* p = reinterpret_cast<const quint16*>(a.constScanLine(y));
                const auto* q = reinterpret_cast<const quint16*>(b.constScanLine(y));
                for (int x = 0; x < a.width(); ++x)
                    largest = std::max(largest, std::abs(int(p[x]) - int(q[x])));
            }
            return largest;
        };
        const Image stretched = run(
            [](const Image& i, ProgressReporter& p) {
                return autoBrightnessImage(i, 8, 248, false, p);
            },
            image);
        const QImage expected = plainStretch(image, 8, 248, bottom, top);
        // The stretch must actually change the image before closeness to the reference counts.
        QVERIFY(stretched.pixels() != image.pixels());
        // 257 is one 8-bit step in 16-bit units.
        QVERIFY2(largestDifference(stretched.pixels(), expected) <= 257, "stretch");
        const Image spread = run(
            [](const Image& i, ProgressReporter& p) {
                return autoBrightnessImage(i, 8, 248, true, p);
            },
            image);
        // The spread is compared with plainDistribution fed the histogram of every pixel.
        QVERIFY2(largestDifference(spread.pixels(), plainDistribution(image, 8, 248, histogram)) <=
                     257,
                 "spread");
    }

    // Every 16-bit value spread by its cumulative share, with clusters of pixels that move the
    // shares, into wide, narrow and empty target ranges.
    void distributionOfEverySixteenBitValue_data() {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("extraRows");
        // No clusters: every value is present once, so the cumulative shares grow evenly.
        QTest::newRow("8..248, every value once") << 8 << 248 << 0;
        QTest::newRow("0..255, clusters") << 0 << 255 << 300;
        QTest::newRow("37..200, clusters") << 37 << 200 << 41;
        QTest::newRow("0..1, clusters") << 0 << 1 << 5;
        QTest::newRow("255..255") << 255 << 255 << 7;
    }
    void distributionOfEverySixteenBitValue() {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, extraRows);
        for (bool alpha : {false, true}) {
            // Clusters of 1234 and 60001 from 300, 41, 5 or 7 extra rows.
            const Image image = everyWordImage(alpha, extraRows, 1234, 60001);
            const Image result = withThreads(2, [&] {
                return run(
                    [&](const Image& i, ProgressReporter& p) {
                        return autoBrightnessImage(i, low, high, true, p);
                    },
                    image);
            });
            QCOMPARE(result.pixels().format(), image.pixels().format());
            // The reference is fed the exact histogram of every pixel.
            QVERIFY2(result.pixels() == plainDistribution(image, low, high, grayHistogram(image)),
                     alpha ? "with alpha" : "gray");
        }
    }

    // Two tones of every 16-bit value, gray with and without alpha: as the value converted to
    // RGB and then split at the luma of mid-gray.
    void twoToneOfEverySixteenBitValue() {
        // Three light colours, one nearly black and one nearly white, each with and without alpha.
        for (bool alpha : {false, true})
            for (QRgb light : {qRgb(200, 30, 30), qRgb(1, 2, 3), qRgb(255, 255, 254)}) {
                const Image image = everyWordImage(alpha);
                const Image result = withThreads(2, [&] {
                    return run(
                        [light](const Image& i, ProgressReporter& p) {
                            return twoToneImage(
                                i, Color{qRed(light), qGreen(light), qBlue(light), 255, -1}, p);
                        },
                        image);
                });
                // Two-tone of gray gives colour, and alpha carries over as RGBA.
                QCOMPARE(result.type(), alpha ? ImageType::Rgba32 : ImageType::Rgb24);
                compareWithPlain(result, image,
                                 [light](const Image& w) { return plainTwoTone(w, light); });
            }
    }

    // The tally of 16-bit values gives the plain counts for any stride and run length, also
    // when its 32-bit counters are folded into the wide totals along the way.
    void wordTallyCountsEveryValue_data() {
        // step is the distance between counted samples; foldAfter sets when the tally's 32-bit
        // counters are folded, from every sample up to the 32-bit maximum.
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<qulonglong>("foldAfter");
        // 2 steps by 8 counts by 4 fold points make 64 rows.
        for (int step : {1, 4})
            for (int count : {0, 1, 3, 4, 5, 67, 257, 70001})
                for (qulonglong foldAfter : {1ull, 3ull, 1000ull, 0xFFFFFFFFull})
                    QTest::addRow("step %d, %d samples, fold after %llu", step, count, foldAfter)
                        << step << count << foldAfter;
    }
    void wordTallyCountsEveryValue() {
        QFETCH(int, step);
        QFETCH(int, count);
        QFETCH(qulonglong, foldAfter);
        // Runs of one value, both ends of the range and values spread across it.
        std::vector<quint16> samples(size_t(count) * size_t(step));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = quint16(i % 7 < 3 ? 65535 - i / 50 % 3 : i * 2654435761u >> 16);
        std::vector<quint64> plain(65536, 0);
        // The reference counts only every step-th sample, as the tally is asked to.
        for (int i = 0; i < count; ++i)
            ++plain[samples[size_t(i) * size_t(step)]];
        WordTally tally(foldAfter);
        // Two calls, so that a fold can fall inside the second one.
        const int firstPart = count / 3;
        tally.add(samples.data(), firstPart, step);
        tally.add(samples.data() + qsizetype(firstPart) * step, count - firstPart, step);
        std::vector<quint64> totals(65536, 7);  // added to, not overwritten
        // addTo must add to what totals already hold, hence the 7 subtracted in the check.
        tally.addTo(totals);
        for (size_t v = 0; v < 65536; ++v)
            if (totals[v] != plain[v] + 7)
                QFAIL(qPrintable(QStringLiteral("value %1: %2, plainly %3")
                                     .arg(v)
                                     .arg(totals[v] - 7)
                                     .arg(plain[v])));
    }

    // 16-bit table lookups (gathered on processors with AVX-512) give the table's entry for
    // every 16-bit value, the last one included, from any start and for any count, as the
    // plain lookups do.
    void wordTableLookupsGiveEveryEntry_data() {
        QTest::addColumn<int>("table");
        QTest::newRow("scrambled") << 0;
        QTest::newRow("non-decreasing") << 1;
        QTest::newRow("only the last entry set") << 2;
    }
    void wordTableLookupsGiveEveryEntry() {
        QFETCH(int, table);
        std::vector<quint16> entries(65536);
        // Table 1 rises from 2056 at 0 to 2056 + 61440 = 63496 at 65535; table 2 is zero except
        // for entry 65535, so a lookup that drops the last entry shows.
        for (quint32 v = 0; v < 65536; ++v)
            entries[v] = table == 0   ? quint16(v * 2654435761u >> 16)
                         : table == 1 ? quint16(2056 + v * 61440 / 65535)
                                      : quint16(v == 65535 ? 4321 : 0);
        // Both apply and applyOneByOne must match the table directly, not only each other.
        const WordMap map(entries);
        // Every value in order, then scrambled (an odd multiplier visits each once).
        std::vector<quint16> samples(2 * 65536);
        for (quint32 i = 0; i < 65536; ++i) {
            samples[i] = quint16(i);
            // 40503 is odd, so i * 40503 + 7 modulo 65536 visits each value once, in scrambled
            // order.
            samples[65536 + i] = quint16(i * 40503u + 7);
        }
        std::vector<quint16> gathered(samples.size()), oneByOne(samples.size());
        // Starts up to 65535 and counts up to 65537 stay within the 131072 samples, since 65535 +
        // 65537 = 131072.
        for (qsizetype start : {0, 1, 3, 65535})
            for (qsizetype count : {0, 1, 31, 32, 33, 63, 64, 65, 97, 65537}) {
                // 0xAAAA marks untouched slots, so writes outside start..start + count are caught
                // as well as wrong entries.
                std::fill(gathered.begin(), gathered.end(), 0xAAAA);
                std::fill(oneByOne.begin(), oneByOne.end(), 0xAAAA);
                // Both lookups write at the same offset as they read.
                map.apply(samples.data() + start, gathered.data() + start, count);
                map.applyOneByOne(samples.data() + start, oneByOne.data() + start, count);
                for (qsizetype i = 0; i < qsizetype(samples.size()); ++i) {
                    const bool inside = i >= start && i < start + count;
                    const quint16 expected = inside ? entries[samples[size_t(i)]] : 0xAAAA;
                    if (gathered[size_t(i)] != expected || oneByOne[size_t(i)] != expected)
                        QFAIL(qPrintable(
                            QStringLiteral("start %1 count %2 at %3: %4 and %5, plainly %6")
                                .arg(start)
                                .arg(count)
                                .arg(i)
                                .arg(gathered[size_t(i)])
                                .arg(oneByOne[size_t(i)])
                                .arg(expected)));
                }
            }
    }

    // The spread of 16-bit samples by cumulative shares gives the rounded formula for every
    // value, in one run and in runs of odd lengths, for wide, narrow and empty target ranges.
    void spreadOfEverySixteenBitValue_data() {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("8..248") << 8 << 248;
        QTest::newRow("0..255") << 0 << 255;
        QTest::newRow("0..1") << 0 << 1;
        QTest::newRow("200..200") << 200 << 200;
    }
    void spreadOfEverySixteenBitValue() {
        QFETCH(int, low);
        QFETCH(int, high);
        // Shares of a lumpy histogram: runs of empty values, clusters, halves after scaling.
        std::vector<double> shares(65536);
        quint64 sum = 0;
        // The total caps each share at 1. The running sum ends near 56,000, below the cap, so the
        // shares rise unevenly to about 0.57.
        const quint64 total = 65536ull * 3 / 2;
        for (quint32 v = 0; v < 65536; ++v) {
            // Multiples of 3 add nothing, values with v % 7 == 1 add 3, and all others add 1,
            // which gives flat runs and jumps in the shares.
            sum += v % 3 == 0 ? 0 : v % 7 == 1 ? 3 : 1;
            shares[v] = double(std::min(sum, total)) / double(total);
        }
        // Target in 16-bit units: 8..248 becomes 2056..63736.
        const tone_formulas::Spread formula{low * 257.0, high * 257.0};
        std::vector<quint16> spread(65536);
        // The same values are spread in one call and in pieces of 1, 7 and 33. Each piece reads
        // its words from everyWord at its offset, while the shares stay indexed by value.
        for (qsizetype piece : {qsizetype(65536), qsizetype(1), qsizetype(7), qsizetype(33)}) {
            std::fill(spread.begin(), spread.end(), 0xAAAA);
            for (qsizetype first = 0; first < 65536; first += piece)
                word_kernels::spread(word_kernels::everyWord() + first, spread.data() + first,
                                     std::min<qsizetype>(piece, 65536 - first), shares.data(),
                                     formula);
            for (quint32 v = 0; v < 65536; ++v) {
                const quint32 plain =
                    plainRounded(low * 257.0 + (high - low) * 257.0 * shares[v], 65535);
                if (spread[v] != plain)
                    QFAIL(qPrintable(QStringLiteral("value %1 in pieces of %2: %3, plainly %4")
                                         .arg(v)
                                         .arg(piece)
                                         .arg(spread[v])
                                         .arg(plain)));
            }
        }
    }

    // The linear stand-in is taken only where it gives every 16-bit value of the formula it
    // replaces: so for a factor and shift that leave no sample on a half, not where the double
    // formula's own rounding decides samples that lie on halves.
    void linearStandInIsCheckedOnEveryValue_data() {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<int>("contrast");
        QTest::addColumn<bool>("matches");
        QTest::newRow("nothing") << 0 << 0 << true;
        QTest::newRow("brightness 10 (halves, exactly)") << 10 << 0 << true;
        QTest::newRow("20 30") << 20 << 30 << false;
        QTest::newRow("-100 -100") << -100 << -100 << true;
    }
    void linearStandInIsCheckedOnEveryValue() {
        QFETCH(int, brightness);
        QFETCH(int, contrast);
        QFETCH(bool, matches);
        tone_formulas::BrightnessContrast formula;
        // Mid-gray pivot in 16-bit units: 128 / 255 * 65535 = 32896.
        formula.pivot = 128.0 / 255.0 * 65535;
        formula.factor = std::pow((100.0 + contrast) / 100.0, 2);
        formula.shift = brightness * 65535.0 / 100;
        std::vector<quint16> table(65536);
        // Reference table of the double formula for every word.
        for (quint32 v = 0; v < 65536; ++v)
            table[v] = quint16(tone_formulas::brightnessContrastSample(formula, v, 65535));
        // Slope factor and intercept pivot - factor * pivot + shift + 0.5, clamped to 0..65535.
        // With brightness 10 and contrast 0 this is slope 1 and intercept 6554.
        const tone_formulas::Linear linear{
            formula.factor,
            formula.pivot - formula.factor * formula.pivot + formula.shift + 0.5, 0, 65535};
        // linearMatches must report whether the linear form equals the table on every word.
        QCOMPARE(word_kernels::linearMatches(linear, table.data()), matches);
        // Whichever way the processor runs it, the stand-in gives the same values.
        std::vector<quint16> fast(65536), portable(65536);
        // The main kernel and the one without AVX-512 both run over all 65536 words.
        word_kernels::linear(word_kernels::everyWord(), fast.data(), 65536, linear, false);
        word_kernels::linearWithoutAvx512(word_kernels::everyWord(), portable.data(), 65536,
                                          linear);
        QVERIFY(fast == portable);
        for (quint32 v = 0; v < 65536; ++v)
            QCOMPARE(fast[v], quint16(tone_formulas::linearSample(linear, v)));
        // Where the forms match, the kernel's output equals the double formula's table outright.
        if (matches)
            QVERIFY(fast == table);
    }

    // Solarize, brightness/contrast and the automatic stretch on rows of every length, in every
    // sample layout, on one to three threads, against their plain formulas.
    void toneFormulasOnEveryLayoutAndWidth_data() {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        for (Layout layout : kLayouts) {
            if (layout == Layout::Palette)
                continue;  // the palette is mapped, not the pixels
            // A 1x1 image, then widths 1 to 67 and 257, each 5 rows high.
            QTest::addRow("%s one pixel", layoutName(layout)) << layout << 1 << 1;
            for (int width = 1; width <= 67; ++width)
                QTest::addRow("%s %d", layoutName(layout), width) << layout << width << 5;
            QTest::addRow("%s 257", layoutName(layout)) << layout << 257 << 5;
        }
    }
    void toneFormulasOnEveryLayoutAndWidth() {
        QFETCH(Layout, layout);
        QFETCH(int, width);
        QFETCH(int, height);
        const Image image = layoutImage(layout, width, height);
        // Only the gray layouts get the mean-pivot, spread and stretch cases, which rely on a luma
        // histogram read from channel 0.
        const bool gray = layout == Layout::Gray8 || layout == Layout::Gray16 ||
                          layout == Layout::Gray16Alpha;
        struct Case {
            Operation operation;
            std::function<QImage(const Image&)> plain;
        };
        std::vector<Case> cases;
        for (int threshold : {0, 77, 255})
            cases.push_back({[threshold](const Image& i, ProgressReporter& p) {
                                 return solarizeImage(i, threshold, p);
                             },
                             [threshold](const Image& w) { return plainSolarize(w, threshold); }});
        // Brightness and contrast around mid-gray; the plain version gets 128 / 255 as its pivot.
        for (auto [b, c] : {std::pair{10, 0}, {-35, 60}, {100, -100}, {0, -50}})
            cases.push_back(
                {[b, c](const Image& i, ProgressReporter& p) {
                     return brightnessContrastImage(i, b, c, true, p);
                 },
                 [b, c](const Image& w) { return plainBrightnessContrast(w, b, c, 128.0 / 255.0); }});
        for (QRgb light : {qRgb(200, 30, 30), qRgb(0, 0, 1)})
            cases.push_back({[light](const Image& i, ProgressReporter& p) {
                                 return twoToneImage(
                                     i, Color{qRed(light), qGreen(light), qBlue(light), 255, -1}, p);
                             },
                             [light](const Image& w) { return plainTwoTone(w, light); }});
        if (gray) {
            const std::vector<quint64> histogram = grayHistogram(image);
            const double mean = meanFraction(histogram);
            cases.push_back({[](const Image& i, ProgressReporter& p) {
                                 return brightnessContrastImage(i, 20, 30, false, p);
                             },
                             [mean](const Image& w) {
                                 return plainBrightnessContrast(w, 20, 30, mean);
                             }});
            // (a flat image is left as it is)
            if (std::count(histogram.begin(), histogram.end(), 0u) + 1 < qsizetype(histogram.size()))
                cases.push_back({[](const Image& i, ProgressReporter& p) {
                                     return autoBrightnessImage(i, 8, 248, true, p);
                                 },
                                 [histogram](const Image& w) {
                                     return plainDistribution(w, 8, 248, histogram);
                                 }});
            const auto [bottom, top] = halfPercentPoints(histogram);
            // top > bottom leaves out images whose two percentiles coincide, where there is no
            // range to stretch.
            if (top > bottom)
                cases.push_back(
                    {[](const Image& i, ProgressReporter& p) {
                         return autoBrightnessImage(i, 8, 248, false, p);
                     },
                     [bottom, top](const Image& w) { return plainStretch(w, 8, 248, bottom, top); }});
        }
        for (const Case& c : cases) {
            // One thread against the plain version; then two and three threads must repeat one
            // thread's pixels exactly.
            const Image one = withThreads(1, [&] { return run(c.operation, image); });
            compareWithPlain(one, image, c.plain);
            for (int threads : {2, 3})
                QCOMPARE(withThreads(threads, [&] { return run(c.operation, image); }).pixels(),
                         one.pixels());
        }
    }

    // Filters given identity parameters must succeed without recording an undo step. Intensity 25
    // on noise changes the image and adds exactly one step, and undoing it restores every sample.
    void filtersThatChangeNothingRecordNoUndoStep() {
        ImagingObject imaging;
        // Imports 8 by 8 RGB noise as the object's current image.
        QVERIFY(imaging.importer().fromPicture(noise(8, 8, ImageType::Rgb24).pixels(),
                                               QStringLiteral("no undo")));
        const QList<quint64> before = samples(imaging.image());
        QVERIFY(imaging.filters().brightnessContrast(0, 0, true));
        QVERIFY(imaging.filters().colorize(Color{1, 2, 3}, false, false, false));
        QVERIFY(imaging.filters().saturation(1));
        QVERIFY(imaging.filters().tint(0));
        QVERIFY(imaging.filters().mosaic(3, 3, 0));
        QCOMPARE(imaging.undoCount(), 0);
        QVERIFY(imaging.filters().intensity(25));
        QCOMPARE(imaging.undoCount(), 1);
        QVERIFY(imaging.Undo());
        QCOMPARE(samples(imaging.image()), before);
    }
};

// Runs the tests without a GUI application object; the moc include supplies the Q_OBJECT code for
// this class, which is declared in the .cpp file.
QTEST_GUILESS_MAIN(TestImagingAdjustments)
#include "test_imaging_adjustments.moc"
