/*
 * Tests the flip, rotate and Resize effects of ImagingObject across image types, including 1-bit,
 * palette, 8-bit and 16-bit gray, RGB and RGBA. Each test loads a picture into an ImagingObject
 * with holding, runs an effect through object.effects() and checks the result. The checks use
 * hand-written layouts, exact inverse moves, reference formulas (Lanczos3 weights, bilinear
 * rotation, block means) or an 8-bit against 16-bit cross-check. Other tests require that invalid
 * arguments and cancelling leave the pixel buffer and the undo stack untouched, that undo brings
 * back the very buffer held before, and that the thread count does not change any output. init
 * resets the global thread pool before every test because threadsDoNotChangeResults changes it.
 */
#include "imaging/ImagingErrors.h"
#include "imaging/ImagingObject.h"
#include "imaging/operations/geometry/ResamplePasses.h"
#include "imaging/operations/geometry/Rotate.h"
#include "imaging/PixelMath.h"
#include "imaging/TypeConversion.h"
#include "TestImages.h"

#include <QThreadPool>
#include <QtTest>

#include <cmath>
#include <functional>
#include <numbers>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// Every pixel at full precision, with its palette index.
bool samePixels(const Image& a, const Image& b) {
    // Size, type and palette are compared first, so the per-pixel loop below only runs on images
    // of matching shape, and pixel64 and pixel are never read out of range.
    if (a.pixels().size() != b.pixels().size() || a.type() != b.type() ||
        a.palette() != b.palette())
        return false;
    // Both accessors are compared: pixel64 catches 16-bit differences that an 8-bit read would
    // round away, and pixel carries the palette index.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel64(x, y) != b.pixel64(x, y) || a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// Replaces whatever the object holds with the single given image. Tests check undoCount() == 0
// right after this call, so loading this way leaves no undo step behind.
ImagingObject& holding(ImagingObject& object, const Image& image) {
    object.images().clear(QStringLiteral("no undo"));
    object.images().add(image, 0, QStringLiteral("no undo"));
    return object;
}

// Listed in code order 0 to 6. The tests elsewhere use these codes as bare ints, for example 4 for
// the picture made by makeGray16 and 2 for a palette with alpha.
const QList<ImageType> kAllTypes = {
    ImageType::Mono,        ImageType::Colormapped, ImageType::ColormappedAlpha, ImageType::Gray8,
    ImageType::Gray16Alpha, ImageType::Rgb24,       ImageType::Rgba32,
};

// The 2 x 3 test picture: six grays told apart by their value (a = 10 ... f = 60).
//   a b
//   c d
//   e f
Image letters(ImageType type) {
    // Gray value v = 10 * (1 + x + 2y): (0,0) gives 10 ('a'), (1,0) gives 20 ('b') and (1,2) gives
    // 60 ('f'). Every type, including palette ones, can hold these six values exactly.
    return makeImage(2, 3, type, [](int x, int y) {
        const int v = 10 * (1 + x + 2 * y);
        return qRgb(v, v, v);
    });
}

// The layout of an image of letters, rows separated by '/'.
QString layout(const Image& image) {
    // Inverts letters(): red / 10 - 1 is added to 'a', so 30 becomes 'c'. Any red that is not a
    // multiple of 10 in 10..60 would give the wrong letter or a non-letter.
    QString text;
    for (int y = 0; y < image.height(); ++y) {
        if (y > 0)
            text += QLatin1Char('/');
        for (int x = 0; x < image.width(); ++x)
            text += QLatin1Char(char('a' + image.pixel(x, y).red / 10 - 1));
    }
    return text;
}

// The normalised Lanczos3 weight that output pixel `x` gives source pixel `i`, for an axis of
// `inSize` pixels resized to `outSize`.
double lanczos3Weight(int inSize, int outSize, int x, int i) {
    // The Lanczos3 kernel is sinc(d) * sinc(d / 3) for |d| < 3 and zero beyond. sinc(0) is set to
    // 1 to avoid 0 / 0.
    const auto lanczos = [](double d) {
        const auto sinc = [](double v) {
            return v == 0 ? 1.0 : std::sin(std::numbers::pi * v) / (std::numbers::pi * v);
        };
        return std::abs(d) < 3 ? sinc(d) * sinc(d / 3) : 0.0;
    };
    // scale is source pixels per output pixel. When reducing (scale > 1) the kernel is widened by
    // scale, so that each output pixel spans more than 3 source pixels on each side.
    const double scale = double(inSize) / outSize;
    const double widen = std::max(1.0, scale);
    // Centre of output pixel x in source coordinates, with pixel centres at half-integers.
    // Example: 15 to 30 gives scale 0.5, so x = 0 lands at centre 0.25.
    const double centre = (x + 0.5) * scale;
    double sum = 0;
    // The sum runs over every tap the widened kernel touches, even indices outside the line, so
    // the weights add up to one. Example: centre 0.25 with widen 1 sums k = -3..4.
    for (int k = int(std::floor(centre - 3 * widen)); k <= int(std::ceil(centre + 3 * widen)); ++k)
        sum += lanczos((k + 0.5 - centre) / widen);
    return lanczos((i + 0.5 - centre) / widen) / sum;
}

}  // namespace

// Each *_data slot fills a table of rows, and QtTest runs the slot of the same name once per row,
// fetching the columns with QFETCH.
class TestImagingGeometry : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs before every test function. It undoes the thread limit that threadsDoNotChangeResults
    // leaves on the global pool.
    void init() { QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount()); }

    void movesPixelsByHand_data() {
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        // Flip 0 mirrors left to right and flip 1 top to bottom. Rotate 90 is clockwise. Angles
        // are expected to wrap by 360, so -90 matches 270, and 450 and -270 both match 90.
        const QList<std::pair<QString, QString>> moves = {
            {"flip 0", "ba/dc/fe"},     {"flip 1", "ef/cd/ab"},     {"rotate 90", "eca/fdb"},
            {"rotate 180", "fe/dc/ba"}, {"rotate 270", "bdf/ace"},  {"rotate -90", "bdf/ace"},
            {"rotate 450", "eca/fdb"},  {"rotate -270", "eca/fdb"}, {"rotate 360", "ab/cd/ef"},
            {"rotate 0", "ab/cd/ef"},
        };
        for (ImageType type : {ImageType::Colormapped, ImageType::Gray8, ImageType::Rgb24,
                               ImageType::Rgba32, ImageType::Gray16Alpha})
            for (const auto& [operation, expected] : moves)
                QTest::addRow("%s type %d", qPrintable(operation), int(type))
                    << int(type) << operation << expected;
    }
    void movesPixelsByHand() {
        QFETCH(int, typeCode);
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        ImagingObject object;
        const Image original = letters(ImageType(typeCode));
        // Guards the helpers themselves: if letters or layout were off, every expected string
        // would be meaningless.
        QCOMPARE(layout(original), QStringLiteral("ab/cd/ef"));
        holding(object, original);
        const QStringList words = operation.split(QLatin1Char(' '));
        // The second word is read as the flip direction or the rotation angle in degrees.
        const int value = words[1].toInt();
        const Status status = words[0] == QLatin1String("flip") ? object.effects().flip(value)
                                                                : object.effects().rotate(value);
        QVERIFY(status.ok());
        QCOMPARE(layout(object.image()), expected);
        // Exact moves must not change the pixel type or the palette, not even for the palette type
        // in the list.
        QCOMPARE(object.image().typeCode(), typeCode);
        QCOMPARE(object.image().palette(), original.palette());
    }

    // Exact moves of every type, 1-bit included, checked against each other.
    void exactMovesComposeToIdentity_data() {
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<bool>("opaque");
        for (ImageType type : kAllTypes)
            for (bool opaque : {true, false})
                QTest::addRow("type %d%s", int(type), opaque ? " opaque" : "")
                    << int(type) << opaque;
    }
    void exactMovesComposeToIdentity() {
        QFETCH(int, typeCode);
        QFETCH(bool, opaque);
        // 19 x 11: rows of 1-bit pixels end inside a byte; turns take whole register blocks
        // (8 x 8 at most) and leave pixels over.
        const int w = 19;
        const int h = 11;
        // Opaque 16-bit gray is held at 16 bits per pixel, with alpha at 64.
        const Image original = makeImage(w, h, ImageType(typeCode), [&](int x, int y) {
            // Opaque rows force alpha to 0xFF, so types with alpha also get tested in their opaque
            // form.
            return opaque ? noiseColour(x, y) | 0xFF000000u : noiseColour(x, y);
        });
        ImagingObject object;
        // Each call reloads the original, so each group of steps starts from the same picture and
        // leaves no state from the group before.
        const auto apply = [&](const std::function<Status(Effects&)>& steps) {
            holding(object, original);
            QVERIFY(steps(object.effects()).ok());
        };

        // Four clockwise quarter turns must bring back every pixel bit for bit, with w and h
        // swapped and then restored twice.
        apply([](Effects& e) {
            for (int i = 0; i < 3; ++i)
                e.rotate(90);
            return e.rotate(90);
        });
        QVERIFY(samePixels(object.image(), original));

        apply([](Effects& e) {
            e.rotate(90);
            return e.rotate(270);
        });
        QVERIFY(samePixels(object.image(), original));

        // Each flip undone by repeating it, for both directions.
        for (int direction : {0, 1}) {
            apply([direction](Effects& e) {
                e.flip(direction);
                return e.flip(direction);
            });
            QVERIFY(samePixels(object.image(), original));
        }

        // Flip 0 reverses x only: output (x, y) comes from source (w - 1 - x, y).
        apply([](Effects& e) { return e.flip(0); });
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                QCOMPARE(object.image().pixel(x, y), original.pixel(w - 1 - x, y));

        apply([](Effects& e) { return e.rotate(180); });
        const Image halfTurn = object.image();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                QCOMPARE(halfTurn.pixel(x, y), original.pixel(w - 1 - x, h - 1 - y));
        // Two flips compose to a half turn. The check that follows, that the half turn differs
        // from the original, shows the noise is not symmetric, so the equality above is not
        // trivial.
        apply([](Effects& e) {
            e.flip(0);
            return e.flip(1);
        });
        QVERIFY(samePixels(object.image(), halfTurn));
        QVERIFY(!samePixels(halfTurn, original));

        // Quarter turn clockwise: output is h wide and w tall, and output (x, y) reads source (y,
        // h - 1 - x).
        apply([](Effects& e) { return e.rotate(90); });
        QCOMPARE(object.image().width(), h);
        QCOMPARE(object.image().height(), w);
        QCOMPARE(object.image().typeCode(), typeCode);
        // Clockwise: the bottom-left pixel comes to the top-left corner.
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < h; ++x)
                QCOMPARE(object.image().pixel(x, y), original.pixel(y, h - 1 - x));
        // Counter-clockwise: output (x, y) reads source (w - 1 - y, x).
        apply([](Effects& e) { return e.rotate(-90); });
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < h; ++x)
                QCOMPARE(object.image().pixel(x, y), original.pixel(w - 1 - y, x));
    }

    void invalidArgumentsChangeNothing_data() {
        QTest::addColumn<QString>("call");
        // Each row must be rejected: flip direction outside 0..1, both sizes zero, a negative
        // size, resize method outside 0..21, a side of 70000, rotate mode 1, and a NaN angle.
        for (const char* call :
             {"flip 2", "flip -1", "resize 0 0 3", "resize -5 10 3", "resize 10 -5 3",
              "resize 10 10 22", "resize 10 10 -1", "resize 70000 10 3", "resize 10 70000 2",
              "resize 0 70000 15", "rotate mode 1", "rotate nan"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }
    void invalidArgumentsChangeNothing() {
        QFETCH(QString, call);
        ImagingObject object;
        const Image original = makeImage(6, 4, ImageType::Rgb24, noiseColour);
        holding(object, original);
        const QStringList w = call.split(QLatin1Char(' '));
        Status status;
        // Words are parsed by position: "resize W H M" passes width, height and method, and
        // "rotate mode 1" calls rotate(17, no background, 1).
        if (w[0] == QLatin1String("flip"))
            status = object.effects().flip(w[1].toInt());
        else if (w[0] == QLatin1String("resize"))
            status = object.effects().Resize(w[1].toInt(), w[2].toInt(), w[3].toInt());
        else if (w[1] == QLatin1String("mode"))
            status = object.effects().rotate(17, std::nullopt, 1);
        else
            status = object.effects().rotate(std::nan(""));
        // Rejection must give kInvalidValue and leave the object exactly as loaded: the same pixel
        // buffer, not just equal pixels, and no undo step.
        QVERIFY(!status.ok());
        QCOMPARE(status.error().number, imaging_errors::kInvalidValue);
        QVERIFY(object.image().sharesPixelsWith(original));
        QCOMPARE(object.undoCount(), 0);
    }

    void constantStaysConstant_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        // Every resize method 0..21, each reducing 37x23 to 9x7 and enlarging 7x5 to 23x17, on
        // four types.
        for (int method = 0; method < 22; ++method)
            for (ImageType type :
                 {ImageType::Gray8, ImageType::Gray16Alpha, ImageType::Rgb24, ImageType::Rgba32})
                for (const auto& [from, to] :
                     {std::pair{QSize(37, 23), QSize(9, 7)}, std::pair{QSize(7, 5), QSize(23, 17)}})
                    QTest::addRow("method %d type %d %dx%d", method, int(type), to.width(),
                                  to.height())
                        << method << int(type) << from << to;
    }
    void constantStaysConstant() {
        QFETCH(int, method);
        QFETCH(int, typeCode);
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        // Alpha 140 sits in a colour also given to Rgb24. The expected value is read back from the
        // original's (0,0) pixel, so each type is compared in whatever form it actually stored.
        const QRgb colour = qRgba(201, 99, 30, 140);
        const Image original =
            ImageType(typeCode) == ImageType::Gray16Alpha
                ? makeGray16(from.width(), from.height(), [](int, int) { return quint16(40001); })
                : makeImage(from.width(), from.height(), ImageType(typeCode),
                            [&](int, int) { return colour; });
        ImagingObject object;
        holding(object, original);
        QVERIFY(object.effects().Resize(to.width(), to.height(), method).ok());
        const Image& result = object.image();
        QCOMPARE(result.pixels().size(), to);
        QCOMPARE(result.typeCode(), typeCode);
        // Exact equality at 64-bit precision: any method whose weights do not add up to one, or
        // that rounds with a bias, would drift from the flat value.
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x)
                QCOMPARE(result.pixel64(x, y), original.pixel64(0, 0));
    }

    // The 8-bit path (fixed point) and the 16-bit path (floating point) compute the same
    // resampling: each channel of an RGB picture and of an 8-bit gray one agrees with the same
    // samples resized at 16 bits.
    void eightBitsAgreeWithSixteen_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<QSize>("to");
        // setWideVectors picks between two vector widths in the geometry code. Both are run so
        // that each path is checked against the 16-bit reference.
        QTest::addColumn<bool>("wideVectors");
        for (int method = 0; method < 22; ++method)
            for (const QSize to : {QSize(29, 17), QSize(150, 70)})
                for (bool wide : {true, false})
                    QTest::addRow("method %d %dx%d%s", method, to.width(), to.height(),
                                  wide ? "" : " narrow vectors")
                        << method << to << wide;
    }
    void eightBitsAgreeWithSixteen() {
        QFETCH(int, method);
        QFETCH(QSize, to);
        QFETCH(bool, wideVectors);
        geometry::setWideVectors(wideVectors);
        // The flag is global, so it is set back to true even when a QVERIFY returns early. Later
        // tests then run with the default.
        const auto restore = qScopeGuard([] { geometry::setWideVectors(true); });
        const QSize from(83, 41);
        const Image rgb = makeImage(from.width(), from.height(), ImageType::Rgb24,
                                    [](int x, int y) { return noiseColour(x, y) | 0xFF000000u; });
        const Image gray = makeImage(from.width(), from.height(), ImageType::Gray8,
                                     [](int x, int y) { return noiseColour(x, y) | 0xFF000000u; });
        // Each entry pairs a picture with the channel to read from it. The gray image is read
        // through red, which for a gray pixel equals green and blue.
        const QList<std::pair<Image, std::function<int(QRgb)>>> channels = {
            {rgb, [](QRgb c) { return qRed(c); }},
            {rgb, [](QRgb c) { return qGreen(c); }},
            {rgb, [](QRgb c) { return qBlue(c); }},
            {gray, [](QRgb c) { return qRed(c); }},
        };
        for (const auto& [image, channel] : channels) {
            // The same 8-bit samples spread to 16 bits by multiplying by 257 (255 gives 65535).
            // This image goes through the 16-bit floating-point resampler.
            const Image wide = makeGray16(from.width(), from.height(), [&](int x, int y) {
                return quint16(channel(image.pixel(x, y).toRgba()) * 257);
            });
            ImagingObject narrowObject;
            ImagingObject wideObject;
            holding(narrowObject, image);
            holding(wideObject, wide);
            QVERIFY(narrowObject.effects().Resize(to.width(), to.height(), method).ok());
            QVERIFY(wideObject.effects().Resize(to.width(), to.height(), method).ok());
            for (int y = 0; y < to.height(); ++y)
                for (int x = 0; x < to.width(); ++x) {
                    const int narrow = channel(narrowObject.image().pixel(x, y).toRgba());
                    // Dividing by 257 brings the 16-bit result back to the 8-bit scale. A gap of
                    // 1.5 allows for the 8-bit path's fixed-point rounding and clamping.
                    const double exact = wideObject.image().pixel64(x, y).red() / 257.0;
                    QVERIFY2(std::abs(narrow - exact) <= 1.5,
                             qPrintable(QStringLiteral("%1,%2: %3 instead of %4")
                                            .arg(x)
                                            .arg(y)
                                            .arg(narrow)
                                            .arg(exact)));
                }
        }
    }

    // A line that is flat but for one pixel: each output pixel shows the weight Lanczos3 gives
    // that pixel, on enlargement and on reduction.
    void lanczos3WeighsAnImpulse_data() {
        QTest::addColumn<int>("inSize");
        QTest::addColumn<int>("outSize");
        QTest::newRow("enlarge 2x") << 15 << 30;
        QTest::newRow("enlarge 3x") << 15 << 45;
        QTest::newRow("reduce 2x") << 30 << 15;
        QTest::newRow("reduce 2.5x") << 30 << 12;
    }
    void lanczos3WeighsAnImpulse() {
        QFETCH(int, inSize);
        QFETCH(int, outSize);
        // The impulse sits in mid-line (7 for 15 pixels, 15 for 30), so the kernel around it never
        // reaches an edge.
        const int impulse = inSize / 2;
        // 30000 + 20000 stays inside 0..65535 with room for the kernel's negative lobes and
        // overshoot, so no output gets clamped.
        constexpr double base = 30000;
        constexpr double height = 20000;
        const Image line = makeGray16(
            inSize, 1, [&](int x, int) { return quint16(x == impulse ? base + height : base); });
        ImagingObject object;
        holding(object, line);
        // Method 15 is the one this test treats as Lanczos3.
        QVERIFY(object.effects().Resize(outSize, 1, 15).ok());
        for (int x = 0; x < outSize; ++x) {
            // The weights add up to one, so the flat base passes through unchanged and only the
            // impulse's share varies. Example: 30 to 12 widens the kernel by 2.5, to about 7.5
            // source pixels on each side.
            const double expected = base + height * lanczos3Weight(inSize, outSize, x, impulse);
            const double got = object.image().pixel64(x, 0).red();
            QVERIFY2(
                std::abs(got - expected) <= 1.0,
                qPrintable(QStringLiteral("x %1: %2 instead of %3").arg(x).arg(got).arg(expected)));
        }
    }

    void nearestDuplicatesPixels_data() {
        QTest::addColumn<int>("typeCode");
        for (ImageType type : kAllTypes)
            QTest::addRow("type %d", int(type)) << int(type);
    }
    void nearestDuplicatesPixels() {
        QFETCH(int, typeCode);
        // Code 0 gets only pure black and white, in a checkerboard. Every other type gets noise.
        const QList<QRgb> corners = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 255, 255),
                                     qRgb(0, 0, 0)};
        const Image original = makeImage(2, 2, ImageType(typeCode), [&](int x, int y) {
            return typeCode == 0 ? corners[x + 2 * y] : noiseColour(x, y);
        });
        ImagingObject object;
        holding(object, original);
        // Method 2 must repeat each source pixel as a 2x2 block at 2x, keeping type and palette.
        QVERIFY(object.effects().Resize(4, 4, 2).ok());
        QCOMPARE(object.image().typeCode(), typeCode);
        QCOMPARE(object.image().palette(), original.palette());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(object.image().pixel(x, y), original.pixel(x / 2, y / 2));
    }

    void areaAveragingTakesBlockMeans() {
        // Blocks of 2 x 2 whose means are whole numbers.
        const int values[4][4] = {
            {10, 20, 100, 100}, {30, 40, 100, 104}, {0, 0, 255, 255}, {0, 4, 255, 251}};
        const Image gray8 = makeImage(4, 4, ImageType::Gray8, [&](int x, int y) {
            return qRgb(values[y][x], values[y][x], values[y][x]);
        });
        const Image gray16 =
            makeGray16(4, 4, [&](int x, int y) { return quint16(values[y][x] * 200); });
        const int means[2][2] = {{25, 101}, {1, 254}};
        for (const Image& original : {gray8, gray16}) {
            ImagingObject object;
            holding(object, original);
            QVERIFY(object.effects().Resize(2, 2, 3).ok());
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x) {
                    // The 8-bit image reads back through pixel64 as value * 257. The 16-bit one
                    // was built as value * 200, so its means scale by 200.
                    const int scale = original.pixels().depth() == 16 ? 200 : 257;
                    QCOMPARE(int(object.image().pixel64(x, y).red()), means[y][x] * scale);
                }
        }
    }

    void zeroSizeKeepsProportions_data() {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("height 0") << QSize(2000, 1000) << QSize(500, 0) << QSize(500, 250);
        QTest::newRow("width 0") << QSize(2000, 1000) << QSize(0, 250) << QSize(500, 250);
        // The missing side follows the source's proportions: 100 * 480 / 640 = 75, and 250 * 2000
        // / 1000 = 500.
        QTest::newRow("rounded") << QSize(640, 480) << QSize(100, 0) << QSize(100, 75);
        // 3 * 3 / 2 = 4.5 is expected to round up to 5.
        QTest::newRow("rounded up") << QSize(3, 2) << QSize(0, 3) << QSize(5, 3);
        // 100 * 2 / 1000 = 0.2 would round to 0, but the result must be at least 1 pixel.
        QTest::newRow("at least 1") << QSize(1000, 2) << QSize(100, 0) << QSize(100, 1);
    }
    void zeroSizeKeepsProportions() {
        QFETCH(QSize, from);
        QFETCH(QSize, asked);
        QFETCH(QSize, expected);
        ImagingObject object;
        holding(object, makeImage(from.width(), from.height(), ImageType::Gray8,
                                  [](int x, int) { return qRgb(x % 256, 0, 0); }));
        QVERIFY(object.effects().Resize(asked.width(), asked.height(), 3).ok());
        QCOMPARE(object.image().pixels().size(), expected);
    }

    void sixteenBitsStaySixteen() {
        // A ramp finer than 8 bits can tell apart.
        const Image ramp = makeGray16(6, 2, [](int x, int) { return quint16(1000 + 4 * x); });
        // Method 3 is also used in areaAveragingTakesBlockMeans. Here it is an enlargement, where
        // it is expected to interpolate linearly like methods 0 and 6.
        for (int method : {0, 1, 3, 4, 6, 15}) {
            ImagingObject object;
            holding(object, ramp);
            QVERIFY(object.effects().Resize(12, 2, method).ok());
            QCOMPARE(object.image().typeCode(), 4);
            QCOMPARE(object.image().pixels().format(), QImage::Format_Grayscale16);
            // Output pixel 5 sits at 2.25 in the source: 1009 where the ramp is interpolated
            // linearly, near it for the cubic and Lanczos kernels.
            const int value = object.image().pixel64(5, 1).red();
            if (method == 0 || method == 3 || method == 6) {
                QCOMPARE(value, 1009);
                QCOMPARE(int(object.image().pixel64(6, 0).red()), 1011);
            } else {
                QVERIFY2(value >= 1007 && value <= 1011, qPrintable(QString::number(value)));
            }
        }
        ImagingObject object;
        holding(object, ramp);
        QVERIFY(object.effects().rotate(10).ok());
        QCOMPARE(object.image().pixels().format(), QImage::Format_Grayscale16);
        const int centre =
            object.image().pixel64(object.image().width() / 2, object.image().height() / 2).red();
        // The value must stay near the ramp (1000..1020) and must not be a multiple of 257, which
        // is what an 8-bit value spread to 16 bits would be. That shows the rotation stayed at 16
        // bits.
        QVERIFY(centre > 1000 && centre < 1020 && centre % 257 != 0);
    }

    // Transparent pixels lend no colour to their neighbours: red stays red up to the edge.
    void alphaEdgesKeepTheirColour_data() {
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<QString>("operation");
        for (int type : {2, 4, 6})
            for (const char* operation : {"resize 0", "resize 4", "resize 15", "rotate 17"})
                QTest::addRow("type %d %s", type, operation)
                    << type << QString::fromLatin1(operation);
    }
    void alphaEdgesKeepTheirColour() {
        QFETCH(int, typeCode);
        QFETCH(QString, operation);
        const bool gray = typeCode == 4;
        const QRgb opaque = gray ? qRgb(255, 255, 255) : qRgb(255, 0, 0);
        // Left half opaque, right half fully transparent with black colour, so any leak of the
        // transparent colour into the edge would show as darkening.
        const Image original = makeImage(8, 6, ImageType(typeCode), [&](int x, int) {
            return x < 4 ? opaque : qRgba(0, 0, 0, 0);
        });
        QCOMPARE(original.hasAlpha(), true);
        ImagingObject object;
        holding(object, original);
        const QStringList w = operation.split(QLatin1Char(' '));
        QVERIFY((w[0] == QLatin1String("resize") ? object.effects().Resize(13, 9, w[1].toInt())
                                                 : object.effects().rotate(w[1].toDouble()))
                    .ok());
        const Image& result = object.image();
        // Type 2 is expected to come back as type 6, while the others keep their type.
        QCOMPARE(result.typeCode(), typeCode == 2 ? 6 : typeCode);
        QVERIFY(result.hasAlpha());
        int partial = 0;
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x) {
                const Color c = result.pixel(x, y);
                // Pixels with alpha below 8 carry too little coverage for their colour to count,
                // so they are skipped.
                if (c.alpha < 8)
                    continue;
                // Counts pixels with alpha 8..247. At least one is required, so the edge really
                // was blended rather than cut hard, which would make the colour check below pass
                // trivially.
                partial += c.alpha < 248;
                // Red must stay at least 253, and green and blue must stay within 2 of the opaque
                // colour's (0 for red, 255 for white). The colour check does not depend on alpha.
                QVERIFY2(c.red >= 253 && std::abs(c.green - qGreen(opaque)) <= 2 &&
                             std::abs(c.blue - qBlue(opaque)) <= 2,
                         qPrintable(QStringLiteral("%1,%2: %3 %4 %5 %6")
                                        .arg(x)
                                        .arg(y)
                                        .arg(c.red)
                                        .arg(c.green)
                                        .arg(c.blue)
                                        .arg(c.alpha)));
            }
        QVERIFY(partial > 0);
    }

    void rotationCanvasHoldsTheImage_data() {
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("withBackground");
        QTest::addColumn<int>("resultType");
        QTest::addColumn<QRgb>("corner");
        const QRgb blue = qRgb(0, 0, 255);
        // The canvas corners lie outside the rotated picture. Without a background they must be
        // black for opaque types and transparent where alpha exists.
        QTest::newRow("RGB 17 blue") << 5 << 17.0 << true << 5 << blue;
        QTest::newRow("RGB -17 none: black") << 5 << -17.0 << false << 5 << qRgb(0, 0, 0);
        QTest::newRow("RGBA 17 none: transparent") << 6 << 17.0 << false << 6 << qRgba(0, 0, 0, 0);
        QTest::newRow("RGBA 200 blue") << 6 << 200.0 << true << 6 << blue;
        // A blue background cannot be held in the gray palette, so the result must widen to type
        // 5. Without a background, the palette image becomes gray type 3.
        QTest::newRow("gray palette 33 blue: RGB") << 1 << 33.0 << true << 5 << blue;
        QTest::newRow("gray palette 33 none: gray") << 1 << 33.0 << false << 3 << qRgb(0, 0, 0);
        QTest::newRow("palette+alpha 17 none: RGBA")
            << 2 << 17.0 << false << 6 << qRgba(0, 0, 0, 0);
        // A gray result keeps its type and fills with the blue background's luma instead.
        QTest::newRow("gray 17 blue: luma") << 3 << 17.0 << true << 3 << qRgb(29, 29, 29);
        QTest::newRow("1-bit 17 none: gray") << 0 << 17.0 << false << 3 << qRgb(0, 0, 0);
    }
    void rotationCanvasHoldsTheImage() {
        QFETCH(int, typeCode);
        QFETCH(double, angle);
        QFETCH(bool, withBackground);
        QFETCH(int, resultType);
        QFETCH(QRgb, corner);
        // The 1-bit picture uses white, which it can hold exactly. The others use a mid gray, so
        // that the centre pixel can be told apart from both the black and the blue corners.
        const QRgb inside = typeCode == 0 ? qRgb(255, 255, 255) : qRgb(200, 200, 200);
        const Image original =
            makeImage(40, 30, ImageType(typeCode), [&](int, int) { return inside; });
        ImagingObject object;
        holding(object, original);
        const std::optional<Color> background =
            withBackground ? std::optional<Color>(Color::fromRgba(qRgb(0, 0, 255))) : std::nullopt;
        QVERIFY(object.effects().rotate(angle, background, 0).ok());
        const Image& result = object.image();
        const double radians = angle * std::numbers::pi / 180;
        const double c = std::abs(std::cos(radians));
        const double s = std::abs(std::sin(radians));
        // The canvas is the rotated rectangle's bounding box, rounded up. Example: 40x30 at 17
        // degrees gives ceil(38.25 + 8.77) = 48 by ceil(11.70 + 28.69) = 41.
        QCOMPARE(result.width(), int(std::ceil(40 * c + 30 * s)));
        QCOMPARE(result.height(), int(std::ceil(40 * s + 30 * c)));
        QCOMPARE(result.typeCode(), resultType);
        for (const QPoint p :
             {QPoint(0, 0), QPoint(result.width() - 1, 0), QPoint(0, result.height() - 1),
              QPoint(result.width() - 1, result.height() - 1)})
            QCOMPARE(result.pixel(p.x(), p.y()).toRgba(), corner);
        // The centre of the canvas lies deep inside the picture, so it must keep the flat colour
        // exactly.
        QCOMPARE(result.pixel(result.width() / 2, result.height() / 2).toRgba(), inside);
    }

    // Every canvas pixel is the bilinear mean of the four source pixels around its place, the
    // background standing in beyond the edges.
    void rotationInterpolatesBilinearly_data() {
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<double>("angle");
        for (int type : {3, 4, 5})
            for (double angle : {17.0, -33.0, 135.7, 200.0, 0.5})
                QTest::addRow("type %d angle %g", type, angle) << type << angle;
    }
    void rotationInterpolatesBilinearly() {
        QFETCH(int, typeCode);
        QFETCH(double, angle);
        const int w = 23;
        const int h = 15;
        const Image original =
            typeCode == 4 ? makeGray16(w, h, [](int x, int y) { return quint16(noiseColour(x, y) >> 8); })
                          : makeImage(w, h, ImageType(typeCode),
                                      [](int x, int y) { return noiseColour(x, y) | 0xFF000000u; });
        const QRgb background = qRgb(40, 90, 160);
        ImagingObject object;
        holding(object, original);
        QVERIFY(object.effects().rotate(angle, Color::fromRgba(background)).ok());
        const Image& result = object.image();
        // rotatedCanvasSize is used as the reference size, so the pixel loop below covers the
        // exact canvas.
        const QSize canvas = rotatedCanvasSize(QSize(w, h), angle);
        QCOMPARE(result.pixels().size(), canvas);
        // The background as the result holds it: gray types take its luma.
        const quint16 luma =
            luma16(qRed(background) * 257, qGreen(background) * 257, qBlue(background) * 257);
        // Type 3 keeps 8 bits, so its fill is the luma rounded to 8 bits and spread back by 257.
        // Type 4 keeps the full 16-bit luma.
        const quint16 gray = typeCode == 3 ? quint16(to8Bit(luma) * 257) : luma;
        const QRgba64 fill = typeCode == 5 ? QRgba64::fromArgb32(background)
                                           : QRgba64::fromRgba64(gray, gray, gray, 65535);
        const double radians = angle * std::numbers::pi / 180;
        const double c = std::cos(radians);
        const double s = std::sin(radians);
        const auto sample = [&](int x, int y, int channel) -> double {
            // Samples outside the source return the fill, so canvas pixels near the rotated edge
            // blend picture and background.
            const QRgba64 v = x < 0 || y < 0 || x >= w || y >= h ? fill : original.pixel64(x, y);
            return channel == 0 ? v.red() : channel == 1 ? v.green() : v.blue();
        };
        // The tolerance is 3 in 16-bit units for type 4 and two 8-bit levels (2 * 257) for the
        // 8-bit types.
        const double tolerance = typeCode == 4 ? 3 : 2 * 257;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                // The centres of canvas and source are placed at (size / 2 - 0.5), in pixel-centre
                // coordinates, so the two images turn about the same point.
                const double dx = x - (canvas.width() / 2.0 - 0.5);
                const double dy = y - (canvas.height() / 2.0 - 0.5);
                // The inverse rotation takes each canvas pixel back into source coordinates.
                // Expected output comes from the source place it lands on, not from pushing source
                // pixels forward.
                const double sx = c * dx + s * dy + (w / 2.0 - 0.5);
                const double sy = -s * dx + c * dy + (h / 2.0 - 0.5);
                const int x0 = int(std::floor(sx));
                const int y0 = int(std::floor(sy));
                // Fractions in [0, 1) weigh the four neighbours. Example: sx = 3.25 gives x0 = 3
                // and fx = 0.25, that is 75% of column 3 and 25% of column 4.
                const double fx = sx - x0;
                const double fy = sy - y0;
                for (int channel = 0; channel < 3; ++channel) {
                    const double expected = (1 - fy) * ((1 - fx) * sample(x0, y0, channel) +
                                                        fx * sample(x0 + 1, y0, channel)) +
                                            fy * ((1 - fx) * sample(x0, y0 + 1, channel) +
                                                  fx * sample(x0 + 1, y0 + 1, channel));
                    const QRgba64 got = result.pixel64(x, y);
                    const double value = channel == 0   ? got.red()
                                         : channel == 1 ? got.green()
                                                        : got.blue();
                    QVERIFY2(std::abs(value - expected) <= tolerance,
                             qPrintable(QStringLiteral("%1,%2 channel %3: %4 instead of %5")
                                            .arg(x)
                                            .arg(y)
                                            .arg(channel)
                                            .arg(value)
                                            .arg(expected)));
                }
            }
    }

    void undoRestoresExactPixels_data() {
        QTest::addColumn<int>("typeCode");
        for (ImageType type : kAllTypes)
            QTest::addRow("type %d", int(type)) << int(type);
    }
    void undoRestoresExactPixels() {
        QFETCH(int, typeCode);
        const Image original = makeImage(9, 5, ImageType(typeCode), noiseColour);
        ImagingObject object;
        holding(object, original);
        // Both rotations share the description "Rotate". Resize(20, 0, 4) takes its height from
        // the proportions.
        const QList<std::pair<QString, std::function<Status()>>> steps = {
            {"Flip", [&] { return object.effects().flip(0); }},
            {"Rotate", [&] { return object.effects().rotate(90); }},
            {"Rotate", [&] { return object.effects().rotate(17); }},
            {"Resize", [&] { return object.effects().Resize(20, 0, 4); }},
        };
        for (const auto& [description, step] : steps) {
            // Shares the buffer, so after undo the test can check identity with sharesPixelsWith,
            // not just equality.
            const Image before = object.image();
            QVERIFY(step().ok());
            // Each step must really change the picture, or the undo checks below would prove
            // nothing.
            QVERIFY(!samePixels(object.image(), before));
            QCOMPARE(object.undoDescription(0), description);
            QVERIFY(object.Undo());
            QVERIFY(object.image().sharesPixelsWith(before));
            // Each step is undone before the next one runs, so every step starts from, and must
            // return to, the original.
            QVERIFY(samePixels(object.image(), original));
        }
    }

    void cancelLeavesTheImage_data() {
        QTest::addColumn<QString>("operation");
        for (const char* operation : {"flip", "rotate 90", "rotate 17", "resize"})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }
    void cancelLeavesTheImage() {
        QFETCH(QString, operation);
        ImagingObject object;
        const Image original = makeImage(300, 700, ImageType::Rgb24, noiseColour);
        holding(object, original);
        bool asked = false;
        // Cancel is asked for on the first report above 0%. asked records that the callback fired
        // with such a report, so cancelling was actually tried.
        object.setProgressCallback([&](int percent, const QString&, bool& cancel) {
            cancel = percent > 0;
            asked = asked || cancel;
        });
        Status status;
        if (operation == QLatin1String("flip"))
            status = object.effects().flip(1);
        else if (operation == QLatin1String("resize"))
            status = object.effects().Resize(150, 0, 15);
        else
            status = object.effects().rotate(operation.mid(7).toDouble());
        QVERIFY(asked);
        QVERIFY(!status.ok());
        // A cancel must surface as an error that errors::isIgnored accepts, with the buffer and
        // the undo stack untouched.
        QVERIFY(errors::isIgnored(status.error()));
        QVERIFY(object.image().sharesPixelsWith(original));
        QCOMPARE(object.undoCount(), 0);
    }

    void threadsDoNotChangeResults() {
        const Image original = makeImage(301, 203, ImageType::Rgba32, noiseColour);
        const Image gray16 =
            makeGray16(257, 190, [](int x, int y) { return quint16(x * 251 + y * 13); });
        // Each operation differs: a Lanczos reduction, a large enlargement, a resize in both axes,
        // rotations, and a flip.
        const QList<std::function<Status(Effects&)>> operations = {
            [](Effects& e) { return e.Resize(97, 0, 15); },
            [](Effects& e) { return e.Resize(700, 0, 1); },
            [](Effects& e) { return e.Resize(120, 300, 3); },
            [](Effects& e) { return e.rotate(17); },
            [](Effects& e) { return e.rotate(90); },
            [](Effects& e) { return e.flip(0); },
        };
        for (const Image& image : {original, gray16})
            for (const auto& operation : operations) {
                QList<QImage> results;
                for (int threads : {1, 2}) {
                    // The pool size is global. init sets it back before the next test.
                    QThreadPool::globalInstance()->setMaxThreadCount(threads);
                    ImagingObject object;
                    holding(object, image);
                    QVERIFY(operation(object.effects()).ok());
                    results.append(object.image().pixels());
                }
                // QImage equality compares every byte, so any split of the work across threads
                // that changes rounding or order would show here.
                QCOMPARE(results[0], results[1]);
            }
    }
};

QTEST_GUILESS_MAIN(TestImagingGeometry)
#include "test_imaging_geometry.moc"
