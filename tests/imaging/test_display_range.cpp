// How 16-bit gray is shown: through the image's own display range, never changing its samples.
#include "imaging/conversion/DisplayRange.h"
#include "support/Radiographs.h"

#include <QtTest>

#include <algorithm>
#include <vector>

using namespace quarzo;
using quarzo::testing::grayPoint;
using quarzo::testing::twelveBitRadiograph;

class TestDisplayRange : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void rangeOfTheData_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("tolerance");
        // Continuous data: its 0.1 % and 99.9 % points, the lone dead and hot pixels cut away.
        QTest::newRow("12-bit radiograph") << twelveBitRadiograph(300, 200) << 400 << 3600 << 8;
        QTest::newRow("10-bit, large (every n-th row)")
            << twelveBitRadiograph(2400, 1708, 100, 1000) << 100 << 1000 << 4;
        // Few values: every one kept, from the lowest to the highest.
        QImage mask(40, 30, QImage::Format_Grayscale16);
        mask.fill(0);
        reinterpret_cast<quint16*>(mask.scanLine(3))[5] = 4095;
        QTest::newRow("mask of two values") << mask << 0 << 4095 << 0;
        // The whole scale: as without a range.
        QImage full(256, 256, QImage::Format_Grayscale16);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                reinterpret_cast<quint16*>(full.scanLine(y))[x] = quint16(y * 256 + x);
        QTest::newRow("full 16-bit ramp") << full << 0 << 65535 << 70;
        QImage flat(10, 10, QImage::Format_Grayscale16);
        flat.fill(2000);
        QTest::newRow("one value") << flat << 0 << 65535 << 0;
        QImage photo(10, 10, QImage::Format_RGB32);
        photo.fill(Qt::red);
        QTest::newRow("8-bit colour: no range") << photo << 0 << 65535 << 0;
    }
    void rangeOfTheData() {
        QFETCH(QImage, image);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, tolerance);
        const DisplayRange range = display::rangeOf(image);
        QVERIFY2(std::abs(range.low - low) <= tolerance, qPrintable(QString::number(range.low)));
        QVERIFY2(std::abs(range.high - high) <= tolerance, qPrintable(QString::number(range.high)));
    }

    // The shown pixels spread over the gray scale; the samples are not touched.
    void aTwelveBitImageIsShownSpread() {
        const QImage image = twelveBitRadiograph(300, 200);
        const QImage before = image.copy();
        const QImage shown = display::shown(image);
        QCOMPARE(shown.format(), QImage::Format_RGB32);
        QVERIFY(grayPoint(shown, 0.95) - grayPoint(shown, 0.05) >= 200);
        QCOMPARE(grayPoint(shown, 0.0), 0);
        QCOMPARE(grayPoint(shown, 1.0), 255);
        QCOMPARE(image, before);
        // Without a range (the old way) it was nearly black.
        QVERIFY(grayPoint(image.convertToFormat(QImage::Format_RGB32), 0.999) < 20);

        const QImage gray = display::shownGray(image, display::rangeOf(image));
        QCOMPARE(gray.format(), QImage::Format_Grayscale8);
        QCOMPARE(gray.size(), image.size());
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 5)
                QCOMPARE(int(gray.constScanLine(y)[x]), qRed(shown.pixel(x, y)));
    }

    // Every sample of a range maps as the formula says: the ends to black and white, outside
    // clamped, the rest rising linearly.
    void everySampleOfARange() {
        const DisplayRange range{1000, 3000};
        QImage ramp(65536, 1, QImage::Format_Grayscale16);
        for (int v = 0; v < 65536; ++v)
            reinterpret_cast<quint16*>(ramp.scanLine(0))[v] = quint16(v);
        const QImage shown = display::shown(ramp, range);
        int previous = 0;
        for (int v = 0; v < 65536; ++v) {
            const int gray = qRed(reinterpret_cast<const QRgb*>(shown.constScanLine(0))[v]);
            const int expected = std::clamp(int(std::lround((v - 1000) * 255.0 / 2000.0)), 0, 255);
            QVERIFY2(std::abs(gray - expected) <= 1,
                     qPrintable(QStringLiteral("%1 -> %2").arg(v).arg(gray)));
            QVERIFY(gray >= previous);
            QCOMPARE(int(range.shownGray(quint16(v))), gray);
            previous = gray;
        }
        QCOMPARE(range.shownGray(1000), quint8(0));
        QCOMPARE(range.shownGray(3000), quint8(255));
    }

    // The full range rounds exactly as Qt's own 16-to-8-bit conversion: nothing changes for a
    // picture that uses the whole scale.
    void theFullRangeLooksAsQtShowsIt() {
        QImage ramp(65536, 1, QImage::Format_Grayscale16);
        for (int v = 0; v < 65536; ++v)
            reinterpret_cast<quint16*>(ramp.scanLine(0))[v] = quint16(v);
        QCOMPARE(display::shown(ramp, DisplayRange{}), ramp.convertToFormat(QImage::Format_RGB32));
    }

    void grayWithAlphaKeepsItsAlpha() {
        QImage image(4, 1, QImage::Format_RGBA64);
        const quint16 grays[] = {400, 2000, 3600, 3600};
        const quint16 alphas[] = {65535, 65535, 65535, 0};
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(x, 0, QColor::fromRgba64(grays[x], grays[x], grays[x], alphas[x]));
        const QImage shown = display::shown(image, DisplayRange{400, 3600});
        QCOMPARE(shown.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown.pixel(0, 0), qRgba(0, 0, 0, 255));
        QVERIFY(std::abs(qRed(shown.pixel(1, 0)) - 128) <= 1);  // (2000 - 400) / 3200 of white
        QCOMPARE(shown.pixel(2, 0), qRgba(255, 255, 255, 255));
        QCOMPARE(qAlpha(shown.pixel(3, 0)), 0);
    }

    // Other formats are converted as they are; an opaque 32-bit image is shared.
    void otherFormatsAsTheyAre() {
        QImage photo(3, 2, QImage::Format_RGB32);
        photo.fill(qRgb(10, 20, 30));
        QCOMPARE(display::shown(photo).constBits(), photo.constBits());
        QImage gray8(3, 2, QImage::Format_Grayscale8);
        gray8.fill(77);
        QCOMPARE(display::shown(gray8).pixel(1, 1), qRgb(77, 77, 77));
        QCOMPARE(display::shownGray(gray8, DisplayRange{}), gray8);
    }
};

QTEST_MAIN(TestDisplayRange)
#include "test_display_range.moc"
