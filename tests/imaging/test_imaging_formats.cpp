/*
 * Qt Test suite for the image file readers and writers. It encodes and decodes images in every
 * numbered file format and image type, and compares the results pixel by pixel with fixture files
 * and with Qt's own PNG decoding. Where an ImageMagick converter is found on the PATH, it also
 * checks files in both directions against that program. The anonymous-namespace helpers build test
 * images, predict the type an image returns as after a round trip, and measure pixel differences;
 * the slots feed them through Qt's data-driven rows. Error tests check the error numbers, and
 * check that a failed import leaves an ImagingObject's image list and undo history as they were.
 */
#include "imaging/formats/FileFormat.h"
#include "imaging/formats/ImageFileReader.h"
#include "imaging/formats/ImageFileWriter.h"
#include "imaging/ImagingObject.h"
#include "imaging/TypeConversion.h"

#include <QBuffer>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace quarzo;

namespace {

// Joins the directory named by QUARZO_TEST_FIXTURES with the file name. If the variable is unset,
// the result is "/name", so fixture reads fail and readFirst returns a null image.
QString fixture(const QString& name) {
    return qEnvironmentVariable("QUARZO_TEST_FIXTURES") + QLatin1Char('/') + name;
}

// Returns an empty array when the file cannot be opened, so callers slice or compare without
// checking errors; a missing fixture then shows up as an empty cut or a failed startsWith.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads every image in the file and keeps the first. On failure it logs the error description and
// returns a default Image, which otherProgramsFilesOpen rejects through isNull.
Image readFirst(const QString& path) {
    Result<QList<Image>> images = readImageFile(path);
    if (!images)
        qWarning() << path << images.error().description;
    return images ? images->first() : Image();
}

// Largest difference of any 8-bit channel (alpha included) between two images of equal size;
// the colour of pixels that are transparent in both does not count.
int largestDifference(const Image& a, const Image& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Color p = a.pixel(x, y);
            const Color q = b.pixel(x, y);
            // Pixels transparent in both images are skipped because their colour is invisible; for
            // example, (200,200,200,0) against (0,0,0,0) adds nothing instead of 200.
            if (p.alpha == 0 && q.alpha == 0)
                continue;
            // Keeps the running maximum over all channels and pixels, so with a tolerance of 0 a
            // single one-step change in any channel fails the caller.
            worst = std::max({worst, std::abs(p.red - q.red), std::abs(p.green - q.green),
                              std::abs(p.blue - q.blue), std::abs(p.alpha - q.alpha)});
        }
    return worst;
}

// Compares exactly at 16 bits per channel through pixel64, where the 8-bit largestDifference would
// hide the low bits of 16-bit samples. A size mismatch returns false before any pixel is read.
bool sameSamples16(const Image& a, const Image& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel64(x, y) != b.pixel64(x, y))
                return false;
    return true;
}

// 5 x 3 test image: distinct colours and alpha values, in the storage of `type`.
Image pattern(ImageType type) {
    QImage argb(5, 3, QImage::Format_ARGB32);
    const QRgb colours[] = {qRgba(255, 0, 0, 255),  qRgba(0, 255, 0, 200),
                            qRgba(0, 0, 255, 255),  qRgba(200, 200, 200, 0),
                            qRgba(10, 20, 30, 255), qRgba(255, 255, 255, 255)};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            argb.setPixel(x, y, colours[(x + 2 * y) % 6]);
    // Builds the Rgba32 image first and then converts it to the requested type; value() takes the
    // converted image, and the tests call this for every ImageType.
    return convertImageType(Image(argb, ImageType::Rgba32), type).value();
}

// 8 x 8 image of one colour in the storage of `type`.
Image flat(ImageType type) {
    QImage argb(8, 8, QImage::Format_ARGB32);
    // One opaque colour survives JPEG's chroma subsampling unchanged apart from rounding, which is
    // why JPEG cases use this image instead of pattern.
    argb.fill(qRgba(40, 160, 90, 255));
    return convertImageType(Image(argb, ImageType::Rgba32), type).value();
}

// The type an image of `type` comes back as after a round trip through a format.
ImageType typeAfterRoundTrip(FileFormat format, ImageType type, bool alpha) {
    using T = ImageType;
    // Each case lists the conversions a format forces and otherwise returns the input type. The
    // alpha flag matters only for TGA, where Gray16Alpha comes back as Rgba32 with alpha and as
    // Gray8 without.
    switch (format) {
        case FileFormat::Jpeg:
            // JPEG holds only gray or colour: Mono, Gray8 and Gray16Alpha come back as Gray8, and
            // every other type comes back as Rgb24.
            return type == T::Mono || type == T::Gray8 || type == T::Gray16Alpha ? T::Gray8
                                                                                 : T::Rgb24;
        case FileFormat::Png:
            return type;
        case FileFormat::Tiff:
            // TIFF keeps every type except ColormappedAlpha, which comes back as full Rgba32.
            return type == T::ColormappedAlpha ? T::Rgba32 : type;
        case FileFormat::Pcx:
            // PCX drops alpha: ColormappedAlpha returns as Colormapped, Gray16Alpha as Gray8, and
            // Rgba32 as Rgb24.
            return type == T::ColormappedAlpha ? T::Colormapped
                   : type == T::Gray16Alpha    ? T::Gray8
                   : type == T::Rgba32         ? T::Rgb24
                                               : type;
        case FileFormat::Targa:
            // TGA returns Mono as a colour-mapped image, and keeps the other types except
            // Gray16Alpha.
            return type == T::Mono                   ? T::Colormapped
                   : type == T::Gray16Alpha && alpha ? T::Rgba32
                   : type == T::Gray16Alpha          ? T::Gray8
                                                     : type;
        case FileFormat::Bmp:  // Qt's BMP writer keeps no alpha
            return type == T::Gray16Alpha        ? T::Gray8
                   : type == T::ColormappedAlpha ? T::Colormapped
                   : type == T::Rgba32           ? T::Rgb24
                                                 : type;
        case FileFormat::Psd:
            // PSD widens Mono to Gray8 and expands palettes to direct colour, with alpha kept as
            // Rgba32.
            return type == T::Mono               ? T::Gray8
                   : type == T::Colormapped      ? T::Rgb24
                   : type == T::ColormappedAlpha ? T::Rgba32
                                                 : type;
        // Both metafile formats are read back as rendered Rgb24, whatever type was written.
        case FileFormat::Wmf:
        case FileFormat::Emf:
            return T::Rgb24;
        case FileFormat::Wbmp:
            // WBMP holds only one bit per pixel, so everything returns as Mono.
            return T::Mono;
        // Formats not listed here are expected to return the type unchanged.
        default:
            return type;
    }
}

// Every pixel different at 16 bits, some partly transparent, in the storage of `format`.
QImage pngSource(QImage::Format format, int width, int height) {
    QImage pixels(width, height, QImage::Format_RGBA64);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Mixes x and y with two multiplications and an xor, then scrambles the result again.
            // Neighbouring pixels therefore get unrelated channels, taken from different bit
            // ranges of h.
            quint32 h = quint32(x) * 2654435761u ^ quint32(y + 3) * 2246822519u;
            h ^= h >> 15;
            h *= 3266489917u;
            // Only pixels where x + y is divisible by 5 are partly transparent, e.g. (2,3). Their
            // alpha comes from the top 12 bits of h, so it lies between 0 and 4095; all other
            // pixels are opaque.
            const quint16 alpha = (x + y) % 5 == 0 ? quint16(h >> 20) : quint16(65535);
            // Writes straight into the scan line, because each row of Format_RGBA64 is an array of
            // QRgba64.
            reinterpret_cast<QRgba64*>(pixels.scanLine(y))[x] =
                QRgba64::fromRgba64(quint16(h), quint16(h >> 16), quint16(h * 7), alpha);
        }
    // Converting to the target format reduces the 16-bit values to what that format stores, so the
    // PNG writer receives exactly the pixels of this QImage.
    return pixels.convertToFormat(format);
}

// Encodes in memory with Qt's PNG writer. A write failure gives an empty array, which
// readsAsQtReads then reports as "not read".
QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? bytes : QByteArray();
}

// Our reading of PNG bytes and Qt's brought to the type we read (16-bit colour is kept at 8
// bits), both at 16 bits per channel, compared exactly.
bool readsAsQtReads(const QByteArray& bytes, QString* why) {
    const Result<QList<Image>> ours = readImageData(bytes, QStringLiteral("x.png"));
    const QImage qts = QImage::fromData(bytes, "PNG");
    if (!ours.ok() || ours->isEmpty() || qts.isNull()) {
        *why = QStringLiteral("not read");
        return false;
    }
    const Image& image = ours->first();
    const QImage mine = image.pixels().convertToFormat(QImage::Format_RGBA64);
    // Qt's image is first converted to the type our reader chose, so a different type choice does
    // not count as a difference; only the pixel values are compared.
    const QImage theirs = convertImageType(Image::fromQImage(qts), image.type())
                              .value()
                              .pixels()
                              .convertToFormat(QImage::Format_RGBA64);
    // QImage equality checks the size, format and every pixel of the two RGBA64 images, so a
    // single differing 16-bit sample fails.
    if (mine != theirs) {
        *why = QStringLiteral("pixels differ from Qt's reading");
        return false;
    }
    return true;
}

// Tries the names in order and returns the first one found on the PATH. An empty string means none
// was found, and the calling tests skip.
QString imageMagick() {
    for (const char* name : {"convert-im6.q16", "convert-im6", "magick"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

}  // namespace

// Each slot with a _data partner runs once per row added there, and QFETCH reads that row's
// columns by name; everyTypeThroughEveryFormat loops by itself instead.
class TestImagingFormats : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void codesAndExtensions_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("extension");
        const char* extensions[] = {"jpg", "png", "tif", "pcx", "tga",
                                    "bmp", "wmf", "emf", "psd", "wbmp"};
        // Format codes 1 to 10 map in order onto these extensions, and each row is named after its
        // extension.
        for (int code = 1; code <= 10; ++code)
            QTest::newRow(extensions[code - 1])
                << code << QString::fromLatin1(extensions[code - 1]);
    }
    void codesAndExtensions() {
        QFETCH(int, code);
        QFETCH(QString, extension);
        QCOMPARE(defaultExtension(fileFormatFromCode(code)), extension);
        // Upper-casing the extension and putting a directory in front checks that the lookup
        // ignores case and the directory part.
        QCOMPARE(int(formatFromExtension(QStringLiteral("a/B.") + extension.toUpper())), code);
        QVERIFY(isWritable(fileFormatFromCode(code)));
    }

    // Files written by ImageMagick decode to the pixels of the PNG it made from the same data.
    void otherProgramsFilesOpen_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("formatCode");
        QTest::addColumn<int>("tolerance");
        // Columns are the fixture, the reference PNG, the expected type code, the expected format
        // code and the allowed 8-bit difference; only the JPEG row allows any difference.
        QTest::newRow("PCX 24-bit") << "pcx-24.pcx"
                                    << "rgb.png" << 5 << 4 << 0;
        QTest::newRow("PCX palette") << "pcx-8.pcx"
                                     << "palette.png" << 1 << 4 << 0;
        QTest::newRow("TGA raw") << "tga-raw.tga"
                                 << "rgb.png" << 5 << 5 << 0;
        QTest::newRow("TGA RLE alpha") << "tga-rle-alpha.tga"
                                       << "rgba.png" << 6 << 5 << 0;
        QTest::newRow("TGA gray RLE") << "tga-gray-rle.tga"
                                      << "gray8.png" << 3 << 5 << 0;
        QTest::newRow("TGA palette") << "tga-palette.tga"
                                     << "palette.png" << 1 << 5 << 0;
        QTest::newRow("PSD RGB RLE") << "psd-rgb.psd"
                                     << "rgb.png" << 5 << 9 << 0;
        QTest::newRow("PSD RGBA raw") << "psd-rgba-raw.psd"
                                      << "rgba-binary.png" << 6 << 9 << 0;
        QTest::newRow("PSD gray") << "psd-gray.psd"
                                  << "gray8.png" << 3 << 9 << 0;
        QTest::newRow("PSD gray 16") << "psd-gray16.psd"
                                     << "gray16.png" << 4 << 9 << 0;
        QTest::newRow("TIFF gray 16") << "gray16.tif"
                                      << "gray16.png" << 4 << 3 << 0;
        QTest::newRow("TIFF RGBA raw") << "tiff-rgba-raw.tif"
                                       << "rgba.png" << 6 << 3 << 0;
        QTest::newRow("TIFF gray 16 big-endian raw") << "tiff-gray16-msb.tif"
                                                     << "gray16.png" << 4 << 3 << 0;
        QTest::newRow("JPEG") << "jpeg.jpg"
                              << "rgb.png" << 5 << 1 << 40;
        QTest::newRow("BMP") << "bmp.bmp"
                             << "rgb.png" << 5 << 6 << 0;
        QTest::newRow("WBMP") << "wbmp.wbmp"
                              << "mono.png" << 0 << 10 << 0;
    }
    void otherProgramsFilesOpen() {
        QFETCH(QString, file);
        QFETCH(QString, reference);
        QFETCH(int, type);
        QFETCH(int, formatCode);
        QFETCH(int, tolerance);
        const Image image = readFirst(fixture(file));
        const Image expected = readFirst(fixture(reference));
        QVERIFY(!image.isNull());
        QVERIFY(!expected.isNull());
        // typeCode and fileFormat are compared as plain integers against the row's numbers.
        QCOMPARE(image.typeCode(), type);
        QCOMPARE(image.fileFormat(), formatCode);
        // The image name is the bare file name, not the full fixture path.
        QCOMPARE(image.name(), file);
        QCOMPARE(image.width(), expected.width());
        QCOMPARE(image.height(), expected.height());
        QVERIFY(largestDifference(image, expected) <= tolerance);
        // Rows with type 4 hold 16-bit gray, where the 8-bit check could miss low bits, so their
        // samples are also compared exactly.
        if (type == 4)
            QVERIFY(sameSamples16(image, expected));
        // Images read from files have both kinds of metadata marked to be kept.
        QVERIFY(image.textMetadata().keep);
        QVERIFY(image.fileMetadata().keep);
    }

    // LibreOffice's export of shapes.svg (160 x 120, cropped to the drawing from (10, 10)):
    // a red rectangle, a blue ellipse, a green triangle, a black polyline and the text "Qz".
    void otherProgramsMetafilesRender_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("formatCode");
        QTest::newRow("WMF") << "lo-shapes.wmf" << 7;
        QTest::newRow("EMF") << "lo-shapes.emf" << 8;
    }
    void otherProgramsMetafilesRender() {
        QFETCH(QString, file);
        QFETCH(int, formatCode);
        const Image image = readFirst(fixture(file));
        QCOMPARE(image.fileFormat(), formatCode);
        QCOMPARE(image.typeCode(), 5);
        // Expects 160 x 120 less the 10-pixel crop, that is 150 x 110, with two pixels of slack in
        // each dimension.
        QVERIFY(std::abs(image.width() - 150) <= 2);
        QVERIFY(std::abs(image.height() - 110) <= 2);
        // Drawing coordinates of the SVG, less the crop.
        auto at = [&](int x, int y) { return image.pixel(x - 10, y - 10).packed(); };
        QCOMPARE(at(40, 30), packBgr(255, 0, 0));        // rectangle
        QCOMPARE(at(120, 40), packBgr(0, 0, 255));       // ellipse
        QCOMPARE(at(60, 100), packBgr(0, 160, 0));       // triangle
        QCOMPARE(at(85, 20), packBgr(255, 255, 255));    // background
        QCOMPARE(at(130, 105), packBgr(255, 255, 255));  // inside the polyline's V
        int dark = 0;                                    // the polyline near its top and the text
        // Counts pixels with red below 100 in a 13 x 14 window. More than 5 dark pixels shows that
        // a line passes through, without depending on exact anti-aliasing.
        for (int y = 78; y < 92; ++y)
            for (int x = 124; x < 137; ++x)
                dark += image.pixel(x - 10, y - 10).red < 100;
        QVERIFY(dark > 5);
        dark = 0;
        // This 20 x 16 window needs more than 10 dark pixels.
        for (int y = 50; y < 66; ++y)
            for (int x = 80; x < 100; ++x)
                dark += image.pixel(x - 10, y - 10).red < 100;
        QVERIFY(dark > 10);
    }

    void sixteenBitGrayKeepsItsSamples_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("formatCode");
        // PSD keeps opaque 16-bit gray exactly; with alpha its white matte rounds.
        for (const char* file : {"gray16.png", "gray16.tif", "gray16-alpha.png"})
            for (int code : {2, 3, 9})
                if (code != 9 || std::strcmp(file, "gray16-alpha.png") != 0)
                    QTest::addRow("%s as %d", file, code) << QString::fromLatin1(file) << code;
    }
    void sixteenBitGrayKeepsItsSamples() {
        QFETCH(QString, file);
        QFETCH(int, formatCode);
        const Image original = readFirst(fixture(file));
        QCOMPARE(original.typeCode(), 4);
        // The sample at (15,11) must hold 4096 before the round trip, so losing or shifting its
        // low bits would show up after it.
        QCOMPARE(original.pixel64(15, 11).red(), quint16(4096));  // 12-bit data in 16 bits
        Result<QByteArray> bytes = encodeImage(original, formatCode);
        QVERIFY2(bytes.ok(), qPrintable(bytes ? QString() : bytes.error().description));
        // The name "x" carries no extension, so the reader gets no format hint from the name.
        Result<QList<Image>> back = readImageData(bytes.value(), QStringLiteral("x"));
        QVERIFY(back.ok());
        QCOMPARE(back->first().typeCode(), 4);
        // Alpha must neither appear nor vanish: the opaque files stay opaque and gray16-alpha.png
        // keeps its alpha.
        QCOMPARE(back->first().hasAlpha(), original.hasAlpha());
        QVERIFY(sameSamples16(back->first(), original));
    }

    // Runs every format code from 1 to 10 against every ImageType in one slot. Each failure
    // message carries a label with the case instead of a data row name.
    void everyTypeThroughEveryFormat() {
        for (int code = 1; code <= 10; ++code) {
            const FileFormat format = fileFormatFromCode(code);
            for (int t = 0; t < kImageTypeCount; ++t) {
                const QString label = QStringLiteral("format %1, type %2").arg(code).arg(t);
                // JPEG's chroma subsampling smears the pattern's one-pixel colours: one colour.
                const Image source =
                    format == FileFormat::Jpeg ? flat(ImageType(t)) : pattern(ImageType(t));
                Result<QByteArray> bytes = encodeImage(source, code);
                QVERIFY2(bytes.ok(), qPrintable(label));
                Result<QList<Image>> back =
                    readImageData(bytes.value(), QStringLiteral("x.") + defaultExtension(format));
                QVERIFY2(back.ok(), qPrintable(label + QLatin1Char(' ') +
                                               (back ? QString() : back.error().description)));
                const Image& image = back->first();
                // The expected type depends on the format, the source type and alpha. The expected
                // pixels are the source converted to that type, so forced losses of alpha or
                // palette are predicted rather than counted as errors.
                const ImageType expectedType =
                    typeAfterRoundTrip(format, source.type(), source.hasAlpha());
                QVERIFY2(
                    image.type() == expectedType,
                    qPrintable(label + QStringLiteral(" came back as %1").arg(image.typeCode())));
                const Image expected = convertImageType(source, expectedType).value();
                // JPEG is lossy; PSD mattes partly transparent colours with white.
                const int tolerance = format == FileFormat::Jpeg                       ? 3
                                      : format == FileFormat::Psd && source.hasAlpha() ? 1
                                                                                       : 0;
                // largestDifference is computed a second time only to put its value into the
                // failure message.
                QVERIFY2(largestDifference(image, expected) <= tolerance,
                         qPrintable(label + QStringLiteral(" differs by %1")
                                                .arg(largestDifference(image, expected))));
            }
        }
    }

    void multiImageFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::newRow("TIFF pages") << "pages.tif" << 3;
        QTest::newRow("GIF frames") << "frames.gif" << 3;
        QTest::newRow("ICO entries") << "icons.ico" << 2;
    }
    void multiImageFiles() {
        QFETCH(QString, file);
        QFETCH(int, count);
        Result<QList<Image>> all = readImageFile(fixture(file));
        QVERIFY(all.ok());
        QCOMPARE(all->size(), count);
        // The images differ, and page n is the n-th image.
        QVERIFY(largestDifference(all->at(0), all->at(1)) > 0 ||
                all->at(0).width() != all->at(1).width());
        // Index 2 selects the second image, counting from one, and the result holds only that
        // image.
        Result<QList<Image>> second = readImageFile(fixture(file), 2);
        QVERIFY(second.ok());
        QCOMPARE(second->size(), 1);
        QCOMPARE(second->first().width(), all->at(1).width());
        QCOMPARE(largestDifference(second->first(), all->at(1)), 0);
        // Asking for one image past the last gives error number 9.
        Result<QList<Image>> beyond = readImageFile(fixture(file), count + 1);
        QCOMPARE(beyond.error().number, qint64(9));

        // Loading through ImagingObject puts every image in its list, makes the first current, and
        // records the load as the first undo step.
        ImagingObject object;
        QVERIFY(object.importer().FromFile(fixture(file)).ok());
        QCOMPARE(object.images().count(), count);
        QCOMPARE(object.images().currentIndex(), 0);
        QCOMPARE(object.undoDescription(0), QStringLiteral("Load"));
        // item(i).index() gives back i for the last item as well.
        QCOMPARE(object.images().item(count - 1).index(), count - 1);
    }

    // Files we write are read by ImageMagick to the same pixels.
    void ourFilesOpenInOtherPrograms_data() {
        QTest::addColumn<int>("formatCode");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<bool>("opaque");
        // Columns are the format code, the source type code, the tolerance, and whether the
        // pattern is first made opaque by passing it through Rgb24.
        QTest::newRow("PCX RGB") << 4 << 5 << 0 << false;
        QTest::newRow("PCX palette") << 4 << 1 << 0 << false;
        QTest::newRow("PCX 1-bit") << 4 << 0 << 0 << false;
        QTest::newRow("TGA RGBA") << 5 << 6 << 0 << false;
        QTest::newRow("TGA palette") << 5 << 1 << 0 << false;
        QTest::newRow("TGA gray") << 5 << 3 << 0 << false;
        QTest::newRow("PSD RGBA") << 9 << 6 << 1 << false;
        QTest::newRow("PSD gray") << 9 << 3 << 0 << false;
        // ImageMagick 6 misreads the alpha of 16-bit gray PSD files: checked opaque.
        QTest::newRow("PSD gray 16") << 9 << 4 << 0 << true;
        QTest::newRow("WMF") << 7 << 5 << 0 << false;
        QTest::newRow("TIFF gray 16") << 3 << 4 << 0 << false;
        QTest::newRow("PNG RGBA") << 2 << 6 << 0 << false;
        QTest::newRow("BMP") << 6 << 5 << 0 << false;
        QTest::newRow("JPEG") << 1 << 5 << 3 << false;
        QTest::newRow("WBMP") << 10 << 0 << 0 << false;
    }
    void ourFilesOpenInOtherPrograms() {
        QFETCH(int, formatCode);
        QFETCH(int, type);
        QFETCH(int, tolerance);
        QFETCH(bool, opaque);
        const QString convert = imageMagick();
        if (convert.isEmpty())
            QSKIP("ImageMagick is not installed");
        QTemporaryDir dir;
        const QString ours = dir.filePath(QStringLiteral("ours.") +
                                          defaultExtension(fileFormatFromCode(formatCode)));
        const QString theirs = dir.filePath(QStringLiteral("theirs.png"));
        // JPEG writes the flat image. Opaque rows convert an Rgb24 pattern to the row's type so no
        // alpha reaches the file, and all other rows write the pattern directly.
        const Image source =
            formatCode == 1 ? flat(ImageType(type))
            : opaque        ? convertImageType(pattern(ImageType::Rgb24), ImageType(type)).value()
                            : pattern(ImageType(type));
        QVERIFY(writeImageFile(source, ours, formatCode).ok());
        // Metafiles are rendered at 96 dpi, the resolution they are written for.
        QStringList arguments{QStringLiteral("-density"),
                              QStringLiteral("96"),
                              ours + (formatCode == 9 ? QStringLiteral("[0]") : QString()),
                              QStringLiteral("-depth"),
                              QStringLiteral("16"),
                              QStringLiteral("PNG:") + theirs};
        // Only WMF keeps the "-density 96" pair; every other format drops the first two arguments.
        if (formatCode != 7)
            arguments = arguments.mid(2);
        const int exitCode = QProcess::execute(convert, arguments);
        QCOMPARE(exitCode, 0);
        // ImageMagick's PNG is read back through this project's own reader.
        const Image read = readFirst(theirs);
        // The expected image uses the same loss model as everyTypeThroughEveryFormat, since
        // ImageMagick sees only what our file kept.
        const Image expected =
            convertImageType(source, typeAfterRoundTrip(fileFormatFromCode(formatCode),
                                                        source.type(), source.hasAlpha()))
                .value();
        QCOMPARE(read.width(), source.width());
        // QEXPECT_FAIL applies only to the next check and only in the "PCX 1-bit" row; Continue
        // keeps the row running after it.
        QEXPECT_FAIL("PCX 1-bit",
                     "ImageMagick 6 reads bit 0 of a 1-bit PCX as white; GIMP and "
                     "we read it as black",
                     Continue);
        QVERIFY2(largestDifference(read, expected) <= tolerance,
                 qPrintable(QString::number(largestDifference(read, expected))));
        if (type == 4)
            QVERIFY(sameSamples16(read, expected));
    }

    // Every PNG variant, rows of every length past the vector widths, read as Qt reads them;
    // interlaced copies (made by ImageMagick when it is there) as well.
    void pngVariantsReadAsQtReadsThem_data() {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("gray 8") << QImage::Format_Grayscale8;
        QTest::newRow("gray 16") << QImage::Format_Grayscale16;
        QTest::newRow("RGB") << QImage::Format_RGB32;
        QTest::newRow("RGBA") << QImage::Format_ARGB32;
        QTest::newRow("palette") << QImage::Format_Indexed8;
        QTest::newRow("colour 16 with alpha") << QImage::Format_RGBA64;
    }
    void pngVariantsReadAsQtReadsThem() {
        QFETCH(QImage::Format, format);
        // Widths 1 to 67 plus 257 give 68 cases, each 3 rows high, so every short row length is
        // read once.
        QList<int> widths;
        for (int w = 1; w <= 67; ++w)
            widths.append(w);
        widths << 257;
        for (int width : widths) {
            const QImage source = pngSource(format, width, 3);
            const QByteArray bytes = pngBytes(source);
            QString why;
            QVERIFY2(readsAsQtReads(bytes, &why), qPrintable(QStringLiteral("width %1: %2")
                                                                  .arg(width)
                                                                  .arg(why)));
            // Lossless: the pixels written are the pixels read (but for 16-bit colour, which
            // we keep at 8 bits).
            if (format != QImage::Format_RGBA64) {
                const Image read = readImageData(bytes, QStringLiteral("x.png"))->first();
                QCOMPARE(read.pixels().convertToFormat(QImage::Format_RGBA64),
                         source.convertToFormat(QImage::Format_RGBA64));
            }
        }
        // QSKIP comes after the plain widths, so those widths are checked even without
        // ImageMagick.
        const QString convert = imageMagick();
        if (convert.isEmpty())
            QSKIP("ImageMagick is not installed");
        QTemporaryDir dir;
        // Uses a smaller set of widths, 9 rows high so each image is taller than the 8-row
        // interlace block.
        for (int width : {1, 7, 67, 257}) {
            const QString plain = dir.filePath(QStringLiteral("plain.png"));
            const QString interlaced = dir.filePath(QStringLiteral("interlaced.png"));
            QFile file(plain);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pngBytes(pngSource(format, width, 9)));
            file.close();
            QCOMPARE(QProcess::execute(convert, {plain, QStringLiteral("-interlace"),
                                                 QStringLiteral("PNG"), interlaced}),
                     0);
            QFile result(interlaced);
            QVERIFY(result.open(QIODevice::ReadOnly));
            const QByteArray bytes = result.readAll();
            // Offset 28 skips the 8-byte signature, the IHDR chunk's 8-byte length and type, and
            // its 12 bytes of width, height, bit depth, colour type, compression and filter.
            QCOMPARE(bytes.at(28), char(1));  // the header's interlace method: Adam7
            QString why;
            QVERIFY2(readsAsQtReads(bytes, &why),
                     qPrintable(QStringLiteral("interlaced, width %1: %2").arg(width).arg(why)));
        }
    }

    // Saves to a .jpg name with format code 6, then checks that the file starts with the BMP
    // signature and reads back as format 6, so the extension does not choose the format.
    void formatFollowsTheCodeNotTheName() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.jpg"));
        ImagingObject object;
        object.importer().fromPicture(pattern(ImageType::Rgb24).pixels());
        QVERIFY(object.image().isChanged() == false);
        QVERIFY(object.exporter().toFile(path, 6, 0, true).ok());
        QVERIFY(fileBytes(path).startsWith("BM"));
        Result<QList<Image>> back = readImageFile(path);
        QVERIFY(back.ok());
        QCOMPARE(back->first().fileFormat(), 6);
    }

    void textMetadataTravels() {
        Image image = pattern(ImageType::Rgb24);
        image.textMetadata().entries.append({QStringLiteral("Comment"), QStringLiteral("molare")});
        // keep must be set for the entry to be written into the PNG.
        image.textMetadata().keep = true;
        Result<QByteArray> bytes = encodeImage(image, 2);
        Result<QList<Image>> back = readImageData(bytes.value(), QStringLiteral("x.png"));
        QCOMPARE(back->first().textMetadata().value(QStringLiteral("Comment")),
                 QStringLiteral("molare"));
        // With keep false the same entry is left out of the written file, so "Comment" reads back
        // empty.
        image.textMetadata().keep = false;
        back = readImageData(encodeImage(image, 2).value(), QStringLiteral("x.png"));
        QCOMPARE(back->first().textMetadata().value(QStringLiteral("Comment")), QString());
    }

    void badFilesGiveErrorsAndLeaveTheList_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("number");
        // cut keeps the leading fraction of a fixture; for example, 0.5 of a 1000-byte file gives
        // its first 500 bytes.
        auto cut = [](const char* file, double part) {
            const QByteArray all = fileBytes(fixture(QString::fromLatin1(file)));
            return all.left(qsizetype(all.size() * part));
        };
        // patched overwrites bytes in place at the given offset, so the file keeps its length and
        // only the header fields change.
        auto patched = [](const char* file, int offset, QByteArray bytes) {
            QByteArray all = fileBytes(fixture(QString::fromLatin1(file)));
            all.replace(offset, bytes.size(), bytes);
            return all;
        };
        // Every row expects error number 321 from the importer, whatever the damage is.
        QTest::newRow("empty") << QByteArray() << "e.png" << qint64(321);
        QTest::newRow("unknown content") << QByteArray("hello, world") << "h.xyz" << qint64(321);
        for (const char* file :
             {"pcx-24.pcx", "pcx-8.pcx", "tga-raw.tga", "tga-rle-alpha.tga", "psd-rgb.psd",
              "psd-gray16.psd", "jpeg.jpg", "rgb.png", "gray16.tif", "tiff-rgba-raw.tif",
              "tiff-gray16-msb.tif", "bmp.bmp", "frames.gif"})
            QTest::addRow("%s cut in half", file)
                << cut(file, 0.5) << QString::fromLatin1(file) << qint64(321);
        QTest::newRow("PCX wider than 65535")
            << patched("pcx-24.pcx", 8, QByteArray("\xFF\xFF", 2)) << "w.pcx" << qint64(321);
        // Keeping 90 percent of the palette fixture cuts off its last tenth.
        QTest::newRow("PCX without its palette") << cut("pcx-8.pcx", 0.9) << "n.pcx" << qint64(321);
        QTest::newRow("PCX 8 bits in 2 planes")
            << patched("pcx-24.pcx", 65, QByteArray("\x02", 1)) << "p.pcx" << qint64(321);
        QTest::newRow("TGA type 32")
            << patched("tga-raw.tga", 2, QByteArray("\x20", 1)) << "t.tga" << qint64(321);
        QTest::newRow("TGA huge and short")
            << patched("tga-raw.tga", 12, QByteArray("\xFF\xFF\xFF\xFF", 4)) << "h.tga"
            << qint64(321);
        QTest::newRow("PSD CMYK") << patched("psd-rgb.psd", 24, QByteArray("\x00\x04", 2))
                                  << "c.psd" << qint64(321);
        QTest::newRow("PSD 100000 rows")
            << patched("psd-rgb.psd", 14, QByteArray("\x00\x01\x86\xA0", 4)) << "r.psd"
            << qint64(321);
        QTest::newRow("WMF without records")
            << QByteArray("\x01\x00\x09\x00\x00\x03", 6) + QByteArray(12, '\0') << "n.wmf"
            << qint64(321);
        QTest::newRow("EMF header only") << QByteArray(4, '\x01') + QByteArray(36, '\0') +
                                                QByteArray(" EMF", 4) + QByteArray(60, '\0')
                                         << "n.emf" << qint64(321);
    }
    void badFilesGiveErrorsAndLeaveTheList() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(qint64, number);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // The object first holds a picture 5 pixels wide, loaded with the description "no undo".
        // The checks below expect one image, that width and no undo steps after the failed import.
        ImagingObject object;
        object.importer().fromPicture(pattern(ImageType::Rgb24).pixels(),
                                      QStringLiteral("no undo"));
        const Status status = object.importer().FromFile(path);
        QVERIFY(!status.ok());
        QCOMPARE(status.error().number, number);
        QVERIFY(!status.error().description.isEmpty());
        // The error's source names the importer call that failed.
        QCOMPARE(status.error().source, QStringLiteral("Import.FromFile"));
        QCOMPARE(object.images().count(), 1);
        QCOMPARE(object.image().width(), 5);
        QCOMPARE(object.undoCount(), 0);
    }

    void missingFileAndUnwritableTarget() {
        ImagingObject object;
        const Status missing = object.importer().FromFile(QStringLiteral("/no/such/file.png"));
        // A file that does not exist gives 53 and leaves the object empty.
        QCOMPARE(missing.error().number, qint64(53));
        QVERIFY(object.isEmpty());
        // Exporting while the object holds no image gives 91.
        QCOMPARE(object.exporter().toFile(QStringLiteral("/tmp/x.png"), 2).error().number,
                 qint64(91));

        object.importer().fromPicture(pattern(ImageType::Rgb24).pixels());
        // A target in a directory that does not exist gives 75.
        QCOMPARE(object.exporter().toFile(QStringLiteral("/no/such/dir/x.png"), 2).error().number,
                 qint64(75));
        // Codes outside 1 to 10, here 0, 11, 12 and -1, give 380.
        for (int code : {0, 11, 12, -1})
            QCOMPARE(object.exporter().toFile(QStringLiteral("/tmp/x.png"), code).error().number,
                     qint64(380));
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("e.png"));
        QVERIFY(object.exporter().toFile(existing, 2).ok());
        // With the last argument false, toFile refuses the existing file with 75, and the
        // signature check shows the PNG written before is left intact.
        const Status refused = object.exporter().toFile(existing, 6, 0, false);
        QCOMPARE(refused.error().number, qint64(75));
        QVERIFY(fileBytes(existing).startsWith("\x89PNG"));
    }
};

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestImagingFormats)
#include "test_imaging_formats.moc"
