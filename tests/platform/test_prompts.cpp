/*
 * Checks the two prompt implementations: QtPrompts, which shows real Qt dialogs, and
 * ScriptedPrompts, which answers from queues and records each request. Tests of real dialogs start
 * a timer before the blocking call; the timer finds the dialog as the active modal widget, reads
 * what it shows and closes it with a button, a key or Return. Translations are installed once
 * before all tests, so Qt's own labels are checked in Italian. The remaining tests cover the
 * conversion of filter strings, the owner of a box, the scripted queues and records, and routing
 * through installPrompts.
 */
#include "app/Application.h"
#include "platform/QtPrompts.h"
#include "platform/ScriptedPrompts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace quarzo;

class TestPrompts : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs once before all tests; later checks compare translated captions.
    void initTestCase() { installTranslations(*QCoreApplication::instance()); }

    // Qt's standard button texts are looked up in the QPlatformTheme context, where the installed
    // catalogue must supply the Italian forms.
    void qtDialogsSpeakItalian() {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("Annulla"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sì"));
    }

    void messageBoxShowsTextTitleIconAndMapsTheAnswer_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("clicked");  // QMessageBox::StandardButton, or 0 for Esc
        QTest::addColumn<int>("answer");
        // Each row pairs a set of buttons with the button pressed and the answer the call must
        // return.
        QTest::newRow("OK") << int(MessageButtons::Ok) << int(QMessageBox::Ok) << int(Answer::Ok);
        QTest::newRow("Yes") << int(MessageButtons::YesNo) << int(QMessageBox::Yes)
                             << int(Answer::Yes);
        QTest::newRow("No") << int(MessageButtons::YesNoCancel) << int(QMessageBox::No)
                            << int(Answer::No);
        // Zero stands for pressing Escape, which on an OK/Cancel box must give Cancel.
        QTest::newRow("Esc on OK/Cancel")
            << int(MessageButtons::OkCancel) << 0 << int(Answer::Cancel);
        QTest::newRow("Retry") << int(MessageButtons::RetryCancel) << int(QMessageBox::Retry)
                               << int(Answer::Retry);
    }
    void messageBoxShowsTextTitleIconAndMapsTheAnswer() {
        QFETCH(int, buttons);
        QFETCH(int, clicked);
        QFETCH(int, answer);
        QString seenTitle, seenText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        // Fires inside the message box's modal loop, records what the box shows, then answers it.
        QTimer::singleShot(30, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            // A nonzero value is turned back into the standard button to click; zero sends Escape
            // instead.
            if (clicked)
                box->button(QMessageBox::StandardButton(clicked))->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        QtPrompts prompts;
        const Answer got = prompts.message(QStringLiteral("Nessun dato"), MessageIcon::Critical,
                                           MessageButtons(buttons));
        QCOMPARE(int(got), answer);
        // No title was passed, so the box must carry the default title.
        QCOMPARE(seenTitle, QStringLiteral("Quarzo"));
        QCOMPARE(seenText, QStringLiteral("Nessun dato"));
        QCOMPARE(seenIcon, QMessageBox::Critical);
    }

    // The string alternates descriptions and patterns separated by '|': patterns split on ';' are
    // joined by spaces inside parentheses that replace any in the description, so "JPEG
    // (*.jpg)|*.jpg;*.jpeg" gives "JPEG (*.jpg *.jpeg)"; a trailing empty field is dropped, double
    // blanks collapse, and an empty string gives no filters.
    void filterStringsBecomeQtNameFilters() {
        QCOMPARE(qtNameFilters(QStringLiteral("JPEG (*.jpg)|*.jpg;*.jpeg|Tutti|*.*")),
                 QStringList({"JPEG (*.jpg *.jpeg)", "Tutti (*.*)"}));
        QCOMPARE(qtNameFilters(QStringLiteral("Bitmap|*.bmp|")), QStringList({"Bitmap (*.bmp)"}));
        QCOMPARE(qtNameFilters(QStringLiteral("Windows Bitmap  <BMP>|*.bmp")),
                 QStringList({"Windows Bitmap <BMP> (*.bmp)"}));
        QCOMPARE(qtNameFilters(QString()), QStringList());
    }

    // Qt's dialog shows the names with their double blanks collapsed; the type the user picks
    // is still found, its default extension follows, and the answer names it by its place.
    void realSaveDialogReportsTheChosenFileTypeByItsPlace() {
        QTemporaryDir folder;
        const QString filter = QStringLiteral(
            "Joint Photographic Experts Group  <JPG>|*.jpg|Portable Network Graphics  "
            "<PNG>|*.png|Windows Bitmap  <BMP>|*.bmp");
        const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("png"),
                                     QStringLiteral("bmp")};
        FileDialogRequest request;
        request.filter = filter;
        // The filter index counts from 1: 2 selects the second pair, the PNG type.
        request.filterIndex = 2;
        request.defaultExtension = QStringLiteral("png");
        request.initialFolder = folder.path();
        QList<int> typeChanges;
        // Receives the new 1-based type index and returns that type's extension from the 0-based
        // list, so index 3 returns "bmp".
        request.typeChanged = [&](int index) {
            typeChanges.append(index);
            return extensions.value(index - 1);
        };
        QString shownAtStart;
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shownAtStart = dialog->selectedNameFilter();
            // The dialog's type list and file name field, found by their object names.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(types && name);
            // As the user picks it: the arrow keys on the list of types.
            QTest::keyClick(types, Qt::Key_Down);
            name->setText(QStringLiteral("lastra"));
            // Return accepts the name; with the third type chosen the file comes back as
            // lastra.bmp.
            QTest::keyClick(name, Qt::Key_Return);
        });
        QtPrompts prompts;
        const FileDialogResult result = prompts.saveFile(request);
        QVERIFY(!result.cancelled);
        QCOMPARE(shownAtStart, QStringLiteral("Portable Network Graphics <PNG> (*.png)"));
        // The callback saw exactly one change of type, to the third.
        QCOMPARE(typeChanges, QList<int>{3});
        QCOMPARE(result.filterIndex, 3);
        QCOMPARE(QFileInfo(result.fileName).fileName(), QStringLiteral("lastra.bmp"));
    }

    // A box belongs to the window that asked, not to whatever window happens to be active.
    void boxesBelongToTheAskingWindow() {
        // Two shown windows with the other one made active, so the box can have the asking window
        // as parent only through the owner lookup.
        QWidget asking;
        asking.show();
        QWidget elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QWidget* owner = nullptr;
        // QtPrompts asks this static lookup for the parent of its boxes; it is reset to null right
        // after the box closes.
        QtPrompts::setOwnerLookup([&asking] { return &asking; });
        QTimer::singleShot(30, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            owner = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });
        QtPrompts prompts;
        // Only the text is passed; the timer clicks the box's OK button.
        prompts.message(QStringLiteral("Immagine salvata"));
        QtPrompts::setOwnerLookup(nullptr);
        QCOMPARE(owner, &asking);
    }

    // Scripted answers are used in order, one per call of their kind; with a queue empty, message
    // returns the box's first button, input and chooseColor return no value, and file dialogs
    // report cancelled.
    void scriptedPromptsAnswerInOrderAndRecord() {
        ScriptedPrompts scripted;
        scripted.answerNext(Answer::No);
        scripted.inputNext(QStringLiteral("12"));
        // The scripted file answer also carries the filter index the caller gets back.
        scripted.fileNext(QStringLiteral("/tmp/a.png"), 2);
        scripted.colorNext(QColor(Qt::red));

        QCOMPARE(scripted.message(QStringLiteral("Salvare?"), MessageIcon::Question,
                                  MessageButtons::YesNo, QStringLiteral("Titolo")),
                 Answer::No);
        // Unscripted: the first button of the box.
        QCOMPARE(scripted.message(QStringLiteral("Altro"), MessageIcon::Exclamation,
                                  MessageButtons::OkCancel),
                 Answer::Ok);
        QCOMPARE(scripted.input(QStringLiteral("Larghezza"), {}, {}).value(), QStringLiteral("12"));
        QVERIFY(!scripted.input(QStringLiteral("Altezza"), {}, {}).has_value());
        const FileDialogResult file = scripted.saveFile(FileDialogRequest{});
        QVERIFY(!file.cancelled);
        QCOMPARE(file.fileName, QStringLiteral("/tmp/a.png"));
        QCOMPARE(file.filterIndex, 2);
        QVERIFY(scripted.openFile(FileDialogRequest{}).cancelled);
        QCOMPARE(scripted.chooseColor(Qt::black).value(), QColor(Qt::red));
        QVERIFY(!scripted.chooseColor(Qt::black).has_value());

        // Every message, input prompt and file call is recorded, scripted or not; a message given
        // no title is recorded with the default title.
        QCOMPARE(scripted.messages().size(), 2);
        QCOMPARE(scripted.messages()[0].title, QStringLiteral("Titolo"));
        QCOMPARE(scripted.messages()[0].icon, MessageIcon::Question);
        QCOMPARE(scripted.messages()[1].title, QStringLiteral("Quarzo"));
        QCOMPARE(scripted.messageTexts(), QList<QString>({"Salvare?", "Altro"}));
        QCOMPARE(scripted.inputPrompts(), QList<QString>({"Larghezza", "Altezza"}));
        QCOMPARE(scripted.fileCalls().size(), 2);
        // The first recorded file call is the save, the second the open.
        QVERIFY(scripted.fileCalls()[0].save);
    }

    // A scripted printer answer turns the printer into a PDF writer for the given path.
    void scriptedPrinterPrintsToPdf() {
        QTemporaryDir dir;
        ScriptedPrompts scripted;
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        scripted.printerNext(pdf);
        QPrinter printer;
        QVERIFY(scripted.choosePrinter(printer));
        QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(printer.outputFileName(), pdf);
        QVERIFY(!scripted.choosePrinter(printer));  // nothing scripted: cancelled
    }

    // installPrompts replaces what prompts() returns for the whole process; it is reset to null
    // before the local object goes out of scope.
    void installedPromptsAreUsed() {
        ScriptedPrompts scripted;
        installPrompts(&scripted);
        prompts().message(QStringLiteral("Ciao"));
        installPrompts(nullptr);
        QCOMPARE(scripted.messageTexts(), QList<QString>({"Ciao"}));
    }
};

// QTEST_MAIN provides the QApplication that the real dialogs need.
QTEST_MAIN(TestPrompts)
#include "test_prompts.moc"
