/*
 * Checks the image filters (gamma, negative, sharpen, soften and despeckle) as they are reached
 * through an ImagingObject's filters, across the supported image types. Small pictures are built
 * with helper functions and run through apply/applied, which give each call its own ImagingObject.
 * Results are compared with three kinds of reference: hand-worked values, the sample-by-sample
 * models modelBlend and modelDespeckle, and the sample-by-sample plainDespeckle. Further tests
 * cover refused arguments, cancellation through the progress callback, undo steps, and equal
 * results on one and two pool threads. Tests that change the global thread pool's limit set it
 * back before they return.
 */
#include "imaging/ImagingErrors.h"
#include "imaging/ImagingObject.h"
#include "imaging/TypeConversion.h"
#include "PlainFilters.h"
#include "TestImages.h"

#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// Builds a single-row Gray16Alpha image with one pixel per entry, writing each QRgba64 straight
// into the scan line, whose layout in Format_RGBA64 is one QRgba64 per pixel. Callers pass equal
// red, green and blue so the pixels are gray.
Image gray16WithAlpha(const QList<QRgba64>& values) {
    QImage pixels(int(values.size()), 1, QImage::Format_RGBA64);
    for (int i = 0; i < values.size(); ++i)
        reinterpret_cast<QRgba64*>(pixels.scanLine(0))[i] = values[i];
    return Image(pixels, ImageType::Gray16Alpha);
}

// Lays the palette indices out row by row, so the index count must be a whole number of rows of
// `width`. The height is indices.size() / width, and each index selects an entry of `colours`.
Image palette(int width, const QList<int>& indices, const QList<QRgb>& colours,
              ImageType type = ImageType::Colormapped) {
    QImage pixels(width, int(indices.size()) / width, QImage::Format_Indexed8);
    pixels.setColorTable(colours);
    for (int i = 0; i < indices.size(); ++i)
        pixels.setPixel(i % width, i / width, uint(indices[i]));
    return Image(pixels, type);
}

// Channel values of every pixel in 16-bit units: red, green, blue, alpha.
struct Samples {
    int width = 0;
    int height = 0;
    // Row-major: the pixel (x, y) is at y * width + x.
    QList<std::array<int, 4>> values;

    explicit Samples(const Image& image) : width(image.width()), height(image.height()) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QRgba64 c = image.pixel64(x, y);
                values.append({c.red(), c.green(), c.blue(), c.alpha()});
            }
    }
    // Mirrored at the border without repeating it.
    int at(int x, int y, int channel) const {
        // Reflects an index once about the first and last positions. For n = 5, -1 becomes 1 and 5
        // becomes 3, so the border pixel itself is not counted twice; indices further out than one
        // reflection are not handled.
        auto mirror = [](int i, int n) { return i < 0 ? -i : i >= n ? 2 * n - 2 - i : i; };
        return values[mirror(y, height) * width + mirror(x, width)][size_t(channel)];
    }
};

// Straightforward models of the filters, one sample at a time, to check the row kernels on
// rows long enough for their vector loops. `scale` is 257 for 8-bit images (the samples are in
// 16-bit units) and 1 for 16-bit ones.
int modelBlend(const Samples& s, int x, int y, int c, int percent, int scale) {
    // The outer product of 1 2 1 with itself gives corner weight 1, side weight 2 and centre
    // weight 4, 16 in all.
    const int w[3] = {1, 2, 1};
    qint64 sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += w[dy + 1] * w[dx + 1] * (s.at(x + dx, y + dy, c) / scale);
    const qint64 v = s.at(x, y, c) / scale;
    // This is v + (sum / 16 - v) * percent / 100, scaled by 1600 to stay in integers; the + 800
    // rounds halves up. Example: 100 among 50s with percent 100 gives sum 1000 and numerator
    // 160000 - 60000 + 800 = 100800, which is 63 after the division. A negative percent moves the
    // value away from the blur, which is how sharpen is modelled.
    const qint64 numerator = 1600 * v + (sum - 16 * v) * percent + 800;
    // The division goes through floor on a double because sharpening can make the numerator
    // negative, and integer division would truncate such a value toward zero rather than down.
    const qint64 value = qint64(std::floor(double(numerator) / 1600.0));
    // Clamps to the range of the source depth (0..255 or 0..65535) and returns the result in
    // 16-bit units again.
    return int(std::clamp<qint64>(value, 0, 65535 / scale)) * scale;
}

// The centre is kept unless it lies strictly outside the range of its eight mirrored neighbours;
// in that case it becomes the median of all nine. The model works on 16-bit samples without
// scaling, because the median of samples scaled by 257 is the scaled median.
int modelDespeckle(const Samples& s, int x, int y, int c) {
    std::vector<int> around;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                around.push_back(s.at(x + dx, y + dy, c));
    const int centre = s.at(x, y, c);
    const auto [low, high] = std::minmax_element(around.begin(), around.end());
    if (centre >= *low && centre <= *high)
        return centre;
    around.push_back(centre);
    // Position 4 of nine values after nth_element is the fifth smallest, which is the median.
    std::nth_element(around.begin(), around.begin() + 4, around.end());
    return around[4];
}

using Operation = std::function<Status(Filters&)>;

struct Applied {
    Status status;
    Image image;
};

// A fresh ImagingObject for each call, so no undo history or earlier result carries over between
// operations. The image is added with the "no undo" description, which eachOperationIsOneUndoStep
// shows records no undo step.
Applied apply(const Image& image, const Operation& operation) {
    ImagingObject object;
    object.images().add(image, 0, QStringLiteral("no undo"));
    const Status status = operation(object.filters());
    return {status, object.image()};
}

// On failure the error description is logged and the object's image is still returned, so the
// comparison that follows shows the difference rather than stopping here.
Image applied(const Image& image, const Operation& operation) {
    Applied result = apply(image, operation);
    if (!result.status.ok())
        qWarning() << result.status.error().description;
    return result.image;
}

// Each builder captures its arguments by value, so the returned Operation can be stored in a data
// row or map and called later, after the builder has returned.
Operation gammaOf(double g) {
    return [g](Filters& f) { return f.gamma(g); };
}
Operation negative(std::optional<Color> c = std::nullopt) {
    return [c](Filters& f) { return f.Negative(c); };
}
// The defaults, a 3-pixel window with binomial weights, are the ones the quick action uses through
// sharpenOf(25).
Operation sharpenOf(int amount, int size = 3, bool weighted = true) {
    return [=](Filters& f) { return f.sharpen(amount, size, weighted); };
}
Operation softenOf(int amount) {
    return [amount](Filters& f) { return f.soften(amount); };
}
Operation despeckle() {
    return [](Filters& f) { return f.despeckle(); };
}

// Every operation with the values the quick actions use, by name.
QMap<QString, Operation> quickOperations() {
    // QMap keeps its keys sorted, so tests that iterate it visit the operations in alphabetical
    // order; eachOperationIsOneUndoStep maps these same keys to undo descriptions.
    return {{QStringLiteral("gamma 1.1"), gammaOf(1.1)},
            {QStringLiteral("gamma 0.9"), gammaOf(0.9)},
            {QStringLiteral("sharpen"), sharpenOf(25)},
            {QStringLiteral("soften"), softenOf(50)},
            {QStringLiteral("despeckle"), despeckle()},
            {QStringLiteral("negative"), negative()},
            {QStringLiteral("negative red"), negative(Color{255, 0, 0, 255, -1})}};
}

// The image types that tests walk over when a property must hold for each of them.
const QList<ImageType> kAllTypes = {
    ImageType::Mono,  ImageType::Colormapped, ImageType::ColormappedAlpha,
    ImageType::Gray8, ImageType::Gray16Alpha, ImageType::Rgb24,
    ImageType::Rgba32};


// Despeckle written out sample by sample on `working` (already in the result's type): a sample
// strictly above or below all eight neighbours (mirrored at the border) takes the median of the
// nine. Alpha (and RGB32's fourth byte) stay.
QImage plainDespeckle(const Image& working) {
    // Reads only from `in` and writes only the specks to `out`. Every other sample keeps the value
    // `out` was built with, and a pixel that has already been despeckled never feeds into a later
    // one. This makes the result independent of the order of rows, as a banded, threaded filter
    // needs.
    const PlainSamples in(working);
    PlainSamples out(working);
    const int width = in.width();
    const int height = in.height();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < in.step(); ++s) {
                if (s == 3)
                    continue;
                std::array<quint32, 9> nine{};
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        nine[size_t(n++)] = in.at(mirroredIndex(x + dx, width),
                                                  mirroredIndex(y + dy, height), s);
                const quint32 centre = nine[4];
                bool above = true;
                bool below = true;
                for (int k = 0; k < 9; ++k)
                    if (k != 4) {
                        // The comparisons are strict, so a centre equal to even one neighbour is
                        // not a speck. A pixel on a flat area or on a thin line of equal values
                        // therefore stays.
                        above = above && centre > nine[size_t(k)];
                        below = below && centre < nine[size_t(k)];
                    }
                if (above || below) {
                    // After nth_element the array no longer holds the centre at index 4; index 4
                    // is now the median of the nine.
                    std::nth_element(nine.begin(), nine.begin() + 4, nine.end());
                    out.set(x, y, s, nine[4]);
                }
            }
    return out.pixels();
}

// Pictures for despeckle, as 16-bit colours of (x, y).
using Picture16 = std::function<QRgba64(int, int)>;

// A fixed, deterministic integer mix of the coordinates using multiplications and xor-shifts that
// wrap modulo 2^32. It gives the same noise on every run and at every image size.
quint32 mixed(int x, int y) {
    quint32 h = quint32(x) * 2654435761u ^ quint32(y + 1) * 2246822519u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

// Noise in every channel (alpha too): specks of both kinds here and there.
QRgba64 noisePicture(int x, int y) {
    // Mixing the coordinates in both orders gives two 32-bit values, which are split into four
    // 16-bit channels.
    const quint32 h = mixed(x, y);
    const quint32 g = mixed(y, x);
    // Setting bit 0x4000 keeps alpha at 16384 or more, so no pixel of the noise picture is fully
    // transparent.
    return QRgba64::fromRgba64(quint16(h), quint16(h >> 16), quint16(g),
                               quint16(0x4000 | (g >> 16)));
}

// Every pixel at even x and y a speck, by turns far above and far below a textured background.
QRgba64 speckledPicture(int x, int y) {
    // The background stays within 30000..30999, and green and blue offset it by +500 and -700,
    // which stay inside 16 bits. Neighbouring background samples differ, so the background is
    // textured rather than flat.
    const quint16 background = quint16(30000 + (x * 3 + y * 5) % 1000);
    // Lattice points are two pixels apart, so every neighbour of a speck is background, and a
    // speck is strictly above or below all eight in each channel.
    if (x % 2 == 0 && y % 2 == 0) {
        const bool bright = (x / 2 + y / 2) % 2 == 0;
        // % binds tighter than - and +, so a bright red is 64701..65000 and a dark one is
        // 200..499. Green runs the other way, 200..399 when bright and 63501..64000 when dark.
        // Blue is the complement of red, so every channel of a speck lies far from the roughly
        // 30000 background.
        const quint16 r = bright ? quint16(65000 - x * 7 % 300) : quint16(200 + y * 5 % 300);
        const quint16 g = bright ? quint16(200 + x % 200) : quint16(64000 - y % 500);
        return QRgba64::fromRgba64(r, g, quint16(65535 - r), 65535);
    }
    return QRgba64::fromRgba64(background, quint16(background + 500), quint16(background - 700),
                               65535);
}

// Columns of one value each: every sample equals the ones above and below it, so none is a
// speck however the columns vary.
QRgba64 noSpeckPicture(int x, int) {
    // The value depends on x only, stepping by 7919 modulo 65536, so neighbouring columns differ
    // widely while each column is constant.
    const quint16 v = quint16((x * 7919) % 65536);
    return QRgba64::fromRgba64(v, quint16(65535 - v), quint16(v / 3), 65535);
}

// Gray16Alpha pictures take the red channel at full 16 bits. Other types go through an 8-bit ARGB
// colour, so their samples keep only 8 bits per channel.
Image despecklePicture(const Picture16& colour, int width, int height, ImageType type) {
    if (type == ImageType::Gray16Alpha)
        return makeGray16(width, height, [&](int x, int y) { return colour(x, y).red(); });
    return makeImage(width, height, type, [&](int x, int y) { return colour(x, y).toArgb32(); });
}
}  // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows that the slot
// of the same name reads with QFETCH.
class TestImagingFilters : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void gammaValues_data() {
        QTest::addColumn<double>("gamma");
        QTest::addColumn<QList<int>>("expected");  // for the inputs 0, 64, 128, 255
        QTest::newRow("1.0 is the identity") << 1.0 << QList<int>{0, 64, 128, 255};
        // 255 * (v / 255)^(1 / gamma)
        QTest::newRow("1.1 brightens") << 1.1 << QList<int>{0, 73, 136, 255};
        // An exponent of 1 / 0.9 is above 1, so mid-tones drop: 255 * (128 / 255)^1.111 = 118.6,
        // which rounds to 119. The end points 0 and 255 are fixed for every gamma.
        QTest::newRow("0.9 darkens") << 0.9 << QList<int>{0, 55, 119, 255};
    }
    void gammaValues() {
        QFETCH(double, gamma);
        QFETCH(QList<int>, expected);
        const Image result = applied(gray8(4, {0, 64, 128, 255}), gammaOf(gamma));
        QCOMPARE(result.type(), ImageType::Gray8);
        QCOMPARE(grays(result), expected);
    }

    // Gamma 1 must be exact for each type, palettes and 1-bit included, so no conversion round
    // trip may change a sample.
    void gammaOneKeepsEveryTypeExactly() {
        for (ImageType type : kAllTypes) {
            const Image source = noise(13, 7, type);
            const Image result = applied(source, gammaOf(1.0));
            QCOMPARE(result.type(), type);
            QCOMPARE(samples(result), samples(source));
        }
    }

    void gammaWorksOnSixteenBitSamples() {
        // 1000 / 65535 at 16 bits: 65535 * (1000 / 65535)^(1 / 1.1) = 1462.6; through 8 bits it
        // would be 4 -> 5 -> 1285.
        const Image result = applied(gray16(3, {0, 1000, 65535}), gammaOf(1.1));
        // The image stays Grayscale16: no pass through 8 bits, which would give the 1285 of the
        // comment above.
        QCOMPARE(result.pixels().format(), QImage::Format_Grayscale16);
        QCOMPARE(result.pixel64(0, 0).red(), quint16(0));
        QCOMPARE(result.pixel64(1, 0).red(), quint16(1463));
        QCOMPARE(result.pixel64(2, 0).red(), quint16(65535));
    }

    void invalidArgumentsChangeNothing_data() {
        QTest::addColumn<Operation>("operation");
        // The refused values: gamma 0, negative or NaN; sharpen sizes 1, 4 and 11 (3, 5, 7 and 9
        // are used elsewhere) and a negative amount (1000 is accepted); and soften outside 0..100.
        QTest::newRow("gamma 0") << gammaOf(0);
        QTest::newRow("gamma -1") << gammaOf(-1);
        QTest::newRow("gamma NaN") << gammaOf(std::nan(""));
        QTest::newRow("sharpen size 4") << sharpenOf(25, 4);
        QTest::newRow("sharpen size 1") << sharpenOf(25, 1);
        QTest::newRow("sharpen size 11") << sharpenOf(25, 11);
        QTest::newRow("sharpen -5") << sharpenOf(-5);
        QTest::newRow("soften 101") << softenOf(101);
        QTest::newRow("soften -1") << softenOf(-1);
    }
    // A refused argument must report kInvalidValue and leave everything alone. The image keeps the
    // same pixel data, is not marked changed, and gains no undo step.
    void invalidArgumentsChangeNothing() {
        QFETCH(Operation, operation);
        ImagingObject object;
        const Image source = gray8(2, {10, 200});
        object.images().add(source, 0, QStringLiteral("no undo"));
        const Status status = operation(object.filters());
        QVERIFY(!status.ok());
        QCOMPARE(status.error().number, imaging_errors::kInvalidValue);
        QVERIFY(object.image().sharesPixelsWith(source));
        QVERIFY(!object.image().isChanged());
        QCOMPARE(object.undoCount(), 0);
    }

    void negativeValues_data() {
        QTest::addColumn<std::optional<Color>>("colour");
        QTest::addColumn<QList<QRgb>>("expected");  // of the inputs black, white, (10, 100, 200)
        QTest::newRow("plain") << std::optional<Color>()
                               << QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0),
                                              qRgb(245, 155, 55)};
        // A colour of 255 in every channel makes c * (255 - v) / 255 equal to 255 - v, the plain
        // negative.
        QTest::newRow("white is plain")
            << std::optional<Color>(Color::fromPacked(0xFFFFFF))
            << QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(245, 155, 55)};
        QTest::newRow("red") << std::optional<Color>(Color::fromPacked(0x0000FF))
                             << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 0), qRgb(245, 0, 0)};
        // c * (255 - v) / 255: 100 * 245 / 255 = 96.1, 100 * 155 / 255 = 60.8, 100 * 55 / 255
        // = 21.6
        QTest::newRow("dark gray")
            << std::optional<Color>(Color{100, 100, 100, 255, -1})
            << QList<QRgb>{qRgb(100, 100, 100), qRgb(0, 0, 0), qRgb(96, 61, 22)};
    }
    void negativeValues() {
        QFETCH(std::optional<Color>, colour);
        QFETCH(QList<QRgb>, expected);
        // The inputs are black, white and (10, 100, 200), in the order of the expected lists.
        const Image source = rgb(3, {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(10, 100, 200)});
        const Image result = applied(source, negative(colour));
        QCOMPARE(result.type(), ImageType::Rgb24);
        for (int x = 0; x < 3; ++x)
            QCOMPARE(result.pixel(x, 0).toRgba(), expected[x]);
    }

    // Negating twice must give back every sample for each type. An 8-bit sample can never equal
    // 255 minus itself, so the first negative must differ from the source.
    void negativeTwiceIsTheIdentity() {
        for (ImageType type : kAllTypes) {
            const Image source = noise(11, 5, type);
            const Image once = applied(source, negative());
            QCOMPARE(once.type(), type);
            QVERIFY(samples(once) != samples(source));
            QCOMPARE(samples(applied(once, negative())), samples(source));
        }
    }

    void negativeOfSixteenBitGray() {
        const Image result = applied(gray16(3, {0, 1000, 65535}), negative());
        QCOMPARE(result.pixels().format(), QImage::Format_Grayscale16);
        QCOMPARE(result.pixel64(0, 0).red(), quint16(65535));
        // 65535 - 1000 = 64535, computed at 16 bits without rounding through 8.
        QCOMPARE(result.pixel64(1, 0).red(), quint16(64535));
        QCOMPARE(result.pixel64(2, 0).red(), quint16(0));
    }

    void colouredNegativeOfGrayBecomesColour() {
        const Image result =
            applied(gray8(2, {0, 55}), negative(Color::fromPacked(0x00FF00)));  // green
        QCOMPARE(result.type(), ImageType::Rgb24);
        QCOMPARE(result.pixel(0, 0).toRgba(), qRgb(0, 255, 0));
        // Only green is non-zero in the colour, so 55 becomes 255 * 200 / 255 = 200 in green and 0
        // elsewhere, and the gray image has to become Rgb24.
        QCOMPARE(result.pixel(1, 0).toRgba(), qRgb(0, 200, 0));
        // A gray colour keeps a gray image gray and 16-bit: 257 * 128 * (65535 - v) / 65535.
        const Image gray = applied(gray16(2, {0, 32768}), negative(Color{128, 128, 128, 255, -1}));
        QCOMPARE(gray.pixels().format(), QImage::Format_Grayscale16);
        QCOMPARE(gray.pixel64(0, 0).red(), quint16(32896));
        // 32896 * 65535 / 65535 = 32896 for black; for 32768 it is 32896 * 32767 / 65535 =
        // 16447.75, which rounds to 16448.
        QCOMPARE(gray.pixel64(1, 0).red(), quint16(16448));
    }

    // Each quick operation runs on an Rgba32 row with alphas 0, 77 and 255 and on a two-pixel
    // Gray16Alpha row, and every alpha must come through.
    void alphaIsKept() {
        const QMap<QString, Operation> operations = quickOperations();
        for (auto it = operations.begin(); it != operations.end(); ++it) {
            const Image colour =
                rgb(3, {qRgba(10, 20, 30, 0), qRgba(200, 100, 50, 77), qRgba(90, 250, 5, 255)},
                    ImageType::Rgba32);
            const Image result = applied(colour, it.value());
            QCOMPARE(result.type(), ImageType::Rgba32);
            QCOMPARE(result.pixel(0, 0).alpha, 0);
            QCOMPARE(result.pixel(1, 0).alpha, 77);
            QCOMPARE(result.pixel(2, 0).alpha, 255);

            const Image gray = gray16WithAlpha({QRgba64::fromRgba64(900, 900, 900, 1234),
                                                QRgba64::fromRgba64(40000, 40000, 40000, 0)});
            const Image grayResult = applied(gray, it.value());
            if (grayResult.type() == ImageType::Gray16Alpha) {
                QCOMPARE(grayResult.pixel64(0, 0).alpha(), quint16(1234));
            } else {  // a coloured negative: 8-bit RGBA
                QCOMPARE(grayResult.type(), ImageType::Rgba32);
                // When the coloured negative turns the image into 8-bit RGBA, alpha 1234 is
                // reduced to 8 bits: 1234 / 257 = 4.8, which rounds to 5.
                QCOMPARE(grayResult.pixel(0, 0).alpha, 5);
            }
            // An alpha of 0 reads as 0 in either result type.
            QCOMPARE(grayResult.pixel64(1, 0).alpha(), quint16(0));
        }
    }

    // A point operation on a palette image changes only the colour table: indices and type stay.
    // Red becomes (0, 255, 255) and (10, 20, 30) becomes (245, 235, 225).
    void paletteOfPointOperations() {
        const Image source = palette(3, {0, 1, 1}, {qRgb(255, 0, 0), qRgb(10, 20, 30)});
        const Image result = applied(source, negative());
        QCOMPARE(result.type(), ImageType::Colormapped);
        QCOMPARE(result.pixels().colorTable(),
                 (QList<QRgb>{qRgb(0, 255, 255), qRgb(245, 235, 225)}));
        QCOMPARE(result.pixel(0, 0).paletteIndex, 0);
        QCOMPARE(result.pixel(2, 0).paletteIndex, 1);
        // Palette alpha stays.
        const Image withAlpha = palette(2, {0, 1}, {qRgba(128, 128, 128, 40), qRgb(0, 0, 0)},
                                        ImageType::ColormappedAlpha);
        // Gamma 1.1 takes 128 to 136, as in gammaValues. Black stays black, and the entry's alpha
        // of 40 is not touched.
        QCOMPARE(applied(withAlpha, gammaOf(1.1)).pixels().colorTable(),
                 (QList<QRgb>{qRgba(136, 136, 136, 40), qRgb(0, 0, 0)}));
    }

    // Neighbourhood filters need samples per pixel, so palette and 1-bit images are expanded. Gray
    // entries give Gray8; a single channel that differs (8 against 7) gives Rgb24; palette alpha
    // gives Rgba32.
    void neighbourhoodOperationsConvertPalettes_data() {
        QTest::addColumn<Image>("source");
        QTest::addColumn<ImageType>("expected");
        QTest::newRow("gray palette")
            << palette(2, {0, 1}, {qRgb(0, 0, 0), qRgb(7, 7, 7)}) << ImageType::Gray8;
        QTest::newRow("colour palette")
            << palette(2, {0, 1}, {qRgb(0, 0, 0), qRgb(7, 8, 7)}) << ImageType::Rgb24;
        QTest::newRow("palette with alpha")
            << palette(2, {0, 1}, {qRgba(7, 7, 7, 9), qRgb(0, 0, 0)}, ImageType::ColormappedAlpha)
            << ImageType::Rgba32;
        QTest::newRow("1-bit") << convertImageType(gray8(2, {0, 255}), ImageType::Mono).value()
                               << ImageType::Gray8;
    }
    void neighbourhoodOperationsConvertPalettes() {
        QFETCH(Image, source);
        QFETCH(ImageType, expected);
        for (const Operation& op : {sharpenOf(25), softenOf(50), despeckle()}) {
            const Image result = applied(source, op);
            QCOMPARE(result.type(), expected);
        }
        // Soften 100 of a 1-bit row: 1 2 1 over the mirrored neighbours.
        const Image mono = convertImageType(gray8(3, {0, 255, 255}), ImageType::Mono).value();
        // Horizontally, x = 0 sees 255 on both mirrored sides, giving (255 + 0 + 255) / 4 = 127.5,
        // which rounds to 128; x = 1 gives (0 + 510 + 255) / 4 = 191.25. The single row mirrors
        // onto itself vertically, so only the horizontal weights change anything.
        QCOMPARE(grays(applied(mono, softenOf(100))), (QList<int>{128, 191, 255}));
    }

    // The blur of a constant image equals the image, so sharpen and soften change nothing even at
    // amount 1000 with size 9. Despeckle changes nothing because no sample is strictly above or
    // below its neighbours.
    void constantImagesStayConstant() {
        const QList<Image> sources = {
            gray8(4, QList<int>(12, 77)), gray16(4, QList<int>(12, 40001)),
            rgb(4, QList<QRgb>(12, qRgb(1, 128, 254))),
            rgb(4, QList<QRgb>(12, qRgba(255, 0, 9, 30)), ImageType::Rgba32)};
        for (const Image& source : sources)
            for (const Operation& op : {sharpenOf(100), sharpenOf(1000, 9, false),
                                        sharpenOf(300, 5), softenOf(100), despeckle()}) {
                const Image result = applied(source, op);
                QCOMPARE(result.type(), source.type());
                QCOMPARE(samples(result), samples(source));
            }
    }

    void tinyImages_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("source");
        QTest::addColumn<QList<int>>("softened");  // soften 100
        QTest::newRow("1x1") << 1 << QList<int>{77} << QList<int>{77};
        // Mirrored: each pixel sees the other on both sides, (2 * own + 2 * other) / 4.
        QTest::newRow("2x1") << 2 << QList<int>{0, 100} << QList<int>{50, 50};
        QTest::newRow("1x2") << 1 << QList<int>{0, 100} << QList<int>{50, 50};
        // For one column, 0 at the top sees 100 above (mirrored) and below, giving (100 + 0 + 100)
        // / 4 = 50; each 100 sees 0 on both sides, giving 200 / 4 = 50.
        QTest::newRow("1x5") << 1 << QList<int>{0, 100, 0, 100, 0}
                             << QList<int>{50, 50, 50, 50, 50};
        QTest::newRow("5x1") << 5 << QList<int>{0, 100, 0, 100, 0}
                             << QList<int>{50, 50, 50, 50, 50};
    }
    void tinyImages() {
        QFETCH(int, width);
        QFETCH(QList<int>, source);
        QFETCH(QList<int>, softened);
        const Image image = gray8(width, source);
        QCOMPARE(grays(applied(image, softenOf(100))), softened);
        // In a one-pixel-wide or one-pixel-high image a pixel's mirrored neighbours across the
        // missing direction can only be itself, so it is never strictly above or below all eight.
        QCOMPARE(grays(applied(image, despeckle())), source);  // no pixel is alone
        const Image rgbImage = convertImageType(image, ImageType::Rgb24).value();
        QCOMPARE(grays(applied(rgbImage, softenOf(100))), softened);
        // The widest window mirrors several times over such rows; amount 0 changes nothing.
        QCOMPARE(grays(applied(rgbImage, sharpenOf(0, 9, false))), source);
    }

    // The 5x5 picture keeps the blur's reach inside the image, so the border pixels stay 50 and
    // only the middle 3x3 is listed.
    void softenAndSharpenValues_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QList<int>>("expected");  // of the middle 3x3 of the picture below
        // 5x5 of 50 with 100 in the middle. The 1 2 1 blur is 62.5 in the middle, 56.25 beside
        // it, 53.125 diagonally and 50 elsewhere.
        QTest::newRow("soften 100")
            << softenOf(100) << QList<int>{53, 56, 53, 56, 63, 56, 53, 56, 53};
        QTest::newRow("soften 50")
            << softenOf(50) << QList<int>{52, 53, 52, 53, 81, 53, 52, 53, 52};
        QTest::newRow("soften 0") << softenOf(0) << QList<int>{50, 50, 50, 50, 100, 50, 50, 50, 50};
        // v + (v - blur): 100 + 37.5, 50 - 6.25, 50 - 3.125.
        QTest::newRow("sharpen 100")
            << sharpenOf(100) << QList<int>{47, 44, 47, 44, 138, 44, 47, 44, 47};
        QTest::newRow("sharpen 25")
            << sharpenOf(25) << QList<int>{49, 48, 49, 48, 109, 48, 49, 48, 49};
        // Flat 3x3 mean: 55.6 wherever the 100 is in the window.
        QTest::newRow("sharpen 100 flat")
            << sharpenOf(100, 3, false) << QList<int>{44, 44, 44, 44, 144, 44, 44, 44, 44};
        QTest::newRow("sharpen 1000 clamps")
            << sharpenOf(1000) << QList<int>{19, 0, 19, 0, 255, 0, 19, 0, 19};
    }
    void softenAndSharpenValues() {
        QFETCH(Operation, operation);
        QFETCH(QList<int>, expected);
        QList<int> picture(25, 50);
        picture[12] = 100;
        const QList<int> result = grays(applied(gray8(5, picture), operation));
        QList<int> middle;
        for (int y = 1; y < 4; ++y)
            middle << result.mid(y * 5 + 1, 3);
        QCOMPARE(middle, expected);
        // Outside the reach of the blur nothing changes.
        for (int i : {0, 1, 2, 3, 4, 5, 9, 10, 14, 15, 19, 20, 21, 22, 23, 24})
            QCOMPARE(result[i], 50);
    }

    void sharpenOfSixteenBitGray() {
        // The same picture at 16 bits: 100 -> 25700, 50 -> 12850; sharpen 100 gives
        // 25700 + 9637.5 in the middle and 12850 - 1606.25 beside it.
        QList<int> values(25, 12850);
        values[12] = 25700;
        const Image result = applied(gray16(5, values), sharpenOf(100));
        QCOMPARE(result.pixels().format(), QImage::Format_Grayscale16);
        // 25700 + 9637.5 = 35337.5, which rounds up to 35338; 12850 - 1606.25 = 11243.75, which
        // rounds to 11244.
        QCOMPARE(result.pixel64(2, 2).red(), quint16(35338));
        QCOMPARE(result.pixel64(2, 1).red(), quint16(11244));
    }

    void largerSharpenSizes_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("weighted");
        QTest::addColumn<QList<int>>("expected");  // row 3 of the picture below
        // 7x7 of 100 with 200 in the middle; sharpen 50: v + (v - blur) / 2.
        // Size 5 binomial (1 4 6 4 1): the middle weighs 36 / 256 in its own blur and 6 / 256
        // two pixels away.
        QTest::newRow("5 binomial") << 5 << true << QList<int>{100, 99, 95, 243, 95, 99, 100};
        // Flat 5x5: blur 104 wherever the 200 is in the window.
        QTest::newRow("5 flat") << 5 << false << QList<int>{100, 98, 98, 248, 98, 98, 100};
        // Flat 7x7: blur 102.04 on the row, 104.08 at the ends, whose mirrored window holds the
        // 200 twice.
        QTest::newRow("7 flat") << 7 << false << QList<int>{98, 99, 99, 249, 99, 99, 98};
        // Size 3 does not reach two pixels away: 1 2 1 gives 2 / 16 beside the middle.
        QTest::newRow("3 binomial") << 3 << true << QList<int>{100, 100, 94, 238, 94, 100, 100};
    }
    void largerSharpenSizes() {
        QFETCH(int, size);
        QFETCH(bool, weighted);
        QFETCH(QList<int>, expected);
        QList<int> values(49, 100);
        values[24] = 200;
        // Indices 21..27 are row 3 of the 7x7 picture, the row through the 200.
        QCOMPARE(grays(applied(gray8(7, values), sharpenOf(50, size, weighted))).mid(21, 7),
                 expected);
    }

    void despeckleRemovesSpecksAndKeepsEdges_data() {
        QTest::addColumn<QList<int>>("source");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("white speck on black")
            << QList<int>{0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0} << QList<int>(16, 0);
        QTest::newRow("black speck on gray")
            << QList<int>{90, 90, 90, 90, 90, 90, 90, 90, 90, 0, 90, 90, 90, 90, 90, 90}
            << QList<int>(16, 90);
        QTest::newRow("speck in a corner")
            << QList<int>{255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << QList<int>(16, 0);
        const QList<int> edge = {0, 0, 200, 200, 0, 0, 200, 200, 0, 0, 200, 200, 0, 0, 200, 200};
        // Each sample equals the ones above and below it, so no sample is strictly outside its
        // neighbours and the step survives.
        QTest::newRow("edge") << edge << edge;
        const QList<int> line = {0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("thin line") << line << line;
        // A speck on a ramp takes the median of its neighbourhood.
        QTest::newRow("speck on a ramp")
            << QList<int>{10, 20, 30, 40, 10, 20, 30, 40, 10, 250, 30, 40, 10, 20, 30, 40}
            << QList<int>{10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40};
    }
    void despeckleRemovesSpecksAndKeepsEdges() {
        QFETCH(QList<int>, source);
        QFETCH(QList<int>, expected);
        QCOMPARE(grays(applied(gray8(4, source), despeckle())), expected);
        // The same at 16 bits and in each colour channel.
        QList<int> wide;
        QList<QRgb> colours;
        for (int v : source) {
            // v * 257 is the 16-bit form of the same 8-bit value, so the expected 16-bit result is
            // expected[i] * 257.
            wide.append(v * 257);
            // Green is inverted, so a bright speck in red is a dark speck in green, and blue
            // halves the value. Each channel must be despeckled on its own.
            colours.append(qRgb(v, 255 - v, v / 2));
        }
        const Image result16 = applied(gray16(4, wide), despeckle());
        const Image resultColour = applied(rgb(4, colours), despeckle());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(int(result16.pixel64(i % 4, i / 4).red()), expected[i] * 257);
            QCOMPARE(resultColour.pixel(i % 4, i / 4).toRgba(),
                     qRgb(expected[i], 255 - expected[i], expected[i] / 2));
        }
    }

    // The models use the mirroring of Samples::at on 131x70 images and must agree with the real
    // filters in every sample.
    void longRowsMatchTheModels() {
        QList<int> wideGray;
        quint32 seed = 7;
        for (int i = 0; i < 131 * 70; ++i) {
            // A linear congruential step; seed >> 16 gives values across the whole 0..65535 range
            // for the 16-bit gray image.
            seed = seed * 1664525u + 1013904223u;
            wideGray.append(int(seed >> 16));
        }
        // 131 pixels: vector loops of every width plus a tail; 70 rows: two bands.
        const QList<Image> sources = {noise(131, 70, ImageType::Gray8), gray16(131, wideGray),
                                      noise(131, 70, ImageType::Gray16Alpha),
                                      noise(131, 70, ImageType::Rgb24),
                                      noise(131, 70, ImageType::Rgba32)};
        for (const Image& source : sources) {
            const ImageType type = source.type();
            const Samples in(source);
            // scale is 1 only for images of type Gray16Alpha; every other source here is compared
            // in 8-bit steps of 257.
            const int scale = type == ImageType::Gray16Alpha ? 1 : 257;
            // The fourth channel is checked only for Rgba32; for the other types only red, green
            // and blue are compared.
            const int channels = type == ImageType::Rgba32 ? 4 : 3;
            const Samples soft(applied(source, softenOf(50)));
            const Samples sharp(applied(source, sharpenOf(25)));
            const Samples clean(applied(source, despeckle()));
            const Samples gamma(applied(source, gammaOf(1.1)));
            const Samples reddish(applied(source, negative(Color{200, 30, 0, 255, -1})));
            const Samples inverted(applied(source, negative()));
            // The largest sample in the source depth: 255 for 8-bit, 65535 for 16-bit.
            const int max = 65535 / scale;
            for (int y = 0; y < in.height; ++y)
                for (int x = 0; x < in.width; ++x)
                    for (int c = 0; c < channels; ++c) {
                        const int v = in.at(x, y, c);
                        if (c == 3) {  // alpha
                            QCOMPARE(soft.at(x, y, c), v);
                            QCOMPARE(sharp.at(x, y, c), v);
                            QCOMPARE(clean.at(x, y, c), v);
                            QCOMPARE(gamma.at(x, y, c), v);
                            QCOMPARE(inverted.at(x, y, c), v);
                            continue;
                        }
                        // Soften 50 moves half way to the blur, and sharpen 25 is the same blend
                        // with percent -25, moving a quarter of the way away from it.
                        QCOMPARE(soft.at(x, y, c), modelBlend(in, x, y, c, 50, scale));
                        QCOMPARE(sharp.at(x, y, c), modelBlend(in, x, y, c, -25, scale));
                        QCOMPARE(clean.at(x, y, c), modelDespeckle(in, x, y, c));
                        // Gamma is modelled in source units: v / scale is the 8-bit or 16-bit
                        // value, raised to 1 / 1.1 and rounded to nearest.
                        const double g = max * std::pow(double(v / scale) / max, 1 / 1.1);
                        QCOMPARE(gamma.at(x, y, c), int(std::lround(g)) * scale);
                        // For 8-bit samples v = 257 * k, 65535 - v is 257 * (255 - k), so one
                        // formula fits both depths.
                        QCOMPARE(inverted.at(x, y, c), 65535 - v);
                        if (type != ImageType::Gray16Alpha) {
                            const int colour[3] = {200, 30, 0};
                            // Integer rounding to nearest in 8 bits: for c = 200 and an 8-bit
                            // value of 10, (49000 + 127) / 255 = 192.
                            const int expected =
                                (colour[c] * (255 - v / scale) + 127) / 255 * scale;
                            QCOMPARE(reddish.at(x, y, c), expected);
                        }
                    }
        }
    }

    // Every type, rows of every length up to past the vector widths and a few long ones,
    // one-pixel images, several bands on one and on two threads.
    void despeckleMatchesThePlainFilter_data() {
        // Three pictures times the seven types of kAllTypes give 21 rows, named by picture and by
        // the type's number.
        QTest::addColumn<int>("picture");
        QTest::addColumn<ImageType>("type");
        const char* const names[] = {"noise", "specks everywhere", "no specks"};
        for (int picture = 0; picture < 3; ++picture)
            for (ImageType type : kAllTypes)
                QTest::addRow("%s, type %d", names[picture], int(type)) << picture << type;
    }
    void despeckleMatchesThePlainFilter() {
        QFETCH(int, picture);
        QFETCH(ImageType, type);
        const Picture16 colour =
            std::array<Picture16, 3>{noisePicture, speckledPicture, noSpeckPicture}[size_t(picture)];
        QList<QSize> sizes;
        // Widths 1..67 cover short rows and every tail length around vector loops. The further
        // sizes add long rows, single-pixel and single-row images, and tall images with several
        // bands.
        for (int width = 1; width <= 67; ++width)
            sizes.append(QSize(width, 3));
        sizes << QSize(257, 3) << QSize(300, 3) << QSize(1100, 3) << QSize(1, 1) << QSize(67, 1)
              << QSize(1, 130) << QSize(5, 130) << QSize(257, 130);
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        for (int threadCount : {1, 2}) {
            pool->setMaxThreadCount(threadCount);
            for (const QSize& size : sizes) {
                const Image source = despecklePicture(colour, size.width(), size.height(), type);
                const Image result = applied(source, despeckle());
                // Palette and 1-bit sources come out expanded, so the plain filter runs on the
                // source converted to the result's type. Both sides then start from the same
                // samples.
                const Image working = convertImageType(source, result.type()).value();
                const Image expected(plainDespeckle(working), result.type());
                QVERIFY2(samples(result) == samples(expected),
                         qPrintable(QStringLiteral("%1x%2, %3 threads")
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(threadCount)));
                // The pictures are what they say: specks on the lattice, none on the columns
                // (palettes are dithered, which may make some).
                const bool exact = type != ImageType::Mono && type != ImageType::Colormapped &&
                                   type != ImageType::ColormappedAlpha;
                // Below 3x3 the lattice may hold a speck whose mirrored neighbours include itself,
                // so a change is asserted only for larger pictures.
                if (exact && picture == 1 && size.width() >= 3 && size.height() >= 3)
                    QVERIFY(samples(result) != samples(working));
                // For non-palette types the column picture must come through untouched.
                if (exact && picture == 2)
                    QCOMPARE(samples(result), samples(working));
            }
        }
        pool->setMaxThreadCount(threads);
    }

    // Each quick operation, on a palette, a 16-bit gray and an RGB image, must change the image
    // and add exactly one undo step with its description. Undo must then restore both the type and
    // every sample.
    void eachOperationIsOneUndoStep() {
        const QMap<QString, QString> descriptions = {
            {QStringLiteral("gamma 1.1"), "Gamma"},      {QStringLiteral("gamma 0.9"), "Gamma"},
            {QStringLiteral("sharpen"), "Sharpen"},      {QStringLiteral("soften"), "Soften"},
            {QStringLiteral("despeckle"), "Despeckle"},  {QStringLiteral("negative"), "Negative"},
            {QStringLiteral("negative red"), "Negative"}};
        const QMap<QString, Operation> operations = quickOperations();
        for (auto it = operations.begin(); it != operations.end(); ++it) {
            for (ImageType type :
                 {ImageType::Colormapped, ImageType::Gray16Alpha, ImageType::Rgb24}) {
                ImagingObject object;
                const Image source = noise(9, 9, type);
                object.images().add(source, 0, QStringLiteral("no undo"));
                QVERIFY(it.value()(object.filters()).ok());
                QVERIFY(object.image().isChanged());
                QVERIFY(samples(object.image()) != samples(source));
                QCOMPARE(object.undoCount(), 1);
                QCOMPARE(object.undoDescription(0), descriptions.value(it.key()));
                QVERIFY(object.Undo());
                // The palette source is expanded by sharpen, soften and despeckle, so a matching
                // type shows that undo restores the original image and not just the samples.
                QCOMPARE(object.image().type(), type);
                QCOMPARE(samples(object.image()), samples(source));
            }
        }
        // "no undo" records nothing.
        ImagingObject object;
        object.images().add(noise(4, 4, ImageType::Rgb24), 0, QStringLiteral("no undo"));
        QVERIFY(object.filters().gamma(1.1, QStringLiteral("no undo")).ok());
        QCOMPARE(object.undoCount(), 0);
    }

    void cancelLeavesTheImageUnchanged() {
        const QMap<QString, Operation> operations = quickOperations();
        for (auto it = operations.begin(); it != operations.end(); ++it) {
            ImagingObject object;
            // Tall enough for several bands, so progress is reported between them.
            const Image source = noise(16, 700, ImageType::Rgb24);
            object.images().add(source, 0, QStringLiteral("no undo"));
            QList<int> reported;
            object.setProgressCallback([&](int percent, const QString&, bool& cancel) {
                reported.append(percent);
                // The first report with percent 0 lets the operation go on; the next one, above 0,
                // asks it to cancel.
                cancel = percent > 0;
            });
            const Status status = it.value()(object.filters());
            QVERIFY(!status.ok());
            QCOMPARE(status.error().number, imaging_errors::kCancelled);
            // At least two reports, with the second strictly between 0 and 100, show that
            // cancellation came part way through the work.
            QVERIFY2(reported.size() >= 2 && reported[1] > 0 && reported[1] < 100,
                     qPrintable(it.key()));
            // After a cancel the object must still hold the source's own pixel data, and no undo
            // step may be recorded.
            QVERIFY(object.image().sharesPixelsWith(source));
            QCOMPARE(object.undoCount(), 0);
        }
    }

    // Each quick operation must give the same samples on one and on two pool threads, and must
    // actually change the image, so that a result which skipped the work cannot pass.
    void sameResultWithOneAndTwoThreads() {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        const QMap<QString, Operation> operations = quickOperations();
        for (ImageType type : {ImageType::Gray8, ImageType::Gray16Alpha, ImageType::Rgba32}) {
            // Several bands of rows, so both threads get work.
            const Image source = noise(37, 300, type);
            for (auto it = operations.begin(); it != operations.end(); ++it) {
                pool->setMaxThreadCount(1);
                const Image single = applied(source, it.value());
                pool->setMaxThreadCount(2);
                const Image two = applied(source, it.value());
                QVERIFY2(samples(single) == samples(two), qPrintable(it.key()));
                QVERIFY(samples(single) != samples(source));
            }
        }
        pool->setMaxThreadCount(threads);
    }
};

// Creates a QCoreApplication without a GUI and runs every test slot; the .moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestImagingFilters)
#include "test_imaging_filters.moc"
