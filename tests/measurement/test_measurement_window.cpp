/*
 * Drives the measurement window end to end through its widgets, looking them up by object name,
 * and checks what it shows, stores, draws and prints. Each test starts a fresh application in its
 * own folder with scripted prompts that record every message, file choice and printer choice, and
 * answer them. A test opens the window from a workspace button, types a reference value, and
 * divides it with eight clicks, which sets the coefficient from real to surface millimetres. It
 * then picks a mode with a radio button, clicks points on the measuring surface, and reads back
 * the result labels, the stored-point combo box and the overlay drawing. Worked numbers assume 15
 * twips per pixel, so every 48 pixels are 12.7 surface millimetres.
 */
#include "app/Application.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "core/Regional.h"
#include "core/Twips.h"
#include "measurement/MeasurementEntry.h"
#include "measurement/MeasurementWindow.h"
#include "measurement/MeasuringSurface.h"
#include "measurement/ValueFormats.h"
#include "platform/ScriptedPrompts.h"
#include "support/Radiographs.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include "support/TestFolder.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace quarzo;
namespace vf = quarzo::valueformats;

using PixelPoints = QList<QPoint>;

namespace {

// Expected message texts are compared verbatim, including leading and trailing spaces, so any
// change to the window's wording must be mirrored here.
const QString kAskReference = QStringLiteral(
    "Devi impostare il valore del repere espresso in millimetri e successivamente suddividere "
    "il repere stesso in sette segmenti con 8 click.");
const QString kDivisionDone = QStringLiteral(
    " Su questa immagine possono essere eseguite tutte le misurazioni che si desidera.");
const QString kDivisor = QStringLiteral(
    "Nell'eseguire i calcoli Ambra ha incontrato un divisore pari a zero: è necessario "
    "pertanto ripetere la localizzazione dei punti!");
const QString kInvalid = QStringLiteral("I caratteri immessi non sono validi!");
const QString kReferenceMeasuredZero = QStringLiteral(
    "La suddivisione del repere misura zero: devi suddividere il repere con 8 "
    "click su punti distinti.");
const QString kUncalibrated = QStringLiteral("Immagine non calibrata: misure in mm dello schermo");

// Result labels, in the order that the `values` column of pointMeasurements_data lists them.
const char* const kValueFields[] = {"Label22", "Label8", "Label9", "Label4", "Label3"};
// Captions beside the result labels; each mode shows only its own subset.
const char* const kCaptions[] = {"Label5", "Label7", "Label6", "Label1", "Label2"};
// Buttons that stay hidden until a printout has been made.
const char* const kCommandButtons[] = {"Command1", "Command16", "Command17"};

// At 15 twips per pixel 48 pixels are 12.7 surface millimetres: eight clicks 48 pixels apart
// measure 88.9, and a reference of 105 mm makes 48 pixels 15 real millimetres.
constexpr int kStep = 48;
const QString kFifteenPerStep = QStringLiteral("105");

// Prompts whose printer choice also sets the paper, as the user does in the print dialog.
class PaperPrompts : public ScriptedPrompts {
  public:
    // Takes effect on the next printer choice only if the layout is valid. A default-constructed
    // layout is not, so the printer keeps its own paper.
    void paperNext(const QPageLayout& paper) { m_paper = paper; }
    // Applies the paper only after the base prompt accepted a printer, so a cancelled choice
    // leaves the printer untouched.
    bool choosePrinter(QPrinter& printer) override {
        if (!ScriptedPrompts::choosePrinter(printer))
            return false;
        if (m_paper.isValid())
            printer.setPageLayout(m_paper);
        return true;
    }

  private:
    QPageLayout m_paper;
};

// The first page of a PDF rendered by poppler at 72 dots per inch: one pixel per point.
QImage rasterise(const QString& pdf) {
    // Fails the whole run, not just one test, when the renderer is missing, because the print
    // layout tests cannot run without it.
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        qFatal("pdftoppm (poppler-utils, installed by scripts/setup.sh) is needed");
    // With -singlefile the renderer writes `base` plus ".png" and adds no page number, which is
    // the file read back below.
    const QString base = pdf + QStringLiteral("-page");
    QProcess render;
    render.start(pdftoppm, {"-r", "72", "-png", "-singlefile", pdf, base});
    // A timeout after 60 s or a nonzero exit yields a null image, which the caller checks.
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return {};
    return QImage(base + QStringLiteral(".png"));
}

// The smallest rectangle of `area` holding every pixel of `page` that `matches`.
QRect boundingBox(const QImage& page, const QRect& area, const std::function<bool(QRgb)>& matches) {
    // Starts as a null rectangle; uniting a null rectangle with a 1x1 pixel rectangle gives that
    // pixel's rectangle, so the result stays null if nothing matches.
    QRect box;
    // Clipping `area` to the page keeps pixel() from reading outside the image when the caller's
    // search rectangle spills over the edge.
    const QRect inside = area & page.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (matches(page.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

// Each private slot is one test: init and cleanup wrap every slot, and slots with a _data twin run
// once per row of that table.
class TestMeasurementWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::TestFolder> m_folder;
    // Installed before the application starts in init, so every prompt the window raises is
    // recorded here and answered from what was queued.
    PaperPrompts m_prompts;
    // Points into the application started by init; cleanup discards that application, so the
    // pointer is only valid between init and cleanup.
    WindowRegistry* m_windows = nullptr;

    WorkspaceWindow& workspace() { return m_windows->get<WorkspaceWindow>(); }
    // The workspace's imaging object, whose importer, undo stack and image the tests read to
    // confirm the measurement window never changes them.
    ImagingObject& working() { return workspace().view().imaging(); }
    MeasurementWindow& window() { return m_windows->get<MeasurementWindow>(); }
    MeasuringSurface& surface() { return window().surface(); }
    template <typename W = QWidget>
    W* child(const char* name) {
        // Looks the name up among all descendants of the measurement window, so names must be
        // unique within it.
        W* found = window().findChild<W*>(QString::fromLatin1(name));
        // A missing widget aborts the run rather than failing one test, since every later check
        // would be meaningless.
        if (!found)
            qFatal("no %s in the measurement window", name);
        return found;
    }
    QString value(const char* name) { return child<QLabel>(name)->text(); }
    // Uses isHidden rather than isVisible so the answer does not depend on whether the window
    // itself is on screen.
    bool shown(const char* name) { return !child(name)->isHidden(); }
    // The combo box holds one entry per stored click, so its count is the number of points kept.
    int stored() { return child<QComboBox>("cboX")->count(); }
    QLineEdit* reference() { return child<QLineEdit>("REP"); }
    void trigger(const char* action) { child<QAction>(action)->trigger(); }
    void choose(const char* option) {
        QTest::mouseClick(child<QRadioButton>(option), Qt::LeftButton);
    }

    // Opens the window with the workspace button of the entry.
    void open(MeasurementEntry entry = MeasurementEntry::CopyAsIs) {
        // Each entry has its own workspace button; AssistedDrawing takes the remaining button.
        const char* name = entry == MeasurementEntry::Reduced500 ? "lvButtons_H18"
                           : entry == MeasurementEntry::CopyAsIs ? "lvButtons_H14"
                                                                 : "Command27";
        auto* button = workspace().findChild<QPushButton*>(QString::fromLatin1(name));
        // A failed check here returns only from this helper, and the calling test goes on.
        QVERIFY(button);
        button->click();
    }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(&surface(), button, {}, at);
    }
    void clickAll(const PixelPoints& points) {
        for (QPoint p : points)
            click(p);
    }
    void typeReference(const QString& text) {
        // Clearing first makes each call type onto an empty field, so the validation sees only
        // `text`.
        reference()->clear();
        QTest::keyClicks(reference(), text);
    }
    // Eight clicks `spacing` pixels apart along the row y = 100.
    void divide(const QString& referenceText, int spacing = kStep) {
        // Kept as a helper because most tests need a calibrated window first. With the defaults
        // the clicks run from x = 20 to 20 + 7 * 48 = 356, giving seven steps and 88.9 surface
        // millimetres.
        typeReference(referenceText);
        for (int k = 0; k < 8; ++k)
            click(QPoint(20 + k * spacing, 100));
    }
    // The overlay counts as empty only when every pixel is fully transparent; lines and markers
    // are drawn with nonzero alpha.
    bool drawingEmpty() {
        const QImage& drawing = surface().drawing();
        for (int y = 0; y < drawing.height(); ++y)
            for (int x = 0; x < drawing.width(); ++x)
                if (qAlpha(drawing.pixel(x, y)) != 0)
                    return false;
        return true;
    }
    bool drawnAt(QPoint at) {
        // Compares against the exact foreground RGBA, so antialiased or blended pixels at `at` do
        // not count as drawn.
        return surface().drawing().pixel(at) == MeasuringSurface::foreColor().rgba();
    }
    // Read back from the displayed label with the locale's decimal comma, so it carries the
    // window's rounding.
    std::optional<double> coefficient() { return vf::readNumber(value("Label25")); }

  private Q_SLOTS:
    // Guards against running under another locale or screen density, where every expected string
    // and pixel-to-millimetre figure below would differ.
    void initTestCase() {
        // The expected texts below are Italian and assume 15 twips per pixel.
        QCOMPARE(regionalLocale().decimalPoint(), QStringLiteral(","));
        // 15 twips per pixel gives 96 pixels per inch, since 1440 / 15 = 96; this is what makes 48
        // pixels 12.7 mm.
        QCOMPARE(screenTwipsPerPixelX(), 15.0);
    }
    void init() {
        // A fresh folder per test keeps files such as window.pdf from leaking between tests.
        m_folder = std::make_unique<testing::TestFolder>();
        installPrompts(&m_prompts);
        m_windows = &startApplication(m_folder->path()).windows();
        m_windows->show(workspace());
        // Gives every test a 600x400 working image, so the measurement window always has a picture
        // to copy unless a test removes it.
        QVERIFY(working().importer().FromNew(600, 400, Color::fromRgba(qRgb(10, 20, 30)), 5));
        // Drops the messages raised while starting, so each test's message list starts empty.
        m_prompts.clearRecord();
    }
    void cleanup() {
        // Prompts are uninstalled only after the application is gone, so nothing left in it can
        // still reach them.
        discardApplication();
        installPrompts(nullptr);
        // Flushes events still pending from the discarded application before the next init starts
        // a new one.
        QCoreApplication::processEvents();
    }

    // A 12-bit radiograph in the measurement window: the reference object can be seen, its grays
    // spread over the scale as in the workspace; the copy keeps the samples as they are.
    void aTwelveBitRadiographCanBeSeen() {
        const QImage radiograph = testing::twelveBitRadiograph(600, 400);
        QVERIFY(working().importer().fromPicture(radiograph, QStringLiteral("no undo")));
        open();
        QVERIFY(window().isVisible());
        // The copy keeps the original samples exactly, even though the display stretches them.
        QCOMPARE(surface().picture(), radiograph);
        const QImage shown = surface().grab().toImage();
        const QRect picture = QRect(QPoint(0, 0), radiograph.size()).intersected(shown.rect());
        // The grabbed widget must show at least 100 distinct gray levels, so 12-bit data is not
        // shown flattened to near-black.
        QVERIFY2(testing::graySpread(shown, picture) >= 100,
                 qPrintable(QString::number(testing::graySpread(shown, picture))));
        QVERIFY(working().image().pixels() == radiograph);
    }

    void firstOpening() {
        bool pictureBeforeMessage = true;
        m_prompts.onNextMessage(
            [&](const MessageRequest&) { pictureBeforeMessage = !surface().picture().isNull(); });
        open();
        QCOMPARE(m_prompts.messageTexts(), QList<QString>{kAskReference});
        // The reference request comes before the picture is copied in.
        QVERIFY(!pictureBeforeMessage);
        QCOMPARE(surface().picture(), workspace().view().picture());
        QVERIFY(window().isVisible());
        QVERIFY(!workspace().isVisible());
        QCOMPARE(window().windowTitle(), QStringLiteral("Quarzo"));
        QVERIFY(window().windowState() & Qt::WindowMaximized);
        QVERIFY(!(window().windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!window().isMeasuring());
        QVERIFY(!shown("Frame1"));
        QVERIFY(!shown("Shape1"));
        QVERIFY(child<QRadioButton>("OptionFour")->isChecked());
        for (const char* name : kValueFields)
            QVERIFY2(!shown(name), name);
        for (const char* name : kCommandButtons)
            QVERIFY2(!shown(name), name);
        QVERIFY(!shown("Label26"));
        QVERIFY(!shown("Label25"));
        QVERIFY(value("Label25").isEmpty());
        QCOMPARE(window().pointer(), MeasurementWindow::Pointer::Cross);
        QCOMPARE(window().cursor().shape(), Qt::CrossCursor);
        QCOMPARE(window().focusWidget(), reference());
        // At 15 twips per pixel this is a 517-pixel square 8 pixels from the left edge;
        // pointMeasurements clicks reach x = 296 and y = 396 within it.
        QCOMPARE(surface().geometry(), twipsRect(120, 0, 7755, 7755));
        // Surface and panel lie wholly inside the window (and so in its printout).
        for (QWidget* part : {static_cast<QWidget*>(&surface()), child("PicturePlant")}) {
            // Maps each part's top-left into window coordinates, so the containment check covers
            // nesting at any depth.
            const QRect inWindow(part->mapTo(&window(), QPoint(0, 0)), part->size());
            QVERIFY(window().rect().contains(inWindow));
        }
    }

    void clicksWithoutReferenceAreDiscarded() {
        open();
        click(QPoint(100, 100));
        click(QPoint(150, 120), Qt::RightButton);
        QCOMPARE(m_prompts.messageTexts(),
                 (QList<QString>{kAskReference, kAskReference, kAskReference}));
        QCOMPARE(stored(), 0);
        QVERIFY(drawingEmpty());
        QVERIFY(!window().isMeasuring());
    }

    void referenceValidation_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("messages");
        QTest::addColumn<QString>("left");
        // "12,5" is a valid decimal in the Italian locale, so nothing is reported and it stays.
        QTest::newRow("decimal") << "12,5" << 0 << "12,5";
        // Each rejected letter raises its own message and the field ends empty, so "abc" gives
        // three messages.
        QTest::newRow("letters") << "abc" << 3 << "";
        // A rejected character clears the whole field, not just itself: "12a" reports once and
        // leaves nothing.
        QTest::newRow("number then a letter") << "12a" << 1 << "";
        // The dot is not the decimal separator here. Typing "7" is accepted, "." is rejected and
        // clears the field, then "5" is accepted alone, leaving "5".
        QTest::newRow("dot in Italian") << "7.5" << 1 << "5";
    }
    void referenceValidation() {
        QFETCH(QString, typed);
        QFETCH(int, messages);
        QFETCH(QString, left);
        open();
        m_prompts.clearRecord();
        typeReference(typed);
        QCOMPARE(m_prompts.messages().size(), messages);
        for (const MessageRequest& m : m_prompts.messages()) {
            QCOMPARE(m.text, kInvalid);
            QCOMPARE(m.title, QStringLiteral("Quarzo"));
        }
        QCOMPARE(reference()->text(), left);
    }

    void referenceDivision_data() {
        QTest::addColumn<QString>("referenceText");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QString>("measured");
        QTest::addColumn<double>("rounded");
        QTest::addColumn<QString>("stepLength");
        // 7 x 12.7 = 88.9 surface millimetres.
        QTest::newRow("coefficient 1") << "88,9" << kStep << "88,9" << 88.9 << "12,7 mm";
        // Coefficient 105 / 88.9 ≈ 1.181, so 12.7 * 1.181 ≈ 15.0 mm per 48-pixel step.
        QTest::newRow("15 mm per step") << kFifteenPerStep << kStep << "88,9" << 88.9 << "15,0 mm";
        // 7 x 4.7625 = 33.3375: the coefficient uses 33.3.
        QTest::newRow("rounded length") << "70" << 18 << "33,3" << 33.3 << "26,7 mm";
    }
    void referenceDivision() {
        QFETCH(QString, referenceText);
        QFETCH(int, spacing);
        QFETCH(QString, measured);
        QFETCH(double, rounded);
        QFETCH(QString, stepLength);
        open();
        bool polylineShown = false;
        typeReference(referenceText);
        // Seven clicks only store points; the division is decided on the eighth.
        for (int k = 0; k < 7; ++k)
            click(QPoint(20 + k * spacing, 100));
        QVERIFY(!window().isMeasuring());
        QCOMPARE(stored(), 7);
        // Checked while the completion message is up, since the division polyline is cleared once
        // it is dismissed. The probes are the midpoints of the first and last segments.
        m_prompts.onNextMessage([&](const MessageRequest&) {
            polylineShown = drawnAt(QPoint(20 + spacing / 2, 100)) &&
                            drawnAt(QPoint(20 + 6 * spacing + spacing / 2, 100));
        });
        click(QPoint(20 + 7 * spacing, 100));

        QCOMPARE(m_prompts.messageTexts().last(), kDivisionDone);
        QVERIFY(polylineShown);
        QVERIFY(drawingEmpty());
        QCOMPARE(stored(), 0);
        QCOMPARE(child<QLineEdit>("TextRepere")->text(), measured);
        QCOMPARE(child<QLineEdit>("TextCOE")->text(), value("Label25"));
        // The coefficient divides the typed reference by the rounded measured length, not the
        // exact one.
        QCOMPARE(coefficient(),
                 std::optional<double>(vf::readNumber(referenceText).value() / rounded));
        QVERIFY(window().isMeasuring());
        QVERIFY(shown("Frame1") && shown("Shape1"));
        QVERIFY(!shown("lblNonCalibrata"));
        QVERIFY(child<QRadioButton>("OptionDist")->isChecked());
        for (const char* name : kValueFields)
            QVERIFY2(shown(name) && value(name).isEmpty(), name);
        for (const char* name : kCaptions)
            QVERIFY2(shown(name), name);

        // A horizontal 48-pixel distance in the default distance mode, with the dataset's
        // coefficient applied.
        clickAll({QPoint(100, 300), QPoint(100 + kStep, 300)});
        QCOMPARE(value("Label8"), stepLength);
        QVERIFY(drawnAt(QPoint(100 + kStep / 2, 300)));
    }

    void pointMeasurements_data() {
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<PixelPoints>("points");
        QTest::addColumn<QStringList>("values");  // Label22, Label8, Label9, Label4, Label3
        QTest::addColumn<QByteArrayList>("captions");
        QTest::addColumn<QPoint>("onLine");
        const QString deg90 = QString::fromUtf8("90,00°");
        // 48 pixels at 105 / 88.9 are 15.0 mm; the probe is the segment's midpoint.
        QTest::newRow("distance") << QByteArray("OptionDist") << PixelPoints{{100, 300}, {148, 300}}
                                  << QStringList{"", "15,0 mm", "", "", ""} << QByteArrayList{}
                                  << QPoint(124, 300);
        // Sides of 48 and 96 pixels give 15 and 30 mm. Captions show for the side labels; the
        // angle caption stays hidden.
        QTest::newRow("quadrilateral")
            << QByteArray("OptionQuadr")
            << PixelPoints{{100, 300}, {148, 300}, {148, 396}, {100, 396}}
            << QStringList{"", "15 mm", "30,0 mm", "15 mm", "30,0 mm"}
            << QByteArrayList{"Label7", "Label6", "Label1", "Label2"} << QPoint(100, 350);
        // The point lies left of the line: its distance is shown without the sign.
        QTest::newRow("projection")
            << QByteArray("OptionPro") << PixelPoints{{100, 300}, {196, 396}, {100, 396}}
            << QStringList{"", "42,4 mm", "21,2 mm", "", ""} << QByteArrayList{"Label7", "Label6"}
            << QPoint(124, 372);
        // Vertex first. Both sides are 48√2 pixels, or 21.2 mm. Turning counter-clockwise on
        // screen from the side up-right to the side up-left is 90 degrees.
        QTest::newRow("angle") << QByteArray("OptionAngolo")
                               << PixelPoints{{200, 200}, {248, 152}, {152, 152}}
                               << QStringList{deg90, "21,2 mm", "21,2 mm", "", ""}
                               << QByteArrayList{"Label5", "Label7", "Label6"} << QPoint(224, 176);
        // Swapping the sides measures the other way round, 360 − 90 = 270 degrees, so the order of
        // the clicks sets the result.
        QTest::newRow("angle sides exchanged")
            << QByteArray("OptionAngolo") << PixelPoints{{200, 200}, {152, 152}, {248, 152}}
            << QStringList{QString::fromUtf8("270,00°"), "21,2 mm", "21,2 mm", "", ""}
            << QByteArrayList{"Label5", "Label7", "Label6"} << QPoint(176, 176);
        // The sides point in opposite directions, so the angle is 180 degrees. Their lengths are
        // 96√2 and 48√2 pixels, or 42.4 and 21.2 mm.
        QTest::newRow("angle of a long and a short side")
            << QByteArray("OptionAngolo") << PixelPoints{{200, 200}, {296, 200 - 96}, {152, 248}}
            << QStringList{QString::fromUtf8("180,00°"), "42,4 mm", "21,2 mm", "", ""}
            << QByteArrayList{"Label5", "Label7", "Label6"} << QPoint(248, 152);
        // Sides straight up and straight down from the vertex, as clicks in one pixel column
        // give them.
        QTest::newRow("angle side straight up")
            << QByteArray("OptionAngolo") << PixelPoints{{200, 200}, {200, 152}, {248, 200}}
            << QStringList{QString::fromUtf8("270,00°"), "15,0 mm", "15,0 mm", "", ""}
            << QByteArrayList{"Label5", "Label7", "Label6"} << QPoint(200, 176);
        // Mirrors the row above: a side straight down then one to the right gives 90 degrees
        // instead of 270.
        QTest::newRow("angle side straight down")
            << QByteArray("OptionAngolo") << PixelPoints{{200, 200}, {200, 248}, {248, 200}}
            << QStringList{deg90, "15,0 mm", "15,0 mm", "", ""}
            << QByteArrayList{"Label5", "Label7", "Label6"} << QPoint(200, 224);
        // The distance from a horizontal line is |dy|, from a vertical one |dx|.
        QTest::newRow("projection on a horizontal line")
            << QByteArray("OptionPro") << PixelPoints{{100, 300}, {196, 300}, {150, 252}}
            << QStringList{"", "30,0 mm", "15 mm", "", ""} << QByteArrayList{"Label7", "Label6"}
            << QPoint(150, 276);
        // The line is vertical, so the distance is the 48-pixel horizontal offset, 15 mm. The
        // perpendicular runs along y = 348 through the probe (124,348).
        QTest::newRow("projection on a vertical line")
            << QByteArray("OptionPro") << PixelPoints{{100, 300}, {100, 396}, {148, 348}}
            << QStringList{"", "30,0 mm", "15 mm", "", ""} << QByteArrayList{"Label7", "Label6"}
            << QPoint(124, 348);
        // The lines meet at (200, 200) at a right angle; 270 degrees are folded to 90.
        QTest::newRow("intersection")
            << QByteArray("OptionIntesez")
            << PixelPoints{{152, 248}, {248, 152}, {248, 248}, {152, 152}}
            << QStringList{deg90, "", "", "", ""} << QByteArrayList{"Label5"} << QPoint(176, 176);
        // Lines that meet beyond the clicked points: both are extended to (200, 200).
        QTest::newRow("intersection beyond the points")
            << QByteArray("OptionIntesez")
            << PixelPoints{{100, 300}, {150, 250}, {100, 100}, {150, 150}}
            << QStringList{deg90, "", "", "", ""} << QByteArrayList{"Label5"} << QPoint(175, 225);
        // A vertical line met by a 45-degree one below its clicked points: extended to (100, 348).
        QTest::newRow("intersection with a vertical line")
            << QByteArray("OptionIntesez")
            << PixelPoints{{100, 300}, {100, 252}, {52, 396}, {148, 300}}
            << QStringList{QString::fromUtf8("45,00°"), "", "", "", ""} << QByteArrayList{"Label5"}
            << QPoint(100, 330);
        // The first line ends on the second: the angle between the segment and the half-line
        // towards P3, the same at the clicked meeting point as anywhere else.
        QTest::newRow("intersection at a clicked point")
            << QByteArray("OptionIntesez")
            << PixelPoints{{100, 300}, {148, 300}, {124, 276}, {172, 324}}
            << QStringList{QString::fromUtf8("135,00°"), "", "", "", ""} << QByteArrayList{"Label5"}
            << QPoint(160, 312);
    }
    void pointMeasurements() {
        QFETCH(QByteArray, option);
        QFETCH(PixelPoints, points);
        QFETCH(QStringList, values);
        QFETCH(QByteArrayList, captions);
        QFETCH(QPoint, onLine);
        open();
        // Every row runs with the 105 mm calibration, so 48 pixels read 15 mm.
        divide(kFifteenPerStep);
        choose(option.constData());
        // Probing before the clicks shows the line comes from this measurement and was not left
        // over.
        QVERIFY(!drawnAt(onLine));
        clickAll(points);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(value(kValueFields[i]), values[i]);
        for (const char* name : kCaptions)
            QCOMPARE(shown(name), captions.contains(name));
        QVERIFY(drawnAt(onLine));
        // Every click of a completed measurement stays stored and marked.
        QCOMPARE(stored(), points.size());
        for (QPoint p : points)
            QVERIFY(drawnAt(p));
    }

    void nextClickClearsTheMeasurement_data() {
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<PixelPoints>("points");
        QTest::newRow("distance") << QByteArray("OptionDist")
                                  << PixelPoints{{100, 300}, {148, 300}};
        QTest::newRow("angle") << QByteArray("OptionAngolo")
                               << PixelPoints{{200, 200}, {248, 152}, {152, 152}};
        QTest::newRow("quadrilateral")
            << QByteArray("OptionQuadr")
            << PixelPoints{{100, 300}, {148, 300}, {148, 396}, {100, 396}};
        QTest::newRow("intersection")
            << QByteArray("OptionIntesez")
            << PixelPoints{{152, 248}, {248, 152}, {248, 248}, {152, 152}};
    }
    void nextClickClearsTheMeasurement() {
        QFETCH(QByteArray, option);
        QFETCH(PixelPoints, points);
        open();
        divide(kFifteenPerStep);
        choose(option.constData());
        clickAll(points);
        // The click after a complete measurement only clears: it stores nothing and draws nothing.
        click(QPoint(400, 400));
        for (const char* name : kValueFields)
            QVERIFY2(value(name).isEmpty(), name);
        QCOMPARE(stored(), 0);
        QVERIFY(drawingEmpty());
        // The next click starts a new measurement with itself as the first point, so the original
        // points minus the first complete it.
        click(QPoint(400, 400));
        QCOMPARE(stored(), 1);
        QVERIFY(drawnAt(QPoint(400, 400)));
        clickAll(points.mid(1));
        // Distance and quadrilateral report a length in Label8; angle and intersection report an
        // angle in Label22.
        QVERIFY(!value(option == "OptionDist" || option == "OptionQuadr" ? "Label8" : "Label22")
                     .isEmpty());
    }

    void divisorFailures_data() {
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<PixelPoints>("points");
        QTest::addColumn<bool>("cleared");
        // (-1,-1) skips the check; a negative x is the signal tested below.
        QTest::addColumn<QPoint>("onLine");    // drawn before the failure (or (-1,-1))
        QTest::addColumn<QPoint>("notDrawn");  // never drawn (or (-1,-1))
        // The third click repeats the vertex, so one side has zero length. The points and the
        // drawing are discarded.
        QTest::newRow("angle side on the vertex")
            << QByteArray("OptionAngolo") << PixelPoints{{200, 200}, {250, 150}, {200, 200}} << true
            << QPoint(-1, -1) << QPoint(225, 175);
        // A line from two identical clicks cannot take a projection; the points stay, but no
        // perpendicular is drawn.
        QTest::newRow("projection on a line of one point")
            << QByteArray("OptionPro") << PixelPoints{{100, 300}, {100, 300}, {150, 250}} << false
            << QPoint(-1, -1) << QPoint(125, 275);
        // Both lines have slope −1 and never meet; the first line was already drawn and stays.
        QTest::newRow("parallel lines")
            << QByteArray("OptionIntesez")
            << PixelPoints{{100, 300}, {148, 252}, {100, 348}, {148, 300}} << false
            << QPoint(124, 276) << QPoint(-1, -1);
        QTest::newRow("intersection with a line of one point")
            << QByteArray("OptionIntesez")
            << PixelPoints{{100, 300}, {148, 252}, {100, 348}, {100, 348}} << false
            << QPoint(124, 276) << QPoint(-1, -1);
    }
    void divisorFailures() {
        QFETCH(QByteArray, option);
        QFETCH(PixelPoints, points);
        QFETCH(bool, cleared);
        QFETCH(QPoint, onLine);
        QFETCH(QPoint, notDrawn);
        open();
        divide(kFifteenPerStep);
        choose(option.constData());
        m_prompts.clearRecord();
        clickAll(points);
        QCOMPARE(m_prompts.messages().size(), 1);
        QCOMPARE(m_prompts.messages().first().text, kDivisor);
        QCOMPARE(m_prompts.messages().first().icon, MessageIcon::Critical);
        QCOMPARE(m_prompts.messages().first().title, QStringLiteral("Quarzo"));
        // Only the zero-length angle side clears what was stored; in the other rows every click
        // remains.
        QCOMPARE(stored(), cleared ? 0 : points.size());
        QCOMPARE(drawingEmpty(), cleared);
        if (onLine.x() >= 0)
            QVERIFY(drawnAt(onLine));
        if (notDrawn.x() >= 0)
            QVERIFY(!drawnAt(notDrawn));
        for (const char* name : kValueFields)
            QVERIFY2(value(name).isEmpty(), name);
        // The window goes on measuring.
        clickAll(
            {QPoint(20, 400), QPoint(30, 400), QPoint(40, 400), QPoint(50, 400), QPoint(60, 400)});
        QVERIFY(window().isMeasuring());
    }

    void curveNeverRecalibrates() {
        open();
        divide(kFifteenPerStep);
        const QString calibrated = value("Label25");
        choose("OptionFour");
        // The same eight clicks measure the reference's own length.
        for (int k = 0; k < 8; ++k)
            click(QPoint(20 + k * kStep, 100));
        // With coefficient 105 / 88.9 the same 88.9 surface millimetres read exactly the typed 105
        // mm.
        QCOMPARE(value("Label8"), QStringLiteral("105 mm"));
        QCOMPARE(value("Label25"), calibrated);
        QVERIFY(drawnAt(QPoint(20 + kStep / 2, 100)));
        QVERIFY(child<QRadioButton>("OptionFour")->isChecked());
        QVERIFY(window().isMeasuring());

        // A shorter curve: the kept length and its coefficient are refreshed, the coefficient
        // in use is not.
        click(QPoint(5, 5));  // ninth click: clears
        QCOMPARE(stored(), 0);
        QVERIFY(drawingEmpty());
        QVERIFY(value("Label8").isEmpty());
        for (int k = 0; k < 8; ++k)
            click(QPoint(20 + k * kStep / 2, 300));
        QCOMPARE(value("Label8"), QStringLiteral("52,5 mm"));
        QCOMPARE(value("Label25"), calibrated);
        const double kept = vf::readNumber(child<QLineEdit>("TextRepere")->text()).value();
        // The kept length is shown to one decimal, so 44.45 may appear as 44.4 or 44.5; hence the
        // 0.05 tolerance.
        QVERIFY(std::fabs(kept - 44.45) <= 0.05 + 1e-9);
        QCOMPARE(vf::readNumber(child<QLineEdit>("TextCOE")->text()),
                 std::optional<double>(105.0 / kept));
        // Only the real division raised the completion message; curves in measuring mode do not.
        QCOMPARE(m_prompts.messageTexts().count(kDivisionDone), 1);
    }

    void modeChoiceAndCancellaReset_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("mode choice") << false;
        QTest::newRow("Cancella") << true;
    }
    void modeChoiceAndCancellaReset() {
        QFETCH(bool, byButton);
        open();
        divide(kFifteenPerStep);
        choose("OptionQuadr");
        clickAll({{100, 300}, {148, 300}, {148, 396}, {100, 396}});
        QCOMPARE(value("Label3"), QStringLiteral("30,0 mm"));
        // Both paths must leave the same reset state.
        if (byButton)
            child<QPushButton>("Command1")->click();
        else
            choose("OptionAngolo");
        for (const char* name : kValueFields)
            QVERIFY2(value(name).isEmpty() && shown(name), name);
        for (const char* name : kCaptions)
            QVERIFY2(!shown(name), name);
        QCOMPARE(stored(), 0);
        QVERIFY(drawingEmpty());
        // Resetting also restores the surface picture to the workspace copy.
        QCOMPARE(surface().picture(), workspace().view().picture());
    }

    void rightClicksStoreNoPoint() {
        open();
        divide(kFifteenPerStep);
        // Right clicks after calibration neither store nor draw nor measure.
        click(QPoint(100, 300), Qt::RightButton);
        click(QPoint(148, 300), Qt::RightButton);
        QCOMPARE(stored(), 0);
        QVERIFY(drawingEmpty());
        QVERIFY(value("Label8").isEmpty());
    }

    void exitAndComeBack() {
        open();
        divide(kFifteenPerStep);
        const QString calibrated = value("Label25");
        choose("OptionDist");
        click(QPoint(100, 300));
        trigger("mnuesci");
        QVERIFY(!window().isVisible());
        QVERIFY(workspace().isVisible());
        // Leaving empties the reference field and the stored points, but keeps the coefficient
        // label, as the checks after reopening show.
        QVERIFY(reference()->text().isEmpty());
        QCOMPARE(stored(), 0);

        m_prompts.clearRecord();
        open();
        QCOMPARE(m_prompts.messageTexts(), QList<QString>{kAskReference});
        QVERIFY(!window().isMeasuring());
        QVERIFY(child<QRadioButton>("OptionFour")->isChecked());
        QCOMPARE(value("Label25"), calibrated);
        QVERIFY(!shown("Label8"));
        // Clicks ask for the reference again.
        click(QPoint(100, 300));
        QCOMPARE(m_prompts.messageTexts().last(), kAskReference);
        QCOMPARE(stored(), 0);
    }

    void closeBoxShowsTheStartScreen() {
        open();
        // The Target pointer chosen here must not survive the window being unloaded.
        trigger("mnutar");
        divide(kFifteenPerStep);
        window().close();
        QCoreApplication::processEvents();
        // Closing with the close box unloads the window entirely, unlike the exit menu, which only
        // hides it.
        QVERIFY(!m_windows->loaded<MeasurementWindow>());
        QVERIFY(m_windows->get<StartWindow>().isVisible());
        QVERIFY(!workspace().isVisible());

        // Loaded afresh on the next opening.
        open();
        QVERIFY(value("Label25").isEmpty());
        QCOMPARE(window().pointer(), MeasurementWindow::Pointer::Cross);
        for (const char* name : kCommandButtons)
            QVERIFY2(!shown(name), name);
    }

    void printing() {
        open();
        const QString pdf = m_folder->filePath(QStringLiteral("window.pdf"));
        // An empty path leaves no file behind, and the buttons stay hidden.
        m_prompts.printerNext(QString());
        trigger("mnuStampa");
        QVERIFY(!QFile::exists(pdf));
        for (const char* name : kCommandButtons)
            QVERIFY2(!shown(name), name);

        m_prompts.printerNext(pdf);
        trigger("mnuStampa");
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A written PDF starts with this magic; the size bound rules out an empty document.
        QVERIFY(file.read(5) == "%PDF-");
        QVERIFY(file.size() > 1000);
        // The three command buttons appear only after a real printout.
        for (const char* name : kCommandButtons)
            QVERIFY2(shown(name), name);
        QCOMPARE(child<QPushButton>("Command1")->text(), QStringLiteral("Cancella"));
        QCOMPARE(child<QPushButton>("Command16")->text(), QStringLiteral("Load picture"));
        QCOMPARE(child<QPushButton>("Command17")->text(), QStringLiteral("Cancella immagine"));
    }

    // The printout holds the whole window inside the printable area of the chosen paper: at
    // screen size where it fits, else reduced with its proportions kept.
    void printoutFitsThePage_data() {
        QTest::addColumn<QPageLayout>("paper");
        QTest::newRow("A4 portrait")
            << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                           QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        QTest::newRow("A4 landscape")
            << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                           QMarginsF(15, 12, 10, 20), QPageLayout::Millimeter);
        QTest::newRow("Letter") << QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                               QMarginsF(19.05, 12.7, 6.35, 25.4),
                                               QPageLayout::Millimeter);
    }
    void printoutFitsThePage() {
        QFETCH(QPageLayout, paper);
        open();
        // Measuring first puts results in the labels, so the printout shows a populated window.
        divide(kFifteenPerStep);
        clickAll({QPoint(100, 300), QPoint(100 + kStep, 300)});
        QCOMPARE(value("Label8"), QStringLiteral("15,0 mm"));
        const QString pdf = m_folder->filePath(QStringLiteral("window.pdf"));
        m_prompts.printerNext(pdf);
        m_prompts.paperNext(paper);
        trigger("mnuStampa");
        const QImage page = rasterise(pdf);
        QVERIFY(!page.isNull());

        const QRectF full = paper.fullRect(QPageLayout::Point);
        // At 72 dpi one rendered pixel is one point, so the page image must match the paper size
        // in points to within rounding.
        QVERIFY(std::abs(page.width() - full.width()) <= 1);
        QVERIFY(std::abs(page.height() - full.height()) <= 1);
        // Everything drawn lies inside the printable area.
        const QRectF printable = paper.paintRect(QPageLayout::Point);
        // Anything noticeably darker than white in any channel counts as printed.
        const QRect drawn = boundingBox(page, page.rect(), [](QRgb c) {
            return qRed(c) < 240 || qGreen(c) < 240 || qBlue(c) < 240;
        });
        QVERIFY(!drawn.isEmpty());
        // One point of slack allows for the rounding of the rasterised edges.
        QVERIFY2(printable.adjusted(-1, -1, 1, 1).contains(QRectF(drawn)),
                 qPrintable(QStringLiteral("drawn %1,%2 to %3,%4")
                                .arg(drawn.left())
                                .arg(drawn.top())
                                .arg(drawn.right())
                                .arg(drawn.bottom())));

        // The whole window is there: the angle field, at the right of the results column,
        // stands whole where the window's proportions put it.
        const double pointsPerPixel = 72.0 / window().logicalDpiX();
        const QSizeF natural = QSizeF(window().size()) * pointsPerPixel;
        const double scale = std::min(
            {1.0, printable.width() / natural.width(), printable.height() / natural.height()});
        QLabel* field = child<QLabel>("Label22");
        const QRectF expected(printable.topLeft() + QPointF(field->mapTo(&window(), QPoint(0, 0))) *
                                                        pointsPerPixel * scale,
                              QSizeF(field->size()) * pointsPerPixel * scale);
        // The field is found by its background colour within 12 points around its expected place,
        // allowing 16 levels per channel for rendering differences.
        const QColor pink = field->palette().color(QPalette::Window);
        const QRect found =
            boundingBox(page, expected.toAlignedRect().adjusted(-12, -12, 12, 12), [&](QRgb c) {
                return std::abs(qRed(c) - pink.red()) < 16 &&
                       std::abs(qGreen(c) - pink.green()) < 16 &&
                       std::abs(qBlue(c) - pink.blue()) < 16;
            });
        const QRectF at(found);
        // The found box must lie within 2 points of the expected one on every edge, which catches
        // offset, shrunk or clipped printouts.
        QVERIFY2(std::abs(at.left() - expected.left()) <= 2 &&
                     std::abs(at.top() - expected.top()) <= 2 &&
                     std::abs(at.right() - expected.right()) <= 2 &&
                     std::abs(at.bottom() - expected.bottom()) <= 2,
                 qPrintable(QStringLiteral("field %1,%2 to %3,%4, expected %5,%6 to %7,%8")
                                .arg(at.left())
                                .arg(at.top())
                                .arg(at.right())
                                .arg(at.bottom())
                                .arg(expected.left())
                                .arg(expected.top())
                                .arg(expected.right())
                                .arg(expected.bottom())));
    }

    void loadPicture() {
        open();
        divide(kFifteenPerStep);
        const QImage before = surface().picture();

        // A cancelled file choice still empties the coefficient but keeps the picture.
        m_prompts.fileNext(FileDialogResult{});
        child<QPushButton>("Command16")->click();
        QCOMPARE(m_prompts.fileCalls().size(), 1);
        // Uses the window's own pipe-separated filter format, compared verbatim.
        QCOMPARE(m_prompts.fileCalls().first().request.filter,
                 QStringLiteral("Bitmap|*.BMP|JPG|*.JPG|Tutti i file|*.*"));
        QVERIFY(value("Label25").isEmpty());
        QCOMPARE(surface().picture(), before);

        const QString notAPicture = m_folder->filePath(QStringLiteral("notes.bmp"));
        QFile text(notAPicture);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        // A file whose content is not an image keeps the current picture.
        m_prompts.fileNext(notAPicture);
        child<QPushButton>("Command16")->click();
        QCOMPARE(surface().picture(), before);

        const int messages = m_prompts.messages().size();
        // The fixture is read from the folder named by the environment variable, so it must be set
        // to run this test.
        m_prompts.fileNext(qEnvironmentVariable("QUARZO_TEST_FIXTURES") + "/rgb.png");
        child<QPushButton>("Command16")->click();
        QCOMPARE(surface().picture().size(), QSize(16, 12));
        // A successful load raises no message, keeps the window measuring, and leaves the
        // workspace image at 600x400.
        QCOMPARE(m_prompts.messages().size(), messages);
        QVERIFY(window().isMeasuring());
        QVERIFY(value("Label25").isEmpty());
        QCOMPARE(workspace().view().picture().size(), QSize(600, 400));
    }

    // With the coefficient emptied by "Load picture", lengths are in millimetres of the screen
    // under a note saying so, and angles are measured as ever; a reference division at the next
    // visit sets a coefficient and the note goes.
    void measuringWithoutCoefficient() {
        open();
        divide(kFifteenPerStep);
        QVERIFY(!shown("lblNonCalibrata"));
        m_prompts.fileNext(qEnvironmentVariable("QUARZO_TEST_FIXTURES") + "/rgb.png");
        child<QPushButton>("Command16")->click();
        QVERIFY(shown("lblNonCalibrata"));
        QCOMPARE(value("lblNonCalibrata"), kUncalibrated);
        m_prompts.clearRecord();
        // 48 pixels at 15 twips per pixel are 12.7 millimetres of the screen.
        clickAll({{100, 300}, {148, 300}});
        QCOMPARE(value("Label8"), QStringLiteral("12,7 mm"));
        QVERIFY(window().isMeasuring());
        choose("OptionAngolo");
        clickAll({{200, 200}, {248, 152}, {152, 152}});
        QCOMPARE(value("Label22"), QString::fromUtf8("90,00°"));
        // Sides of 48 * sqrt(2) pixels: 17.96 millimetres of the screen.
        QCOMPARE(value("Label8"), QStringLiteral("18,0 mm"));
        QCOMPARE(value("Label9"), QStringLiteral("18,0 mm"));
        QVERIFY(m_prompts.messages().isEmpty());
        QVERIFY(shown("lblNonCalibrata"));
        // The note is part of the window, so of its printout too.
        const QRect note(child("lblNonCalibrata")->mapTo(&window(), QPoint(0, 0)),
                         child("lblNonCalibrata")->size());
        QVERIFY(window().rect().contains(note));

        // Leaving and reopening hides the note; a fresh division restores calibrated lengths of
        // 15.0 mm per 48 pixels.
        trigger("mnuesci");
        open();
        QVERIFY(!shown("lblNonCalibrata"));
        divide(kFifteenPerStep);
        QVERIFY(!shown("lblNonCalibrata"));
        clickAll({{100, 300}, {148, 300}});
        QCOMPARE(value("Label8"), QStringLiteral("15,0 mm"));
    }

    void clearPicture_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("no") << Answer::No << false;
        QTest::newRow("yes") << Answer::Yes << true;
    }
    void clearPicture() {
        QFETCH(Answer, answer);
        QFETCH(bool, cleared);
        open();
        m_prompts.clearRecord();
        // Queues the answer to the confirmation that the button raises.
        m_prompts.answerNext(answer);
        child<QPushButton>("Command17")->click();
        QCOMPARE(m_prompts.messages().size(), 1);
        const MessageRequest& asked = m_prompts.messages().first();
        QCOMPARE(asked.text, QStringLiteral("Cancellare l'immagine?"));
        QCOMPARE(asked.title, QStringLiteral("Attenzione!"));
        QCOMPARE(asked.buttons, MessageButtons::YesNo);
        // Only Yes empties the surface; the workspace picture is never touched.
        QCOMPARE(surface().picture().isNull(), cleared);
        QVERIFY(!workspace().view().picture().isNull());
    }

    void helpAndPointers() {
        open();
        trigger("mnuinf");
        const QString help = m_prompts.messageTexts().last();
        // Only the start, one sentence and the end of the help text are pinned, so it can change
        // in between.
        QVERIFY(help.startsWith(QString::fromUtf8("Se l'opzione scelta è 'Angolo' cliccare")));
        QVERIFY(help.contains(QStringLiteral(
            "(Per convenzione gli angoli si intendono orientati in senso antiorario).")));
        QVERIFY(help.endsWith(QStringLiteral("proiettare sulla retta medesima. ")));
        trigger("mnutar");
        QCOMPARE(window().pointer(), MeasurementWindow::Pointer::Target);
        // The Target pointer is a bitmap cursor; the Cross pointer uses the standard cross shape.
        QCOMPARE(window().cursor().shape(), Qt::BitmapCursor);
        trigger("mnucross");
        QCOMPARE(window().cursor().shape(), Qt::CrossCursor);
        // The side panel keeps the arrow whatever pointer the surface uses.
        QCOMPARE(child("PicturePlant")->cursor().shape(), Qt::ArrowCursor);
    }

    // A reference division needs a length that does not round to zero and a reference value.
    void impossibleDivisions_data() {
        QTest::addColumn<QString>("referenceText");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<bool>("emptiedMidway");
        QTest::addColumn<QString>("message");
        // All eight clicks land on (20,100), so the measured length is zero.
        QTest::newRow("eight clicks on one spot") << "10" << 0 << false << kReferenceMeasuredZero;
        // Emptying the reference before the eighth click turns the division into a new request for
        // it.
        QTest::newRow("reference emptied before the eighth click")
            << "10" << 0 << true << kAskReference;
        // A reference of zero is treated like no reference at all.
        QTest::newRow("reference of zero") << "0" << kStep << false << kAskReference;
    }
    void impossibleDivisions() {
        QFETCH(QString, referenceText);
        QFETCH(int, spacing);
        QFETCH(bool, emptiedMidway);
        QFETCH(QString, message);
        open();
        typeReference(referenceText);
        for (int k = 0; k < 7; ++k)
            click(QPoint(20 + k * spacing, 100));
        if (emptiedMidway)
            reference()->clear();
        m_prompts.clearRecord();
        click(QPoint(20 + 7 * spacing, 100));
        QCOMPARE(m_prompts.messages().size(), 1);
        QCOMPARE(m_prompts.messages().first().text, message);
        // Every failure leaves the window uncalibrated: no coefficient, no points and no drawing.
        QVERIFY(!window().isMeasuring());
        QVERIFY(child<QRadioButton>("OptionFour")->isChecked());
        QVERIFY(value("Label25").isEmpty());
        QVERIFY(child<QLineEdit>("TextCOE")->text().isEmpty());
        QCOMPARE(stored(), 0);
        QVERIFY(drawingEmpty());
        // A proper division works afterwards.
        divide(kFifteenPerStep);
        QVERIFY(window().isMeasuring());
        // The failed attempt leaves nothing behind, so the normal 105 / 88.9 division follows.
        QCOMPARE(coefficient(), std::optional<double>(105.0 / 88.9));
    }

    void reducedEntryLeavesTheWorkingImageAlone() {
        QVERIFY(working().importer().FromNew(1200, 600, Color::fromRgba(qRgb(200, 0, 0)), 5));
        // Two imports fill the undo stack; the check below confirms it is at its limit, so any
        // hidden push would drop an entry and change the descriptions.
        QVERIFY(working().importer().FromNew(2000, 1000, Color::fromRgba(qRgb(0, 90, 0)), 5));
        const QImage before = workspace().view().picture();
        const int undo = working().undoCount();
        const int redo = working().redoCount();
        QStringList descriptions;
        for (int i = 0; i < undo; ++i)
            descriptions << working().undoDescription(i);
        QCOMPARE(undo, working().undoLevels());

        open(MeasurementEntry::Reduced500);
        QCOMPARE(m_prompts.messageTexts(), QList<QString>{kAskReference});
        // 2000x1000 is reduced to 500 pixels wide with its proportions kept, giving 500x250; its
        // centre keeps the image's green.
        QCOMPARE(surface().picture().size(), QSize(500, 250));
        QCOMPARE(QColor(surface().picture().pixel(250, 125)), QColor(0, 90, 0));
        // The reduced entry switches to the arrow pointer.
        QCOMPARE(window().pointer(), MeasurementWindow::Pointer::Arrow);
        QCOMPARE(window().cursor().shape(), Qt::ArrowCursor);

        QCOMPARE(workspace().view().picture(), before);
        QCOMPARE(working().undoCount(), undo);
        QCOMPARE(working().redoCount(), redo);
        for (int i = 0; i < undo; ++i)
            QCOMPARE(working().undoDescription(i), descriptions[i]);

        trigger("mnuesci");
        QVERIFY(workspace().isVisible());
        QCOMPARE(workspace().view().picture().size(), QSize(2000, 1000));

        // The plain entry keeps the pointer and copies the image as it is.
        open(MeasurementEntry::CopyAsIs);
        QCOMPARE(surface().picture().size(), QSize(2000, 1000));
        QCOMPARE(window().pointer(), MeasurementWindow::Pointer::Arrow);
    }

    void entriesWithoutAnImage_data() {
        QTest::addColumn<MeasurementEntry>("entry");
        QTest::newRow("as is") << MeasurementEntry::CopyAsIs;
        QTest::newRow("reduced") << MeasurementEntry::Reduced500;
        QTest::newRow("assisted drawing") << MeasurementEntry::AssistedDrawing;
    }
    void entriesWithoutAnImage() {
        QFETCH(MeasurementEntry, entry);
        // With no working image, every entry still opens and asks for the reference, shows no
        // picture, and leaves undo alone.
        workspace().removeWorkingImage();
        QVERIFY(workspace().view().isEmpty());
        const int undo = working().undoCount();
        m_prompts.clearRecord();
        open(entry);
        QCOMPARE(m_prompts.messageTexts(), QList<QString>{kAskReference});
        QVERIFY(surface().picture().isNull());
        QCOMPARE(working().undoCount(), undo);
        QVERIFY(window().isVisible());
    }

    void measuringNeverWritesBack() {
        // Copied so the comparison survives any change to the view's picture.
        const QImage before = workspace().view().picture().copy();
        const bool changed = workspace().view().isChanged();
        const int undo = working().undoCount();
        open(MeasurementEntry::AssistedDrawing);
        divide(kFifteenPerStep);
        choose("OptionQuadr");
        clickAll({{10, 10}, {158, 10}, {158, 106}, {10, 106}});
        // The quadrilateral overlay is drawn on the surface's own layer; the picture stays equal
        // to the workspace copy.
        QVERIFY(drawnAt(QPoint(10, 50)));
        QCOMPARE(surface().picture(), before);
        trigger("mnuesci");
        QCOMPARE(workspace().view().picture(), before);
        QCOMPARE(workspace().view().isChanged(), changed);
        QCOMPARE(working().undoCount(), undo);
    }
};

// Builds the test executable's main, which creates the application object Qt widgets need and runs
// every slot.
QTEST_MAIN(TestMeasurementWindow)
#include "test_measurement_window.moc"
