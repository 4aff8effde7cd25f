/*
 * Exercises drawing on an ImagingObject: shapes, lines, text and overlays are laid through draw(),
 * and the tests read the image back through pixel() and pixel64(). They check that the image keeps
 * its type and its 16-bit depth, and that translucent colour matches the rounded blend that
 * blended() computes. They also check hatch direction and that the hatch is anchored to the image,
 * font sizing and text box height, and that each drawing call adds one undo step. The helpers
 * create the starting image through the importer, labelled "no undo".
 */
#include "imaging/ImagingObject.h"
#include "imaging/PixelMath.h"

#include <QtTest>

using namespace quarzo;

namespace {

// An object holding one w x h image of a type, filled with `fill`.
void newImage(ImagingObject& object, int w, int h, int typeCode, QRgb fill = qRgb(255, 255, 255)) {
    // QVERIFY in this helper returns only from the helper on failure; the failure is still
    // recorded for the calling test.
    QVERIFY(object.importer().FromNew(w, h, Color::fromRgba(fill), typeCode,
                                      QStringLiteral("no undo")));
}

// A 16-bit gray image whose every sample is `value` (not a multiple of 257: its depth shows).
void newGray16(ImagingObject& object, int w, int h, quint16 value) {
    // Samples are written straight into scan lines, so all 16 bits of `value` reach the image
    // unrounded.
    QImage gray(w, h, QImage::Format_Grayscale16);
    for (int y = 0; y < h; ++y)
        std::fill_n(reinterpret_cast<quint16*>(gray.scanLine(y)), w, value);
    QVERIFY(object.importer().fromPicture(gray, QStringLiteral("no undo")));
    // The importer stores 16-bit gray as ImageType::Gray16Alpha, which the depth test then relies
    // on.
    QCOMPARE(object.image().type(), ImageType::Gray16Alpha);
}

bool inked(const Image& image, int x, int y) {
    // A pixel counts as ink when its 8-bit red is below 128; black strokes on a white background
    // fall clearly on either side.
    return image.pixel(x, y).red < 128;
}

// Blend of a sample with weight coverage x alpha out of 255 x 255.
quint32 blended(quint32 source, quint32 target, quint32 weight) {
    // Weight runs up to 65025 = 255 x 255, and the 32512 added before dividing rounds to nearest.
    // Example: source 0, target 200, weight 255 x 51 gives (200 x 52020 + 32512) / 65025 = 160,
    // which is 200 at 80 %.
    return (source * weight + target * (65025 - weight) + 32512) / 65025;
}

QRect inkBounds(const Image& image, QRgb background) {
    // Starts empty and grows by every pixel that differs from `background`, so it stays empty when
    // nothing was drawn.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y).toRgba() != background)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

}  // namespace

class TestDrawing : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void sixteenBitGrayKeepsItsDepthUnderAShape() {
        ImagingObject object;
        newGray16(object, 20, 20, 12345);
        DrawSettings& settings = object.draw().settings();
        settings.color = Qt::red;
        settings.alpha = 128;
        settings.antialias = 0;
        settings.thickness = 1;
        settings.fillStyle = 6;  // solid
        // With antialiasing off, coverage inside the rectangle is full (255), so only alpha 128
        // weighs the blend.
        QVERIFY(object.draw().rectangle(QRectF(5, 5, 6, 6)));

        const Image& image = object.image();
        QCOMPARE(image.type(), ImageType::Gray16Alpha);
        QCOMPARE(image.pixels().format(), QImage::Format_Grayscale16);
        // The 8-bit luma of pure red, scaled by 257 so that 255 maps to 65535 on the 16-bit scale.
        const quint32 redGray = luma16(255, 0, 0) * 257u;
        // Pixel (8, 8) lies inside the filled rectangle, which spans 5..11.
        QCOMPARE(quint32(image.pixel64(8, 8).red()), blended(redGray, 12345, 255 * 128));
        // Outside the shape the samples keep all 16 bits.
        QCOMPARE(image.pixel64(0, 0).red(), quint16(12345));
        QCOMPARE(image.pixel64(19, 19).red(), quint16(12345));
    }

    void shapesKeepTheImageType_data() {
        QTest::addColumn<int>("typeCode");
        QTest::newRow("palette") << 1;
        QTest::newRow("gray 8") << 3;
        QTest::newRow("rgb") << 5;
        QTest::newRow("rgba") << 6;
    }
    void shapesKeepTheImageType() {
        QFETCH(int, typeCode);
        ImagingObject object;
        newImage(object, 16, 16, typeCode);
        object.draw().settings().color = Qt::black;
        object.draw().settings().thickness = 3;
        object.draw().settings().antialias = 0;
        // A 3-pixel line along y = 8 covers rows 7..9, so (8, 8) is inked and (8, 2) is not.
        QVERIFY(object.draw().line(QPointF(0, 8), QPointF(15, 8)));
        QCOMPARE(object.image().typeCode(), typeCode);
        QVERIFY(inked(object.image(), 8, 8));
        QVERIFY(!inked(object.image(), 8, 2));
        // One drawing call counts as exactly one undo step.
        QCOMPARE(object.undoCount(), 1);
    }

    void opacityBlendsWithTheImage() {
        ImagingObject object;
        newImage(object, 10, 10, 5, qRgb(200, 100, 0));
        DrawSettings& settings = object.draw().settings();
        settings.color = QColor(0, 0, 255);
        // 51 is 20 % of 255, so each channel moves a fifth of the way toward blue.
        settings.alpha = 51;
        settings.antialias = 0;
        settings.fillStyle = 6;
        settings.thickness = 1;
        QVERIFY(object.draw().rectangle(QRectF(2, 2, 5, 5)));
        const Color c = object.image().pixel(4, 4);
        QCOMPARE(quint32(c.red), blended(0, 200, 255 * 51));
        QCOMPARE(quint32(c.green), blended(0, 100, 255 * 51));
        QCOMPARE(quint32(c.blue), blended(255, 0, 255 * 51));
        // Where the pen crosses the fill the colour is laid once, not twice.
        QCOMPARE(object.image().pixel(2, 4).toRgba(), c.toRgba());
    }

    void thickStrokesAreSolidWhateverTheStyle() {
        DrawSettings settings;
        settings.lineStyle = 1;  // dashed
        settings.thickness = 1;
        // The dash only holds at thickness 1; from thickness 2 on the pen is solid.
        QCOMPARE(settings.pen().style(), Qt::DashLine);
        settings.thickness = 2;
        QCOMPARE(settings.pen().style(), Qt::SolidLine);
    }

    // Fill style 2 draws "\\\" (falling to the right), 3 draws "///".
    void hatchDirection_data() {
        QTest::addColumn<int>("fillStyle");
        QTest::addColumn<bool>("falling");
        QTest::newRow("\\\\\\") << 2 << true;
        QTest::newRow("///") << 3 << false;
    }
    void hatchDirection() {
        QFETCH(int, fillStyle);
        QFETCH(bool, falling);
        ImagingObject object;
        newImage(object, 48, 48, 5);
        DrawSettings& settings = object.draw().settings();
        settings.color = Qt::black;
        settings.antialias = 0;
        settings.thickness = 1;
        settings.fillStyle = fillStyle;
        QVERIFY(object.draw().rectangle(QRectF(0, 0, 47, 47)));
        const Image& image = object.image();
        int fallingPairs = 0, risingPairs = 0;
        // The scan stays within 4..42 so that x + 1 and y +/- 1 remain inside the 48-pixel image
        // and clear of the border stroke at 0 and 47.
        for (int y = 4; y < 43; ++y) {
            for (int x = 4; x < 43; ++x) {
                if (!inked(image, x, y))
                    continue;
                fallingPairs += inked(image, x + 1, y + 1);
                risingPairs += inked(image, x + 1, y - 1);
            }
        }
        QVERIFY2(
            (falling ? fallingPairs : risingPairs) > 50,
            qPrintable(QStringLiteral("%1 falling, %2 rising").arg(fallingPairs).arg(risingPairs)));
        // The other diagonal must show no pairs at all, which rules out a cross hatch or the wrong
        // slant.
        QCOMPARE(falling ? risingPairs : fallingPairs, 0);
    }

    void hatchIsTheSameWhereverTheShapeIs() {
        // The pattern is anchored to the image, not to the rectangle a shape touches.
        ImagingObject a, b;
        for (ImagingObject* object : {&a, &b}) {
            newImage(*object, 40, 40, 5);
            object->draw().settings().fillStyle = 4;  // cross
            object->draw().settings().antialias = 0;
            object->draw().settings().thickness = 1;
        }
        QVERIFY(a.draw().rectangle(QRectF(3, 5, 30, 30)));
        QVERIFY(b.draw().rectangle(QRectF(5, 8, 30, 30)));
        // The compared square 12..29 lies inside both rectangles (a spans 3..33 by 5..35, b spans
        // 5..35 by 8..38) and clear of their outlines.
        for (int y = 12; y < 30; ++y)
            for (int x = 12; x < 30; ++x)
                QCOMPARE(a.image().pixel(x, y).toRgba(), b.image().pixel(x, y).toRgba());
    }

    void textStartsAtItsPosition() {
        ImagingObject object;
        newImage(object, 200, 100, 5);
        object.draw().settings().color = Qt::black;
        object.draw().font().size = 24;
        QVERIFY(object.draw().text(QPointF(10, 20), QStringLiteral("Quarzo")));
        const QRect ink = inkBounds(object.image(), qRgb(255, 255, 255));
        QVERIFY(!ink.isEmpty());
        // The bounds leave room for the glyphs' side bearing and the space above the first row of
        // ink.
        QVERIFY2(ink.left() >= 9 && ink.left() <= 14 && ink.top() >= 20 && ink.top() <= 32,
                 qPrintable(QStringLiteral("ink at %1,%2").arg(ink.left()).arg(ink.top())));
        QCOMPARE(object.undoCount(), 1);
    }

    void fontSizeIsInPointsAtNinetySixPixelsPerInch() {
        TextFont font;
        font.size = 12;
        // Points are converted at 96 pixels per inch: 12 x 96 / 72 = 16, and 12.5 gives 16.67,
        // which rounds to 17.
        QCOMPARE(font.pixelSize(), 16);
        font.size = 12.5;
        QCOMPARE(font.pixelSize(), 17);
        QCOMPARE(font.toQFont(true).pixelSize(), 17);
        font.weight = 7;
        // Weight 7 is expected to map to QFont::Bold.
        QCOMPARE(font.toQFont(true).weight(), QFont::Bold);
    }

    void textBoxTakesTheHeightItNeeds() {
        TextFont font;
        font.size = 12;
        const QFont qfont = font.toQFont(true);
        // A box height of 0 lets fittedBox choose the height the text needs; a nonzero height (40)
        // is kept as given.
        const QRectF one = textlayout::fittedBox(qfont, QStringLiteral("a"), QRectF(0, 0, 100, 0),
                                                 TextAlign::Left);
        const QRectF three = textlayout::fittedBox(qfont, QStringLiteral("a\nb\nc"),
                                                   QRectF(0, 0, 100, 0), TextAlign::Left);
        QVERIFY(one.height() > 0);
        QVERIFY(three.height() >= 2.5 * one.height());
        QCOMPARE(textlayout::fittedBox(qfont, QStringLiteral("a"), QRectF(0, 0, 100, 40),
                                       TextAlign::Left)
                     .height(),
                 40.0);
    }

    void overlayIsLaidByItsAlpha() {
        ImagingObject object;
        newImage(object, 10, 10, 5);
        QImage layer(2, 2, QImage::Format_ARGB32);
        layer.fill(qRgba(255, 0, 0, 128));
        const Image overlay = Image::fromQImage(layer);
        // The 2 x 2 overlay at (3, 4) covers x 3..4 and y 4..5; (2, 4) and (5, 4) lie just outside
        // it.
        QVERIFY(object.draw().image(overlay, QPoint(3, 4)));
        const Color c = object.image().pixel(3, 4);
        // Red stays 255 because it blends 255 with the white 255 beneath.
        QCOMPARE(c.red, 255);
        QCOMPARE(quint32(c.green), blended(0, 255, 255 * 128));
        QCOMPARE(object.image().pixel(4, 5).toRgba(), c.toRgba());
        QCOMPARE(object.image().pixel(2, 4).toRgba(), qRgb(255, 255, 255));
        QCOMPARE(object.image().pixel(5, 4).toRgba(), qRgb(255, 255, 255));
        // Partly outside: what falls inside is laid, the rest dropped.
        QVERIFY(object.draw().image(overlay, QPoint(-1, 9)));
        QCOMPARE(object.image().pixel(0, 9).red, 255);
        QVERIFY(object.image().pixel(0, 9).green < 255);
        QCOMPARE(object.undoCount(), 2);
    }
};

QTEST_MAIN(TestDrawing)
#include "test_drawing.moc"
