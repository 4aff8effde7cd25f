/*
 * Drives the workspace's filter menu, its colour dialogs and the quick-action buttons that open
 * them, through a WindowsFixture built anew for each test with a 40x30 test photo as the working
 * image. The entries open modal dialogs, so a test first queues its work on the dialog with
 * withNextModal or withColourDialog and only then triggers the entry. Snapshot records pixels,
 * image type and undo count before an action, and compareWith asserts all three afterwards.
 * Messages meant for the user are read back from f().prompts(), and colorNext presets the answer
 * to the next colour choice.
 */
#include "WindowsFixture.h"

#include "app/StartWindow.h"
#include "imaging/ImagingObject.h"
#include "operations/colour/BrightContrastDialog.h"
#include "operations/colour/ColorizeDialog.h"
#include "operations/colour/NegativeColorDialog.h"
#include "operations/DialogErrorBox.h"
#include "operations/filters/FiltersMenu.h"
#include "operations/ParameterDialog.h"
#include "workspace/quickactions/QuickActionPanel.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// Runs `inside` on the next modal window of type W once it is shown; `inside` closes it (a
// window a failed check left open is closed after it).
template <typename W>
void withNextModal(std::function<void(W&)> inside) {
    // With zero delay the call runs on the next pass of whatever event loop is running. When the
    // trigger opens the dialog modally, that is the dialog's own loop, so the dialog is the active
    // modal widget by then. The call must therefore be queued before the trigger.
    QTimer::singleShot(0, [inside] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* window = qobject_cast<W*>(modal);
        // qobject_cast gives null both when no modal window is up and when the modal one is of
        // another class, and either case fails the check.
        if (window)
            inside(*window);
        else
            QTest::qFail("no modal window of the expected kind", __FILE__, __LINE__);
        // A failed QCOMPARE or QVERIFY returns early from `inside`, so the dialog can still be
        // open here. Closing it ends its modal loop and lets the trigger return instead of leaving
        // the test waiting. A window that `inside` already closed is not visible and is skipped.
        if (modal && modal->isVisible())
            modal->close();
    });
}

// findChild searches all descendants for the object name. A miss only warns and returns null, and
// press and the tests use the result without a check, so the warning is what names the missing
// widget.
template <typename W>
W* child(QWidget& parent, const char* name) {
    W* found = parent.findChild<W*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

// click() emits clicked at once, so directly connected handlers have run by the time press
// returns.
void press(QWidget& window, const char* name) {
    child<QPushButton>(window, name)->click();
}

// selectAll first makes the typed text replace the whole box instead of being inserted at the
// cursor. keyClicks sends one key event per character, so the box's own key handling sees each
// one, which the test that types "30x0" relies on.
void typeInto(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Builds a fixed colour pattern in which each channel depends on both x and y, so filters have
// something to change. For example, pixel (3, 4) is (131, 53, 52): red is (111 + 20) % 256, green
// (9 + 44) % 256 and blue (12 + 40) % 256.
QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y, qRgb((x * 37 + y * 5) % 256, (x * 3 + y * 11) % 256, (x * y + 40) % 256));
    return image;
}

// The working image as the test last saw it.
struct Snapshot {
    // A deep copy, taken with copy() in snapshot(), so later edits to the working image cannot
    // reach it.
    QImage pixels;
    ImageType type;
    // The number of undo steps when the snapshot was taken; a change that records no step leaves
    // it equal.
    int undoCount;
};

}  // namespace

// Qt Test runs each private slot as a test function, calling init before each and cleanup after
// it, so m_f is a fresh fixture per test and nothing carries over. A slot ending in _data fills
// the table that the test of the same name reads with QFETCH, and the test runs once per row.
class TestFiltersMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowsFixture> m_f;

    WindowsFixture& f() { return *m_f; }
    WorkspaceWindow& workspace() { return f().workspace(); }
    ImagingObject& imaging() { return workspace().view().imaging(); }
    // Finds the action by object name anywhere under the workspace. Names have the form
    // menu(index), such as mnuFilters(8). A miss warns and returns null, and the callers trigger
    // the result without a check.
    QAction* action(const QString& name) {
        auto* found = workspace().findChild<QAction*>(name);
        if (!found)
            qWarning("no action %s", qPrintable(name));
        return found;
    }
    // The tests that expect an undo count of 1 after a single filter show that this import records
    // no step of its own. A failed QVERIFY here returns only from this helper, so the test is
    // marked failed but carries on.
    void setImage(const QImage& picture) {
        QVERIFY(imaging().importer().fromPicture(picture, QStringLiteral("no undo")));
    }
    Snapshot snapshot() {
        return {imaging().image().pixels().copy(), imaging().image().type(), imaging().undoCount()};
    }
    // QCOMPARE leaves this helper at the first mismatch, so an extra undo step is reported before
    // a type change, and both before any pixel difference.
    void compareWith(const Snapshot& before) {
        QCOMPARE(imaging().undoCount(), before.undoCount);
        QCOMPARE(imaging().image().type(), before.type);
        QCOMPARE(imaging().image().pixels(), before.pixels);
    }
    // Opens the colour dialog of `kind` from its menu entry and runs `inside` while it is shown.
    void withColourDialog(const QString& kind, std::function<void(QDialog&)> inside) {
        // The queued call is set up before the trigger so that it finds the dialog once it is
        // shown. frmBrightContrast opens from mnuFilters(1) and frmColorize from mnuFilters(2);
        // every other kind, including an unknown name, opens from mnuNegative(6).
        withNextModal<QDialog>(inside);
        if (kind == QLatin1String("frmBrightContrast"))
            action(QStringLiteral("mnuFilters(1)"))->trigger();
        else if (kind == QLatin1String("frmColorize"))
            action(QStringLiteral("mnuFilters(2)"))->trigger();
        else
            action(QStringLiteral("mnuNegative(6)"))->trigger();
    }

  private Q_SLOTS:
    // Every test starts from the workspace chosen in the start window and a 40x30 photo imported
    // without an undo step, so the history is empty until the test adds to it.
    void init() {
        m_f = std::make_unique<WindowsFixture>();
        f().start().chooseWorkspace();
        setImage(photo(40, 30));
    }
    void cleanup() { m_f.reset(); }

    // Each row pairs an action name with its exact caption, and an empty caption marks a
    // separator. There are 52 rows: 19 top entries, 4 gamma, 6 intensity, 7 negative, and 4
    // percentages for each of four menus.
    void menuEntries_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        const auto row = [](const QString& name, const char* caption) {
            // Each row is named after its action, so a failure names the entry.
            QTest::newRow(qPrintable(name)) << name << QString::fromUtf8(caption);
        };
        // Captions are compared exactly, so the doubled and missing spaces below are text the menu
        // must carry. The position in this list is the index in the action name: Automatico is
        // mnuFilters(0), Mosaico mnuFilters(8) and Bitonale mnuFilters(14).
        const char* top[] = {"Automatico",
                             "Luminosità && Contrasto...",
                             "Colore...",
                             "Despeckle",
                             "Delinea margini",
                             "Goffratura...",
                             "Gamma",
                             "Intensità",
                             "Mosaico",
                             "Negativo",
                             "Sharpen (Acuisci)",
                             "Soften (Attenua)",
                             "Vibrato",
                             "",
                             "Bitonale",
                             "Mezzotono",
                             "Solarizzazione",
                             "Tinta",
                             "Saturazione"};
        // std::size ties this loop to the array; the later loops use counts written to match their
        // arrays.
        for (int i = 0; i < int(std::size(top)); ++i)
            row(QStringLiteral("mnuFilters(%1)").arg(i), top[i]);
        const char* gamma[] = {"Decremento Lieve", "Decremento  Elevato", "Incremento Lieve",
                               "Incremento Elevato"};
        for (int i = 0; i < 4; ++i)
            row(QStringLiteral("mnuGamma(%1)").arg(i), gamma[i]);
        const char* intensity[] = {"Aumenta di 25", "Aumenta 50", "Aumenta 100",
                                   "Abbassa 25",    "Abbassa50",  "Abbassa100"};
        for (int i = 0; i < 6; ++i)
            row(QStringLiteral("mnuIntensity(%1)").arg(i), intensity[i]);
        // Indexes 1 and 5 are separators, so Rosso is mnuNegative(2) and "Seleziona  Colore..." is
        // mnuNegative(6), which are the entries the negative and colour-dialog tests trigger.
        const char* negative[] = {
            "Bianco", "", "Rosso", "Verde", "Blue", "", "Seleziona  Colore..."};
        for (int i = 0; i < 7; ++i)
            row(QStringLiteral("mnuNegative(%1)").arg(i), negative[i]);
        for (const char* menu : {"mnuEdgeDetection", "mnuSharpen", "mnuSoften", "mnuVibration"}) {
            const char* percent[] = {"25%", "50%", "75%", "100%"};
            for (int i = 0; i < 4; ++i)
                row(QStringLiteral("%1(%2)").arg(QLatin1String(menu)).arg(i), percent[i]);
        }
    }
    void menuEntries() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QAction* entry = action(name);
        QVERIFY(entry);
        QCOMPARE(entry->text(), caption);
        // The caption must be empty exactly when the entry is a separator, in both directions.
        QCOMPARE(entry->isSeparator(), caption.isEmpty());
    }

    // Automatico opens a parameter dialog titled AutoBrightness with low 8, high 248 and a
    // Distribuzione check box. A high of 300, beyond the 0..255 range of a byte, must give one
    // critical message starting with "Error: " and leave image, type and history as they were.
    void autoBrightnessAboveAByteIsReportedAndChangesNothing() {
        const Snapshot before = snapshot();
        withNextModal<ParameterDialog>([](ParameterDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("AutoBrightness"));
            QCOMPARE(dialog.text(0), QStringLiteral("8"));
            QCOMPARE(dialog.text(1), QStringLiteral("248"));
            QCOMPARE(dialog.chkCheck(2)->text(), QStringLiteral("Distribuzione"));
            typeInto(dialog.txtText(1), QStringLiteral("300"));
            press(dialog, "cmdOK");
        });
        action(QStringLiteral("mnuFilters(0)"))->trigger();
        // Exactly one message, the error, with nothing shown before or after it.
        QCOMPARE(f().prompts().messages().size(), 1);
        QVERIFY(f().prompts().messages()[0].text.startsWith(QStringLiteral("Error: ")));
        QCOMPARE(f().prompts().messages()[0].icon, MessageIcon::Critical);
        compareWith(before);
    }

    // Thresholds typed as halves are rounded half to even: 7.5 becomes 8 and 8.5 also becomes 8,
    // so low and high meet. Rounding halves up would give 8 and 9 instead.
    void autoBrightnessThresholdsRoundHalfToEven() {
        withNextModal<ParameterDialog>([](ParameterDialog& dialog) {
            typeInto(dialog.txtText(0), QStringLiteral("7.5"));
            typeInto(dialog.txtText(1), QStringLiteral("8.5"));
            press(dialog, "cmdOK");
        });
        action(QStringLiteral("mnuFilters(0)"))->trigger();
        QVERIFY(f().prompts().messages().isEmpty());
        // Low and high both 8: every channel of every pixel becomes 8.
        const QImage result = imaging().image().pixels();
        // Every seventh row and fifth column is sampled, which covers the 40x30 image without
        // checking every pixel.
        for (int y = 0; y < result.height(); y += 7)
            for (int x = 0; x < result.width(); x += 5)
                QCOMPARE(result.pixel(x, y), qRgb(8, 8, 8));
        // The filter is one undo step on top of the import, which added none.
        QCOMPARE(imaging().undoCount(), 1);
    }

    // Entries 0, 5, 8, 15, 17 and 18 (Automatico, Goffratura, Mosaico, Mezzotono, Tinta,
    // Saturazione) each open a parameter dialog. Each is cancelled once with cmdCancel and once by
    // the close box, giving twelve rows named like "5 close box" or "5 Annulla".
    void cancelledParameterDialogsChangeNothing_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("closeBox");
        for (int index : {0, 5, 8, 15, 17, 18})
            for (bool closeBox : {false, true})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 %2").arg(index).arg(closeBox ? "close box" : "Annulla")))
                    << QStringLiteral("mnuFilters(%1)").arg(index) << closeBox;
    }
    void cancelledParameterDialogsChangeNothing() {
        QFETCH(QString, entry);
        QFETCH(bool, closeBox);
        const Snapshot before = snapshot();
        // close() shuts the window the way the title-bar close box does, without pressing any
        // button.
        withNextModal<ParameterDialog>([closeBox](ParameterDialog& dialog) {
            if (closeBox)
                dialog.close();
            else
                press(dialog, "cmdCancel");
        });
        action(entry)->trigger();
        // No message is expected either way, because a cancel is not reported as an error.
        QVERIFY(f().prompts().messages().isEmpty());
        compareWith(before);
    }

    // A 24x1 gray ramp of 0, 10, ..., 230 makes the block means easy to work out. "12abc" must be
    // read as 12 from its leading digits and "zz" as 0, which the filter treats as 1, so the
    // blocks are 12 pixels wide and 1 high. Combo 2 opens on index 7, Bianco.
    void mosaicReadsTheLeadingNumberOfItsBoxes() {
        QImage ramp(24, 1, QImage::Format_RGB32);
        for (int x = 0; x < 24; ++x)
            ramp.setPixel(x, 0, qRgb(x * 10, x * 10, x * 10));
        setImage(ramp);
        withNextModal<ParameterDialog>([](ParameterDialog& dialog) {
            QCOMPARE(dialog.cmbCombo(2)->currentIndex(), 7);
            QCOMPARE(dialog.cmbCombo(2)->currentText(), QStringLiteral("Bianco"));
            typeInto(dialog.txtText(0), QStringLiteral("12abc"));
            typeInto(dialog.txtText(1), QStringLiteral("zz"));  // 0: counts as 1
            press(dialog, "cmdOK");
        });
        action(QStringLiteral("mnuFilters(8)"))->trigger();
        QVERIFY(f().prompts().messages().isEmpty());
        const QImage result = imaging().image().pixels();
        // Two blocks of 12: means of 0..110 and 120..230.
        QCOMPARE(result.pixel(0, 0), qRgb(55, 55, 55));
        // Pixel 11 is the last of the first block and pixel 12 the first of the second, so these
        // two checks test the block edge.
        QCOMPARE(result.pixel(11, 0), qRgb(55, 55, 55));
        QCOMPARE(result.pixel(12, 0), qRgb(175, 175, 175));
    }

    // 99999999999 does not fit a 32-bit int, whose maximum is 2147483647, so Mosaico must report
    // it in one message and change nothing.
    void typedIntegerOutOfRangeIsReported() {
        const Snapshot before = snapshot();
        withNextModal<ParameterDialog>([](ParameterDialog& dialog) {
            typeInto(dialog.txtText(0), QStringLiteral("99999999999"));
            press(dialog, "cmdOK");
        });
        action(QStringLiteral("mnuFilters(8)"))->trigger();
        QCOMPARE(f().prompts().messages().size(), 1);
        compareWith(before);
    }

    // At (3, 4) the photo is (131, 53, 52). Bianco inverts every channel, giving (124, 202, 203);
    // Rosso inverts red and zeroes the others, giving (124, 0, 0).
    void negativePresets() {
        const QImage original = imaging().image().pixels().copy();
        const QRgb was = original.pixel(3, 4);
        action(QStringLiteral("mnuNegative(0)"))->trigger();
        QCOMPARE(imaging().image().pixels().pixel(3, 4),
                 qRgb(255 - qRed(was), 255 - qGreen(was), 255 - qBlue(was)));
        // Undoing first makes Rosso work on the original photo and leaves one step in the history,
        // not two.
        QVERIFY(imaging().Undo());
        action(QStringLiteral("mnuNegative(2)"))->trigger();
        QCOMPARE(imaging().image().pixels().pixel(3, 4), qRgb(255 - qRed(was), 0, 0));
        QCOMPARE(imaging().undoCount(), 1);
    }

    // Each preset must change the pixels, record exactly one step, and undo back to the very
    // pixels it started from. Undoing inside the loop keeps every entry starting from the same
    // photo with an empty history, so the count of 1 belongs to that entry alone.
    void presetsAreOneUndoStepEach() {
        for (const char* name :
             {"mnuEdgeDetection(0)", "mnuGamma(1)", "mnuIntensity(4)", "mnuSoften(2)",
              "mnuVibration(3)", "mnuFilters(3)", "mnuFilters(16)"}) {
            const Snapshot before = snapshot();
            action(QString::fromLatin1(name))->trigger();
            QVERIFY2(imaging().undoCount() == 1, name);
            QVERIFY2(imaging().image().pixels() != before.pixels, name);
            QVERIFY(imaging().Undo());
            QCOMPARE(imaging().image().pixels(), before.pixels);
        }
        QVERIFY(f().prompts().messages().isEmpty());
    }

    // Bitonale asks for a colour. With no colour chosen it changes nothing; with blue, every
    // sampled pixel must be black or that blue.
    void twoToneUsesTheChosenColour() {
        const Snapshot before = snapshot();
        // nullopt makes the next colour choice come back without a colour.
        f().prompts().colorNext(std::nullopt);
        action(QStringLiteral("mnuFilters(14)"))->trigger();
        compareWith(before);
        f().prompts().colorNext(QColor(0, 0, 255));
        action(QStringLiteral("mnuFilters(14)"))->trigger();
        QCOMPARE(imaging().undoCount(), 1);
        for (QRgb pixel :
             {imaging().image().pixels().pixel(0, 0), imaging().image().pixels().pixel(20, 20)})
            QVERIFY(pixel == qRgb(0, 0, 0) || pixel == qRgb(0, 0, 255));
    }

    // Twenty preview refreshes with changing values, then Cancel (or the close box): the working
    // image, its type and its history are as before.
    void colourDialogPreviewsAndCancelChangeNothing_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("sixteenBit");
        // Three dialogs, two ways to close and two image depths give twelve rows, named like
        // "frmColorize close 16".
        for (const char* name : {"frmBrightContrast", "frmColorize", "frmNegativeColor"})
            for (bool closeBox : {false, true})
                for (bool sixteen : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1%2%3").arg(
                        QLatin1String(name), closeBox ? " close" : "", sixteen ? " 16" : "")))
                        << QString::fromLatin1(name) << closeBox << sixteen;
    }
    void colourDialogPreviewsAndCancelChangeNothing() {
        QFETCH(QString, dialog);
        QFETCH(bool, closeBox);
        QFETCH(bool, sixteenBit);
        // The sixteen-bit rows replace the photo with a 60x90 Grayscale16 copy, imported without
        // undo, before the snapshot is taken.
        if (sixteenBit)
            setImage(photo(60, 90).convertToFormat(QImage::Format_Grayscale16));
        const Snapshot before = snapshot();
        int refreshes = 0;
        withColourDialog(dialog, [&](QDialog& window) {
            QCOMPARE(window.objectName(), dialog);
            // These are the bar names of all three dialogs together. Each dialog has only some of
            // them and findChild skips the rest, so `found` holds the bars of the dialog that is
            // open.
            const char* bars[] = {"scrBrightness", "scrContrast", "scrHue",   "scrSat",
                                  "scrLum",        "scrRed",      "scrGreen", "scrBlue"};
            QList<QScrollBar*> found;
            for (const char* name : bars)
                if (auto* bar = window.findChild<QScrollBar*>(QString::fromLatin1(name)))
                    found.append(bar);
            QVERIFY(!found.isEmpty());
            auto* picture = child<QLabel>(window, "picPreview");
            // A refresh puts a new pixmap into the box: counted by its key, since the box holds
            // a pixmap from Setup on.
            for (int i = 0; i < 20; ++i) {
                // The twenty changes go round the dialog's bars in turn.
                QScrollBar* bar = found[i % found.size()];
                // The target runs from the minimum up to one below the maximum. For a bar of
                // 0..255, i = 1 gives 37 and i = 7 gives 259 % 255 = 4.
                const int target = bar->minimum() + (i * 37) % (bar->maximum() - bar->minimum());
                // Setting a bar to its current value emits no change and so no refresh. Stepping
                // it to target + 1 first, which never passes the maximum, makes the next setValue
                // a real change. That step happens before the key is read, so it is not counted.
                if (target == bar->value())
                    bar->setValue(target + 1);
                const qint64 shown = picture->pixmap().cacheKey();
                bar->setValue(target);
                // Lets a refresh that was queued, rather than run inside setValue, happen before
                // the key is compared.
                QCoreApplication::processEvents();
                if (picture->pixmap().cacheKey() != shown)
                    ++refreshes;
            }
            if (closeBox)
                window.close();
            else
                press(window, "btnCancel");
        });
        // Every one of the twenty changes must have refreshed the preview.
        QCOMPARE(refreshes, 20);
        compareWith(before);
        QVERIFY(f().prompts().messages().isEmpty());
    }

    // Apply is one undo step that "Annulla" takes back.
    void colourDialogApplyIsOneUndoStep_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("sixteenBit");
        for (const char* name : {"frmBrightContrast", "frmColorize", "frmNegativeColor"})
            for (bool sixteen : {false, true})
                QTest::newRow(qPrintable(QString::fromLatin1(name) + (sixteen ? " 16" : "")))
                    << QString::fromLatin1(name) << sixteen;
    }
    // Apply must add exactly one undo step and change the pixels. The quick-action button
    // lvButtons_H5 must then restore the image, type and history to what they were before.
    void colourDialogApplyIsOneUndoStep() {
        QFETCH(QString, dialog);
        QFETCH(bool, sixteenBit);
        if (sixteenBit)
            setImage(photo(60, 90).convertToFormat(QImage::Format_Grayscale16));
        const Snapshot before = snapshot();
        withColourDialog(dialog, [&](QDialog& window) {
            // Where the dialog has a brightness bar it is set to 30, so Apply has work to do; the
            // other dialogs apply the values they open with.
            if (auto* bar = window.findChild<QScrollBar*>(QStringLiteral("scrBrightness")))
                bar->setValue(30);
            press(window, "btnApply");
        });
        QCOMPARE(imaging().undoCount(), before.undoCount + 1);
        QVERIFY(imaging().image().pixels() != before.pixels);
        // Brightness keeps 16 bits; a negative against a colour and colourise give colour.
        if (sixteenBit && dialog == QLatin1String("frmBrightContrast"))
            QCOMPARE(imaging().image().type(), ImageType::Gray16Alpha);
        workspace().quickActions().button(QStringLiteral("lvButtons_H5"))->click();
        compareWith(before);
        QVERIFY(f().prompts().messages().isEmpty());
    }

    // An Apply the engine refuses (here: no image left to work on) shows the error box with
    // the operation's source and changes neither the image nor the undo history.
    void colourDialogApplyThatFailsShowsTheErrorBox_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("source");
        QTest::newRow("frmBrightContrast")
            << QStringLiteral("frmBrightContrast") << QStringLiteral("Filters.BrightnessContrast");
        QTest::newRow("frmColorize")
            << QStringLiteral("frmColorize") << QStringLiteral("Filters.Colorize");
        QTest::newRow("frmNegativeColor")
            << QStringLiteral("frmNegativeColor") << QStringLiteral("Filters.Negative");
    }
    // The image list is cleared inside the dialog, after it has opened on a real image, so only
    // Apply meets the empty list.
    void colourDialogApplyThatFailsShowsTheErrorBox() {
        QFETCH(QString, dialog);
        QFETCH(QString, source);
        // One real step in the history, which the failed Apply must leave alone.
        QVERIFY(imaging().filters().intensity(10));
        Snapshot atApply;
        // Set only when the dialog really opened, so a run that never reached the dialog fails at
        // the check below rather than passing on checks that never ran.
        bool shown = false;
        withColourDialog(dialog, [&](QDialog& window) {
            shown = true;
            if (auto* bar = window.findChild<QScrollBar*>(QStringLiteral("scrBrightness")))
                bar->setValue(30);
            QVERIFY(imaging().images().clear(QStringLiteral("no undo")));
            // Taken after the clear, so compareWith measures the Apply alone.
            atApply = snapshot();
            press(window, "btnApply");
            // A refused Apply must still close the dialog.
            QVERIFY(!window.isVisible());
        });
        QVERIFY(shown);
        QCOMPARE(f().prompts().messages().size(), 1);
        const MessageRequest& box = f().prompts().messages()[0];
        QCOMPARE(box.text, QStringLiteral("Error: 91\n\nNo image"));
        QCOMPARE(box.title, source);
        QCOMPARE(box.icon, MessageIcon::Exclamation);
        QCOMPARE(box.buttons, MessageButtons::Ok);
        // The single step is the intensity change, which shows that the clear added no step.
        QCOMPARE(atApply.undoCount, 1);
        compareWith(atApply);
    }

    // At brightness 0 and contrast 0, the values the dialog opens with, Apply must record no undo
    // step and change nothing.
    void brightnessApplyAtZeroRecordsNoStep() {
        const Snapshot before = snapshot();
        withColourDialog(QStringLiteral("frmBrightContrast"),
                         [](QDialog& window) { press(window, "btnApply"); });
        compareWith(before);
    }

    // The labels open as "Luminosità: 0" and "Contrasto: 0" and read "Brightness:" and "Contrast:"
    // once their bar moves, so both forms are expected text.
    void brightContrastLabelsAndPreviewModes() {
        withColourDialog(QStringLiteral("frmBrightContrast"), [](QDialog& window) {
            auto* dialog = qobject_cast<BrightContrastDialog*>(&window);
            QVERIFY(dialog);
            QCOMPARE(window.windowTitle(), QStringLiteral("Luminosità e Contrasto"));
            auto* brightness = child<QLabel>(window, "lblBrightness");
            auto* contrast = child<QLabel>(window, "lblContrast");
            QCOMPARE(brightness->text(), QStringLiteral("Luminosità: 0"));
            QCOMPARE(contrast->text(), QStringLiteral("Contrasto: 0"));
            auto* picture = child<QLabel>(window, "picPreview");
            QVERIFY(!picture->pixmap().isNull());
            const QImage unchanged = picture->pixmap().toImage();
            child<QScrollBar>(window, "scrBrightness")
                ->triggerAction(QAbstractSlider::SliderPageStepAdd);
            // Lets the preview refresh before its pixmap is compared.
            QCoreApplication::processEvents();
            QCOMPARE(brightness->text(), QStringLiteral("Brightness: 10"));
            // Each bar rewrites its own label only.
            QCOMPARE(contrast->text(), QStringLiteral("Contrasto: 0"));
            QVERIFY(picture->pixmap().toImage() != unchanged);
            // No processEvents is needed here because the label is rewritten as part of the value
            // change.
            child<QScrollBar>(window, "scrContrast")->setValue(-20);
            QCOMPARE(contrast->text(), QStringLiteral("Contrast: -20"));
            QCOMPARE(brightness->text(), QStringLiteral("Brightness: 10"));
            // The two modes exclude each other; with neither the box is empty.
            auto* realTime = child<QCheckBox>(window, "chkRealTimePreview");
            auto* delayed = child<QCheckBox>(window, "chkDelayedPreview");
            // Real-time preview is on when the dialog opens.
            QVERIFY(realTime->isChecked());
            // Turning on delayed preview turns real-time off. Clicking it again leaves neither
            // mode on, which empties the box, and clicking real-time brings the pixmap back.
            delayed->click();
            QVERIFY(!realTime->isChecked());
            delayed->click();
            QVERIFY(picture->pixmap().isNull());
            realTime->click();
            QVERIFY(!picture->pixmap().isNull());
            // The preview never touches more than the reduced copy.
            QVERIFY(dialog->preview().copy()->image().width() <= picture->parentWidget()->width());
            press(window, "btnCancel");
        });
    }

    // Colorize opens with the captions "Hue 255", "Sat 255" and "Lum 255" without a colon, hue at
    // 127 and colour (63, 190, 187). The preview already differs from the reduced copy it is drawn
    // from, so the dialog opens showing the colourised copy.
    void colorizeOpensColourised() {
        withColourDialog(QStringLiteral("frmColorize"), [](QDialog& window) {
            auto* dialog = qobject_cast<ColorizeDialog*>(&window);
            QVERIFY(dialog);
            QCOMPARE(child<QCheckBox>(window, "chkHue")->text(), QStringLiteral("Hue 255"));
            QCOMPARE(child<QCheckBox>(window, "chkSat")->text(), QStringLiteral("Sat 255"));
            QCOMPARE(child<QCheckBox>(window, "chkLum")->text(), QStringLiteral("Lum 255"));
            QCOMPARE(child<QScrollBar>(window, "scrHue")->value(), 127);
            QCOMPARE(dialog->colour(), QColor(63, 190, 187));
            const QImage shown = child<QLabel>(window, "picPreview")->pixmap().toImage();
            const QImage copy = dialog->preview().copy()->image().pixels();
            QCOMPARE(shown.size(), copy.size());
            // The shown pixmap is converted to RGB32 before it is compared with the copy's pixels.
            QVERIFY(shown.convertToFormat(QImage::Format_RGB32) != copy);
            child<QScrollBar>(window, "scrLum")->setValue(200);
            // Once the bar moves, the caption takes the "Lum: 200" form with a colon.
            QCOMPARE(child<QCheckBox>(window, "chkLum")->text(), QStringLiteral("Lum: 200"));
            press(window, "btnCancel");
        });
    }

    // Picking red must set hue 0, saturation 255 and luminance 128. The dialog's colour then comes
    // from converting those three values back, not from the red that was picked.
    void colorizeColourButtonSetsTheBars() {
        f().prompts().colorNext(QColor(255, 0, 0));
        withColourDialog(QStringLiteral("frmColorize"), [](QDialog& window) {
            press(window, "btnColor");
            QCOMPARE(child<QScrollBar>(window, "scrHue")->value(), 0);
            QCOMPARE(child<QScrollBar>(window, "scrSat")->value(), 255);
            QCOMPARE(child<QScrollBar>(window, "scrLum")->value(), 128);
            QCOMPARE(child<QCheckBox>(window, "chkSat")->text(), QStringLiteral("Sat: 255"));
            // The button ends with the colour the three bars give back.
            const Color back = Support().hslToRgb(0, 255, 128);
            QCOMPARE(qobject_cast<ColorizeDialog*>(&window)->colour(),
                     QColor(back.red, back.green, back.blue));
            press(window, "btnCancel");
        });
    }

    void negativeColorBoxesClampAndTheColourCarriesOver() {
        withColourDialog(QStringLiteral("frmNegativeColor"), [](QDialog& window) {
            // The title carries a leading space. The boxes open at red 255 and blue 128, and the
            // preview button starts disabled.
            QCOMPARE(window.windowTitle(), QStringLiteral(" Colore Negativo"));
            QCOMPARE(child<QLineEdit>(window, "txtRed")->text(), QStringLiteral("255"));
            QCOMPARE(child<QLineEdit>(window, "txtBlue")->text(), QStringLiteral("128"));
            QVERIFY(!child<QPushButton>(window, "btnPreview")->isEnabled());
            auto* hue = child<QLineEdit>(window, "txtHue");
            hue->setFocus();
            typeInto(hue, QStringLiteral("30x0"));  // the letter is swallowed
            // The box keeps only the digits, so it holds 300 before Return, above the 255 limit.
            QCOMPARE(hue->text(), QStringLiteral("300"));
            // Confirmed, 300 is clamped to 255: the colour is the one of hue 255 with the
            // saturation and luminance in the boxes, and the boxes are rewritten from it.
            const Color clamped =
                Support().hslToRgb(255, child<QLineEdit>(window, "txtSat")->text().toInt(),
                                   child<QLineEdit>(window, "txtLum")->text().toInt());
            QTest::keyClick(hue, Qt::Key_Return);
            const QColor expected = qobject_cast<NegativeColorDialog*>(&window)->colour();
            QCOMPARE(expected, QColor(clamped.red, clamped.green, clamped.blue));
            const Hsl shown = Support().rgbToHsl(clamped.red, clamped.green, clamped.blue);
            // The hue box shows the hue read back from the colour, which need not be 255 after the
            // round trip.
            QCOMPARE(hue->text(), QString::number(shown.hue));
            QCOMPARE(child<QLineEdit>(window, "txtRed")->text(), QString::number(expected.red()));
            // The colour must have moved away from the values the dialog opened with.
            QVERIFY(expected != QColor(255, 0, 128));
            child<QScrollBar>(window, "scrGreen")->setValue(10);
            // The green bar writes its own box at once.
            QCOMPARE(child<QLineEdit>(window, "txtGreen")->text(), QStringLiteral("10"));
            press(window, "btnCancel");
        });
        // The colour is read from the dialog the filters menu keeps. The second opening must show
        // that colour and a green of 10, so Cancel keeps what was set.
        const QColor chosen = workspace().filtersMenu().negativeColorDialog()->colour();
        withColourDialog(QStringLiteral("frmNegativeColor"), [chosen](QDialog& window) {
            QCOMPARE(qobject_cast<NegativeColorDialog*>(&window)->colour(), chosen);
            QCOMPARE(child<QLineEdit>(window, "txtGreen")->text(), QStringLiteral("10"));
            press(window, "btnCancel");
        });
    }

    // A 30x600 image is far taller than it is wide; the preview must still fit inside the window
    // and sit below the Lum bar.
    void portraitPreviewFitsItsArea() {
        setImage(photo(30, 600));
        withColourDialog(QStringLiteral("frmColorize"), [](QDialog& window) {
            auto* picture = child<QLabel>(window, "picPreview");
            QVERIFY(window.rect().contains(picture->geometry()));
            QVERIFY(picture->geometry().top() >=
                    child<QScrollBar>(window, "scrLum")->geometry().bottom());
            press(window, "btnCancel");
        });
    }

    // New and older button names must open the same dialogs.
    void quickActionsOpenTheColourDialogs_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("Contrasto") << "lvButtons_H3"
                                   << "frmBrightContrast";
        QTest::newRow("Colore") << "lvButtons_H9"
                                << "frmColorize";
        QTest::newRow("older Contrasto") << "Command9"
                                         << "frmBrightContrast";
        QTest::newRow("older Colore") << "Command12"
                                      << "frmColorize";
    }
    void quickActionsOpenTheColourDialogs() {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QString opened;
        // Records which dialog opened and cancels it, so the comparison runs after the click
        // returns.
        withNextModal<QDialog>([&opened](QDialog& window) {
            opened = window.objectName();
            press(window, "btnCancel");
        });
        workspace().quickActions().button(button)->click();
        QCOMPARE(opened, dialog);
    }

    // Rileva profilo records one step described as "Oil Painting Filter" and Delinea profilo a
    // second. Once the working image is removed, both clicks must add nothing.
    void profileButtons() {
        auto* detect = workspace().quickActions().button(QStringLiteral("Command3Prof"));
        auto* outline = workspace().quickActions().button(QStringLiteral("Command4"));
        QVERIFY(detect && outline);
        QCOMPARE(detect->text(), QStringLiteral("Rileva profilo"));
        QCOMPARE(outline->text(), QStringLiteral("Delinea profilo"));
        detect->click();
        QCOMPARE(imaging().undoCount(), 1);
        QCOMPARE(imaging().undoDescription(0), QStringLiteral("Oil Painting Filter"));
        outline->click();
        QCOMPARE(imaging().undoCount(), 2);
        QVERIFY(f().prompts().messages().isEmpty());
        workspace().removeWorkingImage();
        // Counted after the removal, so only the two clicks are measured.
        const int steps = imaging().undoCount();
        detect->click();
        outline->click();
        QCOMPARE(imaging().undoCount(), steps);
    }

    // Error 380 shows one box with the text "Error: 380\n\nInvalid value", the source as title and
    // an exclamation icon. An error carrying errors::kIgnored shows nothing, so the count stays at
    // 1.
    void dialogErrorBox() {
        showDialogError(
            Error{380, QStringLiteral("Invalid value"), QStringLiteral("Filters.Tint")});
        showDialogError(Error{errors::kIgnored, QStringLiteral("cancelled"), QStringLiteral("x")});
        QCOMPARE(f().prompts().messages().size(), 1);
        const MessageRequest& shown = f().prompts().messages()[0];
        QCOMPARE(shown.text, QStringLiteral("Error: 380\n\nInvalid value"));
        QCOMPARE(shown.title, QStringLiteral("Filters.Tint"));
        QCOMPARE(shown.icon, MessageIcon::Exclamation);
    }
};

// QTEST_MAIN supplies main with the application object. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestFiltersMenu)
#include "test_filters_menu.moc"
