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
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include "support/TestFolder.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace quarzo;
namespace vf = quarzo::valueformats;

using PixelPoints = QList<QPoint>;

namespace {

const QString kAskReference = QStringLiteral(
    "Devi impostare il valore del repere espresso in millimetri e successivamente suddividere "
    "il repere stesso in sette segmenti con 8 click.");
const QString kAskDivision =
    QStringLiteral("Devi suddividere il repere con 8 click in sette segmenti.");
const QString kDivisionDone = QStringLiteral(
    " Su questa immagine possono essere eseguite tutte le misurazioni che si desidera.");
const QString kDivisor = QStringLiteral(
    "Nell'eseguire i calcoli Ambra ha incontrato un divisore pari a zero: è necessario "
    "pertanto ripetere la localizzazione dei punti!");
const QString kInvalid = QStringLiteral("I caratteri immessi non sono validi!");

const char* const kValueFields[] = {"Label22", "Label8", "Label9", "Label4", "Label3"};
const char* const kCaptions[] = {"Label5", "Label7", "Label6", "Label1", "Label2"};
const char* const kCommandButtons[] = {"Command1", "Command16", "Command17"};

// At 15 twips per pixel 48 pixels are 12.7 surface millimetres: eight clicks 48 pixels apart
// measure 88.9, and a reference of 105 mm makes 48 pixels 15 real millimetres.
constexpr int kStep = 48;
const QString kFifteenPerStep = QStringLiteral("105");

}  // namespace

class TestMeasurementWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::TestFolder> m_folder;
    ScriptedPrompts m_prompts;
    WindowRegistry* m_windows = nullptr;

    WorkspaceWindow& workspace() { return m_windows->get<WorkspaceWindow>(); }
    ImagingObject& working() { return workspace().view().imaging(); }
    MeasurementWindow& window() { return m_windows->get<MeasurementWindow>(); }
    MeasuringSurface& surface() { return window().surface(); }
    template <typename W = QWidget>
    W* child(const char* name) {
        W* found = window().findChild<W*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s in the measurement window", name);
        return found;
    }
    QString value(const char* name) { return child<QLabel>(name)->text(); }
    bool shown(const char* name) { return !child(name)->isHidden(); }
    int stored() { return child<QComboBox>("cboX")->count(); }
    QLineEdit* reference() { return child<QLineEdit>("REP"); }
    void trigger(const char* action) { child<QAction>(action)->trigger(); }
    void choose(const char* option) {
        QTest::mouseClick(child<QRadioButton>(option), Qt::LeftButton);
    }

    // Opens the window with the workspace button of the entry.
    void open(MeasurementEntry entry = MeasurementEntry::CopyAsIs) {
        const char* name = entry == MeasurementEntry::Reduced500 ? "lvButtons_H18"
                           : entry == MeasurementEntry::CopyAsIs ? "lvButtons_H14"
                                                                 : "Command27";
        auto* button = workspace().findChild<QPushButton*>(QString::fromLatin1(name));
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
        reference()->clear();
        QTest::keyClicks(reference(), text);
    }
    // Eight clicks `spacing` pixels apart along the row y = 100.
    void divide(const QString& referenceText, int spacing = kStep) {
        typeReference(referenceText);
        for (int k = 0; k < 8; ++k)
            click(QPoint(20 + k * spacing, 100));
    }
    bool drawingEmpty() {
        const QImage& drawing = surface().drawing();
        for (int y = 0; y < drawing.height(); ++y)
            for (int x = 0; x < drawing.width(); ++x)
                if (qAlpha(drawing.pixel(x, y)) != 0)
                    return false;
        return true;
    }
    bool drawnAt(QPoint at) {
        return surface().drawing().pixel(at) == MeasuringSurface::foreColor().rgba();
    }
    std::optional<double> coefficient() { return vf::readNumber(value("Label25")); }

  private Q_SLOTS:
    void initTestCase() {
        // The expected texts below are Italian and assume 15 twips per pixel.
        QCOMPARE(regionalLocale().decimalPoint(), QStringLiteral(","));
        QCOMPARE(screenTwipsPerPixelX(), 15.0);
    }
    void init() {
        m_folder = std::make_unique<testing::TestFolder>();
        installPrompts(&m_prompts);
        m_windows = &startApplication(m_folder->path()).windows();
        m_windows->show(workspace());
        QVERIFY(working().importer().FromNew(600, 400, Color::fromRgba(qRgb(10, 20, 30)), 5));
        m_prompts.clearRecord();
    }
    void cleanup() {
        discardApplication();
        installPrompts(nullptr);
        QCoreApplication::processEvents();
    }

    void firstOpening() {
        bool pictureBeforeMessage = true;
        m_prompts.onNextMessage(
            [&](const MessageRequest&) { pictureBeforeMessage = !surface().picture().isNull(); });
        open();
        QCOMPARE(m_prompts.messageTexts(), QList<QString>{kAskReference});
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
        QCOMPARE(surface().geometry(), twipsRect(120, 0, 7755, 7755));
        // Surface and panel lie wholly inside the window (and so in its printout).
        for (QWidget* part : {static_cast<QWidget*>(&surface()), child("PicturePlant")}) {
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
        QTest::newRow("decimal") << "12,5" << 0 << "12,5";
        QTest::newRow("letters") << "abc" << 3 << "";
        QTest::newRow("number then a letter") << "12a" << 1 << "";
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
        for (int k = 0; k < 7; ++k)
            click(QPoint(20 + k * spacing, 100));
        QVERIFY(!window().isMeasuring());
        QCOMPARE(stored(), 7);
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
        QCOMPARE(coefficient(),
                 std::optional<double>(vf::readNumber(referenceText).value() / rounded));
        QVERIFY(window().isMeasuring());
        QVERIFY(shown("Frame1") && shown("Shape1"));
        QVERIFY(child<QRadioButton>("OptionDist")->isChecked());
        for (const char* name : kValueFields)
            QVERIFY2(shown(name) && value(name).isEmpty(), name);
        for (const char* name : kCaptions)
            QVERIFY2(shown(name), name);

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
        QTest::newRow("distance") << QByteArray("OptionDist") << PixelPoints{{100, 300}, {148, 300}}
                                  << QStringList{"", "15,0 mm", "", "", ""} << QByteArrayList{}
                                  << QPoint(124, 300);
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
        QTest::newRow("angle") << QByteArray("OptionAngolo")
                               << PixelPoints{{200, 200}, {248, 152}, {152, 152}}
                               << QStringList{deg90, "21,2 mm", "21,2 mm", "", ""}
                               << QByteArrayList{"Label5", "Label7", "Label6"} << QPoint(224, 176);
        QTest::newRow("angle sides exchanged")
            << QByteArray("OptionAngolo") << PixelPoints{{200, 200}, {152, 152}, {248, 152}}
            << QStringList{QString::fromUtf8("270,00°"), "21,2 mm", "21,2 mm", "", ""}
            << QByteArrayList{"Label5", "Label7", "Label6"} << QPoint(176, 176);
        QTest::newRow("angle of a long and a short side")
            << QByteArray("OptionAngolo") << PixelPoints{{200, 200}, {296, 200 - 96}, {152, 248}}
            << QStringList{QString::fromUtf8("180,00°"), "42,4 mm", "21,2 mm", "", ""}
            << QByteArrayList{"Label5", "Label7", "Label6"} << QPoint(248, 152);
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
    }
    void pointMeasurements() {
        QFETCH(QByteArray, option);
        QFETCH(PixelPoints, points);
        QFETCH(QStringList, values);
        QFETCH(QByteArrayList, captions);
        QFETCH(QPoint, onLine);
        open();
        divide(kFifteenPerStep);
        choose(option.constData());
        QVERIFY(!drawnAt(onLine));
        clickAll(points);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(value(kValueFields[i]), values[i]);
        for (const char* name : kCaptions)
            QCOMPARE(shown(name), captions.contains(name));
        QVERIFY(drawnAt(onLine));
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
        click(QPoint(400, 400));
        for (const char* name : kValueFields)
            QVERIFY2(value(name).isEmpty(), name);
        QCOMPARE(stored(), 0);
        QVERIFY(drawingEmpty());
        click(QPoint(400, 400));
        QCOMPARE(stored(), 1);
        QVERIFY(drawnAt(QPoint(400, 400)));
        clickAll(points.mid(1));
        QVERIFY(!value(option == "OptionDist" || option == "OptionQuadr" ? "Label8" : "Label22")
                     .isEmpty());
    }

    void divisorFailures_data() {
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<PixelPoints>("points");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QPoint>("onLine");    // drawn before the failure (or (-1,-1))
        QTest::addColumn<QPoint>("notDrawn");  // never drawn (or (-1,-1))
        QTest::newRow("angle side straight above the vertex")
            << QByteArray("OptionAngolo") << PixelPoints{{200, 200}, {200, 150}, {250, 150}} << true
            << QPoint(-1, -1) << QPoint(200, 175);
        QTest::newRow("angle side on the vertex")
            << QByteArray("OptionAngolo") << PixelPoints{{200, 200}, {250, 150}, {200, 200}} << true
            << QPoint(-1, -1) << QPoint(225, 175);
        QTest::newRow("projection on a horizontal line")
            << QByteArray("OptionPro") << PixelPoints{{100, 300}, {196, 300}, {150, 250}} << false
            << QPoint(-1, -1) << QPoint(148, 300);
        QTest::newRow("projection on a vertical line")
            << QByteArray("OptionPro") << PixelPoints{{100, 300}, {100, 396}, {150, 250}} << false
            << QPoint(-1, -1) << QPoint(100, 348);
        QTest::newRow("parallel lines")
            << QByteArray("OptionIntesez")
            << PixelPoints{{100, 300}, {148, 252}, {100, 348}, {148, 300}} << false
            << QPoint(124, 276) << QPoint(-1, -1);
        QTest::newRow("vertical line") << QByteArray("OptionIntesez")
                                       << PixelPoints{{100, 300}, {100, 252}, {80, 348}, {148, 300}}
                                       << false << QPoint(100, 276) << QPoint(-1, -1);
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
        QVERIFY(std::fabs(kept - 44.45) <= 0.05 + 1e-9);
        QCOMPARE(vf::readNumber(child<QLineEdit>("TextCOE")->text()),
                 std::optional<double>(105.0 / kept));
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
        QCOMPARE(surface().picture(), workspace().view().picture());
    }

    void rightClicksStoreNoPoint() {
        open();
        divide(kFifteenPerStep);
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
        trigger("mnutar");
        divide(kFifteenPerStep);
        window().close();
        QCoreApplication::processEvents();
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
        m_prompts.printerNext(QString());
        trigger("mnuStampa");
        QVERIFY(!QFile::exists(pdf));
        for (const char* name : kCommandButtons)
            QVERIFY2(!shown(name), name);

        m_prompts.printerNext(pdf);
        trigger("mnuStampa");
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        QVERIFY(file.size() > 1000);
        for (const char* name : kCommandButtons)
            QVERIFY2(shown(name), name);
        QCOMPARE(child<QPushButton>("Command1")->text(), QStringLiteral("Cancella"));
        QCOMPARE(child<QPushButton>("Command16")->text(), QStringLiteral("Load picture"));
        QCOMPARE(child<QPushButton>("Command17")->text(), QStringLiteral("Cancella immagine"));
    }

    void loadPicture() {
        open();
        divide(kFifteenPerStep);
        const QImage before = surface().picture();

        m_prompts.fileNext(FileDialogResult{});
        child<QPushButton>("Command16")->click();
        QCOMPARE(m_prompts.fileCalls().size(), 1);
        QCOMPARE(m_prompts.fileCalls().first().request.filter,
                 QStringLiteral("Bitmap|*.BMP|JPG|*.JPG|Tutti i file|*.*"));
        QVERIFY(value("Label25").isEmpty());
        QCOMPARE(surface().picture(), before);

        const QString notAPicture = m_folder->filePath(QStringLiteral("notes.bmp"));
        QFile text(notAPicture);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        m_prompts.fileNext(notAPicture);
        child<QPushButton>("Command16")->click();
        QCOMPARE(surface().picture(), before);

        const int messages = m_prompts.messages().size();
        m_prompts.fileNext(qEnvironmentVariable("QUARZO_TEST_FIXTURES") + "/rgb.png");
        child<QPushButton>("Command16")->click();
        QCOMPARE(surface().picture().size(), QSize(16, 12));
        QCOMPARE(m_prompts.messages().size(), messages);
        QVERIFY(window().isMeasuring());
        QVERIFY(value("Label25").isEmpty());
        QCOMPARE(workspace().view().picture().size(), QSize(600, 400));
    }

    // With the coefficient emptied by "Load picture", a length cannot be given: the window asks
    // for a new reference division, and the next eight clicks make one.
    void measuringWithoutCoefficient() {
        open();
        divide(kFifteenPerStep);
        m_prompts.fileNext(qEnvironmentVariable("QUARZO_TEST_FIXTURES") + "/rgb.png");
        child<QPushButton>("Command16")->click();
        m_prompts.clearRecord();
        clickAll({{100, 300}, {148, 300}});
        QCOMPARE(m_prompts.messageTexts(), QList<QString>{kAskDivision});
        QVERIFY(value("Label8").isEmpty());
        QVERIFY(!window().isMeasuring());
        QCOMPARE(stored(), 0);
        for (int k = 0; k < 8; ++k)
            click(QPoint(20 + k * kStep, 100));
        QCOMPARE(m_prompts.messageTexts().last(), kDivisionDone);
        QCOMPARE(coefficient(), std::optional<double>(105.0 / 88.9));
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
        m_prompts.answerNext(answer);
        child<QPushButton>("Command17")->click();
        QCOMPARE(m_prompts.messages().size(), 1);
        const MessageRequest& asked = m_prompts.messages().first();
        QCOMPARE(asked.text, QStringLiteral("Cancellare l'immagine?"));
        QCOMPARE(asked.title, QStringLiteral("Attenzione!"));
        QCOMPARE(asked.buttons, MessageButtons::YesNo);
        QCOMPARE(surface().picture().isNull(), cleared);
        QVERIFY(!workspace().view().picture().isNull());
    }

    void helpAndPointers() {
        open();
        trigger("mnuinf");
        const QString help = m_prompts.messageTexts().last();
        QVERIFY(help.startsWith(QString::fromUtf8("Se l'opzione scelta è 'Angolo' cliccare")));
        QVERIFY(help.contains(QStringLiteral(
            "(Per convenzione gli angoli si intendono orientati in senso antiorario).")));
        QVERIFY(help.endsWith(QStringLiteral("proiettare sulla retta medesima. ")));
        trigger("mnutar");
        QCOMPARE(window().pointer(), MeasurementWindow::Pointer::Target);
        QCOMPARE(window().cursor().shape(), Qt::BitmapCursor);
        trigger("mnucross");
        QCOMPARE(window().cursor().shape(), Qt::CrossCursor);
        QCOMPARE(child("PicturePlant")->cursor().shape(), Qt::ArrowCursor);
    }

    // A reference division needs a length that does not round to zero and a reference value.
    void impossibleDivisions_data() {
        QTest::addColumn<QString>("referenceText");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<bool>("emptiedMidway");
        QTest::addColumn<QString>("message");
        QTest::newRow("eight clicks on one spot") << "10" << 0 << false << kDivisor;
        QTest::newRow("reference emptied before the eighth click")
            << "10" << 0 << true << kAskReference;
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
        QVERIFY(!window().isMeasuring());
        QVERIFY(child<QRadioButton>("OptionFour")->isChecked());
        QVERIFY(value("Label25").isEmpty());
        QVERIFY(child<QLineEdit>("TextCOE")->text().isEmpty());
        QCOMPARE(stored(), 0);
        QVERIFY(drawingEmpty());
        // A proper division works afterwards.
        divide(kFifteenPerStep);
        QVERIFY(window().isMeasuring());
        QCOMPARE(coefficient(), std::optional<double>(105.0 / 88.9));
    }

    void reducedEntryLeavesTheWorkingImageAlone() {
        QVERIFY(working().importer().FromNew(1200, 600, Color::fromRgba(qRgb(200, 0, 0)), 5));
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
        QCOMPARE(surface().picture().size(), QSize(500, 250));
        QCOMPARE(QColor(surface().picture().pixel(250, 125)), QColor(0, 90, 0));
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
        const QImage before = workspace().view().picture().copy();
        const bool changed = workspace().view().isChanged();
        const int undo = working().undoCount();
        open(MeasurementEntry::AssistedDrawing);
        divide(kFifteenPerStep);
        choose("OptionQuadr");
        clickAll({{10, 10}, {158, 10}, {158, 106}, {10, 106}});
        QVERIFY(drawnAt(QPoint(10, 50)));
        QCOMPARE(surface().picture(), before);
        trigger("mnuesci");
        QCOMPARE(workspace().view().picture(), before);
        QCOMPARE(workspace().view().isChanged(), changed);
        QCOMPARE(working().undoCount(), undo);
    }
};

QTEST_MAIN(TestMeasurementWindow)
#include "test_measurement_window.moc"
