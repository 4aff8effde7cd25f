/*
 * Checks how scan data becomes an image: ScanReader reads one page from a scanner session,
 * ScanAssembler builds the pixels from frame headers and byte chunks, and ScriptedScanner plays
 * back a script of pages and frames in place of a device. readOne builds a one-page script, sets
 * how many bytes each read returns, opens a session and reads the page as the first of a batch.
 * Data rows cover padded lines, bit depths, colour layouts, three-pass frames, excess and short
 * data and unknown heights. Further tests cover size limits, refused layouts, status texts,
 * cancelling and the end of a feeder batch, and one runs the real SANE scanner against SANE's test
 * backend.
 */
#include "platform/scanner/SaneScanner.h"
#include "platform/scanner/ScanAssembler.h"
#include "platform/scanner/ScanReader.h"
#include "platform/scanner/ScriptedScanner.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

using namespace quarzo;

// Registers the frame type with Qt's meta-type system so it can be a test data column.
Q_DECLARE_METATYPE(ScriptedScanner::Frame)

namespace {

using Format = ScanFrame::Format;
using Frame = ScriptedScanner::Frame;

// The argument order differs from ScanFrame's: here format, depth, pixels per line, bytes per line
// and lines; ScanFrame takes format, last, bytes per line, pixels per line, lines and depth. last
// marks the frame that ends the page.
Frame frameOf(Format format, int depth, int pixelsPerLine, int bytesPerLine, int lines,
              QByteArray data, bool last = true) {
    return Frame{ScanFrame{format, last, bytesPerLine, pixelsPerLine, lines, depth},
                 std::move(data)};
}

// Each int is stored as one byte, so values above 127 become negative chars with the same bits.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Each value is copied as the raw two bytes of a quint16, so the order is the machine's own.
QByteArray samples16(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) {
        const quint16 s = quint16(v);  // host byte order, as SANE sends it
        out.append(reinterpret_cast<const char*>(&s), 2);
    }
    return out;
}

// Reads one page of a script made of `frames`, `chunk` bytes per read.
Result<ScanReader::Outcome> readOne(const QList<Frame>& frames, int chunk = 4096) {
    ScriptedScanner scanner;
    scanner.script().pages = {ScriptedScanner::Page{frames}};
    scanner.script().chunk = chunk;
    auto session = scanner.open(QStringLiteral("x"));
    ScanReader reader(*session.value());
    return reader.readPage(true);
}

QRgb rgbAt(const Image& image, int x, int y) {
    // Drops the alpha byte so colours compare as 0xRRGGBB.
    return image.pixels().pixel(x, y) & 0xffffff;
}

}  // namespace

class TestScanReading : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Every layout a device may send, in chunks that split lines, and what the image holds.
    void pagesFromScriptedFrames_data() {
        QTest::addColumn<QList<Frame>>("frames");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("type");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRgb>>("firstRow");
        // type is the expected image type code: in these rows line art gives 0, 8-bit grey 3 and
        // colour 5; missing counts announced lines that never arrived.
        QTest::addColumn<int>("missing");

        // 3 pixels in lines of 5 bytes: two bytes of padding each.
        QTest::newRow("gray 8, padded lines, split reads")
            << QList<Frame>{frameOf(Format::Gray, 8, 3, 5, 2,
                                    bytes({10, 20, 30, 99, 99, 40, 50, 60, 99, 99}))}
            << 3 << 3 << QSize(3, 2) << QList<QRgb>{0x0a0a0a, 0x141414, 0x1e1e1e} << 0;
        // More pixels announced than the line can hold: only those that fit.
        QTest::newRow("pixels beyond the line are not trusted")
            << QList<Frame>{frameOf(Format::Gray, 8, 9, 2, 1, bytes({1, 2}))} << 4096 << 3
            << QSize(2, 1) << QList<QRgb>{0x010101, 0x020202} << 0;
        // 1 is black; the unused bits of the last byte do not matter.
        QTest::newRow("line art, 1 is black")
            << QList<Frame>{frameOf(Format::Gray, 1, 3, 1, 1, bytes({0b10100000}))} << 4096 << 0
            << QSize(3, 1) << QList<QRgb>{0x000000, 0xffffff, 0x000000} << 0;
        // Two RGB pixels in 6 bytes read 5 at a time, so the second pixel straddles two reads.
        QTest::newRow("colour 8") << QList<Frame>{frameOf(Format::Rgb, 8, 2, 6, 1,
                                                          bytes({255, 0, 0, 1, 2, 3}))}
                                  << 5 << 5 << QSize(2, 1) << QList<QRgb>{0xff0000, 0x010203} << 0;
        // Wide enough for the four-pixel path and its plain tail.
        QByteArray wide;
        // Eleven pixels: 11 = 2 * 4 + 3, so the four-pixel path runs twice and the tail takes
        // three.
        QList<QRgb> wideRow;
        for (int x = 0; x < 11; ++x) {
            wide.append(bytes({x * 20, 255 - x, x * 3}));
            // Masking off alpha matches what rgbAt returns.
            wideRow.append(qRgb(x * 20, 255 - x, x * 3) & 0xffffff);
        }
        QTest::newRow("colour 8, wide") << QList<Frame>{frameOf(Format::Rgb, 8, 11, 33, 1, wide)}
                                        << 4096 << 5 << QSize(11, 1) << wideRow << 0;
        // Eight pixels at a time and a tail, each sample rounded as one alone.
        QByteArray wide16;
        // Thirteen pixels: 13 = 8 + 5, one pass of eight and a tail of five.
        QList<QRgb> wide16Row;
        for (int x = 0; x < 13; ++x) {
            const int r = x * 5000, g = 65535 - x * 257, b = x * 257 + 128;
            wide16.append(samples16({r, g, b}));
            // Each expected 8-bit sample is (v + 128) / 257, rounding to nearest: for x = 1, r =
            // 5000 gives 5128 / 257 = 19.
            wide16Row.append(qRgb((r + 128) / 257, (g + 128) / 257, (b + 128) / 257) & 0xffffff);
        }
        // Thirteen pixels of three 2-byte samples make 78 bytes per line.
        QTest::newRow("colour 16, wide")
            << QList<Frame>{frameOf(Format::Rgb, 16, 13, 78, 1, wide16)} << 4096 << 5
            << QSize(13, 1) << wide16Row << 0;
        // No 48-bit type: 16-bit colour is rounded to 8 bits.
        QTest::newRow("colour 16 rounds to 8 bits")
            << QList<Frame>{frameOf(Format::Rgb, 16, 1, 6, 1, samples16({65535, 257 * 7 + 129, 0}))}
            << 4096 << 5 << QSize(1, 1) << QList<QRgb>{0xff0800} << 0;
        // Three-pass: separate frames, in any order, fill the channels of one image.
        QTest::newRow("three-pass")
            << QList<Frame>{frameOf(Format::Blue, 8, 2, 2, 1, bytes({3, 6}), false),
                            frameOf(Format::Red, 8, 2, 2, 1, bytes({1, 4}), false),
                            frameOf(Format::Green, 8, 2, 2, 1, bytes({2, 5}), true)}
            << 1 << 5 << QSize(2, 1) << QList<QRgb>{0x010203, 0x040506} << 0;
        // A later pass with narrower lines fills only the pixels it carries.
        QTest::newRow("three-pass, a narrower pass")
            << QList<Frame>{frameOf(Format::Red, 8, 3, 3, 1, bytes({1, 4, 7}), false),
                            frameOf(Format::Green, 8, 1, 1, 1, bytes({2}), false),
                            frameOf(Format::Blue, 8, 3, 3, 1, bytes({3, 6, 9}), true)}
            << 4096 << 5 << QSize(3, 1) << QList<QRgb>{0x010203, 0x040006, 0x070009} << 0;
        // Lines beyond the announced ones are ignored.
        QTest::newRow("excess data ignored")
            << QList<Frame>{frameOf(Format::Gray, 8, 2, 2, 1, bytes({7, 8, 9, 9, 9, 9}))} << 4096
            << 3 << QSize(2, 1) << QList<QRgb>{0x070707, 0x080808} << 0;
        // Announced lines that never come are white, and counted.
        QTest::newRow("short data filled with white")
            << QList<Frame>{frameOf(Format::Gray, 8, 2, 2, 3, bytes({7, 8}))} << 4096 << 3
            << QSize(2, 3) << QList<QRgb>{0x070707, 0x080808} << 2;
        // A hand scanner does not know its height: the image grows with the data.
        QByteArray many;
        // 1000 lines of 2 bytes, with the line count announced as -1 and read 333 bytes at a time,
        // so rows must be appended as data arrives; each line's first byte is i % 256, its second
        // 5.
        for (int i = 0; i < 1000; ++i)
            many.append(bytes({i % 256, 5}));
        QTest::newRow("unknown height grows")
            << QList<Frame>{frameOf(Format::Gray, 8, 2, 2, -1, many)} << 333 << 3 << QSize(2, 1000)
            << QList<QRgb>{0x000000, 0x050505} << 0;
    }
    void pagesFromScriptedFrames() {
        QFETCH(QList<Frame>, frames);
        QFETCH(int, chunk);
        QFETCH(int, type);
        QFETCH(QSize, size);
        QFETCH(QList<QRgb>, firstRow);
        QFETCH(int, missing);
        // chunk sets how many bytes each scripted read returns.
        const Result<ScanReader::Outcome> read = readOne(frames, chunk);
        QVERIFY2(read.ok(), read ? "" : qPrintable(read.error().description));
        const ScannedPage& page = read->page;
        QCOMPARE(page.image.typeCode(), type);
        QCOMPARE(QSize(page.image.width(), page.image.height()), size);
        for (int x = 0; x < firstRow.size(); ++x)
            QCOMPARE(rgbAt(page.image, x, 0), firstRow[x]);
        QCOMPARE(page.missingLines, missing);
        // With lines missing, the last row must hold the white fill.
        if (missing > 0)
            QCOMPARE(rgbAt(page.image, 0, size.height() - 1), QRgb(0xffffff));
        if (size.height() == 1000)  // the last grown row is the last one sent
            QCOMPARE(rgbAt(page.image, 0, 999), QRgb(0xe7e7e7));  // 999 % 256
    }

    // 16-bit grey keeps its samples unrounded as type 4; the red channel of pixel64 reads the grey
    // level.
    void sixteenBitGrayKeepsItsSamples() {
        const Result<ScanReader::Outcome> read =
            readOne({frameOf(Format::Gray, 16, 2, 4, 1, samples16({1, 65000}))});
        QVERIFY(read.ok());
        const Image& image = read->page.image;
        QCOMPARE(image.typeCode(), 4);
        QCOMPARE(image.pixel64(0, 0).red(), quint16(1));
        QCOMPARE(image.pixel64(1, 0).red(), quint16(65000));
    }

    // The image stores resolution in dots per metre; multiplying by 0.0254 metres per inch gives
    // back 300 dpi.
    void theResolutionBecomesTheImagesDpi() {
        ScriptedScanner scanner;
        scanner.script().pages = {ScriptedScanner::Page{{ScriptedScanner::grayRamp(4, 4)}}};
        scanner.script().resolution = 300;
        auto session = scanner.open(QStringLiteral("x"));
        ScanReader reader(*session.value());
        const Result<ScanReader::Outcome> read = reader.readPage(true);
        QVERIFY(read.ok());
        QCOMPARE(qRound(read->page.image.pixels().dotsPerMeterX() * 0.0254), 300);
        QCOMPARE(qRound(read->page.image.pixels().dotsPerMeterY() * 0.0254), 300);
    }

    // A size beyond 2^28 pixels is refused before anything is allocated, announced or grown.
    void oversizedPagesAreRefused() {
        // 20000 × 20000 is 4 × 10^8 pixels, above 2^28 = 268435456, so the announced size is
        // refused with no data sent.
        const Result<ScanReader::Outcome> announced =
            readOne({frameOf(Format::Gray, 8, 20000, 20000, 20000, QByteArray())});
        QVERIFY(!announced.ok());
        QVERIFY(announced.error().description.contains(QStringLiteral("troppo grande")));

        ScanAssembler small(100);  // a limit of 100 pixels: 10 lines of 10
        // Unknown height, ten pixels per 10-byte line: the first 100 bytes fill ten lines, exactly
        // the limit, and one more line would make 110 pixels.
        QVERIFY(small.beginFrame(ScanFrame{Format::Gray, true, 10, 10, -1, 8}).ok());
        QVERIFY(
            small.add(reinterpret_cast<const unsigned char*>(QByteArray(100, 'a').constData()), 100)
                .ok());
        const Status beyond =
            small.add(reinterpret_cast<const unsigned char*>(QByteArray(10, 'a').constData()), 10);
        QVERIFY(!beyond.ok());
    }

    // Layouts the reader must refuse: zero bytes per line, a depth of 12, 1-bit colour and an
    // unknown format.
    void unusableLayoutsFail_data() {
        QTest::addColumn<Frame>("frame");
        QTest::newRow("no bytes per line") << frameOf(Format::Gray, 8, 4, 0, 1, bytes({1}));
        QTest::newRow("depth 12") << frameOf(Format::Gray, 12, 4, 8, 1, QByteArray(8, 0));
        QTest::newRow("colour line art") << frameOf(Format::Rgb, 1, 8, 3, 1, QByteArray(3, 0));
        QTest::newRow("unknown format") << frameOf(Format::Other, 8, 1, 1, 1, bytes({1}));
    }
    void unusableLayoutsFail() {
        QFETCH(Frame, frame);
        QVERIFY(!readOne({frame}).ok());
    }

    // Device statuses with their own Italian message; the IoError row expects the device's own
    // text instead.
    void statusesSpeakItalian_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("no documents") << int(ScanStatus::NoDocuments)
                                      << QStringLiteral("Nessun documento nell'alimentatore.");
        QTest::newRow("busy") << int(ScanStatus::DeviceBusy)
                              << QStringLiteral("Lo scanner è occupato.");
        QTest::newRow("jammed") << int(ScanStatus::Jammed)
                                << QStringLiteral("Carta inceppata nello scanner.");
        QTest::newRow("cover open")
            << int(ScanStatus::CoverOpen) << QStringLiteral("Il coperchio dello scanner è aperto.");
        QTest::newRow("other: the device's text")
            << int(ScanStatus::IoError) << QStringLiteral("stato 9");
    }
    void statusesSpeakItalian() {
        QFETCH(int, status);
        QFETCH(QString, text);
        ScriptedScanner scanner;
        Frame failing = ScriptedScanner::grayRamp(4, 4);
        // A four-by-four grey page whose frame is given the status under test as its end status.
        failing.endStatus = ScanStatus(status);
        scanner.script().pages = {ScriptedScanner::Page{{failing}}};
        auto session = scanner.open(QStringLiteral("x"));
        ScanReader reader(*session.value());
        const Result<ScanReader::Outcome> read = reader.readPage(true);
        QVERIFY(!read.ok());
        QCOMPARE(read.error().description, text);
        // Unlike a cancel, these failures are not flagged as ignored.
        QVERIFY(!errors::isIgnored(read.error()));
    }

    // readPage(true) reads the first page of a batch and readPage(false) a later one.
    void cancelledIsSilentAndAnEmptyFeederEndsTheBatch() {
        ScriptedScanner scanner;
        Frame cancelled = ScriptedScanner::grayRamp(4, 4);
        cancelled.endStatus = ScanStatus::Cancelled;
        scanner.script().pages = {ScriptedScanner::Page{{ScriptedScanner::grayRamp(4, 4)}},
                                  ScriptedScanner::Page{{cancelled}}};
        auto session = scanner.open(QStringLiteral("x"));
        ScanReader reader(*session.value());
        QVERIFY(reader.readPage(true).ok());
        const Result<ScanReader::Outcome> second = reader.readPage(false);
        QVERIFY(!second.ok());
        // A cancel fails the read, but its error counts as ignored.
        QVERIFY(errors::isIgnored(second.error()));
        // Past the pages: the feeder is empty, which ends a batch but fails a first page.
        const Result<ScanReader::Outcome> after = reader.readPage(false);
        QVERIFY(after.ok() && after->endOfBatch);
        const Result<ScanReader::Outcome> first = reader.readPage(true);
        QVERIFY(!first.ok());
        QCOMPARE(first.error().description, QStringLiteral("Nessun documento nell'alimentatore."));
    }

    // The real seam against SANE's test backend, with a configuration of our own that names
    // only that backend.
    void saneTestBackendIsListedAndScans() {
        QTemporaryDir config;
        QFile dll(config.filePath(QStringLiteral("dll.conf")));
        QVERIFY(dll.open(QIODevice::WriteOnly));
        dll.write("test\n");
        dll.close();
        QFile test(config.filePath(QStringLiteral("test.conf")));
        QVERIFY(test.open(QIODevice::WriteOnly));
        // Two test devices at 50 dpi showing the grid picture, scan area ending at 40 by 30 mm: 40
        // / 25.4 * 50 ≈ 78.7 and 30 / 25.4 * 50 ≈ 59.1, hence a 78 × 59 image.
        test.write(
            "number_of_devices 2\nresolution 50.0\ntest-picture \"Grid\"\nbr_x 40.0\n"
            "br_y 30.0\n");
        test.close();
        // SANE reads its configuration from this folder; the variable is unset at the end of the
        // test.
        qputenv("SANE_CONFIG_DIR", config.path().toLocal8Bit());

        SaneScanner scanner;
        const QList<ScannerDevice> devices = scanner.devices();
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].name, QStringLiteral("test:0"));
        QCOMPARE(devices[0].label(), QStringLiteral("Noname frontend-tester — test:0"));

        auto opened = scanner.open(devices[0].name);
        QVERIFY(opened.ok());
        ScannerSession& session = *opened.value();
        const ScanChoices choices = session.choices();
        QCOMPARE(choices.modes,
                 (QList<ScanMode>{ScanMode::Gray, ScanMode::Color, ScanMode::LineArt}));
        QCOMPARE(choices.depths, (QList<int>{8, 16}));
        QCOMPARE(choices.sources, (QList<ScanSource>{ScanSource::Flatbed, ScanSource::Feeder}));
        QCOMPARE(choices.defaultResolution, 50);
        QVERIFY(choices.resolutions.contains(50) && choices.resolutions.contains(300));

        QVERIFY(session.apply(ScanSettings{ScanMode::Gray, 50, ScanSource::Flatbed, 8}).ok());
        ScanReader reader(session);
        const Result<ScanReader::Outcome> read = reader.readPage(true);
        QVERIFY(read.ok());
        const Image& image = read->page.image;
        QCOMPARE(QSize(image.width(), image.height()), QSize(78, 59));
        // 8-bit grey comes back as type code 3.
        QCOMPARE(image.typeCode(), 3);
        // The grid's 10 mm squares, white at the top left.
        QCOMPARE(rgbAt(image, 0, 0), QRgb(0xffffff));
        QCOMPARE(rgbAt(image, 25, 0), QRgb(0x000000));
        QCOMPARE(rgbAt(image, 25, 25), QRgb(0xffffff));
        qunsetenv("SANE_CONFIG_DIR");
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, as no widget is shown here.
QTEST_GUILESS_MAIN(TestScanReading)
#include "test_scan_reading.moc"
