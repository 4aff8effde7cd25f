/*
 * Drives the text-drawing dialog through the drawing fixture and checks its controls, its checks
 * on input and the pixels it draws. Each test makes an image, then withTextWindow queues a
 * zero-delay timer before triggering the menu item, so the test's steps run inside the dialog's
 * modal loop once it is the active modal widget. The fixture is started before and stopped after
 * every test function, and results are read back from its imaging state: the undo count, the font
 * last drawn with, and the bounds of every non-white pixel. Preview tests compare a grab of the
 * view taken before the window opens with one taken after pressing Preview.
 */
#include "operations/drawing/DrawingMenu.h"
#include "operations/drawing/TextWindow.h"

#include "operations/DrawingFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace quarzo;

namespace {

// Looks a control up by object name among all descendants of the window; when none has that name
// it logs the name it looked for and returns null.
template <typename T>
T* child(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

// QLineEdit::setText emits textChanged but not textEdited, so the window reacts as it does to any
// change of text rather than to typing alone.
void setText(QWidget& window, const char* name, const QString& text) {
    child<QLineEdit>(window, name)->setText(text);
}

// click() emits clicked synchronously, so whatever the button does has already run when press
// returns.
void press(QWidget& window, const char* name) {
    child<QPushButton>(window, name)->click();
}

}  // namespace

// One fixture serves every test; init and cleanup start and stop it around each test function, so
// no image or setting carries over.
class TestTextWindow : public QObject {
    Q_OBJECT
    testing::DrawingFixture f;

    // Opens the text window and runs `steps` in it; a window still open afterwards is
    // cancelled. False when no text window showed up.
    bool withTextWindow(const std::function<void(TextWindow&)>& steps) {
        // Set only inside the timer and only when a text window was found, so false means no modal
        // text window was active when the event loop next ran.
        bool seen = false;
        // A zero-delay timer fires at the next pass of the event loop; when the menu opens the
        // dialog modally, that pass happens inside the dialog's own loop, so the lambda finds it
        // as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<TextWindow*>(QApplication::activeModalWidget());
            if (!window)
                return;
            seen = true;
            // While it is shown, the drawing menu must report this same window as its open text
            // window.
            QCOMPARE(f.workspace().drawingMenu().openTextWindow(), window);
            steps(*window);
            // Steps that press OK or Cancel close the window themselves; only a window left open
            // is cancelled here, which ends the modal loop and lets the menu call return.
            if (window->isVisible())
                press(*window, "cmdCancel");
        });
        // Triggers the menu action with this object name; the call returns only after the dialog's
        // modal loop has ended.
        f.trigger(QStringLiteral("mnuTesto"));
        return seen;
    }
    // Bounding box of every pixel of the current image that is not white; empty when nothing was
    // drawn.
    QRect ink() {
        return testing::DrawingFixture::inkBounds(f.imaging().image(), qRgb(255, 255, 255));
    }

  private Q_SLOTS:
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    // Checks the names, captions and start values of the controls, then toggles multiline to see
    // which controls it shows, hides and unlocks.
    void layoutAndStartValues() {
        f.newImage(100, 100);
        QVERIFY(withTextWindow([](TextWindow& w) {
            QCOMPARE(w.objectName(), QStringLiteral("frmText"));
            QCOMPARE(w.windowTitle(), QStringLiteral("Testo"));
            QCOMPARE(child<QLineEdit>(w, "txtSingle")->text(), QStringLiteral("Quarzo"));
            QVERIFY(child<QLineEdit>(w, "txtSingle")->isVisible());
            QVERIFY(!child<QPlainTextEdit>(w, "txtMulti")->isVisible());
            QCOMPARE(child<QPlainTextEdit>(w, "txtMulti")->toPlainText(),
                     QStringLiteral("Quarzo\n\nSoftware italiano per cefalometria"));
            QCOMPARE(child<QCheckBox>(w, "chkMultiline")->text(), QStringLiteral("Multiline"));
            QVERIFY(!child<QCheckBox>(w, "chkMultiline")->isChecked());

            QComboBox* fonts = child<QComboBox>(w, "lstFonts");
            QVERIFY(fonts->count() > 0);
            QStringList families;
            for (int i = 0; i < fonts->count(); ++i)
                families << fonts->itemText(i);
            QStringList sorted = families;
            sorted.sort(Qt::CaseInsensitive);
            // The font list must already be in case-insensitive order: sorting a copy of it must
            // change nothing.
            QCOMPARE(families, sorted);
            const int times = families.indexOf(QStringLiteral("Times New Roman"));
            // The preferred family is selected when it is installed; otherwise the first entry is.
            QCOMPARE(fonts->currentIndex(), times >= 0 ? times : 0);

            QComboBox* weight = child<QComboBox>(w, "lstWeight");
            QCOMPARE(weight->count(), 10);
            QCOMPARE(weight->itemText(0), QStringLiteral("0 - "));
            QCOMPARE(weight->itemText(7), QStringLiteral("7 - Bold"));
            QCOMPARE(weight->currentIndex(), 0);
            QComboBox* size = child<QComboBox>(w, "lstFontSize");
            QCOMPARE(size->currentText(), QStringLiteral("12"));
            QCOMPARE(size->count(), 16);
            QCOMPARE(size->itemText(15), QStringLiteral("72"));
            QComboBox* align = child<QComboBox>(w, "lstAlign");
            QCOMPARE(align->itemText(3), QStringLiteral("Justified"));
            QVERIFY(align->isEnabled());
            QVERIFY(child<QCheckBox>(w, "chkItalic")->font().italic());
            QVERIFY(child<QCheckBox>(w, "chkUnderline")->font().underline());
            QVERIFY(child<QCheckBox>(w, "chkStrikeThru")->font().strikeOut());
            QCOMPARE(child<QLineEdit>(w, "txtAntialias")->text(), QStringLiteral("1"));
            QCOMPARE(child<QLineEdit>(w, "txtAlpha")->text(), QStringLiteral("255"));
            QCOMPARE(child<QLineEdit>(w, "txtX")->text(), QStringLiteral("0"));
            QCOMPARE(child<QLineEdit>(w, "txtW")->text(), QStringLiteral("100"));
            // Width and height are shown, but cannot be edited, in single-line mode.
            QVERIFY(child<QLineEdit>(w, "txtW")->isReadOnly());
            QVERIFY(child<QLineEdit>(w, "txtH")->isReadOnly());
            QCOMPARE(child<QPushButton>(w, "cmdCancel")->text(), QStringLiteral("Cancella"));
            QCOMPARE(child<QPushButton>(w, "Preview")->text(), QStringLiteral("Preview"));

            // Multiline swaps the single-line edit for the plain-text edit and makes the width
            // editable.
            child<QCheckBox>(w, "chkMultiline")->setChecked(true);
            QVERIFY(child<QPlainTextEdit>(w, "txtMulti")->isVisible());
            QVERIFY(!child<QLineEdit>(w, "txtSingle")->isVisible());
            QVERIFY(!child<QLineEdit>(w, "txtW")->isReadOnly());
            // Back in single-line mode the height is read only again and the alignment list is
            // disabled.
            child<QCheckBox>(w, "chkMultiline")->setChecked(false);
            QVERIFY(child<QLineEdit>(w, "txtH")->isReadOnly());
            QVERIFY(!align->isEnabled());
        }));
        // Once the window has closed, the menu no longer reports an open text window.
        QCOMPARE(f.workspace().drawingMenu().openTextWindow(), nullptr);
    }

    // Typed at (10, 20) while the view shows 25 % and is scrolled: drawn at image (10, 20).
    void textLandsAtItsImagePositionAtAnyZoom() {
        // A large image at quarter zoom with a scroll offset: each view pixel covers four image
        // pixels, so mixing view and image coordinates would move the text far from (10, 20).
        f.newImage(3000, 2400);
        f.zoomAndScroll(0.25, QPoint(120, 60));
        QVERIFY(withTextWindow([](TextWindow& w) {
            child<QComboBox>(w, "lstFontSize")->setEditText(QStringLiteral("48"));
            setText(w, "txtX", QStringLiteral("10"));
            setText(w, "txtY", QStringLiteral("20"));
            // OK draws the text and closes the window; the drawing is recorded as a single undo
            // step.
            press(w, "cmdOK");
            QVERIFY(!w.isVisible());
        }));
        QCOMPARE(f.imaging().undoCount(), 1);
        const QRect drawn = ink();
        // The line's top left corner is at (10, 20): the capital's top lies its ascent less its
        // height below.
        const QFontMetricsF metrics(f.imaging().draw().font().toQFont(true));
        // For instance, an ascent of 45 and a capital height of 34 put the capital's top at 20 +
        // 45 - 34 = 31.
        const double capitalTop = 20 + metrics.ascent() - metrics.capHeight();
        // The left edge may lie from one pixel before x to six pixels after it; the top may differ
        // from the computed capital top by up to 3 pixels.
        QVERIFY2(drawn.left() >= 9 && drawn.left() <= 16 && qAbs(drawn.top() - capitalTop) <= 3,
                 qPrintable(QStringLiteral("ink at %1,%2, capital top %3")
                                .arg(drawn.left())
                                .arg(drawn.top())
                                .arg(capitalTop)));
    }

    // The preview on the view and the drawn text cover the same image pixels.
    void previewShowsWhereTheTextLands() {
        f.newImage(3000, 2400);
        f.zoomAndScroll(0.25, QPoint(120, 60));
        // Grabbed before the window opens, so the area that differs later is only what the preview
        // painted.
        const QImage before = f.grabView();
        QRect previewed;
        QVERIFY(withTextWindow([&](TextWindow& w) {
            child<QComboBox>(w, "lstFontSize")->setEditText(QStringLiteral("72"));
            setText(w, "txtX", QStringLiteral("700"));
            setText(w, "txtY", QStringLiteral("600"));
            press(w, "Preview");
            // Bounding box, in view pixels, of everything the preview changed on screen.
            previewed = testing::DrawingFixture::changedBounds(before, f.grabView());
            press(w, "cmdOK");
        }));
        QVERIFY(!previewed.isEmpty());
        // Maps the changed view rectangle back to image coordinates; the bottom right is moved one
        // pixel out so the last changed view pixel is covered whole.
        const QRectF shown(f.view().viewToImage(previewed.topLeft()),
                           f.view().viewToImage(previewed.bottomRight() + QPoint(1, 1)));
        const QRect drawn = ink();
        const int slack = 8;  // two view pixels
        // Right and bottom are compared as exclusive edges: drawn.right() + 1 is the first column
        // past the ink, matching the corner moved out above.
        QVERIFY2(qAbs(drawn.left() - shown.left()) <= slack &&
                     qAbs(drawn.top() - shown.top()) <= slack &&
                     qAbs(drawn.right() + 1 - shown.right()) <= slack &&
                     qAbs(drawn.bottom() + 1 - shown.bottom()) <= slack,
                 qPrintable(QStringLiteral("drawn %1,%2 %3x%4, shown %5,%6 %7x%8")
                                .arg(drawn.x())
                                .arg(drawn.y())
                                .arg(drawn.width())
                                .arg(drawn.height())
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())));
    }

    // Preview followed by Cancel leaves the image and its undo history untouched, while the chosen
    // colour and alpha stay in the drawing settings.
    void cancelAfterPreviewDrawsNothingButKeepsTheSettings() {
        f.newImage(200, 100);
        // The scripted prompts will answer the next colour request, the one cmdColor makes, with
        // red.
        f.prompts().colorNext(QColor(255, 0, 0));
        QVERIFY(withTextWindow([&](TextWindow& w) {
            press(w, "cmdColor");
            setText(w, "txtAlpha", QStringLiteral("128"));
            press(w, "Preview");
            // Repainting the view makes the preview actually paint before the window is cancelled.
            f.grabView();
            press(w, "cmdCancel");
        }));
        QCOMPARE(f.imaging().undoCount(), 0);
        QVERIFY(ink().isEmpty());
        QCOMPARE(f.drawing().color, QColor(255, 0, 0));
        QCOMPARE(f.drawing().alpha, 128);
        // Valid settings raise no message at all.
        QVERIFY(f.prompts().messages().isEmpty());
    }

    // Each row puts one unusable value into one box: alpha of 300 or -5, font size of 0, 1001 or a
    // word, and an x of 1e12.
    void invalidSettingsOnOkAreReportedAndNothingIsDrawn_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::newRow("alpha 300") << "txtAlpha"
                                   << "300";
        QTest::newRow("alpha -5") << "txtAlpha"
                                  << "-5";
        QTest::newRow("size 0") << "lstFontSize"
                                << "0";
        QTest::newRow("size 1001") << "lstFontSize"
                                   << "1001";
        QTest::newRow("size not a number") << "lstFontSize"
                                           << "grande";
        QTest::newRow("x too large") << "txtX"
                                     << "1e12";
    }
    void invalidSettingsOnOkAreReportedAndNothingIsDrawn() {
        QFETCH(QString, box);
        QFETCH(QString, value);
        f.newImage(200, 100);
        QVERIFY(withTextWindow([&](TextWindow& w) {
            // The font size is an editable combo box, so the box that gets marked is its inner
            // line edit.
            QLineEdit* edit = box == QStringLiteral("lstFontSize")
                                  ? child<QComboBox>(w, "lstFontSize")->lineEdit()
                                  : child<QLineEdit>(w, qPrintable(box));
            edit->setText(value);
            f.grabView();  // a repaint runs the preview: the box is marked, nothing said
            QVERIFY(w.isMarkedFaulty(edit));
            QVERIFY(f.prompts().messages().isEmpty());
            // OK with a faulty box shows exactly one critical message starting with "Error: ",
            // keeps the window open and draws nothing.
            press(w, "cmdOK");
            QVERIFY(w.isVisible());
            QCOMPARE(f.prompts().messages().size(), 1);
            QCOMPARE(f.prompts().messages().first().icon, MessageIcon::Critical);
            QVERIFY(f.prompts().messages().first().text.startsWith(QStringLiteral("Error: ")));
            QCOMPARE(f.imaging().undoCount(), 0);
        }));
        QCOMPARE(f.imaging().undoCount(), 0);
        QVERIFY(ink().isEmpty());
    }

    // In multiline mode a box width of 0 is refused on OK with one message, the window stays open
    // and nothing is drawn.
    void boxWidthBelowOneIsRefusedInMultiline() {
        f.newImage(200, 100);
        QVERIFY(withTextWindow([&](TextWindow& w) {
            child<QCheckBox>(w, "chkMultiline")->setChecked(true);
            setText(w, "txtW", QStringLiteral("0"));
            press(w, "cmdOK");
            QVERIFY(w.isVisible());
            QCOMPARE(f.prompts().messages().size(), 1);
        }));
        QCOMPARE(f.imaging().undoCount(), 0);
    }

    // A comma and a dot as decimal separator must both give the same size.
    void fontSizeTakesCommaOrDot_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("comma") << "12,5";
        QTest::newRow("dot") << "12.5";
    }
    void fontSizeTakesCommaOrDot() {
        QFETCH(QString, typed);
        f.newImage(200, 100);
        QVERIFY(withTextWindow([&](TextWindow& w) {
            child<QComboBox>(w, "lstFontSize")->setEditText(typed);
            press(w, "cmdOK");
        }));
        // Both rows must end with a font size of exactly 12.5 and one drawing.
        QCOMPARE(f.imaging().draw().font().size, 12.5);
        QCOMPARE(f.imaging().undoCount(), 1);
    }

    // Type code 4 makes a 16-bit grey image with alpha; red text has to arrive there as a 16-bit
    // grey level.
    void sixteenBitImageGetsRedTextAtFullDepth() {
        f.newImage(300, 120, 4);
        QCOMPARE(f.imaging().image().type(), ImageType::Gray16Alpha);
        f.prompts().colorNext(QColor(255, 0, 0));
        QVERIFY(withTextWindow([&](TextWindow& w) {
            press(w, "cmdColor");
            child<QComboBox>(w, "lstFontSize")->setEditText(QStringLiteral("48"));
            // Index 9 is the last of the ten weight entries.
            child<QComboBox>(w, "lstWeight")->setCurrentIndex(9);
            setText(w, "txtX", QStringLiteral("10"));
            setText(w, "txtY", QStringLiteral("10"));
            press(w, "cmdOK");
        }));
        const Image& image = f.imaging().image();
        QCOMPARE(image.typeCode(), 4);
        QCOMPARE(image.pixels().format(), QImage::Format_Grayscale16);
        // On a grey image the red channel is the grey level; starting from 65535 the minimum over
        // all pixels ends at the darkest text pixel.
        quint16 darkest = 65535;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                darkest = qMin(darkest, image.pixel64(x, y).red());
        // Multiplying an 8-bit level by 257 gives the same level in 16 bits: 255 * 257 = 65535.
        QCOMPARE(darkest, quint16(76 * 257));  // red's gray level, 16 bits
    }

    // Justified multiline text in a box 300 pixels wide at (20, 30), at zoom 1 so view and image
    // pixels match.
    void multilineBoxIsPreviewedWithItsSizeAndDrawn() {
        f.newImage(400, 300);
        f.view().setZoom(1);
        QVERIFY(withTextWindow([&](TextWindow& w) {
            child<QCheckBox>(w, "chkMultiline")->setChecked(true);
            setText(w, "txtW", QStringLiteral("300"));
            setText(w, "txtX", QStringLiteral("20"));
            setText(w, "txtY", QStringLiteral("30"));
            child<QComboBox>(w, "lstAlign")->setCurrentIndex(3);
            press(w, "Preview");
            f.grabView();
            // The preview computes the box height and writes it into the height field, leaving the
            // typed width as it was.
            QVERIFY(child<QLineEdit>(w, "txtH")->text().toInt() > 0);
            QCOMPARE(child<QLineEdit>(w, "txtW")->text(), QStringLiteral("300"));
            press(w, "cmdOK");
        }));
        const QRect drawn = ink();
        // The ink stays within the box: from x 19, one pixel of slack, to before x 320 = 20 + 300,
        // and not above y 30.
        QVERIFY(drawn.left() >= 19 && drawn.top() >= 30 && drawn.right() < 320);
        // "Quarzo", an empty line, then the second line of text: three lines high.
        QVERIFY(drawn.height() > 2 * 16);
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(TestTextWindow)
#include "test_text_window.moc"
