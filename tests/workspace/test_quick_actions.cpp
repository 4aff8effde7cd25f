/*
 * Exercises the workspace's quick-action buttons on a fixture that starts with the workspace
 * shown. It checks their layout, their fonts and colours, and what each one does to the image and
 * its undo history. It also covers the resize parameter dialog and storing or reverting a patient
 * record's picture. Most tests load a picture with no undo step, click a button by object name,
 * and compare the view's pixels, undo count and fixture prompts. Dialog tests queue a zero-delay
 * callback before the click, so the callback runs inside the dialog's modal loop and must close
 * it. Record tests add a patient through the fixture, choose it in the list, and read back what
 * the database holds.
 */
#include "WindowsFixture.h"

#include "app/FlatButton.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "core/Colors.h"
#include "core/Twips.h"
#include "operations/ParameterDialog.h"
#include "records/data/DataCursor.h"
#include "records/data/PatientListLine.h"
#include "records/data/PictureSurface.h"
#include "records/RecordPanel.h"
#include "workspace/fullscreen/FullScreenWindow.h"
#include "workspace/quickactions/QuickActionPanel.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// Runs `inside` on the next modal parameter dialog once it is shown; `inside` closes it.
void withNextDialog(std::function<void(ParameterDialog&)> inside) {
    // The button click blocks in the dialog's modal loop. A zero-delay timer fires inside that
    // loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, [inside] {
        auto* dialog = qobject_cast<ParameterDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // `inside` must close the dialog. Otherwise the click that opened it never returns and the
        // test hangs.
        inside(*dialog);
    });
}

void press(ParameterDialog& dialog, const char* button) {
    // Finds the dialog's button by object name. A wrong name gives null and crashes at click().
    dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

void typeInto(QLineEdit* box, const QString& text) {
    // Selects the old text first, so the typed text replaces it instead of being added to it.
    box->selectAll();
    QTest::keyClicks(box, text);
}

QImage grayRamp(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // max(1, width − 1) keeps a one-pixel-wide image from dividing by zero. At width 64, x
            // = 32 on row 0 gives 32 × 255 / 63 = 129. Each row adds 7 and wraps past 255.
            const int v = (x * 255 / std::max(1, width - 1) + y * 7) % 256;
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

}  // namespace

class TestQuickActions : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowsFixture> m_f;

    WindowsFixture& f() { return *m_f; }
    WorkspaceWindow& workspace() { return f().workspace(); }
    ImageView& view() { return workspace().view(); }
    ImagingObject& imaging() { return view().imaging(); }
    QPushButton* button(const char* name) {
        // Returns null for an unknown name. click() checks for that with the name in the failure
        // message.
        return workspace().quickActions().button(QString::fromLatin1(name));
    }
    void click(const char* name) {
        QPushButton* b = button(name);
        QVERIFY2(b, name);
        b->click();
    }
    // A working image with no undo step behind it.
    void setImage(const QImage& picture) {
        // Imported with the "no undo" mark, so tests can expect an undo count of zero before their
        // first click.
        QVERIFY(imaging().importer().fromPicture(picture, QStringLiteral("no undo")));
    }
    // Shows the workspace with one listed patient and chooses that patient.
    void choosePatient(qint64 id) {
        // Moves the panel's cursor to the record first, so the line built from the cursor
        // describes that patient.
        f().panel().seekRecord(QString::number(id));
        f().panel().addLine(patientlist::lineOf(f().panel().cursor()), id);
        f().clickLine(0);
        // The patient counts as chosen only once the panel shows the name.
        QVERIFY(f().panel().isPatientNameShown());
    }

  private Q_SLOTS:
    void init() {
        m_f = std::make_unique<WindowsFixture>();
        // Each test starts from a new fixture with the workspace already chosen.
        f().start().chooseWorkspace();
    }
    void cleanup() { m_f.reset(); }

    void panelLayout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("points");
        const auto row = [](const char* name, const char* caption, double left, double top,
                            double width = 1215, double points = 9.75) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << left
                                << top << width << points;
        };
        // Rows sit at tops 8400, 8760, 9120 and 9480 twips, 360 apart, each button 375 high.
        row("lvButtons_H1", "Ruota 90°", 120, 8400);
        row("lvButtons_H2", "Ruota180°", 1320, 8400);
        row("lvButtons_H3", "Contrasto", 2520, 8400);
        row("lvButtons_H5", "Annulla", 3720, 8400);
        row("lvButtons_H6", "Screen", 4920, 8400);
        row("lvButtons_H4", "Cerca", 6240, 8400, 1575);
        row("lvButtons_H7", "Flip Orizz.", 120, 8760);
        row("lvButtons_H8", "Flip Vertic.", 1320, 8760);
        row("lvButtons_H9", "Colore", 2520, 8760);
        row("lvButtons_H10", "Ritaglia", 3720, 8760);
        row("lvButtons_H21", "Scheda", 4920, 8760);
        row("lvButtons_H18", "Misurazioni", 6240, 8760, 1575);
        row("lvButtons_H11", "Gamma +", 120, 9120);
        row("lvButtons_H12", "Gamma -", 1320, 9120);
        row("lvButtons_H13", "Sharpen", 2520, 9120);
        row("lvButtons_H15", "Scanner", 3720, 9120);
        row("lvButtons_H19", "Menu", 4920, 9120);
        row("lvButtons_H16", "Annulla Modifiche", 6240, 9120, 1575, 8.25);
        row("lvButtons_H17", "Salva", 120, 9480);
        row("lvButtons_H24", "Archivia oggi", 1320, 9480, 1215, 8.25);
    }
    void panelLayout() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(double, left);
        QFETCH(double, top);
        QFETCH(double, width);
        QFETCH(double, points);
        auto* flat = workspace().findChild<FlatButton*>(name);
        QVERIFY(flat);
        QCOMPARE(flat->text(), caption);
        // Positions are given in twips (1440 per inch) and converted with twipsRect.
        QCOMPARE(flat->geometry(), twipsRect(left, top, width, 375));
        QCOMPARE(flat->font().family(), QStringLiteral("Comic Sans MS"));
        QCOMPARE(flat->font().pointSizeF(), points);
        QVERIFY(flat->isVisible());
        // Light cyan at rest, pink under the pointer.
        QCOMPARE(flat->shownColor(), colorFromBgr(FlatButton::kLightCyan));
        // Sending the enter and leave events straight to the button stands in for the pointer
        // without moving the real cursor.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(flat, &enter);
        QCOMPARE(flat->shownColor(), colorFromBgr(0x00FFC0FF));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(flat, &leave);
        QCOMPARE(flat->shownColor(), colorFromBgr(FlatButton::kLightCyan));
    }

    void olderSetLiesUnderThePatientList() {
        // Captions of the older buttons that must sit inside the patient list's area.
        const QStringList captions = {
            "Gamma +",     "Gamma -",          "Soften",         "Sharpen",          "Contrasto",
            "Despeckle",   "Negativo",         "Colore",         "Ruota 90°",        "Ruota180°",
            "Ritaglia",    "Flip Orizzontale", "Flip Verticale", "Annulla",          "Stampa",
            "Ingrandisci", "Resize",           "Misurazioni",    "Disegno assistito"};
        QListWidget* list = f().list();
        QWidget* client = list->parentWidget();
        const QRect listArea = list->geometry();
        QStringList found;
        // Only direct children of the list's parent whose whole geometry lies inside the list are
        // counted.
        for (QPushButton* b : client->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
            if (!listArea.contains(b->geometry()))
                continue;
            found.append(b->text());
            // The list is stacked over the button: it is drawn over it and takes its clicks.
            QVERIFY2(client->children().indexOf(b) < client->children().indexOf(list),
                     qPrintable(b->text()));
        }
        for (const QString& caption : captions)
            QVERIFY2(found.contains(caption), qPrintable(caption));
        for (const char* name : {"Command5", "Command25", "Command22"}) {
            // 1335 × 375 twips, built as plain push buttons and not FlatButtons.
            QCOMPARE(button(name)->size(), twipsSize(1335, 375));
            QVERIFY(!qobject_cast<FlatButton*>(button(name)));  // ordinary grey buttons
        }
        QCOMPARE(button("lvButtons_H14")->text(), QStringLiteral("Misurazioni"));
        QCOMPARE(button("Command27")->text(), QStringLiteral("Disegno assistito"));
    }

    // Every image button on an empty view: nothing happens and nothing is shown. (The
    // measurement buttons open their window even then, and "Scanner" acquires whatever the view
    // holds.)
    void emptyViewButtonsDoNothing_data() {
        QTest::addColumn<QString>("name");
        // The list leaves out the measurement buttons and "Scanner", which the comment above says
        // act even on an empty view.
        for (const char* name :
             {"lvButtons_H1",  "lvButtons_H2",  "lvButtons_H3",  "lvButtons_H5",  "lvButtons_H6",
              "lvButtons_H7",  "lvButtons_H8",  "lvButtons_H9",  "lvButtons_H10", "lvButtons_H11",
              "lvButtons_H12", "lvButtons_H13", "lvButtons_H16", "lvButtons_H17", "Command5",
              "Command6",      "Command7",      "Command8",      "Command9",      "Command10",
              "Command11",     "Command12",     "Command13",     "Command18",     "Command19",
              "Command20",     "Command21",     "Command22",     "Command23",     "Command24",
              "Command25"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void emptyViewButtonsDoNothing() {
        QFETCH(QString, name);
        // A known clipboard text shows whether a button copied anything.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        bool dialogShown = false;
        // Closes any modal dialog a button opens, so the click cannot block, and records that one
        // appeared.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dialogShown = true;
                modal->close();
            }
        });
        QPushButton* b = button(name.toLatin1().constData());
        QVERIFY(b);
        b->click();
        // Runs the pending timer even when no dialog opened, so the lambda does not fire later
        // with dangling references.
        QCoreApplication::processEvents();
        QVERIFY(!dialogShown);
        QVERIFY(view().isEmpty());
        QCOMPARE(imaging().undoCount(), 0);
        QVERIFY(f().prompts().messages().isEmpty());
        QVERIFY(workspace().isVisible());
        QVERIFY(workspace().isEnabled());
        QVERIFY(!f().windows().loaded<FullScreenWindow>());
        // The rest of the checks cover the other ways a button could act: image, undo, messages,
        // window state, full screen, clipboard, record picture and cursor.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QVERIFY(!workspace().recordPicture().hasPicture());
        QVERIFY(!f().panel().cursor().isChanged());
    }

    void gammaThenUndoRestoresThePixels() {
        const QImage before = grayRamp(64, 48);
        setImage(before);
        // Four gamma buttons, two new and two older. Each must add exactly one undo step, which
        // lvButtons_H5 then takes back to the exact pixels.
        for (const char* gamma : {"lvButtons_H11", "Command5", "lvButtons_H12", "Command6"}) {
            click(gamma);
            QVERIFY2(!samePixels(view().picture(), before), gamma);
            QCOMPARE(imaging().undoCount(), 1);
            click("lvButtons_H5");
            QVERIFY2(samePixels(view().picture(), before), gamma);
            QCOMPARE(imaging().undoCount(), 0);
        }
        // Up brightens the mid-tones, down darkens them.
        const int mid = qGray(before.pixel(32, 0));
        click("lvButtons_H11");
        QVERIFY(qGray(view().picture().pixel(32, 0)) > mid);
        click("Command22");
        click("lvButtons_H12");
        QVERIFY(qGray(view().picture().pixel(32, 0)) < mid);
        QVERIFY(f().prompts().messages().isEmpty());
    }

    void undoWithNothingToUndoKeepsTheImage() {
        const QImage before = WindowsFixture::sampleImage(4);
        setImage(before);
        // Two undo clicks with an empty history must leave the picture as it was and show no
        // message.
        click("lvButtons_H5");
        click("Command22");
        QVERIFY(samePixels(view().picture(), before));
        QVERIFY(f().prompts().messages().isEmpty());
    }

    void geometryButtons_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QTransform>("transform");
        // The expected image is the source passed through QImage::transformed with the same
        // rotation or mirror.
        const QTransform quarter = QTransform().rotate(90);
        const QTransform half = QTransform().rotate(180);
        const QTransform mirrorX = QTransform::fromScale(-1, 1);
        const QTransform mirrorY = QTransform::fromScale(1, -1);
        QTest::newRow("Ruota 90°") << "lvButtons_H1" << quarter;
        QTest::newRow("Ruota 90° (older)") << "Command13" << quarter;
        QTest::newRow("Ruota180°") << "lvButtons_H2" << half;
        QTest::newRow("Ruota180° (older)") << "Command18" << half;
        QTest::newRow("Flip Orizz.") << "lvButtons_H7" << mirrorX;
        QTest::newRow("Flip Orizzontale") << "Command20" << mirrorX;
        QTest::newRow("Flip Vertic.") << "lvButtons_H8" << mirrorY;
        QTest::newRow("Flip Verticale") << "Command21" << mirrorY;
    }
    void geometryButtons() {
        QFETCH(QString, name);
        QFETCH(QTransform, transform);
        const QImage before = WindowsFixture::sampleImage(5, 5, 3);
        setImage(before);
        click(name.toLatin1().constData());
        // The button's result must match pixel for pixel.
        QVERIFY(samePixels(view().picture(), before.transformed(transform)));
        QCOMPARE(imaging().undoCount(), 1);
        // One undo restores the original exactly.
        click("lvButtons_H5");
        QVERIFY(samePixels(view().picture(), before));
        QVERIFY(f().prompts().messages().isEmpty());
    }

    void quarterTurnSwapsTheSides() {
        setImage(WindowsFixture::sampleImage(6, 7, 3));
        click("lvButtons_H1");
        // The quarter turn swaps width and height, so the picture must come out 3 × 7.
        QCOMPARE(view().picture().size(), QSize(3, 7));
    }

    void negativeInvertsEveryChannel() {
        const QImage before = WindowsFixture::sampleImage(7, 4, 3);
        setImage(before);
        click("Command11");
        QImage expected = before;
        // The expected picture is the source after QImage::invertPixels.
        expected.invertPixels();
        QVERIFY(samePixels(view().picture(), expected));
        QCOMPARE(imaging().undoCount(), 1);
    }

    void neighbourhoodFiltersAreOneStepEach_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Sharpen") << "lvButtons_H13";
        QTest::newRow("Sharpen (older)") << "Command8";
        QTest::newRow("Soften") << "Command7";
        QTest::newRow("Despeckle") << "Command10";
    }
    void neighbourhoodFiltersAreOneStepEach() {
        QFETCH(QString, name);
        // A gray field with one white speck and a dark edge: each filter changes something.
        QImage before(16, 16, QImage::Format_RGB32);
        before.fill(qRgb(100, 100, 100));
        for (int y = 0; y < 16; ++y)
            for (int x = 10; x < 16; ++x)
                before.setPixel(x, y, qRgb(20, 20, 20));
        before.setPixel(4, 4, qRgb(255, 255, 255));
        setImage(before);
        click(name.toLatin1().constData());
        QVERIFY(!samePixels(view().picture(), before));
        // The filters keep the size, take one undo step, and undo restores the exact pixels.
        QCOMPARE(view().picture().size(), before.size());
        QCOMPARE(imaging().undoCount(), 1);
        click("lvButtons_H5");
        QVERIFY(samePixels(view().picture(), before));
    }

    void enlargeAddsTwentyPixelsEachWay() {
        const QImage before = grayRamp(30, 10);
        setImage(before);
        // A separate ImagingObject, not shown, builds the expected result: 30 × 10 plus 20 each
        // way gives 50 × 30 with method code 4.
        ImagingObject direct;
        QVERIFY(direct.importer().fromPicture(before));
        QVERIFY(direct.effects().Resize(50, 30, 4));
        click("Command24");
        QCOMPARE(view().picture().size(), QSize(50, 30));
        // The button's output must equal that direct resize pixel for pixel.
        QVERIFY(samePixels(view().picture(), direct.image().pixels()));
        QCOMPARE(imaging().undoCount(), 1);
    }

    void resizeDialogStartsFromTheImage() {
        setImage(grayRamp(640, 480));
        bool checked = false;
        withNextDialog([&](ParameterDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Resize"));
            QCOMPARE(d.rowCount(), 4);
            QCOMPARE(d.lblLabel(0)->text(), QStringLiteral("Larghezza:"));
            QCOMPARE(d.lblLabel(1)->text(), QStringLiteral("Altezza:"));
            QCOMPARE(d.lblLabel(2)->text(), QStringLiteral("Metodo:"));
            QCOMPARE(d.chkCheck(3)->text(), QStringLiteral("Rispetta le proporzioni:"));
            QCOMPARE(d.text(0), QStringLiteral("640"));
            QCOMPARE(d.text(1), QStringLiteral("480"));
            // 22 methods in the list, with item 3 ("Decimate") chosen at first.
            QCOMPARE(d.cmbCombo(2)->count(), 22);
            QCOMPARE(d.listIndex(2), 3);
            QCOMPARE(d.cmbCombo(2)->currentText(), QStringLiteral("Decimate"));
            QCOMPARE(d.checkValue(3), 1);
            // Items 6, 8, 14 and 19 share one caption, so a method is told apart by its index, not
            // its text.
            for (int code : {6, 8, 14, 19})
                QCOMPARE(d.cmbCombo(2)->itemText(code), QStringLiteral("Triangle Filter"));
            checked = true;
            // Cancel must leave the size and the undo count untouched.
            press(d, "cmdCancel");
        });
        click("Command25");
        QVERIFY(checked);
        QCOMPARE(view().picture().size(), QSize(640, 480));
        QCOMPARE(imaging().undoCount(), 0);
        QVERIFY(f().prompts().messages().isEmpty());
    }

    void resizeKeepsTheProportions_data() {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("editedRow");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        // 640 × 480 is 4:3. Typing width 320 gives 320 × 480 / 640 = 240.
        QTest::newRow("width 320") << true << 0 << "320"
                                   << "320"
                                   << "240";
        // Height 100 gives width 100 × 640 / 480 = 133.3, shown as 133.
        QTest::newRow("height 100") << true << 1 << "100"
                                    << "133"
                                    << "100";
        QTest::newRow("width 1000") << true << 0 << "1000"
                                    << "1000"
                                    << "750";
        // With the proportions unchecked, the other box keeps the image's own value.
        QTest::newRow("free width") << false << 0 << "320"
                                    << "320"
                                    << "480";
        QTest::newRow("free height") << false << 1 << "100"
                                     << "640"
                                     << "100";
    }
    void resizeKeepsTheProportions() {
        QFETCH(bool, keep);
        QFETCH(int, editedRow);
        QFETCH(QString, typed);
        QFETCH(QString, width);
        QFETCH(QString, height);
        setImage(grayRamp(640, 480));
        withNextDialog([&](ParameterDialog& d) {
            // The check box starts checked, so one click turns proportions off before typing.
            if (!keep)
                d.chkCheck(3)->click();
            typeInto(d.txtText(editedRow), typed);
            QCOMPARE(d.text(editedRow), typed);  // the box being typed in is never rewritten
            QCOMPARE(d.text(0), width);
            QCOMPARE(d.text(1), height);
            // Changing the method or the check box recomputes nothing.
            d.cmbCombo(2)->setCurrentIndex(0);
            if (keep)
                d.chkCheck(3)->click();
            QCOMPARE(d.text(0), width);
            QCOMPARE(d.text(1), height);
            press(d, "cmdOK");
        });
        click("Command25");
        QCOMPARE(view().picture().size(), QSize(width.toInt(), height.toInt()));
        QCOMPARE(imaging().undoCount(), 1);
        QVERIFY(f().prompts().messages().isEmpty());
    }

    void resizeUsesTheChosenMethod() {
        const QImage before = grayRamp(64, 40);
        setImage(before);
        withNextDialog([&](ParameterDialog& d) {
            // Index 8 is one of the duplicate "Triangle Filter" entries, so the method is picked
            // by index.
            d.cmbCombo(2)->setCurrentIndex(8);  // the second "Triangle Filter"
            typeInto(d.txtText(0), QStringLiteral("25"));
            press(d, "cmdOK");
        });
        click("Command25");
        ImagingObject direct;
        QVERIFY(direct.importer().fromPicture(before));
        // The height 40 × 25 / 64 = 15.625 is expected as 16, so the dialog rounds to the nearest
        // value.
        QVERIFY(direct.effects().Resize(25, 16, 8));  // 25 x 40 / 64 = 15.6
        QVERIFY(samePixels(view().picture(), direct.image().pixels()));
        // After OK the workspace no longer holds the dialog.
        QVERIFY(!workspace().frmDlg());  // the dialog is gone
    }

    void resizeReportsABadSize() {
        setImage(grayRamp(64, 40));
        withNextDialog([&](ParameterDialog& d) {
            // Proportions are turned off so that only the typed width is out of range.
            d.chkCheck(3)->click();
            // "1e12" is too large a width. The resize must fail with an error instead of changing
            // the image.
            typeInto(d.txtText(0), QStringLiteral("1e12"));
            press(d, "cmdOK");
        });
        click("Command25");
        QCOMPARE(view().picture().size(), QSize(64, 40));
        // Exactly one critical message, and the picture keeps its 64 × 40 size.
        QCOMPARE(f().prompts().messages().size(), 1);
        QCOMPARE(f().prompts().messages().first().icon, MessageIcon::Critical);
        QVERIFY(f().prompts().messages().first().text.startsWith(QStringLiteral("Error: ")));
    }

    void storeWithoutPatientDoesNothing() {
        setImage(WindowsFixture::sampleImage(8));
        QVERIFY(!f().panel().isPatientNameShown());
        // Without a chosen patient, "Salva" neither fills the record's picture nor marks the
        // cursor changed.
        click("lvButtons_H17");
        QVERIFY(!workspace().recordPicture().hasPicture());
        QVERIFY(!f().panel().cursor().isChanged());
    }

    void storePutsTheImageIntoTheRecord() {
        const qint64 id = f().addPatient(QStringLiteral("Rossi"));
        choosePatient(id);
        const QImage picture = WindowsFixture::sampleImage(9);
        setImage(picture);
        click("lvButtons_H17");
        // The record's picture field takes the view's pixels.
        QVERIFY(samePixels(workspace().recordPicture().picture(), picture));
        // Written at once, not when the workspace's cursor leaves the record.
        QVERIFY(!f().panel().cursor().isChanged());
        // The database already holds the picture, read back through the fixture.
        QVERIFY(samePixels(f().storedImage(id), picture));
        QVERIFY(f().prompts().messages().isEmpty());
    }

    // "Salva" while the archive fails: the user is told, the image stays on screen and pending
    // in the record, and it is written by the next write that succeeds.
    void aSaveThatFailsKeepsTheImage() {
        const qint64 id = f().addPatient(QStringLiteral("Rossi"));
        choosePatient(id);
        const QImage picture = WindowsFixture::sampleImage(11);
        setImage(picture);
        // Renaming the patients table makes the next write fail, without closing the database.
        QVERIFY(f().sql().execute(
            QStringLiteral("ALTER TABLE \"Pazienti\" RENAME TO \"PazientiAltrove\"")));
        click("lvButtons_H17");
        QCOMPARE(f().prompts().messages().size(), 1);
        QVERIFY(f().prompts().messages().first().text.startsWith(
            QStringLiteral("Intercettato errore dei dati:")));
        QVERIFY(samePixels(view().picture(), picture));
        // The record stays marked changed, so the image is still waiting to be written.
        QVERIFY(f().panel().cursor().isChanged());
        QVERIFY(f().sql().execute(
            QStringLiteral("ALTER TABLE \"PazientiAltrove\" RENAME TO \"Pazienti\"")));
        // Nothing reached the database while the table was missing.
        QVERIFY(f().stored(id, QStringLiteral("TeleRX")).isNull());

        // With the table back, a second "Salva" writes the pending image. The message count stays
        // at one.
        click("lvButtons_H17");
        QVERIFY(!f().panel().cursor().isChanged());
        QVERIFY(samePixels(f().storedImage(id), picture));
        QCOMPARE(f().prompts().messages().size(), 1);
    }

    void revertBringsBackTheRecordsPicture() {
        const QImage stored = grayRamp(40, 30);
        const qint64 id =
            f().addPatientWithImage(QStringLiteral("Rossi"), QStringLiteral("Mario"), stored);
        choosePatient(id);
        QVERIFY(samePixels(view().picture(), stored));
        click("lvButtons_H11");
        const QImage processed = view().picture();
        QVERIFY(!samePixels(processed, stored));
        // The number of undo steps after one gamma change.
        const int steps = imaging().undoCount();

        click("lvButtons_H16");
        QVERIFY(samePixels(view().picture(), stored));
        // The revert adds one step, and the count is expected never to go above 3. For example, 1
        // step before gives 2.
        QCOMPARE(imaging().undoCount(), std::min(steps + 1, 3));
        // Undo after revert brings back the processed image, so the revert was an ordinary
        // undoable step.
        click("lvButtons_H5");
        QVERIFY(samePixels(view().picture(), processed));
        QVERIFY(f().prompts().messages().isEmpty());

        // The record keeps the picture it had.
        f().panel().moveToFirstRecord();
        QVERIFY(samePixels(f().storedImage(id), stored));
    }

    // "Annulla Modifiche" goes back to the picture last stored with "Salva" and drops nothing
    // the record still has to write: the notes typed since.
    void revertKeepsTheRecordsPendingEdits() {
        const QImage stored = grayRamp(40, 30);
        const qint64 id =
            f().addPatientWithImage(QStringLiteral("Bianchi"), QStringLiteral("Anna"), stored);
        choosePatient(id);
        click("lvButtons_H11");
        const QImage saved = view().picture();
        // "Salva" stores the brightened picture, and revert must return to it, not to the first
        // picture.
        click("lvButtons_H17");  // "Salva": written at once
        QVERIFY(samePixels(f().storedImage(id), saved));
        auto* notes = workspace().findChild<QTextEdit*>(QStringLiteral("RichTextBox1"));
        QVERIFY(notes);
        // Notes typed after "Salva" leave the record with a pending edit.
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("Carie 36"));
        click("lvButtons_H11");
        QVERIFY(!samePixels(view().picture(), saved));

        click("lvButtons_H16");
        QVERIFY(samePixels(view().picture(), saved));
        QVERIFY(samePixels(workspace().recordPicture().picture(), saved));
        // The record is still changed, so revert kept the typed notes waiting to be written.
        QVERIFY(f().panel().cursor().isChanged());
        QVERIFY(notes->toPlainText().contains(QStringLiteral("Carie 36")));
        QVERIFY(f().prompts().messages().isEmpty());

        f().panel().moveToFirstRecord();
        QVERIFY(samePixels(f().storedImage(id), saved));
        // Moving off the record wrote both the saved picture and the notes.
        QVERIFY(f().stored(id, QStringLiteral("Diario clinico"))
                    .toString()
                    .contains(QStringLiteral("Carie 36")));
    }

    void revertWithoutRecordPictureDoesNothing() {
        const qint64 id = f().addPatient(QStringLiteral("Verdi"));
        choosePatient(id);
        const QImage picture = WindowsFixture::sampleImage(10);
        setImage(picture);
        // With no picture in the record, revert leaves the view as it was and adds no undo step.
        click("lvButtons_H16");
        QVERIFY(samePixels(view().picture(), picture));
        QCOMPARE(imaging().undoCount(), 0);
        QVERIFY(f().prompts().messages().isEmpty());
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestQuickActions)
#include "test_quick_actions.moc"
