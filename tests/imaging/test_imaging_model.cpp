/*
 * Tests the image model. Image::fromQImage must pick a type code, a bit depth and a colour count
 * from a QImage's format and content. The tests also cover pixel access through pixel and pixel64,
 * conversion between every pair of type codes with convertImageType, size checks in
 * checkImageSize, and buffer reuse in the shared PixelMemory. redAndGray gives each conversion the
 * same two-pixel source, pure red and a half-transparent gray of 200, so the expected colours can
 * be worked out by hand. Every converted result must also be stored in a QImage format that
 * isStorageFormat accepts for its type.
 */
#include "imaging/Image.h"
#include "imaging/ImageLimits.h"
#include "imaging/PixelMemory.h"
#include "imaging/TypeConversion.h"

#include <QtTest>

using namespace quarzo;

namespace {

// A 2 x 1 image: pure red, then a gray of 200, in the storage of `type`.
Image redAndGray(ImageType type) {
    // The source always starts as 32-bit RGBA and reaches the wanted type through
    // convertImageType. For types below RGBA, the pixels already carry what that first conversion
    // lost.
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(255, 0, 0, 255));
    argb.setPixel(1, 0, qRgba(200, 200, 200, 128));
    Result<Image> converted = convertImageType(Image(argb, ImageType::Rgba32), type);
    return converted.value();
}

// Builds a one-row Grayscale16 picture by writing the words straight into the scanline, so each
// 16-bit value is stored exactly as given.
QImage gray16(std::initializer_list<quint16> values) {
    QImage image(int(values.size()), 1, QImage::Format_Grayscale16);
    int x = 0;
    for (quint16 v : values)
        reinterpret_cast<quint16*>(image.scanLine(0))[x++] = v;
    return image;
}

}  // namespace

class TestImagingModel : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void typeFollowsPixels_data() {
        QTest::addColumn<QImage>("pixels");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::addColumn<qint64>("colours");

        // Two colour-table entries make a 1-bit image whose colour count is 2.
        QImage mono(3, 3, QImage::Format_MonoLSB);
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        QImage palette(3, 3, QImage::Format_Indexed8);
        palette.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)});
        // The colour table has only two entries, and one of them has alpha 0. The row expects type
        // 2 with a colour count of 2, following the table size rather than the pixels.
        QImage paletteAlpha(3, 3, QImage::Format_Indexed8);
        paletteAlpha.setColorTable({qRgba(1, 2, 3, 0), qRgb(4, 5, 6)});
        // These RGBA64 pictures are gray in every pixel, and the rows expect them to become type
        // 4, 16-bit gray, whether or not alpha is present. An RGBA64 pixel with distinct channels
        // instead becomes 32-bit type 6.
        QImage grayAlpha64(2, 1, QImage::Format_RGBA64);
        grayAlpha64.setPixelColor(0, 0, QColor::fromRgba64(1000, 1000, 1000, 500));
        grayAlpha64.setPixelColor(1, 0, QColor::fromRgba64(7, 7, 7, 65535));
        QImage opaqueGray64(1, 1, QImage::Format_RGBX64);
        opaqueGray64.setPixelColor(0, 0, QColor::fromRgba64(4095, 4095, 4095));
        QImage colour64(1, 1, QImage::Format_RGBA64);
        colour64.setPixelColor(0, 0, QColor::fromRgba64(1, 2, 3, 4));

        // The columns are the picture, the expected type code, the bits per pixel and the colour
        // count. Gray 8 counts 256 colours, 16-bit gray counts 65536, and the RGB types count 2^24
        // = 16777216.
        QTest::newRow("mono") << mono << 0 << 1 << qint64(2);
        QTest::newRow("palette") << palette << 1 << 8 << qint64(3);
        QTest::newRow("palette with alpha") << paletteAlpha << 2 << 8 << qint64(2);
        QTest::newRow("gray 8") << QImage(2, 2, QImage::Format_Grayscale8) << 3 << 8 << qint64(256);
        QTest::newRow("gray 16") << gray16({1, 2}) << 4 << 16 << qint64(65536);
        QTest::newRow("gray 16 alpha") << grayAlpha64 << 4 << 16 << qint64(65536);
        QTest::newRow("gray 16 opaque as RGBX64") << opaqueGray64 << 4 << 16 << qint64(65536);
        QTest::newRow("RGB888") << QImage(2, 2, QImage::Format_RGB888) << 5 << 24
                                << qint64(16777216);
        QTest::newRow("premultiplied")
            << QImage(2, 2, QImage::Format_ARGB32_Premultiplied) << 6 << 32 << qint64(16777216);
        QTest::newRow("colour 16 becomes 8 bits") << colour64 << 6 << 32 << qint64(16777216);
    }
    void typeFollowsPixels() {
        QFETCH(QImage, pixels);
        QFETCH(int, type);
        QFETCH(int, bitsPerPixel);
        QFETCH(qint64, colours);
        // The type is chosen from the QImage alone: its format, and for RGBA64 whether its pixels
        // are gray.
        const Image image = Image::fromQImage(pixels);
        QCOMPARE(image.typeCode(), type);
        QCOMPARE(image.bitsPerPixel(), bitsPerPixel);
        QCOMPARE(image.colorCount(), colours);
        // Whatever the source format was, the stored pixels must end up in a format that
        // isStorageFormat accepts for the chosen type.
        QVERIFY(isStorageFormat(image.type(), image.pixels().format()));
        QCOMPARE(image.width(), pixels.width());
    }

    // A gray RGBA64 picture with partial alpha keeps its exact 16-bit samples and alpha behind
    // pixel64. pixel gives an 8-bit view of the same data.
    void grayAlpha16KeepsSamples() {
        QImage source(2, 1, QImage::Format_RGBA64);
        source.setPixelColor(0, 0, QColor::fromRgba64(1000, 1000, 1000, 500));
        source.setPixelColor(1, 0, QColor::fromRgba64(4095, 4095, 4095, 65535));
        const Image image = Image::fromQImage(source);
        QVERIFY(image.hasAlpha());
        QCOMPARE(image.pixel64(0, 0), QRgba64::fromRgba64(1000, 1000, 1000, 500));
        QCOMPARE(image.pixel64(1, 0).red(), quint16(4095));
        QCOMPARE(image.pixel(1, 0).red, 16);  // 4095 / 257 = 15.9
    }

    // pixel on a palette image returns the entry's colour with the entry index as the last field.
    // Pixel 0 points at entry 1, which gives (40, 50, 60, 70) and index 1. x = 2 lies outside the
    // 2-pixel row and gives all zeros with index -1.
    void pixelAndPalette() {
        QImage palette(2, 1, QImage::Format_Indexed8);
        palette.setColorTable({qRgb(10, 20, 30), qRgba(40, 50, 60, 70)});
        palette.setPixel(0, 0, 1);
        palette.setPixel(1, 0, 0);
        const Image image = Image::fromQImage(palette);
        QCOMPARE(image.pixel(0, 0), (Color{40, 50, 60, 70, 1}));
        QCOMPARE(image.pixel(1, 0).packed(), packBgr(10, 20, 30));
        QCOMPARE(image.palette().size(), 2);
        QCOMPARE(image.palette()[1].alpha, 70);
        QCOMPARE(image.pixel(2, 0), (Color{0, 0, 0, 0, -1}));
    }

    // Expected values: red luma 0.299 * 255 = 76.2 -> 76; gray 200 stays 200; alpha 128.
    void convertBetweenTypes_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<Color>("first");
        QTest::addColumn<Color>("second");
        const Color red{255, 0, 0, 255, -1};
        const Color gray{200, 200, 200, 128, -1};
        const Color grayOpaque{200, 200, 200, 255, -1};
        const Color redLuma{76, 76, 76, 255, -1};
        // Types without alpha expect the gray's alpha of 128 to become 255. Red turned to gray
        // becomes its luma, 76.
        QTest::newRow("RGBA to RGB drops alpha") << 6 << 5 << red << grayOpaque;
        QTest::newRow("RGBA to gray 8") << 6 << 3 << redLuma << grayOpaque;
        QTest::newRow("RGBA to gray 16 keeps alpha") << 6 << 4 << redLuma << gray;
        // The palette types list red as entry 0 and the gray as entry 1, in pixel order.
        QTest::newRow("RGBA to palette with alpha")
            << 6 << 2 << Color{255, 0, 0, 255, 0} << Color{200, 200, 200, 128, 1};
        QTest::newRow("RGBA to palette")
            << 6 << 1 << Color{255, 0, 0, 255, 0} << Color{200, 200, 200, 255, 1};
        // At 1 bit, red maps to black at entry 0 and the gray of 200 maps to white at entry 1.
        QTest::newRow("RGBA to 1 bit")
            << 6 << 0 << Color{0, 0, 0, 255, 0} << Color{255, 255, 255, 255, 1};
        // Sources below RGBA are themselves conversions of redAndGray. So gray sources already
        // hold red as luma 76, and the palette source has already lost the gray's alpha, which is
        // why palette to RGB expects an opaque gray.
        QTest::newRow("gray 16 with alpha to RGBA") << 4 << 6 << redLuma << gray;
        QTest::newRow("gray 8 to gray 16") << 3 << 4 << redLuma << grayOpaque;
        QTest::newRow("palette to RGB") << 1 << 5 << red << grayOpaque;
    }
    void convertBetweenTypes() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(Color, first);
        QFETCH(Color, second);
        const Image source = redAndGray(ImageType(from));
        Result<Image> converted = convertImageType(source, ImageType(to));
        QVERIFY(converted.ok());
        QCOMPARE(converted->typeCode(), to);
        QVERIFY(isStorageFormat(converted->type(), converted->pixels().format()));
        QCOMPARE(converted->pixel(0, 0), first);
        QCOMPARE(converted->pixel(1, 0), second);
    }

    // All pairs of type codes, each type to itself included, must convert without error and keep
    // the 2-pixel width in a valid storage format.
    void everyTypeConvertsToEveryType() {
        for (int from = 0; from < kImageTypeCount; ++from) {
            for (int to = 0; to < kImageTypeCount; ++to) {
                const Image source = redAndGray(ImageType(from));
                Result<Image> converted = convertImageType(source, ImageType(to));
                QVERIFY2(converted.ok(), qPrintable(QStringLiteral("%1 -> %2").arg(from).arg(to)));
                QCOMPARE(converted->typeCode(), to);
                QCOMPARE(converted->width(), 2);
                QVERIFY(isStorageFormat(converted->type(), converted->pixels().format()));
            }
        }
    }

    void sixteenBitGrayIsExactThroughSixteenBitTypes() {
        // The words 0, 1, 4095 and 65535 cover both ends of the range and two values that an 8-bit
        // type cannot hold.
        Image source(gray16({0, 1, 4095, 65535}), ImageType::Gray16Alpha);
        Result<Image> toRgba = convertImageType(source, ImageType::Rgba32);
        QVERIFY(toRgba.ok());
        // Conversion to 8 bits rounds: 4095 / 257 = 15.93 -> 16.
        QCOMPARE(toRgba->pixel(2, 0).red, 16);
        // The sample keeps 16 bits while the type does.
        source.setName(QStringLiteral("sensor"));
        // Converting to the type the image already has gives back the same pixel buffer and name.
        // The 16-bit samples, 1 included, are untouched.
        Result<Image> same = convertImageType(source, ImageType::Gray16Alpha);
        QVERIFY(same->sharesPixelsWith(source));
        QCOMPARE(same->name(), QStringLiteral("sensor"));
        QCOMPARE(same->pixel64(2, 0).red(), quint16(4095));
        QCOMPARE(same->pixel64(1, 0).red(), quint16(1));
    }

    void conversionIsCancellable() {
        // 4096 rows give the conversion more than one point at which it could report progress.
        QImage big(64, 4096, QImage::Format_RGB32);
        big.fill(qRgb(1, 2, 3));
        const Image source(big, ImageType::Rgb24);
        int calls = 0;
        ProgressReporter progress(
            [&](int percent, const QString&, bool& cancel) {
                ++calls;
                // Cancel is set on any report above 0, and the count must be 1. So the conversion
                // must not report at 0 first: it stops at its first report, which is already above
                // 0, and fails with an error that errors::isIgnored accepts.
                cancel = percent > 0;
            },
            QStringLiteral("Convert"));
        Result<Image> converted = convertImageType(source, ImageType::Gray8, &progress);
        QVERIFY(!converted.ok());
        QVERIFY(errors::isIgnored(converted.error()));
        QCOMPARE(calls, 1);
    }

    void sizeLimits_data() {
        // The rows expect each side to be between 1 and 65535. They also expect width * height *
        // depth / 8 bytes to be at most 1 GiB: 32768 * 8192 * 4 = 2^30 bytes passes, and one more
        // row fails.
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one pixel") << qint64(1) << qint64(1) << 32 << true;
        QTest::newRow("zero width") << qint64(0) << qint64(5) << 8 << false;
        QTest::newRow("negative") << qint64(5) << qint64(-1) << 8 << false;
        QTest::newRow("widest side") << qint64(65535) << qint64(1) << 64 << true;
        QTest::newRow("side too long") << qint64(65536) << qint64(1) << 8 << false;
        QTest::newRow("1 GiB exactly") << qint64(32768) << qint64(8192) << 32 << true;
        QTest::newRow("over 1 GiB") << qint64(32768) << qint64(8193) << 32 << false;
    }
    void sizeLimits() {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(int, depth);
        QFETCH(bool, accepted);
        // 321 is the error number a refusal must carry, along with a non-empty description.
        const Status status = checkImageSize(width, height, depth, 321, QStringLiteral("test"));
        QCOMPARE(status.ok(), accepted);
        if (!accepted) {
            QCOMPARE(status.error().number, qint64(321));
            QVERIFY(!status.error().description.isEmpty());
        }
    }

    void largeBuffersAreReused() {
        // PixelMemory is one shared instance. The test frees a 4 MiB buffer and expects the next
        // request of the same size to get the same bytes back, even in another 32-bit format.
        PixelMemory& memory = PixelMemory::instance();
        const void* first;
        {
            QImage image = memory.createImage(1024, 1024, QImage::Format_RGB32);
            QVERIFY(!image.isNull());
            // 1024 pixels at 4 bytes each gives 4096 bytes per row, with no padding.
            QCOMPARE(image.bytesPerLine(), 4096);
            image.fill(0xFF123456u);
            // Only the address is kept. The image goes out of scope at the closing brace, which
            // frees its buffer for reuse.
            first = image.constBits();
        }
        const auto before = memory.statistics();
        QImage again = memory.createImage(1024, 1024, QImage::Format_ARGB32);
        QCOMPARE(static_cast<const void*>(again.constBits()), first);
        QCOMPARE(memory.statistics().reuses, before.reuses + 1);
        // Small images come from QImage itself.
        QImage small = memory.createImage(16, 16, QImage::Format_RGB32);
        // The count stays at one reuse, because the 16 x 16 request did not come from the pool.
        QCOMPARE(memory.statistics().reuses, before.reuses + 1);
        QVERIFY(!small.isNull());
    }
};

QTEST_GUILESS_MAIN(TestImagingModel)
#include "test_imaging_model.moc"
