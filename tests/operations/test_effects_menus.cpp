/*
 * Qt Test cases that drive the workspace window's effects and channels menus through their real
 * menu actions and dialogs. Before each test, init starts a fresh application in a temporary
 * folder with scripted prompts, and cleanup discards it afterwards. Each test loads a generated
 * image with an empty undo history and then triggers menu entries by their caption path. Modal
 * dialogs are answered by callbacks queued on a zero-delay timer, so the callbacks run inside the
 * dialog's own event loop while the triggering call is blocked. The checks read the working
 * image's pixels, its undo count and the messages the scripted prompts recorded.
 */
#include "app/Application.h"
#include "app/WindowRegistry.h"
#include "imaging/ImagingObject.h"
#include "operations/channels/AdjustRgbWindow.h"
#include "operations/ParameterDialog.h"
#include "platform/ScriptedPrompts.h"
#include "support/TestFolder.h"
#include "workspace/quickactions/QuickActionPanel.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace quarzo;

namespace {

// Runs `fill` on the next parameter dialog once it is shown, then presses OK (or Annulla).
void answerNextDialog(std::function<void(ParameterDialog&)> fill, bool ok = true) {
    // The zero-delay timer runs the lambda only once control is back in an event loop. When the
    // triggered action opens a modal dialog, that loop is the dialog's own, so the active modal
    // widget is the dialog. The lambda outlives this call, so fill and ok are captured by value.
    QTimer::singleShot(0, [fill, ok] {
        auto* dialog = qobject_cast<ParameterDialog*>(QApplication::activeModalWidget());
        // QVERIFY returns only from the lambda: with no dialog shown, fill and the click are
        // skipped and the failure is recorded.
        QVERIFY(dialog);
        fill(*dialog);
        // Clicking the named button closes the dialog, which ends its modal loop and lets the
        // blocked trigger() return.
        dialog->findChild<QPushButton*>(ok ? QStringLiteral("cmdOK") : QStringLiteral("cmdCancel"))
            ->click();
    });
}

void typeInto(QLineEdit* box, const QString& text) {
    // Selecting everything first makes the typed text replace the box's content rather than append
    // to it.
    box->selectAll();
    // keyClicks sends one key per character, so a change handler sees each partial value, such as
    // "1" and then "12".
    QTest::keyClicks(box, text);
}

QStringList captions(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

QImage pattern(int width, int height, bool alpha) {
    // Format_RGB32 is used when there is no alpha, with alpha fixed at 255; otherwise
    // Format_ARGB32 is used.
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Each channel comes from the coordinates modulo 256, so neighbouring pixels differ and a flip
    // or a shift shows up. For example, pixel (2,3) with alpha is qRgba(74, 159, 6, 37).
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256,
                                 alpha ? (x * 17 + y) % 256 : 255));
    return image;
}

}  // namespace

class TestEffectsMenus : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::TestFolder> m_folder;
    // Records message boxes instead of showing them; init installs it and resets it for each test.
    ScriptedPrompts m_prompts;
    // Points into the application started by init, so it is valid only between init and cleanup.
    WindowRegistry* m_windows = nullptr;

    WorkspaceWindow& workspace() { return m_windows->get<WorkspaceWindow>(); }
    ImagingObject& imaging() { return workspace().view().imaging(); }
    void setImage(const QImage& picture) {
        QVERIFY(imaging().importer().fromPicture(picture, QStringLiteral("no undo")));
        // Clearing the history after the import makes undoCount() start at zero, which many tests
        // compare against.
        imaging().clearUndo();
    }
    QMenu* menu(const char* name) {
        // Menus are looked up by object name, not by caption.
        return workspace().findChild<QMenu*>(QString::fromLatin1(name));
    }
    // The entry with this caption, in the menu or one of its submenus ("Drop Shadow/Esempio 5").
    QAction* entry(QMenu* from, const QString& path) {
        // Captions are matched exactly, '&' included. For "Drop Shadow/Esempio 5", the first level
        // matches "Drop Shadow" and the search recurses into its submenu with "Esempio 5".
        const QStringList parts = path.split(QLatin1Char('/'));
        for (QAction* a : from->actions()) {
            if (a->text() != parts.front())
                continue;
            if (parts.size() == 1)
                return a;
            // Only the first action with a matching caption is followed at each level, and its
            // result is returned even when it is null.
            return entry(a->menu(), parts.mid(1).join(QLatin1Char('/')));
        }
        return nullptr;
    }
    void trigger(const char* menuName, const QString& path) {
        QAction* action = entry(menu(menuName), path);
        // On a missing entry the path is reported and trigger returns without acting.
        QVERIFY2(action, qPrintable(path));
        // The action runs synchronously. If it opens a modal dialog, this call returns only after
        // a queued answer has closed that dialog.
        action->trigger();
    }
    AdjustRgbWindow& adjustWindow() { return m_windows->get<AdjustRgbWindow>(); }
    template <typename W>
    W* adjustChild(const char* name) {
        return adjustWindow().findChild<W*>(QString::fromLatin1(name));
    }
    // Opens the channel dialog from the menu, runs `inside` while it is shown, which must
    // close it.
    void withChannelDialog(bool hsl, std::function<void(AdjustRgbWindow&)> inside) {
        // Queued before the menu entry is triggered, so `inside` runs while the channel window is
        // shown modally and must close it for trigger to return.
        QTimer::singleShot(0, [this, inside] { inside(adjustWindow()); });
        trigger("mnuCanali", hsl ? QStringLiteral("HSL/Personalizza...")
                                 : QStringLiteral("RGB/Personalizza..."));
    }

  private Q_SLOTS:
    void init() {
        m_folder = std::make_unique<testing::TestFolder>();
        // Installed before the reset, so the installed object stays the same and only its recorded
        // messages and scripted answers are cleared.
        installPrompts(&m_prompts);
        m_prompts = ScriptedPrompts();
        // Each test gets a new folder, so no state on disk carries over from an earlier test.
        m_windows = &startApplication(m_folder->path()).windows();
        m_windows->show(workspace());
    }
    void cleanup() {
        // The application is discarded before the prompts are removed, so any prompt raised during
        // teardown still reaches m_prompts; processEvents then runs what is left queued.
        discardApplication();
        installPrompts(nullptr);
        QCoreApplication::processEvents();
    }

    void menuEntries() {
        // Compares the full top-level layout, separator included, before the submenu checks that
        // follow.
        QCOMPARE(captions(menu("mnuEffetti")),
                 QStringList({"&Flip", "&Resize", "R&uota", "Sostituisci un Colore...", "-",
                              "&Aggiungi Bordo", "Smussatura", "Crepitio", "Drop Shadow",
                              "Movimento Confuso", "Punteggiato"}));
        QCOMPARE(captions(entry(menu("mnuEffetti"), "&Flip")->menu()),
                 QStringList({"&Orizzontale", "&Verticale"}));
        QCOMPARE(captions(entry(menu("mnuEffetti"), "Drop Shadow")->menu()),
                 QStringList({"Esempio 1", "Esempio 2", "Esempio 3", "Esempio 4", "Esempio 5"}));
        QCOMPARE(captions(entry(menu("mnuEffetti"), "Punteggiato")->menu()),
                 QStringList({"Esempio 1", "Esempio 2", "Esempio 3", "Esempio 4"}));
        QCOMPARE(captions(menu("mnuCanali")), QStringList({"RGB", "HSL", "Alpha"}));
        QCOMPARE(captions(entry(menu("mnuCanali"), "Alpha")->menu()),
                 QStringList({"Inverti Alpha"}));
    }

    // A 13×7 image that comes back as 7×13 shows the default of "90" turned it a quarter turn. The
    // same result from the quick action after Undo shows both paths agree, and the pixel type
    // stays Rgb24.
    void rotateDialogAtItsDefaultEqualsTheQuickAction() {
        setImage(pattern(13, 7, false));
        QString caption;
        // Captured by reference: the lambda runs inside trigger(), before caption is read.
        answerNextDialog([&](ParameterDialog& d) {
            caption = d.windowTitle();
            QCOMPARE(d.text(0), QStringLiteral("90"));
        });
        trigger("mnuEffetti", QStringLiteral("R&uota"));
        QCOMPARE(caption, QStringLiteral("Ruota"));
        const QImage fromDialog = imaging().image().pixels();
        QCOMPARE(fromDialog.size(), QSize(7, 13));
        // Undo restores the 13×7 original, so the quick action starts from the same pixels as the
        // dialog did.
        QVERIFY(imaging().Undo());
        workspace().quickActions().button(QStringLiteral("lvButtons_H1"))->click();
        QCOMPARE(imaging().image().pixels(), fromDialog);
        QCOMPARE(imaging().image().type(), ImageType::Rgb24);
    }

    void borderThroughTheDialog() {
        setImage(pattern(100, 50, false));
        // Accepts every default. 100×50 growing to 120×70 means 10 pixels on each side, so
        // original (0,0) lands at (10,10) and (5,5) lies in a black frame.
        answerNextDialog([](ParameterDialog&) {});
        trigger("mnuEffetti", QStringLiteral("&Aggiungi Bordo"));
        QCOMPARE(imaging().image().pixels().size(), QSize(120, 70));
        QCOMPARE(imaging().image().pixel(10, 10).toRgba(), pattern(100, 50, false).pixel(0, 0));
        QCOMPARE(imaging().image().pixel(5, 5).toRgba(), qRgb(0, 0, 0));
        // Exactly one undo step for the whole border operation.
        QCOMPARE(imaging().undoCount(), 1);
    }

    // The opacity of the border counts on every image: as the frame's alpha where the image has
    // alpha, laid over white where nothing lies under the frame.
    void borderOpacity_data() {
        // Kind 0 is an RGB32 pattern, kind 1 is the same pattern converted to Grayscale16, and
        // kind 2 is ARGB32.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("opacity");
        QTest::addColumn<QRgb>("frame");
        // A black frame at 128 of 255 laid over white gives about 255 − 128 = 127 per channel; 0
        // leaves pure white and 255 gives black.
        QTest::newRow("RGB, half opaque") << 0 << 128 << qRgb(127, 127, 127);
        QTest::newRow("RGB, transparent") << 0 << 0 << qRgb(255, 255, 255);
        QTest::newRow("RGB, opaque") << 0 << 255 << qRgb(0, 0, 0);
        QTest::newRow("16-bit gray, half opaque") << 1 << 128 << qRgb(127, 127, 127);
        // With alpha, the frame stays black and carries the opacity as its alpha instead of being
        // blended.
        QTest::newRow("RGBA, half opaque") << 2 << 128 << qRgba(0, 0, 0, 128);
    }
    void borderOpacity() {
        QFETCH(int, kind);
        QFETCH(int, opacity);
        QFETCH(QRgb, frame);
        QImage picture = pattern(40, 20, kind == 2);
        if (kind == 1)
            picture = picture.convertToFormat(QImage::Format_Grayscale16);
        setImage(picture);
        answerNextDialog(
            [opacity](ParameterDialog& d) { typeInto(d.txtText(2), QString::number(opacity)); });
        trigger("mnuEffetti", QStringLiteral("&Aggiungi Bordo"));
        // 40×20 becomes 60×40 with the default width, so (3,3) lies inside the frame.
        QCOMPARE(imaging().image().pixels().size(), QSize(60, 40));
        QCOMPARE(imaging().image().pixel(3, 3).toRgba(), frame);
    }

    void negativeBorderIsAnErrorAndChangesNothing() {
        setImage(pattern(100, 50, false));
        // Row 0 holds the border width, and −1 is refused.
        answerNextDialog([](ParameterDialog& d) { typeInto(d.txtText(0), QStringLiteral("-1")); });
        trigger("mnuEffetti", QStringLiteral("&Aggiungi Bordo"));
        // The size, the history and exactly one critical "Error: " message show the refused value
        // changed nothing.
        QCOMPARE(imaging().image().pixels().size(), QSize(100, 50));
        QCOMPARE(imaging().undoCount(), 0);
        QCOMPARE(m_prompts.messages().size(), 1);
        QCOMPARE(m_prompts.messages()[0].icon, MessageIcon::Critical);
        QVERIFY(m_prompts.messages()[0].text.startsWith(QStringLiteral("Error: ")));
    }

    void resizeKeepsTheProportionsWhileTyping_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        // 640×480 is 4:3, so a width of 320 gives 320 × 480 / 640 = 240.
        QTest::newRow("width 320") << 0 << "320"
                                   << "320"
                                   << "240";
        // A height of 100 gives 100 × 640 / 480 ≈ 133.3, shown as 133.
        QTest::newRow("height 100") << 1 << "100"
                                    << "133"
                                    << "100";
        // A width that does not convert leaves the height at its initial 480 rather than reporting
        // an error.
        QTest::newRow("width that does not convert") << 0 << "1e20"
                                                     << "1e20"
                                                     << "480";
    }
    void resizeKeepsTheProportionsWhileTyping() {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, width);
        QFETCH(QString, height);
        setImage(pattern(640, 480, false));
        answerNextDialog(
            [&](ParameterDialog& d) {
                // The dialog opens with row 2's list at index 3 for this image.
                QCOMPARE(d.cmbCombo(2)->currentIndex(), 3);
                // Pasted at once: one change of the box.
                d.txtText(row)->setText(typed);
                QCOMPARE(d.text(0), width);
                QCOMPARE(d.text(1), height);
            },
            false);
        trigger("mnuEffetti", QStringLiteral("&Resize"));
        // Typing reports nothing; the cancelled dialog changes nothing.
        QVERIFY(m_prompts.messages().isEmpty());
        QCOMPARE(imaging().undoCount(), 0);
    }

    void replaceColourWithZeroOpacityMakesTheMatchesTransparent() {
        // Three white pixels and one black pixel at (0,0), all opaque.
        QImage picture(4, 1, QImage::Format_ARGB32);
        picture.fill(qRgba(255, 255, 255, 255));
        picture.setPixel(0, 0, qRgba(0, 0, 0, 255));
        setImage(picture);
        answerNextDialog([](ParameterDialog& d) {
            // Row 2 defaults to "1", and row 3, set to 0, is the opacity used for the matches.
            QCOMPARE(d.text(2), QStringLiteral("1"));
            typeInto(d.txtText(3), QStringLiteral("0"));
        });
        trigger("mnuEffetti", QStringLiteral("Sostituisci un Colore..."));
        // The white pixel at (2,0) is matched and made transparent, while the black one keeps its
        // colour and full alpha.
        QCOMPARE(imaging().image().pixel(2, 0).alpha, 0);
        QCOMPARE(imaging().image().pixel(0, 0).toRgba(), qRgba(0, 0, 0, 255));
    }

    void motionBlurWithAHugeDistanceReturns() {
        setImage(pattern(60, 40, false));
        answerNextDialog([](ParameterDialog& d) {
            // The dialog title differs from the menu caption "Movimento Confuso".
            QCOMPARE(d.windowTitle(), QStringLiteral("Movimento indistinto"));
            // A distance of 1e9 must neither raise a message nor block: the operation finishes and
            // leaves one undo step.
            typeInto(d.txtText(0), QStringLiteral("1e9"));
        });
        trigger("mnuEffetti", QStringLiteral("Movimento Confuso"));
        QVERIFY(m_prompts.messages().isEmpty());
        QCOMPARE(imaging().undoCount(), 1);
    }

    void presetsAndCancelledDialogs() {
        setImage(pattern(30, 20, false));
        // Preset entries open no dialog. This shadow turns the image into Rgba32 and makes it
        // wider than 30.
        trigger("mnuEffetti", QStringLiteral("Drop Shadow/Esempio 5"));
        QCOMPARE(imaging().image().type(), ImageType::Rgba32);
        QVERIFY(imaging().image().width() > 30);
        trigger("mnuEffetti", QStringLiteral("Punteggiato/Esempio 2"));
        // Each preset adds one step, so the count is 2.
        QCOMPARE(imaging().undoCount(), 2);
        for (const char* path : {"Smussatura", "Crepitio", "R&uota"}) {
            // One answer is queued per trigger, because each queued callback answers a single
            // dialog.
            answerNextDialog([](ParameterDialog&) {}, false);
            trigger("mnuEffetti", QString::fromLatin1(path));
        }
        // The three cancelled dialogs add no steps.
        QCOMPARE(imaging().undoCount(), 2);
    }

    // --- the channel dialog ---

    void typedValuesAreClamped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Values beyond ±255 are clamped to the limit when Return commits them.
        QTest::newRow("300") << "300"
                             << "255";
        QTest::newRow("-300") << "-300"
                              << "-255";
        // The letter is refused as it is typed, so only "7" reaches the box.
        QTest::newRow("a letter is refused") << "7x"
                                             << "7";
        // A lone minus reads as 0.
        QTest::newRow("a lone minus") << "-"
                                      << "0";
    }
    void typedValuesAreClamped() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        setImage(pattern(20, 10, false));
        withChannelDialog(false, [&](AdjustRgbWindow& w) {
            QLineEdit* box = w.findChild<QLineEdit*>(QStringLiteral("txtGreen"));
            box->selectAll();
            QTest::keyClicks(box, typed);
            QTest::keyClick(box, Qt::Key_Return);
            QCOMPARE(box->text(), shown);
            // The scroll bar and w.value(1) must agree with the shown text, so the box, the bar
            // and the stored value stay in step.
            QCOMPARE(w.findChild<QScrollBar*>(QStringLiteral("scrGreen"))->value(), shown.toInt());
            QCOMPARE(w.value(1), shown.toInt());
            w.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        // Cancel hides the channel window.
        QCOMPARE(adjustWindow().isVisible(), false);
    }

    void percentRowsPassTheirShareOf255() {
        // 255 is +100 %, -51 is -20 %: the working image shows which.
        QImage picture(2, 2, QImage::Format_RGB32);
        picture.fill(qRgb(100, 100, 100));
        setImage(picture);
        // In percent mode (list index 1) a value counts as its share of 255: red 255 is +100 %, so
        // 100 becomes 200; green −51 is −20 %, so 100 becomes 80; blue 0 stays 100.
        withChannelDialog(false, [](AdjustRgbWindow& w) {
            w.findChild<QComboBox*>(QStringLiteral("lstAdjustType"))->setCurrentIndex(1);
            w.findChild<QScrollBar*>(QStringLiteral("scrRed"))->setValue(255);
            w.findChild<QScrollBar*>(QStringLiteral("scrGreen"))->setValue(-51);
            w.findChild<QScrollBar*>(QStringLiteral("scrBlue"))->setValue(0);
            w.findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
        });
        QCOMPARE(imaging().image().pixel(0, 0).toRgba(), qRgb(200, 80, 100));
        // Apply leaves a single undo step.
        QCOMPARE(imaging().undoCount(), 1);
    }

    void exactRedOnRgb() {
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(qRgb(100, 50, 250));
        setImage(picture);
        // Exact mode (index 0) adds the values: red 100 + 10 = 110, green stays 50, and blue 250 +
        // 10 = 260 is capped at 255.
        withChannelDialog(false, [](AdjustRgbWindow& w) {
            w.findChild<QComboBox*>(QStringLiteral("lstAdjustType"))->setCurrentIndex(0);
            for (const char* name : {"scrRed", "scrGreen", "scrBlue", "scrAlpha"})
                w.findChild<QScrollBar*>(QString::fromLatin1(name))->setValue(0);
            w.findChild<QScrollBar*>(QStringLiteral("scrRed"))->setValue(10);
            w.findChild<QScrollBar*>(QStringLiteral("scrBlue"))->setValue(10);
            w.findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
        });
        QCOMPARE(imaging().image().pixel(1, 1).toRgba(), qRgb(110, 50, 255));
    }

    // Covers each pairing of an image with or without alpha and an RGB or HSL opening.
    void alphaControlsFollowTheImage_data() {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("hsl");
        QTest::newRow("RGBA mode, no alpha") << false << false;
        QTest::newRow("HSL mode, no alpha") << false << true;
        QTest::newRow("RGBA mode, alpha") << true << false;
        QTest::newRow("HSL mode, alpha") << true << true;
    }
    void alphaControlsFollowTheImage() {
        QFETCH(bool, alpha);
        QFETCH(bool, hsl);
        setImage(pattern(20, 10, alpha));
        withChannelDialog(hsl, [&](AdjustRgbWindow& w) {
            auto* bar = w.findChild<QScrollBar*>(QStringLiteral("scrAlpha"));
            // The alpha text box is enabled only when the image has alpha. Its bar is visible only
            // with alpha and enabled only in RGB mode.
            QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("txtAlpha"))->isEnabled(), alpha);
            QCOMPARE(bar->isVisible(), alpha);
            QCOMPARE(bar->isEnabled(), !hsl);
            // The title and the first row's label switch with the mode.
            QCOMPARE(w.windowTitle(),
                     hsl ? QStringLiteral("Modifica HSL") : QStringLiteral("Modifica RGBA"));
            QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblRed"))->text(),
                     hsl ? QStringLiteral("Hue:") : QStringLiteral("&Rosso:"));
            w.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
    }

    void cancelLeavesImageAndHistoryAsTheyWere() {
        setImage(pattern(40, 30, true));
        // A gamma step first makes the history non-empty, so the later check shows that cancelling
        // adds nothing and removes nothing.
        QVERIFY(imaging().filters().gamma(1.2));
        const QImage before = imaging().image().pixels();
        const int steps = imaging().undoCount();
        withChannelDialog(true, [](AdjustRgbWindow& w) {
            w.findChild<QScrollBar*>(QStringLiteral("scrRed"))->setValue(120);
            w.findChild<QScrollBar*>(QStringLiteral("scrBlue"))->setValue(-30);
            // With delayed preview on, the next change waits for btnPreview.
            w.findChild<QCheckBox*>(QStringLiteral("chkDelayedPreview"))->setChecked(true);
            w.findChild<QScrollBar*>(QStringLiteral("scrGreen"))->setValue(60);
            w.findChild<QPushButton*>(QStringLiteral("btnPreview"))->click();
            // The preview works on its own imaging object, which records no undo steps.
            QCOMPARE(w.previewView().imaging().undoCount(), 0);
            w.findChild<QCheckBox*>(QStringLiteral("chkDelayedPreview"))->setChecked(false);
            // Escape cancels the channel window, like btnCancel.
            QTest::keyClick(&w, Qt::Key_Escape);
        });
        QCOMPARE(imaging().image().pixels(), before);
        QCOMPARE(imaging().undoCount(), steps);
        // The values are kept for the next opening.
        withChannelDialog(true, [](AdjustRgbWindow& w) {
            QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("txtRed"))->text(),
                     QStringLiteral("120"));
            w.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
    }

    void previewOfAVeryWideImage() {
        setImage(pattern(1000, 1, false));
        withChannelDialog(false, [](AdjustRgbWindow& w) {
            // A 1000×1 image is reduced for the preview, yet the copy keeps at least one pixel in
            // each direction.
            const quarzo::Image& copy = w.previewView().imaging().image();
            QVERIFY(!copy.isNull());
            QVERIFY(copy.width() >= 1 && copy.height() >= 1);
            QVERIFY(copy.width() < 1000);
            w.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
    }

    void applyReportsAFailureWithTheDialogBox() {
        setImage(pattern(8, 8, false));
        // The window is set up directly, without the menu, so no modal loop is involved and the
        // calls below run in order.
        adjustWindow().setHSL(false);
        adjustWindow().Setup(imaging());
        adjustChild<QScrollBar>("scrRed")->setValue(5);
        // With the working image removed after Setup, Apply fails and must report it.
        workspace().removeWorkingImage();
        adjustChild<QPushButton>("btnApply")->click();
        QCOMPARE(m_prompts.messages().size(), 1);
        const MessageRequest& box = m_prompts.messages()[0];
        // The failure is shown as one exclamation box titled "Channels.AdjustRGBA", whose text
        // starts with the error number and a blank line.
        QCOMPARE(box.icon, MessageIcon::Exclamation);
        QCOMPARE(box.title, QStringLiteral("Channels.AdjustRGBA"));
        QVERIFY(box.text.startsWith(QStringLiteral("Error: 91\n\n")));
    }

    void invertAlpha() {
        setImage(pattern(6, 4, false));
        // An image without alpha gets a message and no undo step.
        trigger("mnuCanali", QStringLiteral("Alpha/Inverti Alpha"));
        QCOMPARE(m_prompts.messageTexts(), QList<QString>({"L'immagine non ha un canale alpha."}));
        QCOMPARE(imaging().undoCount(), 0);

        setImage(pattern(6, 4, true));
        const QImage before = imaging().image().pixels();
        trigger("mnuCanali", QStringLiteral("Alpha/Inverti Alpha"));
        QCOMPARE(imaging().undoDescription(0), QStringLiteral("Invert Alpha"));
        // At (5,3) the pattern's alpha is (5 × 17 + 3) % 256 = 88, so it must become 167.
        QCOMPARE(imaging().image().pixel(5, 3).alpha, 255 - qAlpha(before.pixel(5, 3)));
        trigger("mnuCanali", QStringLiteral("Alpha/Inverti Alpha"));
        // Inverting twice restores every pixel.
        QCOMPARE(imaging().image().pixels(), before);
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestEffectsMenus)
#include "test_effects_menus.moc"
