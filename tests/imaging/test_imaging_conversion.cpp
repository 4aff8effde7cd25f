/*
 * Checks that the default route of RowConverter writes, row by row, the same pixel bytes as its
 * generic route, for nine source storage kinds against five target formats. It also checks the
 * file-order byte kernels against Qt's own convertToFormat, and convertImageType against exact
 * palettes and hand-computed gray values. sourceImage builds deterministic pseudo-random images
 * per Source kind, and sameAsGenericPath runs both converters over every row and reports the first
 * differing byte. The data functions pair each source with each target. Widths from 1 to 67, plus
 * 257 and 1001, reach the short tails of the row loops.
 */
#include "imaging/conversion/ByteOrderKernels.h"
#include "imaging/conversion/RowConverter.h"
#include "imaging/Image.h"
#include "imaging/TypeConversion.h"

#include <QtTest>

#include <cstring>
#include <vector>

using namespace quarzo;
using conversion::RowConverter;

namespace {

// Mixes the coordinates and the seed into 32 bits by multiplying and xor-shifting. It is a pure
// function, so every run builds the same images and a failure can be reproduced.
quint32 hashOf(int x, int y, quint32 seed) {
    quint32 h = quint32(x) * 2654435761u ^ quint32(y) * 2246822519u ^ seed * 3266489917u;
    h ^= h >> 13;
    h *= 3266489917u;
    h ^= h >> 16;
    return h;
}

// Besides naming the storage format, each value is also the seed that fill passes to hashOf, so
// every kind gets its own bytes.
enum class Source {
    Mono,
    Palette,
    ShortPaletteWithAlpha,  // indices past the end of the table, some entries transparent
    Gray8,
    Gray16,
    Gray16Alpha,
    Colour64,  // RGBA64 whose channels differ
    Rgb32,     // with junk in the unused top byte
    Argb32,
};

// Pseudo-random pixels in the storage format a source stands for, the same on every run.
QImage sourceImage(Source kind, int width, int height) {
    // Writes every byte of each scanline, padding included, from the hash. Whatever the format
    // reads there, such as 1-bit indices, palette indices, gray samples, channel bytes or the
    // unused top byte of RGB32, is therefore pseudo-random.
    const auto fill = [&](QImage::Format format) {
        QImage image(width, height, format);
        for (int y = 0; y < height; ++y) {
            uchar* row = image.scanLine(y);
            for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
                row[i] = uchar(hashOf(int(i), y, quint32(kind)));
        }
        return image;
    };
    QImage image;
    switch (kind) {
        case Source::Mono:
            image = fill(QImage::Format_Mono);
            // The second entry has alpha 77, so converting a 1-bit image has to carry a partly
            // transparent colour from the table.
            image.setColorTable({qRgb(10, 200, 30), qRgba(250, 5, 128, 77)});
            break;
        case Source::Palette: {
            image = fill(QImage::Format_Indexed8);
            QList<QRgb> table;
            for (int i = 0; i < 256; ++i)
                table.append(hashOf(i, 0, 99) | 0xFF000000u);
            image.setColorTable(table);
            break;
        }
        case Source::ShortPaletteWithAlpha: {
            image = fill(QImage::Format_Indexed8);
            QList<QRgb> table;
            // Only 40 entries, while fill writes indices up to 255, so most pixels index past the
            // table. The entries keep the hash's top byte, so their alpha varies.
            for (int i = 0; i < 40; ++i)
                table.append(hashOf(i, 1, 99));
            image.setColorTable(table);
            break;
        }
        case Source::Gray8:
            image = fill(QImage::Format_Grayscale8);
            break;
        case Source::Gray16:
            image = fill(QImage::Format_Grayscale16);
            break;
        case Source::Gray16Alpha:
            // After filling, red is copied into green and blue, which leaves a gray RGBA64 pixel
            // with a varying alpha.
            image = fill(QImage::Format_RGBA64);
            for (int y = 0; y < height; ++y) {
                auto* p = reinterpret_cast<QRgba64*>(image.scanLine(y));
                for (int x = 0; x < width; ++x)
                    p[x] = QRgba64::fromRgba64(p[x].red(), p[x].red(), p[x].red(), p[x].alpha());
            }
            break;
        case Source::Colour64:
            image = fill(QImage::Format_RGBA64);
            break;
        case Source::Rgb32:
            image = fill(QImage::Format_RGB32);
            break;
        case Source::Argb32:
            image = fill(QImage::Format_ARGB32);
            break;
    }
    return image;
}

// Converts every row both ways and compares the bytes of the pixels (not the row padding).
bool sameAsGenericPath(const QImage& source, QImage::Format target, QString* where) {
    // The first converter uses the default route and the second is forced onto Route::Generic,
    // which serves as the reference.
    const RowConverter fast(source, target);
    const RowConverter generic(source, target, RowConverter::Route::Generic);
    // Only the pixel bytes of one target row are compared, never any padding. For example, width
    // 67 to RGBA64 gives 67 × 8 = 536 bytes. Every target in kDirectTargets has a whole number of
    // bytes per pixel.
    const std::size_t bytes =
        std::size_t(source.width()) * std::size_t(QImage::toPixelFormat(target).bitsPerPixel() / 8);
    // The two buffers start with different bytes, so a byte that either path leaves unwritten
    // makes memcmp fail. The 8 extra bytes after the row act as a guard.
    std::vector<uchar> a(bytes + 8, 0xAB);
    std::vector<uchar> b(bytes + 8, 0xCD);
    // Both converters share one scratch vector, reused across rows, so neither may rely on what
    // the other left in it.
    std::vector<QRgba64> scratch;
    for (int y = 0; y < source.height(); ++y) {
        fast.convertRow(y, a.data(), scratch);
        generic.convertRow(y, b.data(), scratch);
        if (std::memcmp(a.data(), b.data(), bytes) != 0) {
            // Finds the first differing byte only, for the message, then stops.
            for (std::size_t i = 0; i < bytes; ++i)
                if (a[i] != b[i]) {
                    *where = QStringLiteral("width %1, row %2, byte %3: %4 instead of %5")
                                 .arg(source.width())
                                 .arg(y)
                                 .arg(i)
                                 .arg(a[i])
                                 .arg(b[i]);
                    break;
                }
            return false;
        }
        // Only the first guard byte after the default route's row is checked for an overrun.
        if (a[bytes] != 0xAB) {
            *where = QStringLiteral("width %1: written past the row").arg(source.width());
            return false;
        }
    }
    return true;
}

// The order here must match targetNames in rowsMatchGenericPath_data, which names the rows by
// index.
const QList<QImage::Format> kDirectTargets = {QImage::Format_Grayscale8, QImage::Format_Grayscale16,
                                              QImage::Format_RGBA64, QImage::Format_RGB32,
                                              QImage::Format_ARGB32};

}  // namespace

// Registers Source with the meta-type system so that QTest::addColumn<Source> and QFETCH can carry
// it.
Q_DECLARE_METATYPE(Source)

class TestImagingConversion : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Adds one row for every source paired with every target: 9 × 5 = 45 rows.
    void rowsMatchGenericPath_data() {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QImage::Format>("target");
        const QList<std::pair<Source, const char*>> sources = {
            {Source::Mono, "mono"},
            {Source::Palette, "palette"},
            {Source::ShortPaletteWithAlpha, "short palette with alpha"},
            {Source::Gray8, "gray 8"},
            {Source::Gray16, "gray 16"},
            {Source::Gray16Alpha, "gray 16 alpha"},
            {Source::Colour64, "colour 64"},
            {Source::Rgb32, "RGB32"},
            {Source::Argb32, "ARGB32"},
        };
        // The names are in the same order as kDirectTargets, so RGBA64 appears as "gray 16 alpha".
        const QList<const char*> targetNames = {"gray 8", "gray 16", "gray 16 alpha", "RGB32",
                                                "ARGB32"};
        for (const auto& [source, name] : sources)
            for (int t = 0; t < kDirectTargets.size(); ++t)
                QTest::addRow("%s to %s", name, targetNames[t]) << source << kDirectTargets[t];
    }
    // Odd widths reach every tail of the vector loops; one pixel is the smallest image.
    void rowsMatchGenericPath() {
        QFETCH(Source, source);
        QFETCH(QImage::Format, target);
        QList<int> widths;
        for (int w = 1; w <= 67; ++w)
            widths.append(w);
        widths << 257 << 1001;
        for (int width : widths) {
            // Three rows per width give each row different bytes, since the hash takes y. Width 1
            // gets a single 1 × 1 image.
            const QImage image = sourceImage(source, width, width == 1 ? 1 : 3);
            QString where;
            QVERIFY2(sameAsGenericPath(image, target, &where), qPrintable(where));
        }
    }

    // Every 8-bit colour, to gray of 8 and 16 bits.
    void everyColourToGrayMatchesGenericPath() {
        // x fills the low 12 bits and y the next 12 bits, so each of the 2^24 opaque colours
        // occurs exactly once. For example, y 1 and x 2 give 0xFF001002.
        QImage image(4096, 4096, QImage::Format_RGB32);
        for (int y = 0; y < 4096; ++y) {
            auto* p = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < 4096; ++x)
                p[x] = 0xFF000000u | quint32(y) << 12 | quint32(x);
        }
        QString where;
        QVERIFY2(sameAsGenericPath(image, QImage::Format_Grayscale8, &where), qPrintable(where));
        QVERIFY2(sameAsGenericPath(image, QImage::Format_Grayscale16, &where), qPrintable(where));
    }

    // Every 16-bit sample, to 8 bits through gray and through each colour channel.
    void every16BitSampleMatchesGenericPath() {
        // A single row of 65536 pixels holds every 16-bit value once in the gray image.
        QImage gray(65536, 1, QImage::Format_Grayscale16);
        QImage colour(65536, 1, QImage::Format_RGBA64);
        auto* g = reinterpret_cast<quint16*>(gray.scanLine(0));
        auto* c = reinterpret_cast<QRgba64*>(colour.scanLine(0));
        for (int v = 0; v < 65536; ++v) {
            // Green runs backwards. Blue is v × 7 and alpha v × 13, truncated to 16 bits, and
            // since both factors are odd, each of those channels also takes every 16-bit value
            // exactly once.
            g[v] = quint16(v);
            c[v] = QRgba64::fromRgba64(quint16(v), quint16(65535 - v), quint16(v * 7),
                                       quint16(v * 13));
        }
        for (QImage::Format target : kDirectTargets) {
            QString where;
            QVERIFY2(sameAsGenericPath(gray, target, &where), qPrintable(where));
            QVERIFY2(sameAsGenericPath(colour, target, &where), qPrintable(where));
        }
    }

    // File-order bytes into QImage's pixels, checked against Qt's own conversion, with a
    // guard byte after the row that must stay.
    void fileOrderRowsMatchQt_data() {
        QTest::addColumn<bool>("withAlpha");
        QTest::newRow("RGB") << false;
        QTest::newRow("RGBA") << true;
    }
    void fileOrderRowsMatchQt() {
        QFETCH(bool, withAlpha);
        // RGB888 goes to RGB32 through rgbBytesToRgb32, and RGBA8888 goes to ARGB32 through
        // rgbaBytesToArgb32. Qt's convertToFormat gives the expected bytes.
        const QImage::Format from = withAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
        const QImage::Format to = withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        const auto kernel = withAlpha ? conversion::rgbaBytesToArgb32 : conversion::rgbBytesToRgb32;
        QList<int> widths;
        for (int w = 1; w <= 67; ++w)
            widths.append(w);
        widths << 257 << 1001;
        for (int width : widths) {
            QImage source(width, 2, from);
            for (int y = 0; y < 2; ++y)
                for (qsizetype i = 0; i < source.bytesPerLine(); ++i)
                    source.scanLine(y)[i] = uchar(hashOf(int(i), y + width, 5));
            const QImage expected = source.convertToFormat(to);
            // Four bytes per output pixel plus one guard byte at the end.
            std::vector<uchar> row(std::size_t(width) * 4 + 1);
            for (int y = 0; y < 2; ++y) {
                // The guard is set again before each row, so an overrun on the second row is
                // caught as well.
                row.back() = 0xA5;
                kernel(source.constScanLine(y), row.data(), width);
                // Compares the row without its guard byte, which is checked separately below.
                QVERIFY2(std::memcmp(row.data(), expected.constScanLine(y), row.size() - 1) == 0,
                         qPrintable(QStringLiteral("width %1, row %2").arg(width).arg(y)));
                QCOMPARE(row.back(), uchar(0xA5));
            }
        }
    }

    // A picture of 256 colours, in runs and scattered (more than enough to crowd any lookup),
    // becomes a palette of those colours in the order they first appear, each pixel indexing its
    // own colour; alpha kept or made opaque.
    void twoHundredFiftySixColoursMakeAnExactPalette_data() {
        QTest::addColumn<ImageType>("target");
        QTest::newRow("opaque palette") << ImageType::Colormapped;
        QTest::newRow("palette with alpha") << ImageType::ColormappedAlpha;
    }
    void twoHundredFiftySixColoursMakeAnExactPalette() {
        QFETCH(ImageType, target);
        const bool keepAlpha = target == ImageType::ColormappedAlpha;
        QList<QRgb> colours;
        for (int i = 0; i < 256; ++i)
            colours.append(hashOf(i, 7, 3));
        QImage pixels(97, 61, QImage::Format_ARGB32);
        QList<QRgb> firstSeen;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                // x / 3 makes runs of three equal pixels, and the steps of 7 per run and 13 per
                // row scatter the colours. For example, row 0 has index 0 at x 0–2 and index 7 at
                // x 3–5, and row 1 starts at index 13.
                const QRgb c = colours[(x / 3 * 7 + y * 13) % 256];
                pixels.setPixel(x, y, c);
                // When alpha is not kept, the expected palette entry is the colour made opaque.
                const QRgb kept = keepAlpha ? c : c | 0xFF000000u;
                // Records distinct expected colours in row-major order of first appearance, the
                // order the palette must follow.
                if (!firstSeen.contains(kept))
                    firstSeen.append(kept);
            }
        // Confirms the premise: all 256 colours occur and stay distinct even after being made
        // opaque.
        QCOMPARE(firstSeen.size(), 256);
        const Result<Image> converted = convertImageType(Image(pixels, ImageType::Rgba32), target);
        QVERIFY(converted.ok());
        const QImage& palette = converted->pixels();
        QCOMPARE(palette.format(), QImage::Format_Indexed8);
        // The table must equal the first-seen list exactly: same 256 entries, same order.
        QCOMPARE(palette.colorTable(), firstSeen);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb c = pixels.pixel(x, y);
                // Each pixel's index must lead back to its own colour, made opaque when alpha is
                // dropped.
                QCOMPARE(palette.colorTable()[palette.pixelIndex(x, y)],
                         keepAlpha ? c : c | 0xFF000000u);
            }
    }

    // Hand-computed values through the whole conversion: BT.601 luma, 16 bits to 8 rounded.
    void knownValues_data() {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("gray8");
        QTest::addColumn<int>("gray16");
        // 0.299 * 255 = 76.245; 0.299 * 65535 = 19594.97; 0.587 * 65535 = 38469.05.
        QTest::newRow("red") << qRgb(255, 0, 0) << 76 << 19595;
        // 0.587 × 255 = 149.685 rounds to 150.
        QTest::newRow("green") << qRgb(0, 255, 0) << 150 << 38469;
        // 0.114 × 255 = 29.07 gives 29, and 0.114 × 65535 = 7470.99 gives 7471.
        QTest::newRow("blue") << qRgb(0, 0, 255) << 29 << 7471;
        // The three weights sum to one, so white stays at the top of each range.
        QTest::newRow("white") << qRgb(255, 255, 255) << 255 << 65535;
        // One step in 8 bits is 257 in 16 bits, since 65535 / 255 = 257.
        QTest::newRow("gray 1") << qRgb(1, 1, 1) << 1 << 257;
    }
    void knownValues() {
        QFETCH(QRgb, colour);
        QFETCH(int, gray8);
        QFETCH(int, gray16);
        QImage pixels(1, 1, QImage::Format_RGB32);
        pixels.setPixel(0, 0, colour);
        // An RGB32 image wrapped as Rgb24 is the source of both conversions.
        const Image source(pixels, ImageType::Rgb24);
        Result<Image> eight = convertImageType(source, ImageType::Gray8);
        QVERIFY(eight.ok());
        QCOMPARE(int(eight->pixels().constScanLine(0)[0]), gray8);
        Result<Image> sixteen = convertImageType(source, ImageType::Gray16Alpha);
        QVERIFY(sixteen.ok());
        // Reads the first 16-bit word of the row as the gray sample.
        QCOMPARE(int(reinterpret_cast<const quint16*>(sixteen->pixels().constScanLine(0))[0]),
                 gray16);
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestImagingConversion)
#include "test_imaging_conversion.moc"
