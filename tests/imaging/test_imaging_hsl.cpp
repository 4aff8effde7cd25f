/*
 * Checks the HSL change of every image type against a pixel-by-pixel reference. smallImage builds
 * small images: most types come from the sampleColour pattern, and 16-bit gray with alpha comes
 * from its own 16-bit words. Each image goes through adjustHslImage with one or two threads inside
 * withThreads. Colour and palette pixels are compared with plainHslChange, and gray samples with
 * movedGray. A second test runs rows 6007 pixels wide of noise, at a saturation that sends about
 * half the pixels to the exact path, so chunks and batches end in the middle of rows.
 */
#include "imaging/operations/channels/ChannelImages.h"
#include "EngineRuns.h"
#include "PlainEffects.h"
#include "TestImages.h"

#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// A gray sample moved by the luminance amount, as the gray types take the HSL change.
int movedGray(int v, double luminance, AdjustMode mode, int maxValue) {
    // Exact adds the luminance after scaling it from a 0..255 range to the sample's range, so -5
    // on 16-bit gray subtracts 5 * 65535 / 255 = 1285. Percent scales the sample instead, so -20
    // turns 200 into 200 * 0.8 = 160.
    const double value = mode == AdjustMode::Exact ? v + luminance * (maxValue / 255.0)
                                                   : v * (1.0 + luminance / 100.0);
    // The value is clamped before rounding, so any result below 0 or above maxValue lands on that
    // bound. lround then rounds halves away from zero.
    return int(std::lround(std::clamp(value, 0.0, double(maxValue))));
}

// Colours that keep every pixel of a small image apart: noise, grays, pure and near-pure
// hues, and pixels whose high + low is odd (a saturation taken to 0 puts their luminance on a
// midpoint, which the fast path leaves to the exact one).
QRgb sampleColour(int x, int y) {
    // x + 2y modulo 5 picks the case, so consecutive pixels of a row cycle through all five cases.
    // Cases 3 and 4 both take noise.
    switch ((x + 2 * y) % 5) {
        case 0: {
            // This is a gray whose alpha falls from 255 to 128 as v rises. For example, x = 5, y =
            // 0 gives v = 185 and alpha 255 - 92 = 163.
            const int v = (x * 37 + y * 11) % 256;
            return qRgba(v, v, v, 255 - v / 2);
        }
        case 1:
            // Red with green anywhere from 0 to 255 gives pure red and near-pure hues between red
            // and yellow.
            return qRgba(255, (x * 53) % 256, 0, 255);
        case 2: {
            // low stays below 200, so green reaches at most 199 + 1 + 54 = 254 and blue at most
            // 199 + 52 + 1 = 252. Red is the smallest channel, and blue + low = 2 * low + 2 * (x %
            // 27) + 1 is always odd, which gives the odd high + low case whenever blue is the
            // largest channel.
            const int low = (x * 29 + y) % 200;
            return qRgba(low, low + 1 + (x % 55), low + 2 * (x % 27) + 1, 200);
        }
        default:
            return noiseColour(x, y);
    }
}

// 16-bit gray with alpha gets words of its own spread over the full 16-bit range. Every other type
// is made by makeImage from sampleColour.
Image smallImage(ImageType type, int width, int height) {
    if (type == ImageType::Gray16Alpha) {
        const auto word = [](int x, int y) { return quint16((x * 4099 + y * 977) % 65536); };
        // With alpha on odd heights, opaque on the others.
        if (height % 2)
            return makeGray16(width, height, word,
                              [](int x, int y) { return quint16(65535 - (x * 613 + y) % 9000); });
        return makeGray16(width, height, word);
    }
    return makeImage(width, height, type, sampleColour);
}

QString where(int width, int height, int x, int y) {
    return QStringLiteral("%1 x %2 image, pixel %3, %4").arg(width).arg(height).arg(x).arg(y);
}

}  // namespace

class TestImagingHsl : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void everyTypeAndWidthMatchesTheColourByColourChange_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("saturation");
        QTest::addColumn<double>("luminance");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<int>("threads");
        const struct {
            const char* name;
            double hue, saturation, luminance;
            bool percent;
        } changes[] = {{"exact", 20, 10, -5, false},
                       {"exact backwards", -300, 50, 40, false},
                       {"exact saturation to zero", 10, -255, 0, false},
                       {"exact hue alone", 100, 0, 0, false},
                       {"percent", 50, 30, -20, true},
                       {"percent hue alone", -37.5, 0, 0, true}};
        // There is one row per type code, change and thread count, so each change is run both
        // single-threaded and on two threads.
        for (int type = 0; type < kImageTypeCount; ++type)
            for (const auto& change : changes)
                for (const int threads : {1, 2})
                    QTest::addRow("%s, type %d, %d thread(s)", change.name, type, threads)
                        << type << change.hue << change.saturation << change.luminance
                        << change.percent << threads;
    }
    // Every type the change accepts, at widths 1..67 and 257 (a one-pixel image among them),
    // against the colour-by-colour change: colour and palette pixels through the HSL formula,
    // gray samples moved by the luminance alone, alpha kept.
    void everyTypeAndWidthMatchesTheColourByColourChange() {
        QFETCH(int, type);
        QFETCH(double, hue);
        QFETCH(double, saturation);
        QFETCH(double, luminance);
        QFETCH(bool, percent);
        QFETCH(int, threads);
        // value() is taken without a check, on the assumption that every code below
        // kImageTypeCount names a type.
        const ImageType imageType = imageTypeFromCode(type).value();
        const AdjustMode mode = percent ? AdjustMode::Percent : AdjustMode::Exact;
        // The widths run from 1 to 67, then 257, and each width is tried at heights 1 and 4.
        // Height 1 is odd, so it also gives 16-bit gray its alpha channel.
        std::vector<int> widths(67);
        std::iota(widths.begin(), widths.end(), 1);
        widths.push_back(257);
        for (const int width : widths)
            for (const int height : {1, 4}) {
                const Image image = smallImage(imageType, width, height);
                // The change runs inside withThreads with the row's thread count. Rows that differ
                // only in thread count are held to the same expected pixels.
                const Result<Image> changed = withThreads(threads, [&] {
                    return adjustHslImage(image, {hue, saturation, luminance}, mode, silent());
                });
                QVERIFY(changed);
                QCOMPARE(changed->type(), imageType);
                QCOMPARE(changed->pixels().size(), image.pixels().size());
                const QImage& in = image.pixels();
                const QImage& out = changed->pixels();
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        // 16-bit gray is read through pixel64 so that full 16-bit samples are
                        // compared. Red holds the gray value, and alpha must come through
                        // untouched.
                        if (imageType == ImageType::Gray16Alpha) {
                            const QRgba64 was = image.pixel64(x, y);
                            const QRgba64 now = changed->pixel64(x, y);
                            QVERIFY2(now.red() == movedGray(was.red(), luminance, mode, 65535) &&
                                         now.alpha() == was.alpha(),
                                     qPrintable(where(width, height, x, y)));
                            continue;
                        }
                        const QRgb was = in.pixel(x, y);
                        // For 8-bit gray, all three channels are expected to equal the moved red
                        // sample, as an opaque qRgb. Every other type expects plainHslChange of
                        // the whole input pixel.
                        const QRgb expected =
                            imageType == ImageType::Gray8
                                ? qRgb(movedGray(qRed(was), luminance, mode, 255),
                                       movedGray(qRed(was), luminance, mode, 255),
                                       movedGray(qRed(was), luminance, mode, 255))
                                : plainHslChange(was, hue, saturation, luminance, percent);
                        // The test stops at the first differing pixel and reports its place along
                        // with the input, output and expected colours in hex.
                        if (out.pixel(x, y) != expected)
                            QFAIL(qPrintable(QStringLiteral("%1: %2 became %3, expected %4")
                                                 .arg(where(width, height, x, y))
                                                 .arg(was, 8, 16)
                                                 .arg(out.pixel(x, y), 8, 16)
                                                 .arg(expected, 8, 16)));
                    }
            }
    }

    void wideRowsMatchWithOneAndTwoThreads_data() {
        QTest::addColumn<double>("saturation");
        QTest::addColumn<int>("threads");
        // A saturation taken to 0 sends half of the pixels to the exact path: their batches
        // fill and empty several times within a row.
        for (const int threads : {1, 2}) {
            // A saturation of 10 keeps most pixels on the fast path, while -255 takes saturation
            // to 0 for the whole image.
            QTest::addRow("mostly fast, %d thread(s)", threads) << 10.0 << threads;
            QTest::addRow("half exact, %d thread(s)", threads) << -255.0 << threads;
        }
    }
    // Rows long enough to hold many chunks of the fast path, a width that ends inside one.
    void wideRowsMatchWithOneAndTwoThreads() {
        QFETCH(double, saturation);
        QFETCH(int, threads);
        // 6007 leaves a remainder when divided by 2, 4, 8 or 16, so each row's last chunk is cut
        // short. Nine rows give two threads unequal shares.
        const int width = 6007, height = 9;
        QImage pixels(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.setPixel(x, y, noiseColour(x, y));
        const Image image(pixels, ImageType::Rgba32);
        const Result<Image> changed = withThreads(threads, [&] {
            return adjustHslImage(image, {20, saturation, -5}, AdjustMode::Exact, silent());
        });
        QVERIFY(changed);
        for (int y = 0; y < height; ++y) {
            // ARGB32 rows are read straight from the scanlines as arrays of 32-bit QRgb words,
            // comparing input and output pixel by pixel.
            const auto* in = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            const auto* out = reinterpret_cast<const QRgb*>(changed->pixels().constScanLine(y));
            for (int x = 0; x < width; ++x)
                if (out[x] != plainHslChange(in[x], 20, saturation, -5, false))
                    QFAIL(qPrintable(QStringLiteral("%1: %2 became %3")
                                         .arg(where(width, height, x, y))
                                         .arg(in[x], 8, 16)
                                         .arg(out[x], 8, 16)));
        }
    }
};

QTEST_GUILESS_MAIN(TestImagingHsl)
#include "test_imaging_hsl.moc"
