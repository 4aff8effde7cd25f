/*
 * Tests the effects and channel adjustments: borders and canvas size, rotation, colour
 * replacement, motion blur, stipple, bevel, drop shadow, RGBA and HSL adjustments and alpha
 * tables. It also tests the row kernels beneath them: table column sums, sliding sums and
 * geometric-mean samples. Most checks compare the optimised functions with the plain reference
 * forms (plainLinearBlur, plainStipple, plainHslChange, plainLevel) over every working format, odd
 * widths and one or two threads. Tests that go through an ImagingObject also check undo counts,
 * error numbers, progress reports and cancellation. Tests that change the global thread pool's
 * maximum set it back at the end of a run that gets there.
 */
#include "EngineRuns.h"
#include "imaging/ImagingErrors.h"
#include "imaging/ImagingObject.h"
#include "imaging/operations/channels/ChannelImages.h"
#include "imaging/operations/effects/EffectImages.h"
#include "imaging/operations/effects/GeometricMeanSamples.h"
#include "imaging/operations/effects/SampleKernels.h"
#include "imaging/operations/effects/TableColumnSums.h"
#include "imaging/operations/geometry/Rotate.h"
#include "imaging/TypeConversion.h"
#include "PlainEffects.h"
#include "TestImages.h"

#include <QThreadPool>
#include <QtTest>

#include <cmath>
#include <functional>

#include <sys/resource.h>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

quint16 gray16At(const Image& image, int x, int y) {
    // In a gray image red holds the sample, so this reads the gray value at full 16-bit depth.
    return image.pixel64(x, y).red();
}

// An imaging object holding `image` with no undo step behind it.
std::unique_ptr<ImagingObject> holding(const Image& image) {
    auto object = std::make_unique<ImagingObject>();
    // The object keeps this picture as its image, which the tests later compare with
    // object->image().pixels().
    object->importer().fromPicture(image.pixels(), QStringLiteral("no undo"));
    return object;
}

// Gray test samples (0..65535 or 0..255): extremes, values around the middle gray and noise.
int graySample(int x, int y, bool words) {
    const int maxValue = words ? 65535 : 255;
    // Every fifth diagonal holds an extreme, alternating by column: x 1, y 0 gives the maximum, x
    // 2, y 4 gives 0.
    if ((x + y) % 5 == 1)
        return (x % 2) ? maxValue : 0;
    // Every third diagonal holds values near middle gray. The offset (x × 131 + y × 71) % spread −
    // spread / 2 runs from −20 to 20 for 8 bits and from −2000 to 2000 for 16 bits, clamped to the
    // range.
    if ((x + y) % 3 == 0) {
        const int middle = words ? 128 * 257 : 128;
        const int spread = words ? 4001 : 41;
        return std::clamp(middle + (x * 131 + y * 71) % spread - spread / 2, 0, maxValue);
    }
    // The mask works as a modulo because both maxima are 2^n − 1.
    return int(noiseColour(x, y) & quint32(maxValue));
}

// 0: 8-bit gray, 1: opaque 16-bit gray, 2: 16-bit gray with alpha.
Image grayOfKind(int kind, int width, int height) {
    if (kind == 0)
        return makeImage(width, height, ImageType::Gray8, [](int x, int y) {
            const int v = graySample(x, y, false);
            return qRgb(v, v, v);
        });
    if (kind == 1)
        return makeGray16(width, height,
                          [](int x, int y) { return quint16(graySample(x, y, true)); });
    // The second function supplies the alpha, (x × 977 + y × 31) % 65536, so alpha varies from
    // pixel to pixel.
    return makeGray16(
        width, height, [](int x, int y) { return quint16(graySample(x, y, true)); },
        [](int x, int y) { return quint16((x * 977 + y * 31) % 65536); });
}

// Images of every working format of the effects: 0 8-bit gray, 1 16-bit gray, 2 RGB, 3 RGBA,
// 4 16-bit gray with alpha.
Image workingKind(int kind, int width, int height) {
    // Kinds 2 and 3 are colour noise. Kind 4 maps to gray kind 2, and kinds 0 and 1 pass through
    // unchanged.
    if (kind == 2 || kind == 3)
        return makeImage(width, height, kind == 2 ? ImageType::Rgb24 : ImageType::Rgba32,
                         noiseColour);
    return grayOfKind(kind == 4 ? 2 : kind, width, height);
}

int graySampleOf(const Image& image, int x, int y, bool words) {
    // words selects the 16-bit read. Otherwise the 8-bit red channel is the gray sample.
    return words ? int(image.pixel64(x, y).red()) : image.pixel(x, y).red;
}

// One channel moved by the plain formula of the channel dialogs.
int plainLevel(int v, double amount, AdjustMode mode, int maxValue) {
    // Exact scales the amount from 8-bit units to the range, so 10 on 16 bits adds 2570. Percent
    // multiplies instead, so −20 turns 100 into 80. The result is clamped, then rounded to the
    // nearest integer.
    const double value =
        mode == AdjustMode::Exact ? v + amount * (maxValue / 255.0) : v * (1.0 + amount / 100.0);
    return int(std::lround(std::clamp(value, 0.0, double(maxValue))));
}

// Colours that exercise HSL: every order of extreme and middle values (ties included), the grays
// and noise.
QList<QRgb> hslTestColours(bool withAlpha) {
    QList<QRgb> colours;
    // Nine levels at the bottom, middle and top, taken in every order with repeats, give 729
    // colours, ties included. Their alpha is (r × 7 + b) & 0xFF when alpha is wanted.
    const int levels[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
    for (const int r : levels)
        for (const int g : levels)
            for (const int b : levels)
                colours.append(qRgba(r, g, b, withAlpha ? (r * 7 + b) & 0xFF : 255));
    // Every gray, with alpha running down from 255 when alpha is wanted.
    for (int v = 0; v < 256; ++v)
        colours.append(qRgba(v, v, v, withAlpha ? 255 - v : 255));
    // 3000 noise colours made opaque when alpha isn't wanted, for 3985 colours in all.
    for (int i = 0; i < 3000; ++i) {
        const QRgb n = noiseColour(i, 77);
        colours.append(withAlpha ? n : (n | 0xFF000000u));
    }
    return colours;
}

// The HSL change of each colour through a palette image, whose entries are changed one by one.
QList<QRgb> hslThroughPalette(const QList<QRgb>& colours, const std::array<double, 3>& amounts,
                              AdjustMode mode) {
    QList<QRgb> changed;
    // Groups of 256 because an Indexed8 table holds at most 256 entries. 3985 colours make 15 full
    // groups and one of 145.
    for (qsizetype start = 0; start < colours.size(); start += 256) {
        const QList<QRgb> group = colours.mid(start, 256);
        // A one-row image whose pixel x is index x, so every entry of the group is in use.
        QImage indices(int(group.size()), 1, QImage::Format_Indexed8);
        indices.setColorTable(group);
        for (int x = 0; x < group.size(); ++x)
            indices.scanLine(0)[x] = uchar(x);
        // The result's colour table is taken as the changed colours, entry for entry, in the order
        // of the group.
        const Result<Image> result =
            adjustHslImage(Image(indices, ImageType::ColormappedAlpha), amounts, mode, silent());
        changed.append(result.value().pixels().colorTable());
    }
    return changed;
}

}  // namespace

// Column sums from a table, by gathers and without, against the plain loop: fixed point and
// doubles (whose sums must agree to the last bit), 8- and 16-bit samples, every length up
// to 40 (the vector tail) and a long one.
template <typename S, typename T>
void checkTableColumnSums() {
    // One table entry for every value a sample of type T can take.
    const int values = sizeof(T) == 1 ? 256 : 65536;
    quint64 state = 99;
    // A fixed-seed linear congruential step. The shift keeps the top 53 bits of the state.
    const auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 11;
    };
    std::vector<S> f(size_t(values), S(0));
    for (S& entry : f)
        entry = std::is_same_v<S, double> ? S(double(next()) / 3.0e9) : S(next() % (1ull << 50));
    // Lengths include zero and values on both sides of 8, 16, 32 and 40, so every vector tail is
    // reached, plus one long row.
    for (const qsizetype n : {0, 1, 7, 8, 9, 15, 16, 17, 23, 31, 33, 39, 40, 1001}) {
        std::vector<T> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i) {
            in[size_t(i)] = T(next() % quint64(values));
            // Every fifth outgoing index is the top value, so the last table entry is always read.
            out[size_t(i)] = T(i % 5 == 0 ? values - 1 : next() % quint64(values));
        }
        // Nonzero starting values, below 2^55 for integers, so the functions must add into what is
        // already there.
        std::vector<S> start(static_cast<size_t>(n));
        for (S& v : start)
            v = std::is_same_v<S, double> ? S(double(next()) / 7.0e8) : S(next() % (1ull << 55));
        std::vector<S> expected = start;
        for (qsizetype i = 0; i < n; ++i)
            expected[size_t(i)] += f[in[size_t(i)]];
        std::vector<S> added = start, addedPlainly = start;
        effect_pixels::addFromTable(added.data(), in.data(), n, f.data());
        // The default function and the one that avoids AVX-512 must both give exactly the plain
        // loop's result. For doubles this means the same rounding, not a near match.
        effect_pixels::addFromTableWithoutAvx512(addedPlainly.data(), in.data(), n, f.data());
        QCOMPARE(added, expected);
        QCOMPARE(addedPlainly, expected);
        for (qsizetype i = 0; i < n; ++i)
            expected[size_t(i)] += f[in[size_t(i)]] - f[out[size_t(i)]];
        effect_pixels::moveFromTable(added.data(), in.data(), out.data(), n, f.data());
        effect_pixels::moveFromTableWithoutAvx512(addedPlainly.data(), in.data(), out.data(), n,
                                                  f.data());
        QCOMPARE(added, expected);
        QCOMPARE(addedPlainly, expected);
    }
}

// Sliding window sums through prefix sums, with AVX-512 and without, against the plain sums:
// every row length up to 40 and a long one, windows from one value to the whole row, values
// near the top of the type so that the row's total wraps round many times.
template <typename W>
void checkSlidingSums() {
    quint64 state = 7;
    const auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state;
    };
    for (const qsizetype count : {1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 40, 1003}) {
        std::vector<W> values(static_cast<size_t>(count));
        for (W& v : values)
            v = W(next() >> (64 - 8 * sizeof(W) + 5));  // up to 1/32 of the type
        // The windows are 1 to 20, then every 97th: 117, 214 and so on, up to the row length.
        for (int window = 1; window <= count; window += window < 20 ? 1 : 97) {
            // One sum for each position where the whole window fits in the row.
            const qsizetype n = count - window + 1;
            std::vector<W> expected(static_cast<size_t>(n));
            for (qsizetype x = 0; x < n; ++x) {
                W sum = 0;
                for (int k = 0; k < window; ++k)
                    sum = W(sum + values[size_t(x + k)]);
                expected[size_t(x)] = sum;
            }
            for (const bool withoutAvx512 : {false, true}) {
                // Prefilled with 0x5A so a sum the kernel leaves unwritten fails the comparison.
                std::vector<W> sums(static_cast<size_t>(n), W(0x5A));
                // The last argument selects the path without AVX-512, and both paths are checked.
                sample_kernels::slidingSums(values.data(), count, window, sums.data(),
                                            withoutAvx512);
                QCOMPARE(sums, expected);
            }
        }
    }
}

class TestImagingEffects : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // --- canvas and sizes ---

    void borderPlacesTheImageInsideTheFrame() {
        const Image image =
            makeImage(100, 50, ImageType::Rgb24, [](int x, int y) { return qRgb(x, y, 7); });
        // A 120 × 70 blue canvas with the 100 × 50 image placed at offset 10, 10.
        const Result<Image> framed =
            canvasResizeImage(image, 120, 70, Color{0, 0, 255, 255, -1}, 10, 10, silent());
        QVERIFY(framed);
        QCOMPARE(framed->width(), 120);
        QCOMPARE(framed->height(), 70);
        QCOMPARE(framed->type(), ImageType::Rgb24);
        // Samples every 7th row and 9th column, expected 10 pixels right and down.
        for (int y = 0; y < 50; y += 7)
            for (int x = 0; x < 100; x += 9)
                QCOMPARE(framed->pixel(x + 10, y + 10).toRgba(), qRgb(x, y, 7));
        // Four points that lie in the margins on the left, right and bottom, so each must hold the
        // frame colour.
        for (const QPoint p : {QPoint(0, 0), QPoint(9, 30), QPoint(110, 69), QPoint(119, 0)})
            QCOMPARE(framed->pixel(p.x(), p.y()).toRgba(), qRgb(0, 0, 255));
    }

    void borderKeeps16BitGrayAndFillsWithItsLuma() {
        const Image image = makeGray16(4, 3, [](int x, int y) { return quint16(1000 * x + y); });
        // A 6 × 5 white frame one pixel wide around a 4 × 3 gray image.
        const Result<Image> framed =
            canvasResizeImage(image, 6, 5, Color{255, 255, 255, 255, -1}, 1, 1, silent());
        QVERIFY(framed);
        QCOMPARE(framed->type(), ImageType::Gray16Alpha);
        // The white border colour becomes the full 16-bit gray.
        QCOMPARE(gray16At(*framed, 0, 0), quint16(65535));
        // Framed (3, 2) is source (2, 1): 1000 × 2 + 1 = 2001.
        QCOMPARE(gray16At(*framed, 3, 2), quint16(2001));
    }

    void sizesOutOfRangeAreRefused_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("side above 32767") << 32768 << 1;
        // 20000 × 20000 is 4 × 10^8, above 2^28 = 268435456, although each side is within the
        // limit.
        QTest::newRow("area above 2^28") << 20000 << 20000;
        QTest::newRow("negative") << 10 << -5;
    }
    void sizesOutOfRangeAreRefused() {
        QFETCH(int, width);
        QFETCH(int, height);
        const Image image = makeImage(4, 4, ImageType::Rgb24, noiseColour);
        auto object = holding(image);
        // Any refused size reports kInvalidValue from canvasResize. Resize must fail too, and
        // neither call may change the image or record a step.
        const Status canvas = object->effects().canvasResize(width, height, Color{}, 0, 0);
        QVERIFY(!canvas);
        QCOMPARE(canvas.error().number, imaging_errors::kInvalidValue);
        const Status resized = object->effects().Resize(width, height, 0);
        QVERIFY(!resized);
        QCOMPARE(object->image().width(), 4);
        QCOMPARE(object->undoCount(), 0);
    }

    void proportionalResizeBeyondTheLimitIsRefused() {
        auto object = holding(makeImage(10, 4000, ImageType::Gray8, noiseColour));
        // A height of 0 makes the resize proportional. The width alone is already far past the
        // side limit, so the call is refused and the height stays 4000.
        const Status s = object->effects().Resize(2000000000, 0, 3);
        QVERIFY(!s);
        QCOMPARE(s.error().number, imaging_errors::kInvalidValue);
        QCOMPARE(object->image().height(), 4000);
    }

    // --- rotation ---

    // Parameters that leave the image as it is record no step: the three levels of undo keep
    // the real steps. A real change still records one.
    void effectsThatChangeNothingRecordNoStep_data() {
        // The effect numbers 0 to 4 select the call in the chained conditional below.
        QTest::addColumn<int>("effect");
        QTest::addColumn<bool>("changes");
        QTest::newRow("a colour replaced by itself") << 0 << false;
        QTest::newRow("a border of no thickness") << 1 << false;
        QTest::newRow("a bevel at 100 % on every side") << 2 << false;
        QTest::newRow("cracks of no depth") << 3 << false;
        QTest::newRow("a bevel at 60 % changes") << 4 << true;
    }
    void effectsThatChangeNothingRecordNoStep() {
        QFETCH(int, effect);
        QFETCH(bool, changes);
        // No pixel near white: a tolerance of 1 % around white finds none.
        auto object = holding(makeImage(40, 30, ImageType::Rgb24, [](int x, int y) {
            // Each channel is taken modulo 200, so no channel goes above 199.
            return qRgb((x * 13 + y) % 200, (y * 7) % 200, (x + y) % 200);
        }));
        const QImage before = object->image().pixels();
        const Color white{255, 255, 255, 255, -1};
        Effects& effects = object->effects();
        // Each call keeps its image unchanged: white replaced by white, a canvas of the same 40 ×
        // 30 size at offset 0, a bevel at 100 on every side, and cracks of depth 0. Only the 60 %
        // bevel alters pixels.
        const Status applied = effect == 0 ? effects.replaceColor(white, white, 1, true)
                               : effect == 1
                                   ? effects.canvasResize(40, 30, Color{0, 0, 0, 255, -1}, 0, 0)
                               : effect == 2 ? effects.bevel(8, 100, 100, 100, 100, 250)
                               : effect == 3 ? effects.crackle(0, 2)
                                             : effects.bevel(8, 60, 60, 60, 60, 250);
        // An effect that changes nothing still reports success.
        QVERIFY(applied);
        // The undo count, the pixel comparison and isChanged must all agree with whether the
        // effect changed the image.
        QCOMPARE(object->undoCount(), changes ? 1 : 0);
        QCOMPARE(object->image().pixels() == before, !changes);
        QCOMPARE(object->image().isChanged(), changes);
    }

    void wholeTurnIsTheIdentityAndRecordsNoStep() {
        auto object = holding(makeImage(7, 5, ImageType::Rgba32, noiseColour));
        const QImage before = object->image().pixels();
        // A full turn must leave the pixels equal and record no undo step.
        QVERIFY(object->effects().rotate(360, Color{0, 0, 0, 255, -1}, 0));
        QCOMPARE(object->image().pixels(), before);
        QCOMPARE(object->undoCount(), 0);
    }

    void freeRotationCanvasAndCorner() {
        const Image image =
            makeImage(10, 10, ImageType::Rgb24, [](int, int) { return qRgb(200, 200, 200); });
        const Result<Image> rotated =
            rotateImage(image, 45, Color{255, 0, 0, 255, -1}, 0, silent());
        QVERIFY(rotated);
        // 10 * sqrt(2) = 14.14 rounds up to 15.
        QCOMPARE(rotated->width(), 15);
        QCOMPARE(rotated->height(), 15);
        // The corners of the canvas lie outside the turned square, so they take the red fill,
        // while the centre keeps the image's gray.
        QCOMPARE(rotated->pixel(0, 0).toRgba(), qRgb(255, 0, 0));
        QCOMPARE(rotated->pixel(14, 14).toRgba(), qRgb(255, 0, 0));
        QCOMPARE(rotated->pixel(7, 7).toRgba(), qRgb(200, 200, 200));
    }

    // Angles far beyond a turn keep their direction: the same result as the angle within one
    // turn, never an infinite angle whose sine and cosine are NaN.
    void hugeAnglesAreReducedToOneTurn() {
        const Image image = makeImage(20, 12, ImageType::Rgb24, noiseColour);
        for (const double angle : {1e306, -7e305, 1.7e308}) {
            // fmod is exact and keeps the sign of the angle, so −7e305 reduces to an angle between
            // −360 and 0.
            const double within = std::fmod(angle, 360.0);
            const Result<Image> rotated =
                rotateImage(image, angle, Color{0, 0, 0, 255, -1}, 0, silent());
            const Result<Image> rotatedWithin =
                rotateImage(image, within, Color{0, 0, 0, 255, -1}, 0, silent());
            QVERIFY(rotated && rotatedWithin);
            QCOMPARE(rotated->pixels(), rotatedWithin->pixels());
            // Motion blur must reduce its angle the same way as rotation does.
            const Result<Image> blurred = motionBlurImage(image, 6, 1, angle, 0, silent());
            const Result<Image> blurredWithin = motionBlurImage(image, 6, 1, within, 0, silent());
            QVERIFY(blurred && blurredWithin);
            QCOMPARE(blurred->pixels(), blurredWithin->pixels());
        }
    }

    // A shadow plane too large for the memory at hand is reported as "Out of memory", never an
    // exception that ends the program. The address space is limited for the call.
    void aShadowPlaneBeyondMemoryIsReported() {
#if defined(__SANITIZE_ADDRESS__)
        // The skip keeps the address-space limit below from failing under AddressSanitizer.
        QSKIP("AddressSanitizer reserves far more address space than the limit set here");
#else
        const Image image = makeImage(64, 64, ImageType::Rgba32, [](int x, int y) {
            return qRgba(10, 20, 30, (x + y) % 250);
        });
        QVERIFY(image.hasAlpha());
        QFile statm(QStringLiteral("/proc/self/statm"));
        QVERIFY(statm.open(QIODevice::ReadOnly));
        // The first field of statm is the process's total size in pages. Multiplying by 4096
        // assumes pages of 4 KiB.
        const qint64 mappedBytes = statm.readAll().split(' ').first().toLongLong() * 4096;
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
        rlimit limited = before;
        // Allows only 256 MiB beyond what is already mapped, so the large plane cannot be
        // allocated.
        limited.rlim_cur = rlim_t(mappedBytes + (qint64(256) << 20));
        QCOMPARE(setrlimit(RLIMIT_AS, &limited), 0);
        // A canvas of 12064 x 12064 pixels: its plane of floats takes 580 MB.
        const Result<Image> shadowed =
            dropShadowImage(image, 12000, 12000, std::nullopt, 0, true, silent());
        // The limit is restored before any check, so a failing check cannot leave the process
        // limited.
        setrlimit(RLIMIT_AS, &before);
        QVERIFY(!shadowed);
        // Both the error number and its text are checked.
        QCOMPARE(shadowed.error().number, imaging_errors::kOutOfMemory);
        QCOMPARE(shadowed.error().description, QStringLiteral("Out of memory"));
#endif
    }

    void angleAHairFromAQuarterTurnAddsNoSeam() {
        const Image image = makeImage(3000, 40, ImageType::Gray8, noiseColour);
        // An angle a hair past 90 degrees must still give exactly the swapped size, with no extra
        // row or column.
        const QSize canvas = rotatedCanvasSize(image.pixels().size(), 90.0000001);
        QCOMPARE(canvas, QSize(40, 3000));
    }

    // --- colour replacement ---

    void replaceAtToleranceZeroHitsOnlyTheExactColour() {
        const Image image = makeImage(4, 2, ImageType::Rgb24, [](int x, int) {
            // Odd columns hold the target colour, and even columns hold one that differs by 1 in
            // red.
            return x % 2 ? qRgb(10, 20, 30) : qRgb(11, 20, 30);
        });
        const Result<Image> replaced = replaceColorImage(
            image, Color{10, 20, 30, 255, -1}, Color{0, 255, 0, 255, -1}, 0, true, silent());
        QVERIFY(replaced);
        QCOMPARE(replaced->pixel(1, 0).toRgba(), qRgb(0, 255, 0));
        QCOMPARE(replaced->pixel(0, 1).toRgba(), qRgb(11, 20, 30));
    }

    void toleranceIsTheLargestChannelDifference_data() {
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<int>("difference");
        QTest::addColumn<bool>("replaced");
        // 10 % of 255 is 25.5.
        QTest::newRow("25 within 10 %") << 10.0 << 25 << true;
        QTest::newRow("26 beyond 10 %") << 10.0 << 26 << false;
        QTest::newRow("255 within 100 %") << 100.0 << 255 << true;
        // A negative tolerance acts as 0, so a difference of 1 is not replaced.
        QTest::newRow("negative tolerance is 0") << -5.0 << 1 << false;
    }
    void toleranceIsTheLargestChannelDifference() {
        QFETCH(double, tolerance);
        QFETCH(int, difference);
        QFETCH(bool, replaced);
        const Image image =
            makeImage(1, 1, ImageType::Rgb24, [&](int, int) { return qRgb(0, difference, 0); });
        const Result<Image> out = replaceColorImage(
            image, Color{0, 0, 0, 255, -1}, Color{9, 9, 9, 255, -1}, tolerance, true, silent());
        QVERIFY(out);
        // The pixel counts as replaced when it became (9, 9, 9).
        QCOMPARE(out->pixel(0, 0).toRgba() == qRgb(9, 9, 9), replaced);
    }

    void zeroOpacityMakesTheMatchesTransparent() {
        const Image image = makeImage(2, 1, ImageType::Rgba32, [](int x, int) {
            return x ? qRgba(255, 255, 255, 255) : qRgba(1, 2, 3, 255);
        });
        // The false argument makes matches transparent instead of painting them, here with
        // tolerance 1.
        const Result<Image> out = replaceColorImage(image, Color{255, 255, 255, 255, -1},
                                                    Color{0, 0, 0, 255, -1}, 1, false, silent());
        QVERIFY(out);
        QCOMPARE(out->pixel(1, 0).alpha, 0);
        QCOMPARE(out->pixel(0, 0).toRgba(), qRgba(1, 2, 3, 255));
        // Without alpha none is added.
        const Result<Image> opaque = replaceColorImage(
            convertImageType(image, ImageType::Rgb24).value(), Color{255, 255, 255, 255, -1},
            Color{0, 0, 0, 255, -1}, 1, false, silent());
        QCOMPARE(opaque->type(), ImageType::Rgb24);
        QCOMPARE(opaque->pixel(1, 0).toRgba(), qRgb(0, 0, 0));
    }

    // --- motion blur ---

    void linearBlurIsTheMeanAlongTheLine() {
        // One bright pixel in a dark row: distance 2 averages three neighbours.
        const Image image = makeImage(7, 1, ImageType::Gray8, [](int x, int) {
            return x == 3 ? qRgb(90, 90, 90) : qRgb(0, 0, 0);
        });
        // Distance 2, offset 1, angle 0, linear style.
        const Result<Image> blurred = motionBlurImage(image, 2, 1, 0, 0, silent());
        QVERIFY(blurred);
        // The bright 90 is shared by three positions: 90 / 3 = 30 at x 2, 3 and 4.
        const int expected[7] = {0, 0, 30, 30, 30, 0, 0};
        for (int x = 0; x < 7; ++x)
            QCOMPARE(blurred->pixel(x, 0).red, expected[x]);
    }

    void flatImageStaysFlatInEveryStyle_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("angle");
        QTest::newRow("linear 30") << 0 << 30.0;
        QTest::newRow("linear 90") << 0 << 90.0;
        QTest::newRow("linear -135") << 0 << -135.0;
        QTest::newRow("radial") << 1 << 0.0;
        QTest::newRow("zoom") << 2 << 0.0;
    }
    void flatImageStaysFlatInEveryStyle() {
        QFETCH(int, style);
        QFETCH(double, angle);
        const Image image =
            makeImage(31, 17, ImageType::Rgb24, [](int, int) { return qRgb(40, 150, 220); });
        // The mean of equal values is that value, so every style and angle must leave the flat
        // colour exactly.
        const Result<Image> blurred = motionBlurImage(image, 12, 2, angle, style, silent());
        QVERIFY(blurred);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 31; ++x)
                QCOMPARE(blurred->pixel(x, y).toRgba(), qRgb(40, 150, 220));
    }

    void linearBlurMatchesThePlainMean_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("angle");
        const QStringList kinds{"gray 8", "gray 16", "RGB", "RGBA", "gray 16 with alpha"};
        // Five kinds times six angles make 30 rows, each named with its angle.
        for (int k = 0; k < kinds.size(); ++k)
            for (double angle : {0.0, 30.0, 90.0, -135.0, 200.0, 63.4})
                QTest::newRow(qPrintable(kinds[k] + QStringLiteral(" at %1").arg(angle)))
                    << k << angle;
    }
    void linearBlurMatchesThePlainMean() {
        QFETCH(int, kind);
        QFETCH(double, angle);
        QThreadPool* pool = QThreadPool::globalInstance();
        // Saved so the thread count can be set back after the loop.
        const int threads = pool->maxThreadCount();
        // Every width from 1 to 67 and one of 257, with short and long streaks and offsets.
        constexpr double kDistances[] = {10, 3, 200, 1e9};
        for (int i = 1; i <= 68; ++i) {
            const int width = i == 68 ? 257 : i;
            // Heights run from 1 to 90, set by 1 + (i × 29) % 90. Step 68 is 257 × 70.
            const int height = i == 68 ? 70 : 1 + (i * 29) % 90;
            const double distance = kDistances[i % 4];
            // The offset cycles through 1, 2 and 3, changing every four steps.
            const int offset = 1 + (i / 4) % 3;
            const Image image = workingKind(kind, width, height);
            // Alternates between one and two threads, so the split into bands is covered as well.
            pool->setMaxThreadCount(1 + i % 2);
            const Result<Image> out = motionBlurImage(image, distance, offset, angle, 0, silent());
            QVERIFY(out);
            const QImage expected = plainLinearBlur(image.pixels(), distance, offset, angle);
            // The result must match the plain form exactly, pixel for pixel.
            QVERIFY2(out->pixels() == expected,
                     qPrintable(QStringLiteral("%1 x %2, distance %3, offset %4")
                                    .arg(width)
                                    .arg(height)
                                    .arg(distance)
                                    .arg(offset)));
        }
        pool->setMaxThreadCount(threads);
    }

    void linearBlurOfStreaksLongerThan2047Samples_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("gray 8") << 0;
        QTest::newRow("gray 16") << 1;
        QTest::newRow("RGBA") << 3;
    }
    void linearBlurOfStreaksLongerThan2047Samples() {
        // Windows of 2101 samples: sums too long for the reciprocal, divided one by one.
        QFETCH(int, kind);
        // Two rows of 2100 pixels. The angles are 0 and 180.5, one along the row and one just past
        // its reverse.
        const Image image = workingKind(kind, 2100, 2);
        for (const double angle : {0.0, 180.5}) {
            const Result<Image> out = motionBlurImage(image, 1e9, 1, angle, 0, silent());
            QVERIFY(out);
            QVERIFY(out->pixels() == plainLinearBlur(image.pixels(), 1e9, 1, angle));
        }
    }

    void hugeDistanceIsBoundedByTheDiagonal() {
        const Image image = makeImage(64, 48, ImageType::Rgb24, noiseColour);
        const Result<Image> huge = motionBlurImage(image, 1e9, 0, 17, 0, silent());
        // The diagonal of 64 × 48 is 80, since 64² + 48² = 6400. The test expects distance 1e9
        // with offset 0 to give the same as distance 80 with offset 1.
        const Result<Image> diagonal = motionBlurImage(image, 80, 1, 17, 0, silent());
        QVERIFY(huge);
        QCOMPARE(huge->pixels(), diagonal->pixels());
        // A radial blur with a huge distance and a negative offset must still succeed.
        QVERIFY(motionBlurImage(image, 1e9, -4, 0, 1, silent()));
    }

    // --- stipple ---

    void stippleFiltersOfTheWindow_data() {
        // The filter numbers index the values array of the reference below.
        QTest::addColumn<int>("filter");
        QTest::newRow("mean") << 0;
        QTest::newRow("minimum") << 1;
        QTest::newRow("maximum") << 2;
        QTest::newRow("geometric mean") << 3;
        QTest::newRow("Yp mean") << 4;
    }
    void stippleFiltersOfTheWindow() {
        QFETCH(int, filter);
        // The reference takes size 20 as a window of radius r = 2, which is 5 × 5 samples.
        const int w = 23, h = 19, size = 20, r = 2;
        const Image image = makeImage(w, h, ImageType::Gray8, [](int x, int y) {
            // Noise with reds divisible by 16 set to zero, so the minimum and the geometric mean
            // meet zeros.
            const int v = qRed(noiseColour(x, y)) % 16 == 0 ? 0 : qRed(noiseColour(x, y));
            return qRgb(v, v, v);
        });
        const Result<Image> out = stippleImage(image, size, filter, true, silent());
        QVERIFY(out);
        // Reflects about the edge without repeating it: −1 maps to 1, and for n = 23, 23 maps to
        // 21.
        const auto mirror = [](int i, int n) { return i < 0 ? -i : i >= n ? 2 * n - 2 - i : i; };
        int dots = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0, low = 255, high = 0, logs = 0, squares = 0;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        const double v = image.pixel(mirror(x + dx, w), mirror(y + dy, h)).red;
                        sum += v;
                        low = std::min(low, v);
                        high = std::max(high, v);
                        // log(v + 1) stays finite at v = 0, and exp(mean) − 1 undoes the shift.
                        logs += std::log(v + 1);
                        // The sum of squares gives the root mean square used for the Yp mean.
                        squares += v * v;
                    }
                const double n = (2 * r + 1) * (2 * r + 1);
                const double values[5] = {sum / n, low, high, std::exp(logs / n) - 1,
                                          std::sqrt(squares / n)};
                const int expected = int(std::lround(values[filter]));
                const int got = out->pixel(x, y).red;
                // Each pixel is the filtered value, or half of it where a dot fell.
                QVERIFY2(
                    got == expected || (got == expected / 2 && expected > 0) ||
                        (got == 0 && expected == 0),
                    qPrintable(
                        QStringLiteral("%1,%2: %3 vs %4").arg(x).arg(y).arg(got).arg(expected)));
                // Counts the pixels where a dot fell.
                dots += got != expected;
            }
        // There must be some dots, but fewer than a third of the pixels.
        QVERIFY(dots > 0);
        QVERIFY(dots < w * h / 3);
    }

    void stippleMatchesThePlainFilter_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("filter");
        const QStringList kinds{"gray 8", "gray 16", "RGB", "RGBA", "gray 16 with alpha"};
        const QStringList filters{"mean", "minimum", "maximum", "geometric mean", "Yp mean"};
        // Five kinds times five filters make 25 rows.
        for (int k = 0; k < kinds.size(); ++k)
            for (int f = 0; f < filters.size(); ++f)
                QTest::newRow(qPrintable(kinds[k] + QStringLiteral(", ") + filters[f])) << k << f;
    }
    void stippleMatchesThePlainFilter() {
        QFETCH(int, kind);
        QFETCH(int, filter);
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        // Every width from 1 to 67 and one of 257; heights from one row to several bands;
        // windows from one pixel to 21, dots before and after, one and two threads.
        constexpr int kSizes[] = {20, 100, 35, 5, 15};
        for (int i = 1; i <= 68; ++i) {
            const int width = i == 68 ? 257 : i;
            // Heights run from 1 to 140, set by 1 + (i × 37) % 140, so they span several bands.
            // Step 68 is 257 × 67.
            const int height = i == 68 ? 67 : 1 + (i * 37) % 140;
            const int size = kSizes[i % 5];
            // Switches between filtering first and dots first every four steps.
            const bool filterFirst = (i / 4) % 2 == 0;
            const Image image = workingKind(kind, width, height);
            pool->setMaxThreadCount(1 + i % 2);
            const Result<Image> out = stippleImage(image, size, filter, filterFirst, silent());
            QVERIFY(out);
            // The stipple must keep the storage format of its source.
            QCOMPARE(out->pixels().format(), image.pixels().format());
            const QImage expected = plainStipple(image.pixels(), size, filter, filterFirst);
            QVERIFY2(
                out->pixels() == expected,
                qPrintable(QStringLiteral("%1 x %2, size %3").arg(width).arg(height).arg(size)));
        }
        pool->setMaxThreadCount(threads);
    }

    // Effects that take long on large pictures move the progress window band by band, and a
    // cancel stops them within a band or two, the image left as it was.
    void longEffectsReportProgressBandByBand_data() {
        QTest::addColumn<std::function<Status(Effects&)>>("run");
        // Each row stores the effect call as a function, so one test body serves several effects.
        QTest::newRow("stipple, minimum")
            << std::function<Status(Effects&)>([](Effects& e) { return e.stipple(20, 1, true); });
        QTest::newRow("stipple, mean, dots first")
            << std::function<Status(Effects&)>([](Effects& e) { return e.stipple(50, 0, false); });
        QTest::newRow("radial blur") << std::function<Status(Effects&)>(
            [](Effects& e) { return e.motionBlur(40, 1, 0, 1); });
        QTest::newRow("zoom blur") << std::function<Status(Effects&)>(
            [](Effects& e) { return e.motionBlur(40, 1, 0, 2); });
    }
    void longEffectsReportProgressBandByBand() {
        QFETCH(std::function<Status(Effects&)>, run);
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        // Two threads, so the bands are shared between workers.
        pool->setMaxThreadCount(2);
        // 63 bands of 64 rows.
        const Image source = makeImage(9, 4000, ImageType::Rgb24, noiseColour);
        // A first run goes to the end, then a second run is cancelled.
        for (const bool cancelling : {false, true}) {
            // A fresh object for each run, so the cancelled run starts from the untouched picture.
            const std::unique_ptr<ImagingObject> object = holding(source);
            // Keeps a handle to the image, to check afterwards that the pixels are still the same
            // shared data.
            const Image before = object->image();
            QList<int> reported;
            object->setProgressCallback([&](int percent, const QString&, bool& cancel) {
                reported.append(percent);
                // The cancel is asked for at the first report above 10 %, and only in the
                // cancelling run.
                cancel = cancelling && percent > 10;
            });
            const Status status = run(object->effects());
            if (!cancelling) {
                QVERIFY(status.ok());
                // A report every two bands, always forwards.
                QVERIFY2(reported.size() >= 25, qPrintable(QString::number(reported.size())));
                // Reports must never go backwards. Equal reports are allowed.
                QVERIFY(std::is_sorted(reported.begin(), reported.end()));
                // The completed run must really change the image.
                QVERIFY(object->image().pixels() != source.pixels());
                continue;
            }
            QVERIFY(!status.ok());
            QCOMPARE(status.error().number, imaging_errors::kCancelled);
            // Stopped at the first report past the start, not at the end of a long stretch.
            QVERIFY2(reported.last() <= 20, qPrintable(QString::number(reported.last())));
            // After a cancel the image must still share the original pixels and equal the source.
            QVERIFY(object->image().sharesPixelsWith(before));
            QCOMPARE(object->image().pixels(), source.pixels());
        }
        pool->setMaxThreadCount(threads);
    }

    void geometricMeanOfZerosIsZero() {
        const Image image = makeGray16(9, 9, [](int, int) { return quint16(0); });
        // exp(mean of log(0 + 1)) − 1 = 0, so a geometric-mean stipple of zeros must give zeros.
        const Result<Image> out = stippleImage(image, 100, 3, true, silent());
        QVERIFY(out);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                QCOMPARE(gray16At(*out, x, y), quint16(0));
    }

    void slidingSumsMatchThePlainSums() {
        checkSlidingSums<quint32>();
        // QCOMPARE inside the helper returns only from the helper, so this check stops the test
        // after the first failing type.
        QVERIFY(!QTest::currentTestFailed());
        checkSlidingSums<quint64>();
    }

    void tableColumnSumsMatchThePlainLoop() {
        // Fixed-point and double sums, each over 8- and 16-bit samples, with a stop after any
        // failing combination.
        checkTableColumnSums<qint64, quint8>();
        QVERIFY(!QTest::currentTestFailed());
        checkTableColumnSums<qint64, quint16>();
        QVERIFY(!QTest::currentTestFailed());
        checkTableColumnSums<double, quint8>();
        QVERIFY(!QTest::currentTestFailed());
        checkTableColumnSums<double, quint16>();
    }

    // The shared tables are those of their sample size and window, made again once pushed out.
    void geometricTablesAreSharedPerSizeAndWindow() {
        using effect_pixels::GeometricMeanSamples;
        const auto bytes441 = GeometricMeanSamples::shared(255, 441);
        // The same sample size and window give back the same shared object.
        QCOMPARE(GeometricMeanSamples::shared(255, 441), bytes441);
        const auto words441 = GeometricMeanSamples::shared(65535, 441);
        QVERIFY(words441 != bytes441);
        // The shared table's thresholds must equal those of one built directly.
        QCOMPARE(words441->threshold(65535), GeometricMeanSamples(65535, 441).threshold(65535));
        QVERIFY(GeometricMeanSamples::shared(255, 9) != bytes441);
        // Several other keys are requested here, after which the test expects the entry for (255,
        // 441) to have been pushed out.
        for (const qint64 count : {1, 25, 49, 81, 121})
            QCOMPARE(GeometricMeanSamples::shared(255, count)->threshold(1),
                     GeometricMeanSamples(255, count).threshold(1));
        const auto again = GeometricMeanSamples::shared(255, 441);
        // A new object comes back for (255, 441), with the same thresholds as the one still held.
        QVERIFY(again != bytes441);
        QCOMPARE(again->threshold(200), bytes441->threshold(200));
    }

    void geometricSamplesOfWindowSums_data() {
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<qint64>("count");
        for (const int maxValue : {255, 65535})
            for (const qint64 count : {qint64(1), qint64(9), qint64(441), qint64(40401)})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, window of %2").arg(maxValue).arg(count)))
                    << maxValue << count;
    }
    void geometricSamplesOfWindowSums() {
        QFETCH(int, maxValue);
        QFETCH(qint64, count);
        const effect_pixels::GeometricMeanSamples geometric(maxValue, count);
        // Each sum below is a window's total of these per-value logs, so a window of count equal
        // values v sums to count × logs[v].
        const qint64* logs = geometric.logs();
        // Sums on both sides of every threshold, windows of one value, and sums spread over
        // the whole range.
        std::vector<qint64> sums;
        // Three sums for each k from 1 to maxValue, which fill the first 3 × maxValue entries. The
        // windows of equal values therefore start at index 3 × maxValue.
        for (int k = 1; k <= maxValue; ++k)
            for (const qint64 d : {-1, 0, 1})
                sums.push_back(geometric.threshold(k) + d);
        for (int v = 0; v <= maxValue; ++v)
            sums.push_back(count * logs[v]);
        // The largest sum a window can reach, when every value is the maximum.
        const qint64 largest = count * logs[maxValue];
        quint64 state = 12345;
        for (int i = 0; i < 20000; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // 20000 sums spread evenly from 0 to the largest.
            sums.push_back(qint64((state >> 11) % quint64(largest + 1)));
        }
        // Around every boundary, within a hundredth of the sums of one sample: where a
        // computation less precise than it claims would round the wrong way unnoticed.
        for (int k = 1; k < maxValue; k += maxValue == 255 ? 1 : 97) {
            // A 1600th of the gap between neighbouring thresholds, so j from −16 to 16 spans a
            // hundredth on each side. For 16 bits every 97th threshold is probed.
            const qint64 step = (geometric.threshold(k + 1) - geometric.threshold(k)) / 1600;
            for (int j = -16; j <= 16; ++j)
                sums.push_back(geometric.threshold(k) + j * step);
        }
        std::vector<int> got(sums.size());
        // The output type follows the sample size.
        if (maxValue == 255) {
            std::vector<quint8> out(sums.size());
            geometric.samples(sums.data(), out.data(), qsizetype(sums.size()));
            std::copy(out.begin(), out.end(), got.begin());
        } else {
            std::vector<quint16> out(sums.size());
            geometric.samples(sums.data(), out.data(), qsizetype(sums.size()));
            std::copy(out.begin(), out.end(), got.begin());
        }
        // One unit of the fixed-point logs, 2^fractionBits, so sum / one / count is the mean log.
        const long double one = std::ldexp(1.0L, geometric.fractionBits());
        for (size_t i = 0; i < sums.size(); ++i) {
            const qint64 sum = sums[i];
            // Every sum must match the search-based sample exactly.
            QVERIFY2(got[i] == geometric.sampleBySearch(sum),
                     qPrintable(QStringLiteral("sum %1: %2").arg(sum).arg(got[i])));
            // The thresholds are those of exp(mean) - 1 rounded, away from a boundary.
            const long double exact = std::exp(sum / one / count) - 1.0L;
            // The distance of exact + 0.5 from its floor. Sums within 1e-9 of a rounding boundary
            // are skipped, where the exact value decides nothing.
            const long double fraction = exact + 0.5L - std::floor(exact + 0.5L);
            if (fraction > 1e-9L && fraction < 1.0L - 1e-9L)
                QCOMPARE(got[i], int(std::clamp(std::floor(exact + 0.5L), 0.0L,
                                                static_cast<long double>(maxValue))));
        }
        // A window of one value has that value for its mean.
        for (int v = 0; v <= maxValue; ++v)
            QCOMPARE(got[size_t(3 * maxValue + v)], v);
    }

    void randomLookingEffectsDoNotDependOnTheThreads() {
        const Image image = makeImage(150, 140, ImageType::Rgb24, noiseColour);
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        const QImage crackled = crackleImage(image, 60, 1, silent())->pixels();
        // Filter 4 with the dots placed first.
        const QImage stippled = stippleImage(image, 75, 4, false, silent())->pixels();
        // The same effects run again on one thread. The pool is restored before the comparisons,
        // so a failure leaves it as it was.
        pool->setMaxThreadCount(1);
        const QImage crackledOne = crackleImage(image, 60, 1, silent())->pixels();
        const QImage stippledOne = stippleImage(image, 75, 4, false, silent())->pixels();
        pool->setMaxThreadCount(threads);
        QCOMPARE(crackledOne, crackled);
        QCOMPARE(stippledOne, stippled);
        // The crackle must change the image, so equal results aren't two untouched copies.
        QVERIFY(crackled != image.pixels());
    }

    // --- bevel and drop shadow ---

    void bevelBandsTakeTheirSidesBrightness() {
        const Image image =
            makeImage(20, 20, ImageType::Gray8, [](int, int) { return qRgb(100, 100, 100); });
        // A band of 5 with left 140, top 120, right 80 and bottom 60, as the checks below read
        // them.
        const Result<Image> out = bevelImage(image, 5, 140, 120, 80, 60, 0, silent());
        QVERIFY(out);
        QCOMPARE(out->pixel(0, 10).red, 140);
        QCOMPARE(out->pixel(10, 0).red, 120);
        QCOMPARE(out->pixel(19, 10).red, 80);
        QCOMPARE(out->pixel(10, 19).red, 60);
        // x = 4 is the last column of the left band, and x = 5 is already inside.
        QCOMPARE(out->pixel(4, 10).red, 140);
        QCOMPARE(out->pixel(5, 10).red, 100);
        QCOMPARE(out->pixel(10, 10).red, 100);
        // A size beyond half the smaller side is bounded: the whole image is bevelled.
        const Result<Image> huge = bevelImage(image, 1000000, 200, 200, 200, 200, 0, silent());
        QCOMPARE(huge->pixel(9, 9).red, 200);
    }

    void dropShadowOfAnOpaqueImage() {
        const Image image =
            makeImage(20, 10, ImageType::Rgb24, [](int, int) { return qRgb(200, 100, 50); });
        const Result<Image> out = dropShadowImage(image, 10, 10, std::nullopt, 255, true, silent());
        QVERIFY(out);
        // sigma 8, 3 sigma = 24: the canvas reaches 24 beyond the shadow on every side.
        QCOMPARE(out->width(), 14 + 10 + 20 + 24);
        QCOMPARE(out->height(), 14 + 10 + 10 + 24);
        QCOMPARE(out->type(), ImageType::Rgba32);
        QCOMPARE(out->pixel(14, 14).toRgba(), qRgba(200, 100, 50, 255));
        QCOMPARE(out->pixel(33, 23).toRgba(), qRgba(200, 100, 50, 255));
        // The image covers x 14 to 33 and the shadow x 24 to 43, so (39, 29) is shadow only: black
        // and partly transparent.
        const Color shadow = out->pixel(14 + 25, 14 + 15);
        QCOMPARE(shadow.red, 0);
        QVERIFY(shadow.alpha > 10 && shadow.alpha <= 128);
        // The canvas corner lies beyond the blur and stays fully transparent.
        QCOMPARE(out->pixel(0, 0).alpha, 0);

        // With false the canvas keeps the image size, so the image stays at 20 × 10 and its last
        // pixel is still opaque.
        const Result<Image> same = dropShadowImage(image, 3, 3, std::nullopt, 255, false, silent());
        QCOMPARE(same->pixels().size(), QSize(20, 10));
        QCOMPARE(same->pixel(19, 9).toRgba(), qRgba(200, 100, 50, 255));
    }

    void dropShadowKeeps16BitDepth() {
        const Image image = makeGray16(8, 8, [](int, int) { return quint16(40000); });
        const Result<Image> out =
            dropShadowImage(image, -3, 2, Color{255, 255, 255, 127, -1}, 0, true, silent());
        QVERIFY(out);
        QCOMPARE(out->type(), ImageType::Gray16Alpha);
        // The canvas is 8 + 3 wide and 8 + 2 high. The image moves to x 3 to 10 so the shadow fits
        // on the left.
        QCOMPARE(out->width(), 11);
        QCOMPARE(out->height(), 10);
        QCOMPARE(gray16At(*out, 3, 0), quint16(40000));
        // The shadow's 8-bit alpha is widened by 257 to 32639.
        QCOMPARE(out->pixel64(0, 9).alpha(), quint16(127 * 257));
    }

    // --- channels ---

    void exactAndPercentAmounts_data() {
        QTest::addColumn<bool>("percent");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact +10") << false << 10.0 << 100 << 110;
        QTest::newRow("exact clamps high") << false << 200.0 << 100 << 255;
        QTest::newRow("exact clamps low") << false << -255.0 << 100 << 0;
        QTest::newRow("percent +50") << true << 50.0 << 100 << 150;
        QTest::newRow("percent clamps") << true << 100.0 << 200 << 255;
        QTest::newRow("percent -20") << true << -20.0 << 100 << 80;
        QTest::newRow("percent -100") << true << -100.0 << 77 << 0;
    }
    void exactAndPercentAmounts() {
        QFETCH(bool, percent);
        QFETCH(double, amount);
        QFETCH(int, value);
        QFETCH(int, expected);
        const Image image =
            makeImage(2, 2, ImageType::Rgb24, [&](int, int) { return qRgb(value, 30, 60); });
        // Only red gets an amount, so green and blue must stay at 30 and 60.
        const Result<Image> out = adjustRgbaImage(
            image, {amount, 0, 0, 0}, percent ? AdjustMode::Percent : AdjustMode::Exact, silent());
        QVERIFY(out);
        QCOMPARE(out->pixel(1, 1).toRgba(), qRgb(expected, 30, 60));
    }

    void exactAmountsOn16BitGray() {
        const Image image = makeGray16(2, 1, [](int x, int) { return quint16(x ? 65000 : 1000); });
        const Result<Image> even =
            adjustRgbaImage(image, {10, 10, 10, 0}, AdjustMode::Exact, silent());
        QCOMPARE(even->type(), ImageType::Gray16Alpha);
        // Exact 10 on 16 bits adds 10 × 257 = 2570, and 65000 + 2570 clamps to 65535.
        QCOMPARE(gray16At(*even, 0, 0), quint16(1000 + 2570));
        QCOMPARE(gray16At(*even, 1, 0), quint16(65535));
        // Red alone colours the gray: the image becomes RGB.
        const Result<Image> red =
            adjustRgbaImage(image, {10, 0, 0, 0}, AdjustMode::Exact, silent());
        QCOMPARE(red->type(), ImageType::Rgb24);
        // On the 8-bit result, red sits 10 above green.
        QCOMPARE(red->pixel(0, 0).red, red->pixel(0, 0).green + 10);
    }

    void alphaAmountWithoutAlphaChangesNothing() {
        auto object = holding(makeImage(3, 3, ImageType::Rgb24, noiseColour));
        const QImage before = object->image().pixels();
        // An alpha amount on an image without alpha must change nothing, add no alpha and record
        // no step.
        QVERIFY(object->channels().AdjustRGBA(0, 0, 0, -100));
        QCOMPARE(object->image().pixels(), before);
        QCOMPARE(object->image().type(), ImageType::Rgb24);
        QCOMPARE(object->undoCount(), 0);
    }

    void hueTurnsAroundTheCircle() {
        const Support support;
        // The start colour is built from HSL, and results are read back to HSL. The tolerance of 2
        // allows for rounding through RGB.
        const Color start = support.hslToRgb(100, 200, 128);
        const Image image =
            makeImage(1, 1, ImageType::Rgb24, [&](int, int) { return start.toRgba(); });
        const Result<Image> out = adjustHslImage(image, {200, 0, 0}, AdjustMode::Exact, silent());
        const Color c = out->pixel(0, 0);
        const Hsl hsl = support.rgbToHsl(c.red, c.green, c.blue);
        // 100 + 200 = 300, one turn of 255 later 45.
        QVERIFY2(std::abs(hsl.hue - 45) <= 2, qPrintable(QString::number(hsl.hue)));
        QVERIFY(std::abs(hsl.saturation - 200) <= 2);
        const Result<Image> full =
            adjustHslImage(image, {0, 255, -255}, AdjustMode::Exact, silent());
        QCOMPARE(full->pixel(0, 0).toRgba(), qRgb(0, 0, 0));
        const Result<Image> half =
            adjustHslImage(image, {100, 0, 0}, AdjustMode::Percent, silent());
        const Color h = half->pixel(0, 0);
        // The test expects a hue of 100 % to move the hue by 127.
        QVERIFY(std::abs(support.rgbToHsl(h.red, h.green, h.blue).hue - (100 + 127) % 255) <= 2);
    }

    void grayImagesKeepNoHue() {
        const Image image =
            makeImage(2, 2, ImageType::Gray8, [](int, int) { return qRgb(90, 90, 90); });
        // On gray only the luminance matters: 90 + 10 = 100, and the image stays Gray8.
        const Result<Image> out = adjustHslImage(image, {50, 100, 10}, AdjustMode::Exact, silent());
        QCOMPARE(out->type(), ImageType::Gray8);
        QCOMPARE(out->pixel(0, 0).red, 100);
    }

    void invertingAlphaTwiceGivesItBack_data() {
        QTest::addColumn<bool>("words");
        QTest::newRow("8 bits") << false;
        QTest::newRow("16 bits") << true;
    }
    void invertingAlphaTwiceGivesItBack() {
        QFETCH(bool, words);
        // For 16 bits the alpha is x × 7 + y × 13001 + 1, so pixel (0, 0) has alpha 1.
        const Image image = words ? makeGray16(
                                        5, 3, [](int x, int) { return quint16(x * 999); },
                                        [](int x, int y) { return quint16(x * 7 + y * 13001 + 1); })
                                  : makeImage(5, 3, ImageType::Rgba32, noiseColour);
        // Maps each 8-bit alpha a to 255 − a.
        std::array<quint8, 256> table{};
        for (int i = 0; i < 256; ++i)
            table[size_t(i)] = quint8(255 - i);
        const Result<Image> once = alphaTableImage(image, table, silent());
        const Result<Image> twice = alphaTableImage(*once, table, silent());
        // Inverting twice must restore every sample exactly, at either depth.
        QCOMPARE(twice->pixels(), image.pixels());
        if (words)
            QCOMPARE(once->pixel64(0, 0).alpha(), quint16(65535 - 1));
        else
            QCOMPARE(once->pixel(2, 1).alpha, 255 - image.pixel(2, 1).alpha);
    }

    // --- row kernels against plain results, on small images of every gray kind ---

    void grayKernelsMatchPlainResults_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const char* kinds[] = {"gray8", "gray16", "gray16 alpha"};
        // Widths around the vector lengths of every clone (16 to 64 bytes), and one long row.
        const QSize sizes[] = {{1, 1},  {1, 4},  {7, 3},  {15, 2}, {17, 3}, {33, 5},
                               {63, 2}, {64, 2}, {65, 1}, {67, 3}, {257, 2}};
        // Three gray kinds times eleven sizes make 33 rows.
        for (int kind = 0; kind < 3; ++kind)
            for (const QSize size : sizes)
                QTest::addRow("%s %dx%d", kinds[kind], size.width(), size.height())
                    << kind << size.width() << size.height();
    }
    void grayKernelsMatchPlainResults() {
        QFETCH(int, kind);
        QFETCH(int, width);
        QFETCH(int, height);
        const Image image = grayOfKind(kind, width, height);
        const bool words = kind != 0;
        const int maxValue = words ? 65535 : 255;

        // Different red, green and blue amounts: the same pixels as adjusting the RGB version.
        for (const AdjustMode mode : {AdjustMode::Exact, AdjustMode::Percent}) {
            const std::array<double, 4> amounts{10, -20, 30.5, 0};
            const Result<Image> direct = adjustRgbaImage(image, amounts, mode, silent());
            // Adjusting the gray directly must match converting to RGB or RGBA first and then
            // adjusting. Unequal amounts turn both results into colour.
            const Result<Image> viaColour = adjustRgbaImage(
                convertImageType(image, image.hasAlpha() ? ImageType::Rgba32 : ImageType::Rgb24)
                    .value(),
                amounts, mode, silent());
            QVERIFY(direct);
            QVERIFY(viaColour);
            QCOMPARE(direct->type(), viaColour->type());
            QCOMPARE(direct->pixels(), viaColour->pixels());
        }

        // Equal amounts (and the luminance of HSL) keep the gray: every sample by the formula.
        const struct {
            double amount;
            AdjustMode mode;
        } levels[] = {{10, AdjustMode::Exact},     {-33.3, AdjustMode::Exact},
                      {0.5, AdjustMode::Exact},    {255, AdjustMode::Exact},
                      {25, AdjustMode::Percent},   {-60, AdjustMode::Percent},
                      {0.01, AdjustMode::Percent}, {-100, AdjustMode::Percent}};
        for (const auto& level : levels) {
            const double a = level.amount;
            const Result<Image> rgba = adjustRgbaImage(image, {a, a, a, 0}, level.mode, silent());
            // On gray, hue and saturation have no effect, so an HSL luminance of a must give the
            // same pixels as equal RGB amounts of a.
            const Result<Image> hsl = adjustHslImage(image, {20, 10, a}, level.mode, silent());
            QVERIFY(rgba);
            QVERIFY(hsl);
            // Equal amounts keep the gray type.
            QCOMPARE(rgba->type(), image.type());
            QCOMPARE(hsl->pixels(), rgba->pixels());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const int v = graySampleOf(image, x, y, words);
                    QCOMPARE(graySampleOf(*rgba, x, y, words),
                             plainLevel(v, a, level.mode, maxValue));
                    // The adjustment must leave alpha untouched.
                    if (image.hasAlpha())
                        QCOMPARE(rgba->pixel64(x, y).alpha(), image.pixel64(x, y).alpha());
                }
        }

        // Colour replacement: a sample is replaced when every channel of the old colour is
        // within the tolerance of it.
        const Color olds[] = {{128, 128, 128, 255, -1},
                              {120, 130, 140, 255, -1},
                              {0, 0, 0, 255, -1},
                              {255, 250, 255, 255, -1}};
        for (const Color& old : olds)
            for (const double tolerance : {0.0, 3.0, 10.0, 100.0}) {
                const Result<Image> replaced = replaceColorImage(
                    image, old, Color{0, 0, 0, 255, -1}, tolerance, true, silent());
                QVERIFY(replaced);
                QCOMPARE(replaced->type(), image.type());
                // Scales the 8-bit old colour to 16-bit samples.
                const int scale = words ? 257 : 1;
                // 10 % of 255 gives 25 and 3 % of 65535 gives 1966. The 1e-9 stops an exact
                // product from flooring one below.
                const qint64 limit = qint64(std::floor(tolerance * maxValue / 100.0 + 1e-9));
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const int v = graySampleOf(image, x, y, words);
                        // The largest channel difference from the old colour decides the match.
                        const qint64 difference = std::max({std::abs(v - old.red * scale),
                                                            std::abs(v - old.green * scale),
                                                            std::abs(v - old.blue * scale)});
                        // A matched sample becomes the black replacement, and others keep their
                        // value.
                        QCOMPARE(graySampleOf(*replaced, x, y, words), difference <= limit ? 0 : v);
                    }
            }
    }

    void hslRowsMatchTheColourByColourChange_data() {
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("saturation");
        QTest::addColumn<double>("luminance");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("exact small") << 20.0 << 10.0 << -5.0 << false << false;
        QTest::newRow("exact alpha") << 20.0 << 10.0 << -5.0 << false << true;
        QTest::newRow("exact backwards") << -300.0 << 50.0 << 40.0 << false << false;
        QTest::newRow("exact to gray") << 255.0 << -255.0 << 0.0 << false << false;
        QTest::newRow("exact fraction") << 0.3 << 0.0 << 0.7 << false << true;
        // Hue amounts of many turns, a huge hue and percents beyond 100 push the wrap-around and
        // clamping.
        QTest::newRow("exact many turns") << 12345.6 << 7.0 << -3.0 << false << false;
        QTest::newRow("exact huge hue") << 1e9 << 0.0 << 10.0 << false << false;
        QTest::newRow("percent") << 50.0 << 30.0 << -20.0 << true << false;
        QTest::newRow("percent limits") << -100.0 << -100.0 << 100.0 << true << true;
        QTest::newRow("percent to white") << 33.0 << 250.0 << 400.0 << true << false;
    }
    void hslRowsMatchTheColourByColourChange() {
        QFETCH(double, hue);
        QFETCH(double, saturation);
        QFETCH(double, luminance);
        QFETCH(bool, percent);
        QFETCH(bool, alpha);
        const AdjustMode mode = percent ? AdjustMode::Percent : AdjustMode::Exact;
        const std::array<double, 3> amounts{hue, saturation, luminance};
        const QList<QRgb> colours = hslTestColours(alpha);
        // The palette path gives the expected change for each test colour.
        const QList<QRgb> expected = hslThroughPalette(colours, amounts, mode);
        QCOMPARE(expected.size(), colours.size());
        // Whole rows of several widths (odd ones, one pixel, across the kernel's chunks), with
        // every colour once or with colours repeated in neighbouring pixels.
        const struct {
            QSize size;
            int repeatEvery;  // 0: no repeats
        } cases[] = {{{1, 1}, 0},    {{1, 3}, 0},    {{7, 3}, 0},     {{63, 2}, 0}, {{65, 3}, 0},
                     {{257, 16}, 0}, {{33, 40}, 61}, {{129, 70}, 97}, {{1, 9}, 2}};
        for (const auto& [size, repeatEvery] : cases) {
            const auto index = [&](int x, int y) {
                // With repeats, (x + 3y) % repeatEvery reuses only the first colours: for the 1 ×
                // 9 case, the rows alternate between 0 and 1.
                return repeatEvery ? (x + 3 * y) % repeatEvery
                                   : int((y * size.width() + x) % colours.size());
            };
            // Colours are stored as raw QRgb values. For RGB32 the test colours are opaque.
            QImage pixels(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    reinterpret_cast<QRgb*>(pixels.scanLine(y))[x] = colours[index(x, y)];
            const Result<Image> changed =
                adjustHslImage(Image(pixels, alpha ? ImageType::Rgba32 : ImageType::Rgb24), amounts,
                               mode, silent());
            QVERIFY(changed);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const int i = index(x, y);
                    const QRgb got =
                        reinterpret_cast<const QRgb*>(changed->pixels().constScanLine(y))[x];
                    // Fails at the first wrong pixel, showing the colours in hexadecimal.
                    if (got != expected[i])
                        QFAIL(qPrintable(QStringLiteral("colour %1 became %2, expected %3")
                                             .arg(colours[i], 8, 16)
                                             .arg(got, 8, 16)
                                             .arg(expected[i], 8, 16)));
                }
        }
    }

    void hslChangeMatchesThePlainFormForEveryColour_data() {
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("saturation");
        QTest::addColumn<double>("luminance");
        QTest::addColumn<bool>("percent");
        QTest::newRow("exact small") << 20.0 << 10.0 << -5.0 << false;
        QTest::newRow("exact third of a turn") << 85.0 << 0.0 << 0.0 << false;
        QTest::newRow("exact backwards") << -300.0 << 50.0 << 40.0 << false;
        QTest::newRow("exact fraction") << 0.3 << -0.2 << 0.7 << false;
        QTest::newRow("exact to gray") << 255.0 << -255.0 << 0.0 << false;
        QTest::newRow("percent") << 50.0 << 30.0 << -20.0 << true;
        QTest::newRow("percent limits") << -100.0 << -100.0 << 100.0 << true;
        QTest::newRow("percent fine") << 7.5 << 3.3 << -1.1 << true;
    }
    // Every one of the 2^24 colours in one image, compared with the colour-by-colour change.
    void hslChangeMatchesThePlainFormForEveryColour() {
        QFETCH(double, hue);
        QFETCH(double, saturation);
        QFETCH(double, luminance);
        QFETCH(bool, percent);
        const AdjustMode mode = percent ? AdjustMode::Percent : AdjustMode::Exact;
        // The plain form is the colour-by-colour change the palette path makes.
        const QList<QRgb> samples = hslTestColours(true);
        const QList<QRgb> throughPalette =
            hslThroughPalette(samples, {hue, saturation, luminance}, mode);
        for (qsizetype i = 0; i < samples.size(); ++i)
            QCOMPARE(plainHslChange(samples[i], hue, saturation, luminance, percent),
                     throughPalette[i]);

        // As in the conversion tests, x and y fill the 24 colour bits, so every opaque colour
        // occurs once.
        QImage everyColour(4096, 4096, QImage::Format_RGB32);
        for (int y = 0; y < 4096; ++y) {
            auto* row = reinterpret_cast<QRgb*>(everyColour.scanLine(y));
            for (int x = 0; x < 4096; ++x)
                row[x] = 0xFF000000u | (quint32(y) << 12) | quint32(x);
        }
        const Result<Image> changed = adjustHslImage(Image(everyColour, ImageType::Rgb24),
                                                     {hue, saturation, luminance}, mode, silent());
        QVERIFY(changed);
        int wrong = 0;
        QRgb firstWrong = 0;
        for (int y = 0; y < 4096; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(everyColour.constScanLine(y));
            const auto* out = reinterpret_cast<const QRgb*>(changed->pixels().constScanLine(y));
            for (int x = 0; x < 4096; ++x)
                if (out[x] != plainHslChange(in[x], hue, saturation, luminance, percent) &&
                    wrong++ == 0)
                    firstWrong = in[x];
        }
        // A single failure that gives the count of differing colours and the first of them.
        if (wrong != 0)
            QFAIL(qPrintable(QStringLiteral("%1 colours differ, the first %2")
                                 .arg(wrong)
                                 .arg(firstWrong, 8, 16)));
    }
};

QTEST_GUILESS_MAIN(TestImagingEffects)
#include "test_imaging_effects.moc"
