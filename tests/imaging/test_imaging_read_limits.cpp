// Whole-file limits of the reader: page cap and pixel budget over all pages, pages in order and
// each reached once, GIF frames composed where they lie, progress and cancel of long reads.
#include "FileBuilders.h"
#include "imaging/formats/ImageFileReader.h"
#include "imaging/formats/ReadBudget.h"
#include "imaging/ImagingObject.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using namespace quarzo;
using namespace quarzo::testfiles;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The page number a page of numberedPagesTiff carries in its first two samples.
int pageNumber(const Image& image) {
    return image.pixel(0, 0).red | (image.pixel(1, 0).red << 8);
}

// An object holding one 5 x 3 image and no undo step, to see that failed reads leave it alone.
void holdOneImage(ImagingObject& object) {
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    object.importer().fromPicture(picture, QStringLiteral("no undo"));
}

void verifyUntouched(const ImagingObject& object) {
    QCOMPARE(object.images().count(), 1);
    QCOMPARE(object.image().width(), 5);
    QCOMPARE(object.image().pixel(0, 0).blue, 3);
    QCOMPARE(object.undoCount(), 0);
}

// The error of a failed read, for messages; empty for a read that succeeded.
template <typename T>
QByteArray why(const Result<T>& result) {
    return result.ok() ? QByteArray() : result.error().description.toUtf8();
}

QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

struct Reports {
    QList<int> percents;
    int cancelAt = -1;  // the first percent above 0 at which to cancel; -1 never
};

}  // namespace

class TestImagingReadLimits : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Refused files name themselves and the reason; a file just within a limit opens whole.
    void hostileFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("opened");      // images expected, 0 when refused
        QTest::addColumn<QString>("reason");  // part of the refusal
        QTest::newRow("65,536 pages") << manyPagesTiff() << "pagine.tif" << 0 << "più di 1000";
        QTest::newRow("1,001 pages") << numberedPagesTiff(1001, 1) << "p.tif" << 0 << "più di 1000";
        QTest::newRow("1,000 pages") << numberedPagesTiff(1000, 1) << "p.tif" << 1000 << "";
        QTest::newRow("3 pages whose chain loops")
            << numberedPagesTiff(3, 1, true) << "l.tif" << 3 << "";
        QTest::newRow("GIF 16000 x 16000 screen, frames in its corners")
            << giantScreenGif() << "schermo.gif" << 0 << "più di 1024 MB";
        QTest::newRow("GIF 16000 x 16000 screen, four 1 x 1 frames at its origin")
            << gifFile(QSize(16000, 16000), {{}, {}, {}, {}}) << "s.gif" << 4 << "";
        QTest::newRow("GIF frame of 12304 x 3119 with data for 4 pixels")
            << gifFile(QSize(16, 0), {{{0, 0}, {12304, 3119}, 1, 4}}) << "vuoto.gif" << 0
            << "danneggiato";
        QTest::newRow("12 compressed pages of 8000 x 8000")
            << giantPagesTiff() << "grandi.tif" << 0 << "più di 1024 MB";
        QTest::newRow("6 compressed pages of 8000 x 8000 (just over)")
            << hugeCompressedPagesTiff(6, 8000) << "g.tif" << 0 << "più di 1024 MB";
    }
    void hostileFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(int, opened);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = writeFile(dir, name, content);
        ImagingObject object;
        holdOneImage(object);
        const Status status = object.importer().FromFile(path);
        if (opened == 0) {
            QVERIFY(!status.ok());
            QVERIFY2(
                status.error().description.contains(QLatin1Char('"') + name + QLatin1Char('"')),
                qPrintable(status.error().description));
            QVERIFY2(status.error().description.contains(reason),
                     qPrintable(status.error().description));
            verifyUntouched(object);
        } else {
            QVERIFY2(status.ok(), qPrintable(status.error().description));
            QCOMPARE(object.images().count(), opened);
        }
    }

    // The budget holds over the sum of the pages, counts pages larger than announced, and
    // admits exactly up to its limit.
    void budgetAddsUpPages() {
        ReadBudget budget(QStringLiteral("/cartella/a.tif"), 1000, 3);
        QVERIFY(budget.checkPageCount(3).ok());
        QVERIFY(!budget.checkPageCount(4).ok());
        QVERIFY(budget.admit(600).ok());
        QVERIFY(budget.admit(400).ok());
        QCOMPARE(budget.used(), qint64(1000));
        QVERIFY(!budget.admit(1).ok());
        ReadBudget other(QStringLiteral("b.gif"), 1000, 3);
        QVERIFY(other.admit(0).ok());  // size unknown before decoding
        QVERIFY(other.settle(0, 800).ok());
        QVERIFY(other.settle(100, 100).ok());
        const Status over = other.settle(100, 400);
        QVERIFY(!over.ok());
        QVERIFY(over.error().description.contains(QStringLiteral("\"b.gif\"")));
        QCOMPARE(ReadBudget::bytesFor(3, 2, 8), qint64(8));  // rows padded to 4 bytes
        QCOMPARE(ReadBudget::bytesFor(3, 2, 32), qint64(24));
    }

    void tiffPagesComeInOrder_data() {
        QTest::addColumn<int>("pages");
        QTest::newRow("3 pages") << 3;
        QTest::newRow("1,000 pages") << 1000;
    }
    void tiffPagesComeInOrder() {
        QFETCH(int, pages);
        const QByteArray file = numberedPagesTiff(pages, 2);
        Result<QList<Image>> all = readImageData(file, QStringLiteral("p.tif"));
        QVERIFY2(all.ok(), why(all).constData());
        QCOMPARE(all->size(), pages);
        for (int i = 0; i < pages; ++i)
            QCOMPARE(pageNumber(all->at(i)), i);
        // Page n alone is the n-th.
        for (int n : {1, (pages + 1) / 2, pages}) {
            Result<QList<Image>> one = readImageData(file, QStringLiteral("p.tif"), n);
            QVERIFY(one.ok());
            QCOMPARE(one->size(), 1);
            QCOMPARE(pageNumber(one->first()), n - 1);
        }
        QCOMPARE(readImageData(file, QStringLiteral("p.tif"), pages + 1).error().number, qint64(9));
    }

    // Each page is reached once: reading ten times as many pages takes about ten times as many
    // bytes from the file, not a hundred times (a walk from the first page for every page).
    void everyPageCostsTheSame() {
        qint64 taken[2] = {};
        const int pages[2] = {100, 1000};
        for (int k = 0; k < 2; ++k) {
            ReadControl control;
            QVERIFY(
                readImageData(numberedPagesTiff(pages[k], 2), QStringLiteral("p.tif"), 0, &control)
                    .ok());
            taken[k] = control.bytesConsumed;
        }
        QVERIFY2(taken[1] < 12 * taken[0],
                 qPrintable(QStringLiteral("100 pages: %1 bytes, 1000 pages: %2 bytes")
                                .arg(taken[0])
                                .arg(taken[1])));
    }

    // Reading page 500 of 1,000 costs about what page 5 costs: the pages before it are not
    // decoded, and the chain of directories is followed without reading them whole.
    void farPageCostsAboutAsMuchAsANearOne() {
        const QByteArray file = numberedPagesTiff(1000, 64);
        qint64 taken[2] = {};
        const int wanted[2] = {5, 500};
        for (int k = 0; k < 2; ++k) {
            ReadControl control;
            Result<QList<Image>> page =
                readImageData(file, QStringLiteral("p.tif"), wanted[k], &control);
            QVERIFY(page.ok());
            QCOMPARE(pageNumber(page->first()), wanted[k] - 1);
            taken[k] = control.bytesConsumed;
        }
        QVERIFY2(taken[1] < 2 * taken[0],
                 qPrintable(QStringLiteral("page 5: %1 bytes, page 500: %2 bytes")
                                .arg(taken[0])
                                .arg(taken[1])));
    }

    // A cancelled read stops soon: it takes a small part of what the whole read takes.
    void cancelStopsTheRead() {
        QImage picture(4200, 4200, QImage::Format_RGB32);
        picture.fill(qRgb(90, 120, 200));
        // A JPEG's data shrink to nothing on a flat picture; a pattern spreads them over the rows.
        QImage pattern(4200, 4200, QImage::Format_RGB32);
        for (int y = 0; y < pattern.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(pattern.scanLine(y));
            for (int x = 0; x < pattern.width(); ++x)
                row[x] = qRgb((x * 7) ^ (y * 13), (x * y) >> 4, x + y);
        }
        const QByteArray files[] = {hugeCompressedPagesTiff(4, 2400), encoded(picture, "PNG"),
                                    encoded(pattern, "JPEG")};
        const char* names[] = {"t.tif", "p.png", "j.jpg"};
        for (int k = 0; k < 3; ++k) {
            qint64 taken[2] = {};
            for (const bool cancel : {false, true}) {
                ProgressReporter reporter([cancel](int percent, const QString&,
                                                   bool& stop) { stop = cancel && percent > 0; },
                                          QStringLiteral("Load"));
                ReadControl control{&reporter};
                const Result<QList<Image>> read =
                    readImageData(files[k], QString::fromLatin1(names[k]), 0, &control);
                QCOMPARE(read.ok(), !cancel);
                taken[cancel] = control.bytesConsumed;
            }
            QVERIFY2(taken[1] < taken[0] / 2,
                     qPrintable(QStringLiteral("%1: %2 bytes cancelled, %3 whole")
                                    .arg(QString::fromLatin1(names[k]))
                                    .arg(taken[1])
                                    .arg(taken[0])));
        }
    }

    // Frames are composed on the part of the screen they cover, each where it lies in it.
    void gifFramesUseTheScreenTheyCover() {
        const QByteArray file =
            gifFile(QSize(100, 100), {{{20, 30}, {10, 10}, 2}, {{40, 50}, {10, 10}, 3}});
        Result<QList<Image>> frames = readImageData(file, QStringLiteral("f.gif"));
        QVERIFY2(frames.ok(), why(frames).constData());
        QCOMPARE(frames->size(), 2);
        for (const Image& frame : *frames) {
            QCOMPARE(frame.width(), 30);
            QCOMPARE(frame.height(), 30);
        }
        const Color red = frames->at(0).pixel(0, 0);
        QCOMPARE(std::tuple(red.red, red.green, red.alpha), std::tuple(255, 0, 255));
        const Color green = frames->at(1).pixel(29, 29);
        QCOMPARE(std::tuple(green.red, green.green), std::tuple(0, 255));
        // The second frame is drawn over the first, which stays.
        QCOMPARE(frames->at(1).pixel(0, 0).red, 255);
        // A frame reaching past the screen is composed within the screen's part.
        Result<QList<Image>> past =
            readImageData(gifFile(QSize(16, 16), {{{8, 8}, {4, 4}, 1}, {{14, 14}, {4, 4}, 2}}),
                          QStringLiteral("p.gif"));
        QVERIFY(past.ok());
        QCOMPARE(past->first().width(), 8);
        // A frame wholly off a small screen, however large it says it is, lands on the screen.
        Result<QList<Image>> off = readImageData(
            gifFile(QSize(16, 24), {{{30000, 40000}, {200, 300}, 2}}), QStringLiteral("o.gif"));
        QVERIFY2(off.ok(), why(off).constData());
        QVERIFY(off->first().width() <= 16);
        QVERIFY(off->first().height() <= 24);
    }

    // A large read reports its progress from 0 to 100; a cancel leaves the list as it was.
    // Small reads report nothing.
    void longReadsReportProgressAndCancel_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reports");
        QImage picture(4200, 4200, QImage::Format_RGB32);
        picture.fill(qRgb(90, 120, 200));
        QTest::newRow("TIFF pages through Qt")
            << hugeCompressedPagesTiff(4, 2400) << "t.tif" << true;
        QTest::newRow("PNG") << encoded(picture, "PNG") << "p.png" << true;
        QTest::newRow("JPEG") << encoded(picture, "JPEG") << "j.jpg" << true;
        QTest::newRow("small TIFF pages") << numberedPagesTiff(3, 64) << "s.tif" << false;
    }
    void longReadsReportProgressAndCancel() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(bool, reports);
        QTemporaryDir dir;
        const QString path = writeFile(dir, name, content);
        for (const bool cancel : {false, true}) {
            Reports seen;
            seen.cancelAt = cancel ? 1 : -1;
            ImagingObject object;
            holdOneImage(object);
            object.setProgressCallback([&seen](int percent, const QString&, bool& stop) {
                seen.percents.append(percent);
                if (seen.cancelAt >= 0 && percent >= seen.cancelAt)
                    stop = true;
            });
            const Status status = object.importer().FromFile(path);
            if (!reports) {
                QVERIFY(status.ok());
                QVERIFY(seen.percents.isEmpty());
                continue;
            }
            QVERIFY2(seen.percents.size() >= 2, qPrintable(name));
            QCOMPARE(seen.percents.first(), 0);
            if (cancel) {
                QCOMPARE(status.error().number, errors::kIgnored);
                QVERIFY(!seen.percents.contains(100));
                verifyUntouched(object);
            } else {
                QVERIFY2(status.ok(), qPrintable(status.error().description));
                QCOMPARE(seen.percents.last(), 100);
                QVERIFY(seen.percents.size() >= 3);
                QVERIFY(std::is_sorted(seen.percents.begin(), seen.percents.end()));
                QCOMPARE(object.images().count(), name.endsWith(QLatin1String("tif")) ? 4 : 1);
            }
        }
    }
};

QTEST_MAIN(TestImagingReadLimits)
#include "test_imaging_read_limits.moc"
