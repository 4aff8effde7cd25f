/*
 * Tests ImagingObject: its image list and current image, its undo and redo history with a level
 * limit and undo points, in-place pixel changes, progress reporting and cancelling, type
 * conversion, new images, and import and export through pictures, the clipboard and other objects.
 * The undo text passed to an operation decides whether it is recorded. "no undo", in any letter
 * case, records nothing, while an empty text records the step under a default name such as "Add
 * Image", and any other text records it under that text. Images in a list are told apart by width
 * through the widths helper. PixelMemory statistics confirm how many pixel buffers the history
 * holds.
 */
#include "imaging/ImagingObject.h"
#include "imaging/PixelMemory.h"

#include <QtTest>

using namespace quarzo;

namespace {

Image solid(int width, QRgb colour) {
    // A one-row 32-bit picture is filled with the colour and typed Rgb24. Its type code is 5, the
    // code the undo tests expect to come back to.
    QImage pixels(width, 1, QImage::Format_RGB32);
    pixels.fill(colour);
    return Image(pixels, ImageType::Rgb24);
}

// Widths identify the images of a list in these tests.
QList<int> widths(const ImagingObject& object) {
    QList<int> result;
    for (int i = 0; i < object.images().count(); ++i)
        result.append(object.images().item(i).width());
    return result;
}

// A picture whose rows and channels all differ, of type RGB, 8-bit gray or palette.
Image varied(ImageType type) {
    // Each channel depends on position: red is 40x + 3, green 50y + 7 and blue 11(x + y). Both a
    // vertical flip and a gamma change therefore alter the picture. The gray and palette versions
    // come from Qt's own format conversion.
    QImage pixels(5, 4, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            pixels.setPixel(x, y, qRgb(40 * x + 3, 50 * y + 7, 11 * (x + y)));
    if (type == ImageType::Gray8)
        return Image(pixels.convertToFormat(QImage::Format_Grayscale8), type);
    if (type == ImageType::Colormapped)
        return Image(pixels.convertToFormat(QImage::Format_Indexed8), type);
    return Image(pixels, ImageType::Rgb24);
}

// Runs an operation that can work in place: 0 flip top to bottom, 1 gamma 1.7.
Status runInPlaceCapable(ImagingObject& object, int operation, const QString& undoText) {
    // 0 calls flip with 1, and any other value runs gamma 1.7. The undo text passes through
    // unchanged, so the caller chooses whether a step is recorded.
    return operation == 0 ? object.effects().flip(1, undoText)
                          : object.filters().gamma(1.7, undoText);
}

// The same operation's result made as a new image (a second holder keeps the old pixels).
QImage expectedResult(const Image& image, int operation) {
    // The reference object's image is also held in held. That second handle stops the operation
    // from changing those pixels where they are, so its result is the one made as new pixels.
    ImagingObject reference;
    reference.images().add(image, 0, QStringLiteral("no undo"));
    const Image held = reference.image();
    // A failed run gives a null QImage instead of a result.
    if (!runInPlaceCapable(reference, operation, QStringLiteral("no undo")).ok())
        return QImage();
    return reference.image().pixels();
}

}  // namespace

class TestImagingObject : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void addAtPositions_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<int>("current");
        // Position 0 and any position past the list append. Position 1 puts the image first, and 2
        // puts it between the two. The added image becomes current in every row.
        QTest::newRow("0 is the end") << 0 << QList<int>{1, 2, 9} << 2;
        QTest::newRow("1 is the front") << 1 << QList<int>{9, 1, 2} << 0;
        QTest::newRow("2 between") << 2 << QList<int>{1, 9, 2} << 1;
        QTest::newRow("beyond the list is the end") << 7 << QList<int>{1, 2, 9} << 2;
    }
    void addAtPositions() {
        QFETCH(int, position);
        QFETCH(QList<int>, expected);
        QFETCH(int, current);
        ImagingObject object;
        // The first two adds use "no undo", so the single recorded step must be the add under
        // test, under its default name.
        object.images().add(solid(1, 0), 0, QStringLiteral("no undo"));
        object.images().add(solid(2, 0), 0, QStringLiteral("no undo"));
        QVERIFY(object.images().add(solid(9, 0), position).ok());
        QCOMPARE(widths(object), expected);
        QCOMPARE(object.images().currentIndex(), current);
        // After an insert, every item's index must match its new place in the list.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(object.images().item(i).index(), i);
        QCOMPARE(object.undoCount(), 1);
        QCOMPARE(object.undoDescription(0), QStringLiteral("Add Image"));
    }

    void removeClearAndCurrent() {
        ImagingObject object;
        for (int w : {1, 2, 3})
            object.images().add(solid(w, 0), 0, QStringLiteral("No Undo"));
        QCOMPARE(object.undoCount(), 0);
        QVERIFY(object.images().setCurrent(2).ok());
        // With the third image current, removing the first shifts the indices but keeps the same
        // image current.
        QVERIFY(object.images().remove(0).ok());
        QCOMPARE(widths(object), (QList<int>{2, 3}));
        QCOMPARE(object.image().width(), 3);                   // the current image stays current
        QVERIFY(object.images().remove(object.image()).ok());  // by the image itself
        // Removing the current image leaves the remaining image as the current one.
        QCOMPARE(object.image().width(), 2);
        // solid(2, 0) matches the listed image in size and colour, but it is a different Image, so
        // removal goes by identity. It fails with error 9, as do an index past the end and index
        // -1. None of these records a step.
        QCOMPARE(object.images().remove(solid(2, 0)).error().number, qint64(9));
        QCOMPARE(object.images().remove(5).error().number, qint64(9));
        QCOMPARE(object.images().setCurrent(-1).error().number, qint64(9));
        // clear leaves no images, a null current image and a current index of -1.
        QVERIFY(object.images().clear().ok());
        QVERIFY(object.isEmpty());
        QVERIFY(object.image().isNull());
        QCOMPARE(object.images().currentIndex(), -1);
        QCOMPARE(object.undoCount(), 3);
    }

    void undoAndRedo() {
        ImagingObject object;
        object.images().add(solid(1, 0));
        object.images().add(solid(2, 0), 0, QStringLiteral("Second"));
        QVERIFY(object.convertType(3).ok());
        // History is listed newest first: description 0 is the latest step, and an index past the
        // end gives an empty string.
        QCOMPARE(object.undoCount(), 3);
        QCOMPARE(object.undoDescription(0), QStringLiteral("Convert Type"));
        QCOMPARE(object.undoDescription(1), QStringLiteral("Second"));
        QCOMPARE(object.undoDescription(2), QStringLiteral("Add Image"));
        QCOMPARE(object.undoDescription(3), QString());

        // Undoing the conversion to gray 8 (code 3) brings back type 5, the type solid makes.
        QVERIFY(object.Undo());
        QCOMPARE(object.image().typeCode(), 5);
        QVERIFY(object.Undo());
        QCOMPARE(widths(object), QList<int>{1});
        // The redo list is also newest first. Its entry 0, "Second", is the step a redo restores
        // next.
        QCOMPARE(object.redoCount(), 2);
        QCOMPARE(object.redoDescription(0), QStringLiteral("Second"));
        QCOMPARE(object.redoDescription(1), QStringLiteral("Convert Type"));

        // The redo re-adds the second image and moves its step back to the undo list, so the undo
        // count goes from 1 to 2.
        QVERIFY(object.redo());
        QCOMPARE(widths(object), (QList<int>{1, 2}));
        QCOMPARE(object.undoCount(), 2);

        // A new step forgets what could be redone.
        QVERIFY(object.convertType(6).ok());
        QCOMPARE(object.redoCount(), 0);
        QVERIFY(!object.redo());
    }

    void levelsKeepTheMostRecentSteps() {
        ImagingObject object;
        // Default objects keep 3 levels. After five recorded adds only "Add 5", "Add 4" and "Add
        // 3" remain, so undoing everything stops with images 1 and 2 still listed.
        QCOMPARE(object.undoLevels(), 3);
        for (int w = 1; w <= 5; ++w)
            object.images().add(solid(w, 0), 0, QStringLiteral("Add %1").arg(w));
        QCOMPARE(object.undoCount(), 3);
        QCOMPARE(object.undoDescription(2), QStringLiteral("Add 3"));
        while (object.Undo()) {
        }
        QCOMPARE(widths(object), (QList<int>{1, 2}));

        // Preview options keep a single level. Setting the levels to 0 drops the step already
        // held.
        ImagingObject preview(ImagingOptions::preview());
        QCOMPARE(preview.undoLevels(), 1);
        preview.images().add(solid(1, 0));
        preview.images().add(solid(2, 0));
        QCOMPARE(preview.undoCount(), 1);
        preview.setUndoLevels(0);
        QCOMPARE(preview.undoCount(), 0);
    }

    void undoPointMakesOneStep() {
        ImagingObject object;
        object.images().add(solid(1, 0), 0, QStringLiteral("no undo"));
        // setUndoPoint records the state at that moment under its own text. The clear and the adds
        // that follow record nothing, so one Undo returns to the single first image.
        object.setUndoPoint(QStringLiteral("Load x.tif"));
        object.images().clear(QStringLiteral("no undo"));
        for (int w : {7, 8, 9})
            object.images().add(solid(w, 0), 0, QStringLiteral("no undo"));
        QCOMPARE(object.undoCount(), 1);
        QCOMPARE(object.undoDescription(0), QStringLiteral("Load x.tif"));
        QVERIFY(object.Undo());
        QCOMPARE(widths(object), QList<int>{1});
    }

    void snapshotsSharePixels() {
        ImagingObject object;
        // The first image is recorded only as part of the next step's snapshot.
        object.images().add(solid(300, qRgb(9, 9, 9)), 0, QStringLiteral("no undo"));
        const Image before = object.image();
        object.images().add(solid(5, 0));
        // The recorded state and the live list hold the same buffer.
        QVERIFY(object.images().item(0).sharesPixelsWith(before));
        QVERIFY(object.Undo());
        QVERIFY(object.image().sharesPixelsWith(before));
    }

    void pointOperationStepsHoldOneBufferEach() {
        PixelMemory& memory = PixelMemory::instance();
        // trim runs first, and the mapping and reuse checks below count only differences from
        // start.
        memory.trim();
        const PixelMemory::Statistics start = memory.statistics();
        ImagingObject object;
        // A new 1024 x 1024 image of type 6, RGBA, needs at least 4 MiB. buffer is the live byte
        // count right after it is made.
        QVERIFY(object.importer().FromNew(1024, 1024, Color{1, 2, 3, 255, -1}, 6).ok());
        const qint64 buffer = memory.statistics().liveBytes;
        QVERIFY(buffer >= 4 << 20);
        // Three steps: the current image plus three snapshots, and no more.
        for (int type : {5, 6, 5, 6, 5})
            QVERIFY(object.convertType(type).ok());
        QCOMPARE(object.undoCount(), 3);
        // Live bytes must equal four buffers, meaning the snapshots that fell out of the history
        // were given back.
        QCOMPARE(memory.statistics().liveBytes, 4 * buffer);
        // The new image and four conversions were mapped; the fifth conversion got the buffer
        // of the new image, which left the history at the fourth.
        QCOMPARE(memory.statistics().freshMappings - start.freshMappings, qint64(5));
        QCOMPARE(memory.statistics().reuses - start.reuses, qint64(1));
    }

    // Whether an operation changes the pixels where they are or makes new ones, its result is
    // the same; it works in place only when nothing else can see the old pixels.
    void inPlaceOnlyWhenNothingElseHoldsThePixels_data() {
        // Each operation and type is tried alone and with four holders: a recorded undo step, a
        // held copy of the Image, an undo point, and a progress callback. Only the rows with no
        // holder may expect the change in place.
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("inPlace");
        for (int operation : {0, 1}) {
            for (ImageType type : {ImageType::Rgb24, ImageType::Gray8, ImageType::Colormapped}) {
                const char* name = operation == 0 ? "flip" : "gamma";
                // Gamma on a palette changes the palette and gets new pixels.
                const bool alonePlace = operation == 0 || type != ImageType::Colormapped;
                QTest::addRow("%s type %d alone, no undo", name, int(type))
                    << operation << int(type) << QString() << alonePlace;
                for (const char* holder : {"undo", "copy", "undo point", "progress"})
                    QTest::addRow("%s type %d, %s", name, int(type), holder)
                        << operation << int(type) << QString::fromLatin1(holder) << false;
            }
        }
    }
    void inPlaceOnlyWhenNothingElseHoldsThePixels() {
        QFETCH(int, operation);
        QFETCH(int, type);
        QFETCH(QString, holder);
        QFETCH(bool, inPlace);
        const Image source = varied(ImageType(type));
        // original is a deep copy, so it keeps the picture from before the run even if the
        // object's pixels change where they are.
        const QImage original = source.pixels().copy();
        // expected comes from the reference object, whose extra handle forces new pixels. The
        // check that follows makes sure each operation changes something to compare.
        const QImage expected = expectedResult(source, operation);
        QVERIFY(expected != original);

        ImagingObject object;
        // The object gets a deep copy of its own, so neither source nor original shares a buffer
        // with it.
        object.images().add(Image(original.copy(), ImageType(type)), 0, QStringLiteral("no undo"));
        Image copy;
        if (holder == QLatin1String("copy"))
            copy = object.image();
        if (holder == QLatin1String("undo point"))
            object.setUndoPoint(QStringLiteral("before"));
        if (holder == QLatin1String("progress"))
            object.setProgressCallback([](int, const QString&, bool&) {});
        // The address of the pixels before the run. If it is unchanged afterwards, the change was
        // made in place.
        const uchar* before = object.image().pixels().constBits();
        // Only the "undo" holder passes an empty text, which records a step. All other holders
        // pass "no undo".
        const QString undoText =
            holder == QLatin1String("undo") ? QString() : QStringLiteral("no undo");
        QVERIFY(runInPlaceCapable(object, operation, undoText).ok());

        QCOMPARE(object.image().pixels(), expected);
        QVERIFY(object.image().isChanged());
        QCOMPARE(object.image().pixels().constBits() == before, inPlace);
        // A held copy must still see the original pixels, and undoing a recorded step or undo
        // point must restore them.
        if (holder == QLatin1String("copy"))
            QCOMPARE(copy.pixels(), original);
        if (holder == QLatin1String("undo") || holder == QLatin1String("undo point")) {
            QVERIFY(object.Undo());
            QCOMPARE(object.image().pixels(), original);
        }
    }

    // Arguments are checked before a pixel changes.
    void inPlaceRefusalLeavesThePixels() {
        ImagingObject object;
        object.images().add(varied(ImageType::Rgb24), 0, QStringLiteral("no undo"));
        const QImage original = object.image().pixels().copy();
        // Gamma 0 and gamma -1 both fail.
        QVERIFY(!object.filters().gamma(0, QStringLiteral("no undo")).ok());
        QVERIFY(!object.filters().gamma(-1, QStringLiteral("no undo")).ok());
        QCOMPARE(object.image().pixels(), original);
        // isChanged stays false, so a refused run leaves the image as if nothing had been called.
        QVERIFY(!object.image().isChanged());
    }

    void progressAndCancel() {
        ImagingObject object;
        // 4096 rows give the conversion room for several progress reports between 0 and 100.
        QImage tall(8, 4096, QImage::Format_RGB32);
        tall.fill(qRgb(10, 20, 30));
        object.importer().fromPicture(tall, QStringLiteral("no undo"));
        QList<int> seen;
        object.setProgressCallback([&](int percent, const QString& text, bool& cancel) {
            seen.append(percent);
            QCOMPARE(text, QStringLiteral("Convert Type"));
            // The first run is cancelled at 50, or at any report between 0 and 100 once more than
            // three have been seen. The conversion to gray 8 must then fail with an ignored error,
            // keep type 5 and the pixels, record no step and never report 100.
            cancel = percent == 50 || (percent > 0 && percent < 100 && seen.size() > 3);
        });
        const Status status = object.convertType(3);
        QVERIFY(!status.ok());
        QVERIFY(errors::isIgnored(status.error()));
        QCOMPARE(object.image().typeCode(), 5);
        QCOMPARE(object.image().pixel(0, 0), (Color{10, 20, 30, 255, -1}));
        QCOMPARE(object.undoCount(), 0);
        QVERIFY(!seen.contains(100));

        seen.clear();
        object.setProgressCallback(
            [&](int percent, const QString&, bool&) { seen.append(percent); });
        // Without a cancel, the reports must start at 0, end at 100 and never go down.
        QVERIFY(object.convertType(3).ok());
        QCOMPARE(seen.first(), 0);
        QCOMPARE(seen.last(), 100);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(object.image().isChanged());

        // Previews do not report progress.
        ImagingObject preview(ImagingOptions::preview());
        bool called = false;
        // This callback must never run, since preview options turn reporting off.
        preview.setProgressCallback([&](int, const QString&, bool&) { called = true; });
        preview.importer().fromPicture(tall);
        QVERIFY(preview.convertType(3).ok());
        QVERIFY(!called);
    }

    // A run that fails after it started still reports its end, and only once.
    void failedOperationReportsItsEnd() {
        ImagingObject object;
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(qRgb(1, 2, 3));
        object.importer().fromPicture(picture, QStringLiteral("no undo"));
        QList<int> seen;
        object.setProgressCallback(
            [&](int percent, const QString&, bool&) { seen.append(percent); });
        const Error failure{7, QStringLiteral("Out of memory"), QStringLiteral("Test")};
        // applyToImage runs the given function under the undo text "Failing". The function reports
        // 40 and then returns the error.
        const Status status =
            object.applyToImage({}, QStringLiteral("Failing"), QStringLiteral("Test"),
                                [&](const Image&, ProgressReporter& progress) -> Result<Image> {
                                    progress.report(40);
                                    return failure;
                                });
        QCOMPARE(status.error(), failure);
        // 0 and 100 come from the object around the function's own 40, reported once each. The
        // error passes through unchanged, no step is recorded and the pixels stay as they were.
        QCOMPARE(seen, (QList<int>{0, 40, 100}));
        QCOMPARE(object.undoCount(), 0);
        QCOMPARE(object.image().pixel(3, 2), (Color{1, 2, 3, 255, -1}));
    }

    void convertTypeErrors() {
        ImagingObject object;
        // With no image, conversion gives error 91. Codes 7 and -1 give 380 and add no step, so
        // the history holds only the add.
        QCOMPARE(object.convertType(3).error().number, qint64(91));
        object.images().add(solid(2, 0));
        QCOMPARE(object.convertType(7).error().number, qint64(380));
        QCOMPARE(object.convertType(-1).error().number, qint64(380));
        QCOMPARE(object.undoCount(), 1);
    }

    void newImageFilledPerType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<Color>("expected");
        // Colour (255, 128, 0): luma 0.299*255 + 0.587*128 = 151.4 -> 151.
        QTest::newRow("1 bit") << 0 << 255 << Color{255, 255, 255, 255, 1};
        // The palette types hold the colour as entry 0. Only the types with alpha keep alpha 40,
        // and 1 bit maps the colour to white at entry 1.
        QTest::newRow("palette") << 1 << 255 << Color{255, 128, 0, 255, 0};
        QTest::newRow("palette with alpha") << 2 << 40 << Color{255, 128, 0, 40, 0};
        QTest::newRow("gray 8") << 3 << 255 << Color{151, 151, 151, 255, -1};
        QTest::newRow("gray 16") << 4 << 255 << Color{151, 151, 151, 255, -1};
        QTest::newRow("gray 16 with alpha") << 4 << 40 << Color{151, 151, 151, 40, -1};
        QTest::newRow("RGB") << 5 << 40 << Color{255, 128, 0, 255, -1};
        QTest::newRow("RGBA") << 6 << 40 << Color{255, 128, 0, 40, -1};
    }
    void newImageFilledPerType() {
        QFETCH(int, type);
        QFETCH(int, alpha);
        QFETCH(Color, expected);
        ImagingObject object;
        // support().Color builds a colour from a packed value and an alpha. FromNew fills the new
        // image of the row's type with that colour and records "New Image".
        const Color colour = object.support().Color(packBgr(255, 128, 0), alpha);
        QVERIFY(object.importer().FromNew(3, 2, colour, type).ok());
        QCOMPARE(object.image().typeCode(), type);
        QCOMPARE(object.image().width(), 3);
        QCOMPARE(object.image().height(), 2);
        QCOMPARE(object.image().pixel(2, 1), expected);
        QCOMPARE(object.undoDescription(0), QStringLiteral("New Image"));
    }

    void newImageRefusesBadArguments_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("type");
        QTest::newRow("zero width") << 0 << 5 << 5;
        QTest::newRow("side too long") << 70000 << 1 << 3;
        // 60000 x 60000 fits each side under the 65535 limit, but at 4 bytes per pixel it needs
        // far more than 1 GiB.
        QTest::newRow("over 1 GiB") << 60000 << 60000 << 6;
        QTest::newRow("type 7") << 5 << 5 << 7;
    }
    void newImageRefusesBadArguments() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, type);
        ImagingObject object;
        object.images().add(solid(4, 0), 0, QStringLiteral("no undo"));
        // Each bad size or type must give error 380 from "Import.FromNew" and leave the single
        // existing image and the empty history as they were.
        const Status status = object.importer().FromNew(width, height, Color{}, type);
        QVERIFY(!status.ok());
        QCOMPARE(status.error().number, qint64(380));
        QCOMPARE(status.error().source, QStringLiteral("Import.FromNew"));
        QCOMPARE(widths(object), QList<int>{4});
        QCOMPARE(object.undoCount(), 0);
    }

    void fromObjectCopiesTheList() {
        ImagingObject source;
        source.images().add(solid(1, 0));
        source.images().add(solid(2, 0));
        source.images().setCurrent(0);
        ImagingObject copy;
        // FromObject copies the list and its current index and shares the pixel buffers. It is one
        // step in the copy and adds nothing to the source's two steps.
        QVERIFY(copy.importer().FromObject(source).ok());
        QCOMPARE(widths(copy), (QList<int>{1, 2}));
        QCOMPARE(copy.images().currentIndex(), 0);
        QVERIFY(copy.image().sharesPixelsWith(source.image()));
        QCOMPARE(copy.undoCount(), 1);
        QCOMPARE(source.undoCount(), 2);
    }

    void pictureInAndOut() {
        ImagingObject object;
        QImage picture(2, 2, QImage::Format_ARGB32);
        picture.fill(qRgba(1, 2, 3, 4));
        // A 32-bit ARGB picture comes in as type 6 and goes back out with the same pixel. A null
        // picture gives error 91 and records nothing, so only the first import is in the history.
        QVERIFY(object.importer().fromPicture(picture).ok());
        QCOMPARE(object.image().typeCode(), 6);
        QCOMPARE(object.exporter().toPicture().pixel(1, 1), qRgba(1, 2, 3, 4));
        QCOMPARE(object.importer().fromPicture(QImage()).error().number, qint64(91));
        QCOMPARE(object.undoCount(), 1);
    }

    void clipboardRoundTrip() {
        ImagingObject source;
        // Exporting from an empty object gives error 91.
        QCOMPARE(source.exporter().toClipboard().error().number, qint64(91));
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(qRgb(7, 8, 9));
        source.importer().fromPicture(picture);
        QVERIFY(source.exporter().toClipboard().ok());
        ImagingObject target;
        // The pasted image arrives as opaque RGB and is recorded under "Paste".
        QVERIFY(target.importer().fromClipboard().ok());
        QCOMPARE(target.image().width(), 3);
        QCOMPARE(target.image().pixel(2, 1), (Color{7, 8, 9, 255, -1}));
        QCOMPARE(target.undoDescription(0), QStringLiteral("Paste"));
    }

    void signalsFollowChanges() {
        ImagingObject object;
        QSignalSpy changed(&object, &ImagingObject::imageChanged);
        QSignalSpy current(&object, &ImagingObject::currentImageChanged);
        object.images().add(solid(1, 0));
        object.images().add(solid(2, 0));
        // Each add changes the current image. The conversion fires imageChanged but not
        // currentImageChanged, so 3 counts two adds and the conversion, and Undo fires one more.
        QCOMPARE(current.count(), 2);
        QVERIFY(object.convertType(3).ok());
        QCOMPARE(current.count(), 2);
        QCOMPARE(changed.count(), 3);
        object.Undo();
        QCOMPARE(changed.count(), 4);
    }

    void supportColours() {
        const Support support;
        // Packed colours keep red in the low byte: 0x00123456 gives red 0x56 and blue 0x12.
        // ColorRGB clamps each channel to 0..255, so 300 becomes 255.
        const Color c = support.Color(0x00123456u, 200);
        QCOMPARE(c, (Color{0x56, 0x34, 0x12, 200, -1}));
        QCOMPARE(support.ColorRGB(1, 2, 3, 4).packed(), 0x00030201u);
        QCOMPARE(support.ColorRGB(300, -5, 3).red, 255);
        QCOMPARE(support.packedColor(255, 0, 128), 0x008000FFu);
        QCOMPARE(support.red(0x00030201u), 1);
        QCOMPARE(support.green(0x00030201u), 2);
        QCOMPARE(support.blue(0x00030201u), 3);
    }

    void rgbToHsl_data() {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<Hsl>("hsl");
        // Hue in 255ths of the circle; luminance (max + min) / 2, half to even (127.5 -> 128).
        QTest::newRow("red") << 255 << 0 << 0 << Hsl{0, 255, 128};
        QTest::newRow("green") << 0 << 255 << 0 << Hsl{85, 255, 128};
        QTest::newRow("blue") << 0 << 0 << 255 << Hsl{170, 255, 128};
        QTest::newRow("white") << 255 << 255 << 255 << Hsl{0, 0, 255};
        QTest::newRow("gray") << 100 << 100 << 100 << Hsl{0, 0, 100};
        // For dark teal, max is 64 and min is 0, so luminance is 32 and saturation is full. A hue
        // halfway round the circle is 127.5, which becomes 128.
        QTest::newRow("dark teal") << 0 << 64 << 64 << Hsl{128, 255, 32};
    }
    void rgbToHsl() {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(Hsl, hsl);
        const Support support;
        // Converting back must land within 2 of each input channel, since hue, saturation and
        // luminance are whole 255ths.
        QCOMPARE(support.rgbToHsl(r, g, b), hsl);
        const Color back = support.hslToRgb(hsl.hue, hsl.saturation, hsl.luminance);
        QVERIFY(std::abs(back.red - r) <= 2);
        QVERIFY(std::abs(back.green - g) <= 2);
        QVERIFY(std::abs(back.blue - b) <= 2);
    }
};

// QTEST_MAIN is used rather than the guiless form, because the clipboard test needs a GUI
// application.
QTEST_MAIN(TestImagingObject)
#include "test_imaging_object.moc"
