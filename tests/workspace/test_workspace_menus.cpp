/*
 * Qt Test suite for the workspace window's File, Edit and Image menus, together with the image
 * file-type tables behind the file dialogs. Before each test, init starts a fresh application in a
 * new test folder. It installs ScriptedPrompts, which answers file dialogs, message boxes and
 * input boxes from queued replies and records every request. Each test queues its replies,
 * triggers menu entries or calls the menus directly, then checks the image list, undo and redo
 * counts, recorded prompts and written files. cleanup discards the application before the next
 * test begins.
 */
#include "app/Application.h"
#include "app/WindowRegistry.h"
#include "imaging/ImagingObject.h"
#include "operations/ParameterDialog.h"
#include "platform/ScriptedPrompts.h"
#include "records/RecordCardWindow.h"
#include "workspace/menus/EditMenu.h"
#include "workspace/menus/FileMenu.h"
#include "workspace/menus/ImageFileTypes.h"
#include "workspace/menus/ImageMenu.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include "support/TestFolder.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace quarzo;

namespace {

// Joins the fixture name to the folder named by the QUARZO_TEST_FIXTURES environment variable, so
// the tests find their input files wherever the suite is run.
QString fixture(const char* name) {
    return QDir(qEnvironmentVariable("QUARZO_TEST_FIXTURES")).filePath(QString::fromLatin1(name));
}

// Runs `fill` on the next parameter dialog once it is shown, then presses OK.
void answerNextDialog(std::function<void(ParameterDialog&)> fill) {
    // A zero-delay timer runs once the dialog's modal loop starts processing events, which is when
    // the dialog is the active modal widget. A QVERIFY failing here returns from the lambda only,
    // not from the test that queued it.
    QTimer::singleShot(0, [fill] {
        auto* dialog = qobject_cast<ParameterDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        fill(*dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
}

// Returns at most the first `bytes` bytes, or an empty array if the file can't be opened. The
// tests use it to check a file signature and to make a truncated copy.
QByteArray head(const QString& file, int bytes) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}

}  // namespace

// Each slot relies on init and cleanup to give it its own application, test folder and empty
// prompt script, so no test depends on another's state.
class TestWorkspaceMenus : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::TestFolder> m_folder;
    // Owned by the test object and installed by address. Resetting it by assignment, as init does,
    // keeps the installed pointer valid.
    ScriptedPrompts m_prompts;
    // Points into the application started in init and must not be used after cleanup has discarded
    // it.
    WindowRegistry* m_windows = nullptr;

    // Looked up through the registry on every call, so it always reaches the current test's
    // application.
    WorkspaceWindow& workspace() { return m_windows->get<WorkspaceWindow>(); }
    ImagingObject& imaging() { return workspace().view().imaging(); }
    // Replaces the working image with a new white one.
    void newImage(int w = 10, int h = 8) {
        QVERIFY(imaging().importer().FromNew(w, h, Color::fromRgba(qRgb(255, 255, 255)), 5));
    }
    // Adds a white image at the end of the list.
    void addImage(int w, int h) {
        // The image is built in a separate imaging object and only its image is added, so the
        // workspace's current image is left as it was.
        ImagingObject other;
        QVERIFY(other.importer().FromNew(w, h, Color::fromRgba(qRgb(255, 255, 255)), 5));
        QVERIFY(imaging().images().add(other.image(), 0));
    }
    // Action texts in menu order, so whole menus can be compared with a single QCOMPARE.
    QStringList entries(QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        return texts;
    }

  private Q_SLOTS:
    // Prompts are installed before the application starts, so any prompt shown while it starts
    // goes to the script. The fresh folder is where the application keeps its archive, which
    // saveToAFolderThatCannotBeWrittenLeavesNoFile expects to be the only file.
    void init() {
        m_folder = std::make_unique<testing::TestFolder>();
        installPrompts(&m_prompts);
        m_prompts = ScriptedPrompts();
        m_windows = &startApplication(m_folder->path()).windows();
        m_windows->show(workspace());
    }
    // The application is discarded before the prompts are removed, so anything it asks while
    // closing is still scripted. The final processEvents runs events still queued from this test.
    void cleanup() {
        discardApplication();
        installPrompts(nullptr);
        QCoreApplication::processEvents();
    }

    // Filters are '|'-separated label and pattern pairs. In the save filter, the 1-based position
    // of each label is the index used by the table test: for example, Windows Bitmap is the eighth
    // pair.
    void filterStrings() {
        QCOMPARE(imagefiles::openFilter(),
                 QStringLiteral(
                     "All "
                     "Images|*.jpg;*.gif;*.bmp;*.png;*.psd;*.tif;*.pcx;*.tga;*.wbmp;*.wmf;*.emf;*."
                     "ico;*.tla|Joint Photographic Experts Group  <JPG>|*.jpg|Graphics Interchange "
                     "Format  <GIF>|*.gif|Windows Bitmap  <BMP>|*.bmp|Portable Network Graphics  "
                     "<PNG>|*.png|Photoshop  <PSD>|*.psd|Tagged Image File  <TIF>|*.tif|ZSoft "
                     "PaintBrush  <PCX>|*.pcx|Truevision Targa  <TGA>|*.tga|Wireless Bitmap  "
                     "<WBMP>|*.wbmp|Windows Meta File  <WMF>|*.wmf|Windows Enhanced Meta File "
                     "<EMF>|*.emf|Windows Icon File <ICO>|*.ico|All Files|*.*"));
        QCOMPARE(imagefiles::saveFilter(),
                 QStringLiteral(
                     "Joint Photographic Experts Group  <JPG>|*.jpg|Portable Network Graphics  "
                     "<PNG>|*.png|Photoshop  <PSD>|*.psd|Tagged Image File  <TIF>|*.tif|ZSoft "
                     "PaintBrush  <PCX>|*.pcx|Truevision Targa  <TGA>|*.tga|Wireless Bitmap  "
                     "<WBMP>|*.wbmp|Windows Bitmap  <BMP>|*.bmp|Windows Metafile  "
                     "<WMF>|*.wmf|Windows Enhanced Metafile  <EMF>|*.emf"));
    }

    // Columns are the format code, its 1-based position in the save filter, and the extension.
    // Code order differs from filter order: PSD has code 9 but is the third entry.
    void saveTypesTable_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("extension");
        QTest::newRow("JPEG") << 1 << 1 << "jpg";
        QTest::newRow("PNG") << 2 << 2 << "png";
        QTest::newRow("TIFF") << 3 << 4 << "tif";
        QTest::newRow("PCX") << 4 << 5 << "pcx";
        QTest::newRow("Targa") << 5 << 6 << "tga";
        QTest::newRow("BMP") << 6 << 8 << "bmp";
        QTest::newRow("WMF") << 7 << 9 << "wmf";
        QTest::newRow("EMF") << 8 << 10 << "emf";
        QTest::newRow("PSD") << 9 << 3 << "psd";
        QTest::newRow("WBMP") << 10 << 7 << "wbmp";
    }
    void saveTypesTable() {
        QFETCH(int, code);
        QFETCH(int, index);
        QFETCH(QString, extension);
        QCOMPARE(imagefiles::saveFilterIndexOf(code), index);
        QCOMPARE(imagefiles::formatCodeOfSaveFilter(index), code);
        QCOMPARE(imagefiles::extensionOfSaveFilter(index), extension);
        // These out-of-range cases are checked in every row. Code 0 has index 0, index 11 (one
        // past the ten entries) has code 0, and index 0 has no extension.
        QCOMPARE(imagefiles::saveFilterIndexOf(0), 0);
        QCOMPARE(imagefiles::formatCodeOfSaveFilter(11), 0);
        QCOMPARE(imagefiles::extensionOfSaveFilter(0), QString());
    }

    // The list holds two images before the multi-page TIFF is opened. Loading replaces it with
    // every page, and one undo step brings back both the earlier count and the 6-pixel-wide image
    // that was current.
    void openIsOneUndoStepOverTheWholeList() {
        newImage(5, 5);
        addImage(6, 6);
        const int before = imaging().images().count();
        m_prompts.fileNext(fixture("pages.tif"));
        QVERIFY(workspace().openFile());
        // The request recorded for the last file dialog shows which flags and filter the open
        // command asked for.
        const FileDialogRequest& asked = m_prompts.fileCalls().last().request;
        QCOMPARE(asked.flags, imagefiles::kOpenFlags);
        QCOMPARE(asked.filter, imagefiles::openFilter());
        QVERIFY(imaging().images().count() > 1);  // every page
        QCOMPARE(imaging().images().currentIndex(), 0);
        QCOMPARE(imaging().undoDescription(0), QStringLiteral("Load ") + fixture("pages.tif"));
        // No patient on show: the card's record is not the workspace's and keeps its box.
        QVERIFY(workspace().recordCard().field(5)->text().isEmpty());
        workspace().undoSteps(1);
        QCOMPARE(imaging().images().count(), before);
        QCOMPARE(imaging().image().width(), 6);
    }

    // With no reply queued, the file dialog counts as cancelled. The second half checks that a
    // load failure also leaves the list, the current image and the undo count untouched and shows
    // exactly one critical message.
    void cancelledOpenAndUnreadableFileChangeNothing() {
        newImage(7, 7);
        const int undo = imaging().undoCount();
        QVERIFY(!workspace().openFile());  // cancelled
        QCOMPARE(imaging().image().width(), 7);
        QVERIFY(workspace().recordCard().field(5)->text().isEmpty());

        const QString broken = m_folder->filePath(QStringLiteral("broken.png"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(head(fixture("rgb.png"), 40));  // a truncated PNG
        file.close();
        m_prompts.fileNext(broken);
        QVERIFY(!workspace().openFile());
        QCOMPARE(imaging().images().count(), 1);
        QCOMPARE(imaging().image().width(), 7);
        QCOMPARE(imaging().undoCount(), undo);
        QCOMPARE(m_prompts.messages().size(), 1);
        QVERIFY(m_prompts.messages()[0].text.startsWith(QStringLiteral("Error: ")));
        QCOMPARE(m_prompts.messages()[0].icon, MessageIcon::Critical);
        QVERIFY(workspace().recordCard().field(5)->text().isEmpty());
    }

    // Opening the EMF fixture sets the image's format, and Save As maps it through the save table:
    // code 8 gives index 10 and extension "emf".
    void saveAsPreselectsTheImagesFormat() {
        // An image from an enhanced metafile: the tenth entry and "emf".
        m_prompts.fileNext(fixture("lo-shapes.emf"));
        QVERIFY(workspace().openFile());
        QVERIFY(!workspace().fileMenu().saveAs());  // cancelled
        const FileDialogRequest& emf = m_prompts.fileCalls().last().request;
        QCOMPARE(emf.filterIndex, 10);
        QCOMPARE(emf.defaultExtension, QStringLiteral("emf"));
        QCOMPARE(emf.flags, imagefiles::kSaveFlags);

        // A new image (format code 0): the index stays as the dialog last had it.
        newImage();
        // The first dialog hands back filter index 4. The next Save As of a format-0 image reuses
        // that index, and the table turns it into "tif".
        m_prompts.fileNext(FileDialogResult{true, QString(), 4});
        workspace().fileMenu().saveAs();
        newImage();
        workspace().fileMenu().saveAs();
        QCOMPARE(m_prompts.fileCalls().last().request.filterIndex, 4);
        QCOMPARE(m_prompts.fileCalls().last().request.defaultExtension, QStringLiteral("tif"));
    }

    void theFormatFollowsTheChosenTypeNotTheExtension() {
        newImage();
        const QString target = m_folder->filePath(QStringLiteral("picture.jpg"));
        // The name ends in .jpg but index 8 is chosen, so a BMP is written. Its file starts with
        // the "BM" signature, and the dialog's final default extension becomes "bmp".
        m_prompts.fileNext(target, 8);  // "Windows Bitmap"
        QVERIFY(workspace().fileMenu().saveAs());
        QCOMPARE(head(target, 2), QByteArray("BM"));
        QCOMPARE(m_prompts.fileCalls().last().finalDefaultExtension, QStringLiteral("bmp"));
    }

    void saveToAFolderThatCannotBeWrittenLeavesNoFile() {
        newImage();
        // The subfolder "missing" doesn't exist, so the write fails. One critical message is
        // expected, and the folder listing proves no partial file was left.
        const QString target = m_folder->filePath(QStringLiteral("missing/picture.png"));
        m_prompts.fileNext(target, 2);
        QVERIFY(!workspace().fileMenu().saveAs());
        QCOMPARE(m_prompts.messages().size(), 1);
        QCOMPARE(m_prompts.messages()[0].icon, MessageIcon::Critical);
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList({"Quarzo.mdb"}));
    }

    void newImageFromTheDialog() {
        // Checks the dialog's defaults before changing them. Width "32.5" must give 32, height "
        // 20px" must give 20 despite the leading spaces and trailing letters, and combo entry 3
        // must give type code 3.
        answerNextDialog([](ParameterDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Nuova immagine"));
            QCOMPARE(d.text(0), QStringLiteral("640"));
            QCOMPARE(d.text(1), QStringLiteral("480"));
            QCOMPARE(d.color(2), QColor(Qt::white));
            QCOMPARE(d.text(3), QStringLiteral("255"));
            QCOMPARE(d.cmbCombo(4)->currentText(), QStringLiteral("24-bit RGB"));
            d.txtText(0)->setText(QStringLiteral("32.5"));
            d.txtText(1)->setText(QStringLiteral("  20px"));
            d.cmbCombo(4)->setCurrentIndex(3);
        });
        workspace().fileMenu().newImage();
        QCOMPARE(imaging().image().width(), 32);  // halves to even
        QCOMPARE(imaging().image().height(), 20);
        QCOMPARE(imaging().image().typeCode(), 3);
        QVERIFY(m_prompts.messages().isEmpty());  // nothing was changed: no prompt
    }

    void newImageWithAnAlphaOutOfRangeMakesNothing() {
        // An alpha of 300 is above the 255 default shown in the dialog. No image is made, and the
        // conversion error is reported in one critical message.
        answerNextDialog([](ParameterDialog& d) { d.txtText(3)->setText(QStringLiteral("300")); });
        workspace().fileMenu().newImage();
        QVERIFY(imaging().isEmpty());
        QCOMPARE(m_prompts.messages().size(), 1);
        QCOMPARE(m_prompts.messages()[0].text, QStringLiteral("toByte\nOverflow"));
        QCOMPARE(m_prompts.messages()[0].icon, MessageIcon::Critical);
    }

    void changePromptOffersToSave() {
        newImage();
        imaging().draw().line(QPointF(0, 0), QPointF(5, 5));  // a change
        m_prompts.answerNext(Answer::Cancel);
        // After a real drawing change, Cancel in the Yes/No/Cancel prompt makes changePrompt
        // return false.
        QVERIFY(!workspace().fileMenu().changePrompt());
        QCOMPARE(m_prompts.messages().size(), 1);
        QVERIFY(m_prompts.messages()[0].text.endsWith(
            QStringLiteral("Sono state apportate modifiche!\n\nVuoi salvare?")));
        QCOMPARE(m_prompts.messages()[0].buttons, MessageButtons::YesNoCancel);

        // Yes opens a save dialog. With no file reply queued it is cancelled, yet changePrompt
        // still returns true.
        m_prompts.answerNext(Answer::Yes);  // the save dialog, cancelled, then on
        QVERIFY(workspace().fileMenu().changePrompt());
        QCOMPARE(m_prompts.fileCalls().size(), 1);
        QVERIFY(m_prompts.fileCalls()[0].save);
    }

    void undoListAndTheThirdEntryUndoesThree() {
        EditMenu& edit = workspace().editMenu();
        // Before the first refresh the menus show their Italian placeholder texts. Refresh
        // replaces them with a single disabled "Nothing to Undo" entry.
        QCOMPARE(entries(edit.undoMenu()), QStringList({"Niente da annullare"}));
        QCOMPARE(entries(edit.redoMenu()), QStringList({"Niente da ripetere"}));
        edit.refresh();
        QCOMPARE(entries(edit.undoMenu()), QStringList({"Nothing to Undo"}));
        QVERIFY(!edit.undoMenu()->actions()[0]->isEnabled());

        // Three lines far enough apart for the workspace's thick pen: three real changes (a line
        // over one already drawn would change nothing and record no step).
        newImage(4, 40);
        // Lines at y = 0, 15 and 30 on the 4x40 image stay apart, so each records its own undo
        // step.
        for (int i = 0; i < 3; ++i)
            imaging().draw().line(QPointF(0, 15 * i), QPointF(3, 15 * i));
        edit.refresh();
        QCOMPARE(edit.undoMenu()->actions().size(), 3);
        edit.refresh();  // entries of the last opening are replaced, not added again
        QCOMPARE(edit.undoMenu()->actions().size(), 3);
        // Entry 2 is the third step back, so triggering it undoes all three. Undo count 0, redo
        // count 3 and a white corner pixel confirm this.
        edit.undoMenu()->actions()[2]->trigger();
        QCOMPARE(imaging().undoCount(), 0);
        QCOMPARE(imaging().redoCount(), 3);
        QCOMPARE(imaging().images().count(), 1);
        QCOMPARE(imaging().image().pixel(0, 0).toRgba(), qRgb(255, 255, 255));
        edit.refresh();
        QCOMPARE(edit.redoMenu()->actions().size(), 3);
        // The first redo entry redoes a single step, leaving 2.
        edit.redoMenu()->actions()[0]->trigger();
        QCOMPARE(imaging().redoCount(), 2);
    }

    void imageListAndNavigation() {
        ImageMenu& menu = workspace().imageMenu();
        QCOMPARE(entries(menu.imageList()), QStringList({"Nessuna Immagine"}));
        QVERIFY(imaging().importer().FromNew(640, 480, Color::fromRgba(qRgb(1, 2, 3)), 5));
        // The list is read from the images each time, without a refresh. Each entry is the 1-based
        // position followed by size, colours, bits per pixel and type name.
        QCOMPARE(entries(menu.imageList()),
                 QStringList({"1: 640 x 480 x 16777216 Colors (24bpp)  24-bit RGB"}));
        menu.refresh();
        auto* next = workspace().findChild<QAction*>(QStringLiteral("mnuNextImage"));
        auto* previous = workspace().findChild<QAction*>(QStringLiteral("mnuPreviousImage"));
        // After refresh, navigation with a single image offers neither direction.
        QVERIFY(!next->isEnabled());
        QVERIFY(!previous->isEnabled());

        addImage(3, 3);
        imaging().draw().line(QPointF(0, 0), QPointF(2, 2));
        const QStringList list = entries(menu.imageList());
        QCOMPARE(list.size(), 2);
        // The added image is last, marked as changed by the line drawn on it, and checked as the
        // current one. So previous is enabled and next is not.
        QVERIFY(list[1].endsWith(QStringLiteral("  (Changed)")));
        QVERIFY(menu.imageList()->actions()[1]->isChecked());
        menu.refresh();
        QVERIFY(previous->isEnabled());
        QVERIFY(!next->isEnabled());
        previous->trigger();
        QCOMPARE(imaging().images().currentIndex(), 0);
        QVERIFY(menu.imageList()->actions()[0]->isChecked());
        QVERIFY(!menu.imageList()->actions()[1]->isChecked());

        // Removing both images leaves one disabled "No Images" entry. After refresh, removal
        // itself is disabled.
        workspace().findChild<QAction*>(QStringLiteral("mnuRemoveImage"))->trigger();
        workspace().findChild<QAction*>(QStringLiteral("mnuRemoveImage"))->trigger();
        QCOMPARE(entries(menu.imageList()), QStringList({"No Images"}));
        QVERIFY(!menu.imageList()->actions()[0]->isEnabled());
        menu.refresh();
        QVERIFY(!workspace().findChild<QAction*>(QStringLiteral("mnuRemoveImage"))->isEnabled());
    }

    void typeEntriesConvertAndCarryTheCheckMark() {
        newImage();
        QMenu* types = workspace().findChild<QMenu*>(QStringLiteral("mnuImageType"));
        // Triggering the fourth type entry converts the image to type code 3. After refresh, the
        // check mark is on that entry alone among the seven.
        types->actions()[3]->trigger();
        QCOMPARE(imaging().image().typeCode(), 3);
        workspace().imageMenu().refresh();
        for (int t = 0; t < 7; ++t)
            QCOMPARE(types->actions()[t]->isChecked(), t == 3);
    }

    void addImageAtTheAskedPlace_data() {
        QTest::addColumn<QVariant>("answer");  // null: the prompt is cancelled
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("addedAt");
        // "1" inserts at the front. "0", "9" (past the list) and "abc" all append after the two
        // existing images, at index 2. A cancelled prompt adds nothing, so the count stays 2.
        QTest::newRow("first place") << QVariant(QStringLiteral("1")) << 3 << 0;
        QTest::newRow("0 is the end") << QVariant(QStringLiteral("0")) << 3 << 2;
        QTest::newRow("beyond the list") << QVariant(QStringLiteral("9")) << 3 << 2;
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << 3 << 2;
        QTest::newRow("cancelled") << QVariant() << 2 << -1;
    }
    void addImageAtTheAskedPlace() {
        QFETCH(QVariant, answer);
        QFETCH(int, count);
        QFETCH(int, addedAt);
        newImage(5, 5);
        addImage(6, 6);
        m_prompts.fileNext(fixture("bmp.bmp"));
        m_prompts.inputNext(answer.isNull() ? std::nullopt
                                            : std::optional<QString>(answer.toString()));
        workspace().findChild<QAction*>(QStringLiteral("mnuAddImage"))->trigger();
        // The position is asked for exactly once, with this text, even when the answer is
        // cancelled.
        QCOMPARE(m_prompts.inputPrompts(),
                 QList<QString>({"Scrivi il numero progressivo {0 = Ultima immagine}"}));
        QCOMPARE(imaging().images().count(), count);
        if (addedAt >= 0)
            QVERIFY(imaging().images().item(addedAt).width() != 5 &&
                    imaging().images().item(addedAt).width() != 6);
    }

    void backgroundImage() {
        m_prompts.fileNext(fixture("bmp.bmp"));
        // Selecting a background loads the queued file into the view. Removing it clears both the
        // view's background and the workspace's holder.
        workspace().findChild<QAction*>(QStringLiteral("mnuSelectBackground"))->trigger();
        QVERIFY(!workspace().view().backgroundImage().isNull());
        workspace().findChild<QAction*>(QStringLiteral("mnuRemoveBackground"))->trigger();
        QVERIFY(workspace().view().backgroundImage().isNull());
        QVERIFY(workspace().backgroundHolder().isEmpty());
    }
};

// QTEST_MAIN supplies main, which runs the private slots in declaration order with init and
// cleanup around each one. The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestWorkspaceMenus)
#include "test_workspace_menus.moc"
