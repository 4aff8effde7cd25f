#include "imaging/formats/ImageFileReader.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quarzo;

namespace {

QString fixture(const QString& name) {
    return qEnvironmentVariable("QUARZO_TEST_FIXTURES") + QLatin1Char('/') + name;
}

struct Run {
    int exitCode;
    QString out;
    QString err;
};

Run runTool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(QUARZO_IMG_PATH), arguments);
    process.waitForFinished(60000);
    return Run{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
               QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

class TestQuarzoImg : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void convertsAChainAndWritesByExtension() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.tif"));
        const Run run = runTool({fixture(QStringLiteral("rgb.png")), QStringLiteral("type:6"),
                                 QStringLiteral("type:4"), out});
        QCOMPARE(run.exitCode, 0);
        Result<QList<Image>> back = readImageFile(out);
        QVERIFY(back.ok());
        QCOMPARE(back->first().fileFormat(), 3);
        QCOMPARE(back->first().typeCode(), 4);
        // Top-left pixel of the fixture is pure red: luma 76.
        QCOMPARE(back->first().pixel(0, 0).red, 76);
    }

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
        QCOMPARE(written->first().pixel(3, 3), page2->first().pixel(3, 3));
    }

    void filtersApplyInOrder_data() {
        QTest::addColumn<QStringList>("operations");
        QTest::addColumn<QRgb>("topLeft");  // the fixture's top-left pixel is pure red
        QTest::newRow("negative") << QStringList{QStringLiteral("negative")} << qRgb(0, 255, 255);
        QTest::newRow("negative against red")
            << QStringList{QStringLiteral("negative:FF0000")} << qRgb(0, 0, 0);
        QTest::newRow("negative against packed green")
            << QStringList{QStringLiteral("negative:&H00FF00")} << qRgb(0, 255, 0);
        QTest::newRow("gamma leaves 0 and 255")
            << QStringList{QStringLiteral("gamma:1.1")} << qRgb(255, 0, 0);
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
        const Run run = runTool(QStringList{fixture(QStringLiteral("rgb.png"))} + operations +
                                QStringList{out});
        QCOMPARE(run.exitCode, 0);
        Result<QList<Image>> back = readImageFile(out);
        QVERIFY(back.ok());
        QCOMPARE(back->first().pixel(0, 0).toRgba(), topLeft);
    }

    void neighbourhoodFiltersRun() {
        for (const QString& op :
             {QStringLiteral("sharpen:25,3,true"), QStringLiteral("sharpen:50,5,false"),
              QStringLiteral("soften:50"), QStringLiteral("despeckle")}) {
            const Run run =
                runTool({fixture(QStringLiteral("gray16.png")), op, QStringLiteral("null:")});
            QVERIFY2(run.exitCode == 0, qPrintable(op + QLatin1Char(' ') + run.err));
        }
    }

    void repeatPrintsMedians() {
        const Run run = runTool({QStringLiteral("--repeat"), QStringLiteral("3"),
                                 fixture(QStringLiteral("rgb.png")), QStringLiteral("type:3"),
                                 QStringLiteral("null:")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QRegularExpression(QStringLiteral("^read +median"),
                                                    QRegularExpression::MultilineOption)));
        QVERIFY(run.out.contains(QRegularExpression(QStringLiteral("^type +median .*n=3"),
                                                    QRegularExpression::MultilineOption)));
        QVERIFY(!run.out.contains(QStringLiteral("write")));
    }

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
        QTest::newRow("gamma not a number")
            << QStringList{fixture(QStringLiteral("rgb.png")), QStringLiteral("gamma:x"),
                           QStringLiteral("null:")}
            << 1 << "Not a number: x";
        QTest::newRow("gamma 0") << QStringList{fixture(QStringLiteral("rgb.png")),
                                                QStringLiteral("gamma:0"), QStringLiteral("null:")}
                                 << 1 << "Gamma must be above 0";
        QTest::newRow("sharpen flag")
            << QStringList{fixture(QStringLiteral("rgb.png")), QStringLiteral("sharpen:25,3,yes"),
                           QStringLiteral("null:")}
            << 1 << "Not true or false: yes";
        QTest::newRow("sharpen needs three")
            << QStringList{fixture(QStringLiteral("rgb.png")), QStringLiteral("sharpen:25"),
                           QStringLiteral("null:")}
            << 1 << "sharpen takes 3 argument(s)";
        QTest::newRow("negative colour")
            << QStringList{fixture(QStringLiteral("rgb.png")), QStringLiteral("negative:FF00"),
                           QStringLiteral("null:")}
            << 1 << "Not a colour (RRGGBB or &HBBGGRR): FF00";
        QTest::newRow("negative takes one colour")
            << QStringList{fixture(QStringLiteral("rgb.png")), QStringLiteral("negative:1,2"),
                           QStringLiteral("null:")}
            << 1 << "negative takes 1 argument(s)";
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
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestQuarzoImg)
#include "test_quarzo_img.moc"
