/*
 * Runs the built image tool as a child process and checks what it prints and the files it writes.
 * Each test builds an argument list of input file, chain of operations and output, then runs the
 * tool through runTool or runToolLimited. It reads the output back with readImageFile to compare
 * sizes, format codes and pixels against the fixture. Data-driven slots pair a _data table with a
 * body that fetches one row at a time. The hostile-file tests write byte arrays from FileBuilders
 * into a temporary directory before running the tool under resource limits.
 */
#include "FileBuilders.h"
#include "imaging/formats/ImageFileReader.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

using namespace quarzo;

namespace {

// Fixture files are looked up in the directory named by QUARZO_TEST_FIXTURES, so that variable
// must be set in the test environment; the name is appended after a slash.
QString fixture(const QString& name) {
    return qEnvironmentVariable("QUARZO_TEST_FIXTURES") + QLatin1Char('/') + name;
}

// Holds the exit code and the decoded standard output and error of one tool run; both streams are
// read only after the wait for the process has ended.
struct Run {
    int exitCode;
    QString out;
    QString err;
};

// Starts the tool at QUARZO_IMG_PATH and blocks for up to 60 seconds, then returns whatever exit
// code and output QProcess reports at that point.
Run runTool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(QUARZO_IMG_PATH), arguments);
    process.waitForFinished(60000);
    return Run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
               QString::fromUtf8(process.readAllStandardError())};
}

// Runs the tool with at most `dataMiB` of data memory and `cpuSeconds` of processor time.
Run runToolLimited(const QStringList& arguments, rlim_t dataMiB, rlim_t cpuSeconds) {
    QProcess process;
    // The modifier runs in the child between fork and exec, so the limits bind the tool and not
    // the test runner; going over RLIMIT_CPU ends the tool with a signal rather than a normal
    // exit.
    process.setChildProcessModifier([dataMiB, cpuSeconds] {
        const rlimit cpu{cpuSeconds, cpuSeconds};
        setrlimit(RLIMIT_CPU, &cpu);
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer reserves its shadow memory up front, beyond any such limit: the
        // sanitizer build keeps the time limit only.
        const rlimit data{dataMiB << 20, dataMiB << 20};
        // Shifting by 20 turns mebibytes into bytes: 1536 << 20 is 1,610,612,736 bytes, the 1.5
        // GiB the hostile tests allow, so larger allocations fail inside the tool.
        setrlimit(RLIMIT_DATA, &data);
#else
        Q_UNUSED(dataMiB);
#endif
    });
    process.start(QStringLiteral(QUARZO_IMG_PATH), arguments);
    process.waitForFinished(120000);
    // A tool ended by a signal, for example when it runs out of processor time, reports -1, so it
    // can never match an expected exit code of 0 or 1.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return Run{code, QString::fromUtf8(process.readAllStandardOutput()),
               QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

// Each private slot is a separate test; a slot ending in _data fills the rows that the slot of the
// same name without the suffix then runs once each.
class TestQuarzoImg : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The two type operations are applied left to right, and with no --format given the output
    // format must come from the .tif extension of the last argument.
    void convertsAChainAndWritesByExtension() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.tif"));
        const Run run = runTool({fixture(QStringLiteral("rgb.png")), QStringLiteral("type:6"),
                                 QStringLiteral("type:4"), out});
        QCOMPARE(run.exitCode, 0);
        Result<QList<Image>> back = readImageFile(out);
        QVERIFY(back.ok());
        // Read back, the file must report format code 3 for the .tif name and the last requested
        // type code, 4, not the first.
        QCOMPARE(back->first().fileFormat(), 3);
        QCOMPARE(back->first().typeCode(), 4);
        // Top-left pixel of the fixture is pure red: luma 76.
        QCOMPARE(back->first().pixel(0, 0).red, 76);
    }

    // The out.jpg name alone would select a format by extension, but --format 4 must take
    // precedence, and --page 2 must make the written image come from the second page of the
    // fixture.
    void formatCodeWinsOverExtensionAndPageIsRead() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.jpg"));
        const Run run =
            runTool({QStringLiteral("--page"), QStringLiteral("2"), QStringLiteral("--format"),
                     QStringLiteral("4"), fixture(QStringLiteral("pages.tif")), out});
        QCOMPARE(run.exitCode, 0);
        Result<QList<Image>> written = readImageFile(out);
        Result<QList<Image>> page2 = readImageFile(fixture(QStringLiteral("pages.tif")), 2);
        QCOMPARE(written->first().fileFormat(), 4);
        // The pixel at (3, 3) is compared with the same pixel of page 2 read directly, so writing
        // another page fails unless both pages happen to agree there.
        QCOMPARE(written->first().pixel(3, 3), page2->first().pixel(3, 3));
    }

    // Each row lists the operations placed between input and output, written as a name, a colon
    // and comma-separated arguments, plus the expected top-left pixel of the written PNG.
    void filtersApplyInOrder_data() {
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<QRgb>("topLeft");  // the fixture's top-left pixel is pure red
        QTest::newRow("negative") << QStringList{QStringLiteral("negative")} << qRgb(0, 255, 255);
        QTest::newRow("negative against red")
            << QStringList{QStringLiteral("negative:FF0000")} << qRgb(0, 0, 0);
        QTest::newRow("negative against packed green")
            << QStringList{QStringLiteral("negative:&H00FF00")} << qRgb(0, 255, 0);
        // A power curve maps 0 to 0 and 255 to 255 whatever the exponent, so pure red survives
        // gamma 1.1 unchanged.
        QTest::newRow("gamma leaves 0 and 255")
            << QStringList{QStringLiteral("gamma:1.1")} << qRgb(255, 0, 0);
        // Applying gamma before negative would give 255 minus about 66, near 189, instead of 172,
        // so this row proves the operations run in the order given.
        QTest::newRow("negative then gamma")
            << QStringList{QStringLiteral("type:3"), QStringLiteral("negative"),
                           QStringLiteral("gamma:0.9")}
            // luma of red 76, negative 179, 255 * (179 / 255)^(1 / 0.9) = 172.1
            << qRgb(172, 172, 172);
    }
    void filtersApplyInOrder() {
        QFETCH(QStringList, operations);
        QFETCH(QRgb, topLeft);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.png"));
        // Arguments are laid out as input, each operation of the row in order, then the output
        // path.
        const Run run = runTool(QStringList{fixture(QStringLiteral("rgb.png"))} + operations +
                                QStringList{out});
        QCOMPARE(run.exitCode, 0);
        Result<QList<Image>> back = readImageFile(out);
        QVERIFY(back.ok());
        QCOMPARE(back->first().pixel(0, 0).toRgba(), topLeft);
    }

    // Only the exit status of these neighbourhood operations is checked, on the gray16.png fixture
    // with null: as output; the failing operation and standard error are put in the failure
    // message.
    void neighbourhoodFiltersRun() {
        for (const QString& op :
             {QStringLiteral("sharpen:25,3,true"), QStringLiteral("sharpen:50,5,false"),
              QStringLiteral("soften:50"), QStringLiteral("despeckle")}) {
            const Run run =
                runTool({fixture(QStringLiteral("gray16.png")), op, QStringLiteral("null:")});
            QVERIFY2(run.exitCode == 0, qPrintable(op + QLatin1Char(' ') + run.err));
        }
    }

    // With --repeat 3 the tool prints a median line per step, with n=3 on it; with null: as output
    // there is no write step, so "write" must not appear anywhere.
    void repeatPrintsMedians() {
        const Run run = runTool({QStringLiteral("--repeat"), QStringLiteral("3"),
                                 fixture(QStringLiteral("rgb.png")), QStringLiteral("type:3"),
                                 QStringLiteral("null:")});
        QCOMPARE(run.exitCode, 0);
        // MultilineOption lets ^ match at each line start, so each step name must begin a line of
        // standard output.
        QVERIFY(run.out.contains(QRegularExpression(QStringLiteral("^read +median"),
                                                    QRegularExpression::MultilineOption)));
        QVERIFY(run.out.contains(QRegularExpression(QStringLiteral("^type +median .*n=3"),
                                                    QRegularExpression::MultilineOption)));
        QVERIFY(!run.out.contains(QStringLiteral("write")));
    }

    // Expected pixels and sizes are taken from the input read in-process, not from fixed numbers,
    // so the checks follow the fixture's dimensions.
    void geometryOperations() {
        const Image input = readImageFile(fixture(QStringLiteral("rgb.png")))->first();
        const int w = input.width();
        const int h = input.height();
        QTemporaryDir dir;
        // The written result, or a null image when the tool failed.
        const auto run = [&](const QString& operation) {
            // Every operation writes to the same out.png, which is read back before the next run
            // overwrites it.
            const QString out = dir.filePath(QStringLiteral("out.png"));
            const Run result = runTool({fixture(QStringLiteral("rgb.png")), operation, out});
            if (result.exitCode != 0) {
                qWarning() << result.err;
                return Image();
            }
            return readImageFile(out)->first();
        };
        // flip:0 must mirror left and right: the bottom-right input pixel ends at the bottom-left.
        const Image flipped = run(QStringLiteral("flip:0"));
        QVERIFY(!flipped.isNull());
        QCOMPARE(flipped.pixel(0, h - 1), input.pixel(w - 1, h - 1));
        const Image turned = run(QStringLiteral("rotate:90"));
        QVERIFY(!turned.isNull());
        QCOMPARE(turned.width(), h);
        QCOMPARE(turned.height(), w);
        // Width and height swap and the input's bottom-left pixel lands at the top-left, where a
        // clockwise quarter turn puts it.
        QCOMPARE(turned.pixel(0, 0), input.pixel(0, h - 1));
        const Image tilted = run(QStringLiteral("rotate:17,0000FF"));
        QVERIFY(!tilted.isNull());
        QVERIFY(tilted.width() > w);
        // A 17-degree turn enlarges the canvas, and the uncovered top-left corner must take the
        // given fill colour 0000FF, pure blue.
        QCOMPARE(tilted.pixel(0, 0).toRgba(), qRgb(0, 0, 255));
        const Image resized = run(QStringLiteral("resize:10,0,15"));
        QVERIFY(!resized.isNull());
        QCOMPARE(resized.width(), 10);
        // A height of 0 keeps the proportions: a 40 x 30 input would become 10 x qRound(7.5) = 8;
        // the third argument, the method, is not checked here.
        QCOMPARE(resized.height(), qRound(10.0 * h / w));
    }

    // Exit code 1 marks an unreadable file or a bad operation, 2 a command line that lacks what
    // the tool needs; the message only has to appear somewhere in standard error.
    void failuresExplainThemselves_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file")
            << QStringList{QStringLiteral("/no/such.png"), QStringLiteral("null:")} << 1
            << "Error: File not found";
        QTest::newRow("bad type") << QStringList{fixture(QStringLiteral("rgb.png")),
                                                 QStringLiteral("type:9"), QStringLiteral("null:")}
                                  << 1 << "Error: Invalid image type 9";
        QTest::newRow("unknown operation")
            << QStringList{fixture(QStringLiteral("rgb.png")), QStringLiteral("blur"),
                           QStringLiteral("null:")}
            << 1 << "Unknown operation: blur";
        // Each pair becomes a row named after the operation text, run on the RGB fixture with
        // null: output, covering argument counts, numbers, colours and booleans.
        for (const auto& [operation, message] :
             {std::pair{"flip:3", "Invalid flip direction 3"},
              std::pair{"rotate:x", "Not a number: x"},
              std::pair{"rotate:30,GG", "Not a colour (RRGGBB or &HBBGGRR): GG"},
              std::pair{"resize:10,10", "resize takes 3 argument(s): resize:W,H,METHOD"},
              std::pair{"resize:10,10,22", "Invalid resize method 22"},
              std::pair{"gamma:x", "Not a number: x"},
              std::pair{"gamma:0", "Gamma must be above 0"},
              std::pair{"sharpen:25,3,yes", "Not true or false: yes"},
              std::pair{"sharpen:25", "sharpen takes 3 argument(s)"},
              std::pair{"negative:FF00", "Not a colour (RRGGBB or &HBBGGRR): FF00"},
              std::pair{"negative:1,2", "negative takes 0 to 1 argument(s)"}})
            QTest::newRow(operation)
                << QStringList{fixture(QStringLiteral("rgb.png")), QString::fromLatin1(operation),
                               QStringLiteral("null:")}
                << 1 << QString::fromLatin1(message);
        // Without --format an unknown extension leaves no output format, which counts as a usage
        // error with code 2.
        QTest::newRow("no format for output")
            << QStringList{fixture(QStringLiteral("rgb.png")), QStringLiteral("/tmp/out.xyz")} << 2
            << "give --format";
        QTest::newRow("no output")
            << QStringList{fixture(QStringLiteral("rgb.png"))} << 2 << "usage:";
    }
    void failuresExplainThemselves() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run run = runTool(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Matching a fragment leaves the rest of the wording free; the whole of standard error is
        // shown when it fails.
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    // Files built to exhaust a reader are refused (or opened, when within the limits) in
    // little memory and time: 1.5 GiB of data and 20 s of processor time stop the tool
    // otherwise.
    void hostileFilesStayWithinMemoryAndTime_data() {
        // Each row holds the bytes of a crafted file, the name to write it under, the expected
        // exit code and a fragment of the refusal message.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        using namespace quarzo::testfiles;
        QTest::newRow("65,536 pages") << manyPagesTiff() << "pagine.tif" << 1 << "più di 1000";
        QTest::newRow("16000 x 16000 GIF screen")
            << giantScreenGif() << "schermo.gif" << 1 << "più di 1024 MB";
        // The same oversized GIF screen with four frames at its origin must open within the limits
        // and exit 0; its empty reason matches any standard error.
        QTest::newRow("16000 x 16000 GIF screen, frames at its origin")
            << gifFile(QSize(16000, 16000), {{}, {}, {}, {}}) << "origine.gif" << 0 << "";
        QTest::newRow("12 compressed pages of 8000 x 8000")
            << giantPagesTiff() << "grandi.tif" << 1 << "più di 1024 MB";
    }
    void hostileFilesStayWithinMemoryAndTime() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // 1536 MiB of data and 20 seconds of processor time; a tool that exceeds either is stopped
        // and reports -1 or a failure code, failing the exit-code check.
        const Run run = runToolLimited({path, QStringLiteral("null:")}, 1536, 20);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    }

    // The usage tells that without --page every page is read.
    void helpTellsWhatPageDoesByDefault() {
        const Run run = runTool({QStringLiteral("--help")});
        // --help ends with exit code 2 and prints the usage on standard error, like the other
        // usage failures.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("by default every page is read")),
                 qPrintable(run.err));
        // The usage must not also advertise page 1 as the default.
        QVERIFY(!run.err.contains(QStringLiteral("(default 1)")));
    }
};

QTEST_GUILESS_MAIN(TestQuarzoImg)
#include "test_quarzo_img.moc"
