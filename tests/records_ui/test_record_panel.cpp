/*
 * Tests the workspace's patient panel: the list of patient lines, the labels and notes shown for
 * the chosen line, and when the working image is stored into a record and when that record is
 * written. listPatients builds the list as the search would, and clickLine chooses a line.
 * storedImage reads what the database holds, so comparing it before and after the cursor moves
 * tells a stored-only image from a written one. panelShown and panelHidden both read the same
 * seven widgets.
 */
#include "WindowsFixture.h"

#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "records/data/DataCursor.h"
#include "records/data/PatientListLine.h"
#include "records/data/PictureCodec.h"
#include "records/data/PictureSurface.h"
#include "records/RecordCardWindow.h"
#include "records/RecordPanel.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

using namespace quarzo;
using namespace quarzo::testing;

class TestRecordPanel : public QObject {
    Q_OBJECT

    // Puts the patients' lines into the list as the search does, and shows the workspace with
    // no patient current.
    static void listPatients(WindowsFixture& f, const QList<qint64>& ids) {
        // Opens the workspace, then moves the panel's cursor to each ID in turn so lineOf formats
        // that record's line; the list order follows ids.
        f.start().chooseWorkspace();
        DataCursor& cursor = f.panel().cursor();
        for (qint64 id : ids) {
            f.panel().seekRecord(QString::number(id));
            f.panel().addLine(patientlist::lineOf(cursor), id);
        }
        f.panel().moveToFirstRecord();
    }

    // Both helpers need all seven widgets to agree, so a half-shown panel makes both return false.
    static bool panelShown(WindowsFixture& f) {
        for (const char* name :
             {"RichTextBox1", "Label4", "Label5", "Label6", "Label7", "Label8", "Tid"})
            if (f.workspaceWidget(name)->isHidden())
                return false;
        return true;
    }
    static bool panelHidden(WindowsFixture& f) {
        for (const char* name :
             {"RichTextBox1", "Label4", "Label5", "Label6", "Label7", "Label8", "Tid"})
            if (!f.workspaceWidget(name)->isHidden())
                return false;
        return true;
    }

  private Q_SLOTS:
    void init() { QUARZO_REQUIRE_BACKEND(); }

    void layoutAndStartState() {
        WindowsFixture f;
        f.start().chooseWorkspace();
        QCOMPARE(f.list()->font().pointSizeF(), 9.75);
        const QStringList captions = {"Cerca", "Scheda", "Menu", "Archivia oggi"};
        const QStringList names = {"lvButtons_H4", "lvButtons_H21", "lvButtons_H19",
                                   "lvButtons_H24"};
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(f.workspace().findChild<QPushButton*>(names[i])->text(), captions[i]);
        QCOMPARE(f.workspaceLabel("Label8")->text(), QStringLiteral("Note:"));
        QCOMPARE(f.workspaceLabel("Label6")->text(), QStringLiteral("Data:"));
        QCOMPARE(f.workspaceLabel("Label7")->text(), QStringLiteral("Riferim.:"));
        QVERIFY(!f.workspaceWidget("Tid")->isEnabled());
        QVERIFY(f.workspaceWidget("TextID")->isHidden());
        // Timer7 must already be running with a 100 ms interval when the workspace opens.
        auto* timer = f.workspace().findChild<QTimer*>(QStringLiteral("Timer7"));
        QCOMPARE(timer->interval(), 100);
        QVERIFY(timer->isActive());
        QVERIFY(!f.panel().hasCurrentPatient());
        // Nothing is chosen yet, so every patient widget is hidden.
        QVERIFY(panelHidden(f));
    }

    void choosingALineShowsThePatientAndItsImage() {
        WindowsFixture f;
        const QImage image = WindowsFixture::sampleImage(1);
        const qint64 rossi = f.addPatientWithImage("Rossi", "Mario", image);
        f.setStored(rossi, "Data RX", "2004-03-12");
        f.setStored(rossi, "Operatore", "Bianchi");
        f.setStored(rossi, "Diario clinico", "Carie 36");
        const qint64 verdi = f.addPatient("Verdi", "Anna");
        listPatients(f, {rossi, verdi});

        f.clickLine(0);
        QVERIFY(f.panel().hasCurrentPatient());
        QCOMPARE(f.workspaceLabel("Label1")->text(), QStringLiteral("Rossi"));
        QCOMPARE(f.workspaceLabel("Label2")->text(), QStringLiteral("Mario"));
        QCOMPARE(f.workspace().findChild<QLineEdit*>("Tid")->text(), QString::number(rossi));
        // The stored year-month-day date is shown as day/month/year.
        QCOMPARE(f.workspaceLabel("Label4")->text(), QStringLiteral("12/03/2004"));
        QCOMPARE(f.workspaceLabel("Label5")->text(), QStringLiteral("Bianchi"));
        QCOMPARE(f.workspace().findChild<QTextEdit*>("RichTextBox1")->toPlainText(),
                 QStringLiteral("Carie 36"));
        QVERIFY(samePixels(f.workspace().view().picture(), image));
        // QTRY_VERIFY keeps processing events until the check passes or times out, so the panel
        // may appear after the click returns.
        QTRY_VERIFY(panelShown(f));

        // The keyboard chooses too; a patient without an image empties the view.
        f.list()->setFocus();
        // The down arrow moves to the second line, which chooses it just as a click does.
        QTest::keyClick(f.list(), Qt::Key_Down);
        QCOMPARE(f.workspaceLabel("Label1")->text(), QStringLiteral("Verdi"));
        // The second patient has no image, so the view is emptied instead of keeping the first
        // patient's image.
        QVERIFY(f.workspace().view().isEmpty());
        QVERIFY(f.prompts().messages().isEmpty());
    }

    // A record whose stored picture cannot be decoded never shows, nor receives, the image of
    // the patient shown before: the view is emptied, the user is told once which record it is,
    // and neither leaving nor "Salva" writes over the stored bytes.
    void anUnreadablePictureEmptiesTheViewAndKeepsItsBytes_data() {
        QTest::addColumn<QByteArray>("stored");
        // Encodes a valid picture, then flips the 16 bytes that run from 24 to 8 bytes before its
        // end, leaving the start of the data as encoded.
        QByteArray damaged = picturecodec::encode(WindowsFixture::sampleImage(2, 64, 48));
        for (qsizetype i = damaged.size() - 24; i < damaged.size() - 8; ++i)
            damaged[i] = char(damaged[i] ^ 0x5A);
        QTest::newRow("damaged on disk") << damaged;
        // The standard PNG signature followed by plain text, so the data is not a decodable image.
        QTest::newRow("written by another tool") << QByteArray("\x89PNG\r\n\x1a\nnon un PNG");
    }
    void anUnreadablePictureEmptiesTheViewAndKeepsItsBytes() {
        QFETCH(QByteArray, stored);
        WindowsFixture f;
        const QImage rossiImage = WindowsFixture::sampleImage(1);
        const qint64 rossi = f.addPatientWithImage("Rossi", "Mario", rossiImage);
        const qint64 verdi = f.addPatientWithPicture("Verdi", "Anna", stored);
        listPatients(f, {rossi, verdi});
        f.clickLine(0);
        // A readable image is shown first, so the test can see that it is not carried over to the
        // damaged record.
        QVERIFY(samePixels(f.workspace().view().picture(), rossiImage));

        f.clickLine(1);
        QCOMPARE(f.workspaceLabel("Label1")->text(), QStringLiteral("Verdi"));
        QVERIFY(f.workspace().view().isEmpty());
        QCOMPARE(f.prompts().messages().size(), 1);
        const MessageRequest told = f.prompts().messages().first();
        QCOMPARE(told.icon, MessageIcon::Exclamation);
        // The message must name the record by surname, name and ID; QVERIFY2 prints the actual
        // text on failure.
        QVERIFY2(told.text.contains(QStringLiteral("Verdi Anna (ID n. %1)").arg(verdi)),
                 qPrintable(told.text));

        // Shown again (Shift on the list, the workspace activated): told once only.
        f.list()->setFocus();
        // Shift and activation redisplay the same record without choosing another line.
        QTest::keyClick(f.list(), Qt::Key_Shift);
        f.workspace().onActivate();
        QVERIFY(f.workspace().view().isEmpty());
        QCOMPARE(f.prompts().messages().size(), 1);

        f.clickWorkspaceButton("lvButtons_H17");  // "Salva"
        f.clickWorkspaceButton("lvButtons_H19");  // "Menu"
        // Moving the cursor away is when pending changes are written, so the stored bytes are
        // checked only after this.
        f.panel().moveToFirstRecord();
        QCOMPARE(f.stored(verdi, "TeleRX").toByteArray(), stored);
        QVERIFY(samePixels(f.storedImage(rossi), rossiImage));
        QCOMPARE(f.prompts().messages().size(), 1);

        // Another record in between: choosing the damaged one again tells again.
        f.start().chooseWorkspace();
        // Choosing another record first re-arms the warning, so returning to the damaged record
        // warns a second time.
        f.clickLine(0);
        f.clickLine(1);
        QVERIFY(f.workspace().view().isEmpty());
        QCOMPARE(f.prompts().messages().size(), 2);
    }

    void aLineCarriesItsWholeId() {
        WindowsFixture f;
        // 123456 ends with the digits of 23456, so both lines end in the same five digits;
        // choosing the second line must still give the record with the longer ID.
        const qint64 shortId = 23456;
        QVERIFY(f.sql().execute(
            "INSERT INTO \"Pazienti\" (\"ID\", \"cognome\", \"Nome\") VALUES (23456, "
            "'Corto', 'Uno'), (123456, 'Lungo', 'Due')"));
        listPatients(f, {shortId, 123456});
        QVERIFY(f.list()->item(1)->text().endsWith(QStringLiteral("23456")));
        f.clickLine(1);
        QCOMPARE(f.workspaceLabel("Label1")->text(), QStringLiteral("Lungo"));
        QCOMPARE(f.workspace().findChild<QLineEdit*>("TextID")->text(), QStringLiteral("123456"));
    }

    void noLineSelectedAsksForOne() {
        WindowsFixture f;
        f.start().chooseWorkspace();
        // A double click on an empty list asks for a patient; both the text and the title keep
        // their leading spaces.
        QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton);
        QVERIFY(!f.prompts().messages().isEmpty());
        const MessageRequest& asked = f.prompts().messages().first();
        QCOMPARE(asked.text, QStringLiteral(" E' necessario prima selezionare un paziente. "));
        QCOMPARE(asked.title, QStringLiteral(" Richiesta dati"));
        QCOMPARE(asked.icon, MessageIcon::Exclamation);
        QVERIFY(!f.panel().hasCurrentPatient());
    }

    void imageStoredWithMenuSurvivesAChangeOfPatient() {
        WindowsFixture f;
        const QImage original = WindowsFixture::sampleImage(1);
        const qint64 rossi = f.addPatientWithImage("Rossi", "Mario", original);
        const qint64 verdi = f.addPatientWithImage("Verdi", "Anna", WindowsFixture::sampleImage(2));
        listPatients(f, {rossi, verdi});
        f.clickLine(0);
        // The user changes the working image, then leaves with "Menu".
        const QImage changed = WindowsFixture::sampleImage(3, 7, 5);
        QVERIFY(f.workspace().view().imaging().importer().fromPicture(changed));
        f.clickWorkspaceButton("lvButtons_H19");
        QVERIFY(f.start().isVisible());
        QVERIFY(!f.workspace().isVisible());

        // Back in the workspace: clearing for display changes no record.
        f.start().chooseWorkspace();
        // Re-entering the workspace shows an empty view, while the changed image is not yet in the
        // database.
        QVERIFY(f.workspace().view().isEmpty());
        // Choosing another line moves the cursor off the first record, which writes the changed
        // image.
        f.clickLine(1);
        QVERIFY(samePixels(f.storedImage(rossi), changed));
        f.clickLine(0);
        QVERIFY(samePixels(f.workspace().view().picture(), changed));
        // The second patient's stored image stays as it was added.
        QVERIFY(samePixels(f.storedImage(verdi), WindowsFixture::sampleImage(2)));
    }

    void clearingForDisplayKeepsAPendingImage() {
        WindowsFixture f;
        const qint64 rossi =
            f.addPatientWithImage("Rossi", "Mario", WindowsFixture::sampleImage(1));
        listPatients(f, {rossi});
        f.clickLine(0);
        const QImage changed = WindowsFixture::sampleImage(4);
        QVERIFY(f.workspace().view().imaging().importer().fromPicture(changed));
        f.clickWorkspaceButton("lvButtons_H19");  // stored, not yet written
        f.start().chooseWorkspace();              // cleared for display only
        // After the clear for display, recordPicture reports no picture, yet the change is still
        // written once the cursor leaves the record.
        QVERIFY(!f.workspace().recordPicture().hasPicture());
        QVERIFY(samePixels(f.storedImage(rossi), WindowsFixture::sampleImage(1)));
        f.panel().moveToFirstRecord();  // the cursor leaves the record
        QVERIFY(samePixels(f.storedImage(rossi), changed));
    }

    void emptyViewStoresNothing() {
        WindowsFixture f;
        const QImage image = WindowsFixture::sampleImage(5);
        const qint64 rossi = f.addPatientWithImage("Rossi", "Mario", image);
        listPatients(f, {rossi});
        f.clickLine(0);
        // With the working image removed, "Menu" must leave the stored image unchanged.
        f.workspace().removeWorkingImage();
        f.clickWorkspaceButton("lvButtons_H19");
        f.panel().moveToFirstRecord();
        QVERIFY(samePixels(f.storedImage(rossi), image));
    }

    void exitStoresOnlyForThePatientOnShow_data() {
        QTest::addColumn<bool>("patientOnShow");
        QTest::newRow("patient on show") << true;
        QTest::newRow("after Elaborazione immagini") << false;
    }
    void exitStoresOnlyForThePatientOnShow() {
        QFETCH(bool, patientOnShow);
        WindowsFixture f;
        const QImage original = WindowsFixture::sampleImage(1);
        const qint64 rossi = f.addPatientWithImage("Rossi", "Mario", original);
        listPatients(f, {rossi});
        f.clickLine(0);
        // In this row the start screen is shown and the workspace reopened, so no patient is on
        // show.
        if (!patientOnShow) {
            f.windows().show(f.start());
            f.start().chooseWorkspace();  // the cursor stays on Rossi, no patient on show
        }
        const QImage opened = WindowsFixture::sampleImage(8);
        QVERIFY(f.workspace().view().imaging().importer().fromPicture(opened));
        // "Exit" from the file menu returns to the start screen; the test expects it to store the
        // opened image only when a patient is on show.
        f.workspace().findChild<QAction*>(QStringLiteral("mnuFileExit"))->trigger();
        QVERIFY(f.start().isVisible());
        f.panel().moveToFirstRecord();
        // Either image is checked after the cursor leaves the record, which is when stored changes
        // are written.
        QVERIFY(samePixels(f.storedImage(rossi), patientOnShow ? opened : original));
    }

    void deactivationStoresWhileAPatientIsCurrent() {
        WindowsFixture f;
        const qint64 verdi = f.addPatient("Verdi", "Anna");
        listPatients(f, {verdi});
        f.clickLine(0);
        // The patient has no image, so the view starts empty.
        QVERIFY(f.workspace().view().isEmpty());
        const QImage opened = WindowsFixture::sampleImage(6);
        QVERIFY(f.workspace().view().imaging().importer().fromPicture(opened));
        f.windows().show(f.card());  // another of our windows becomes active
        QVERIFY(samePixels(f.workspace().recordPicture().picture(), opened));
        f.panel().moveToFirstRecord();
        QVERIFY(samePixels(f.storedImage(verdi), opened));
    }

    void deactivationWithoutImageEmptiesTheAttributes() {
        WindowsFixture f;
        const qint64 verdi = f.addPatient("Verdi", "Anna");
        listPatients(f, {verdi});
        f.clickLine(0);
        // Attributes are set on the card; activating another window with no image in the view must
        // empty them, as field 5 shows.
        f.card().setFileAttributes(QStringLiteral("Ultima modifica: 01/01/2020"));
        f.windows().show(f.card());
        QCOMPARE(f.cardField(5)->text(), QString());
    }

    void cercaStoresAndClearsThePatient() {
        WindowsFixture f;
        const qint64 rossi =
            f.addPatientWithImage("Rossi", "Mario", WindowsFixture::sampleImage(1));
        listPatients(f, {rossi});
        f.clickLine(0);
        const QImage changed = WindowsFixture::sampleImage(7);
        QVERIFY(f.workspace().view().imaging().importer().fromPicture(changed));
        // The search is modal: the first callback presses "Cerca", and the second checks the
        // workspace while the search is open.
        f.withModalSearch([&] { f.clickWorkspaceButton("lvButtons_H4"); },
                          [&] {
                              QVERIFY(!f.panel().hasCurrentPatient());
                              QVERIFY(f.workspace().view().isEmpty());
                          });
        QVERIFY(samePixels(f.storedImage(rossi), changed));  // "Nascondi" moved the cursor
    }

    void schedaWithNoPatientDoesNothing() {
        WindowsFixture f;
        f.start().chooseWorkspace();
        f.clickWorkspaceButton("lvButtons_H21");
        QVERIFY(f.workspace().isVisible());
        QVERIFY(!f.card().isVisible());
    }

    void schedaShowsTheCardOnThePatient() {
        WindowsFixture f;
        // An earlier patient keeps the chosen one off the first row, so a card showing its ID
        // proves the card moved to that record.
        f.addPatient("Bianchi", "Luca");
        const qint64 rossi = f.addPatient("Rossi", "Mario");
        listPatients(f, {rossi});
        f.clickLine(0);
        f.clickWorkspaceButton("lvButtons_H21");
        QVERIFY(f.card().isVisible());
        QVERIFY(!f.workspace().isVisible());
        QCOMPARE(f.cardField(0)->text(), QString::number(rossi));
        QCOMPARE(f.cardField(1)->text(), QStringLiteral("Rossi"));
    }

    void archivingTodayDatesTheCardsRecord_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Archivia oggi") << "lvButtons_H24";
        QTest::newRow("older Archivia") << "cmdArchivia";
    }
    void archivingTodayDatesTheCardsRecord() {
        QFETCH(QString, button);
        WindowsFixture f;
        const qint64 rossi = f.addPatient("Rossi", "Mario");
        // The card is put on the record before the workspace opens; these buttons act on the
        // card's record, not on a listed line.
        f.card().seekRecord(QString::number(rossi));
        f.start().chooseWorkspace();
        f.clickWorkspaceButton(qPrintable(button));
        QVERIFY(f.card().isVisible());
        QVERIFY(!f.workspace().isVisible());
        QCOMPARE(f.cardField(0)->text(), QString::number(rossi));
        QCOMPARE(f.cardField(7)->text(), QStringLiteral("13/12/2026"));
        // Written at once, not when the card's cursor leaves the record.
        QCOMPARE(f.stored(rossi, "Data RX").toString(), QStringLiteral("2026-12-13"));
        // The card's cursor has no unwritten change left.
        QVERIFY(!f.card().cursor().isChanged());
    }

    void olderButtonsLeaveTheWorkspace_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("toCard");
        QTest::newRow("Menu") << "cmdMenu" << false;
        QTest::newRow("Scheda") << "cmdScheda" << true;
    }
    void olderButtonsLeaveTheWorkspace() {
        QFETCH(QString, button);
        QFETCH(bool, toCard);
        WindowsFixture f;
        const qint64 rossi = f.addPatient("Rossi", "Mario");
        f.card().seekRecord(QString::number(rossi));
        f.start().chooseWorkspace();
        f.clickWorkspaceButton(qPrintable(button));
        QVERIFY(!f.workspace().isVisible());
        // "Menu" goes to the start screen and "Scheda" goes to the card.
        QCOMPARE(f.card().isVisible(), toCard);
        QCOMPARE(f.start().isVisible(), !toCard);
        if (toCard)  // on the record the card already holds
            QCOMPARE(f.cardField(0)->text(), QString::number(rossi));
    }

    void panelFollowsLabel2() {
        WindowsFixture f;
        f.start().chooseWorkspace();
        // setPatientShown alone shows or hides all seven widgets, and QTRY waits for the change.
        f.panel().setPatientShown(true);
        QTRY_VERIFY(panelShown(f));
        f.panel().setPatientShown(false);
        QTRY_VERIFY(panelHidden(f));
    }

    // Last: ending the application leaves the event loops ended for the rest of the run.
    void theApplicationsEndWritesAStoredImage() {
        WindowsFixture f;
        const qint64 rossi =
            f.addPatientWithImage("Rossi", "Mario", WindowsFixture::sampleImage(1));
        listPatients(f, {rossi});
        f.clickLine(0);
        const QImage changed = WindowsFixture::sampleImage(9);
        QVERIFY(f.workspace().view().imaging().importer().fromPicture(changed));
        f.clickWorkspaceButton("lvButtons_H19");
        // "Menu" only stores the image into the record; the database keeps the old image until the
        // application ends.
        QVERIFY(samePixels(f.storedImage(rossi), WindowsFixture::sampleImage(1)));
        f.start().chooseClose();  // every window unloads, the workspace's cursor writes
        QVERIFY(samePixels(f.storedImage(rossi), changed));
    }
};

QTEST_MAIN(TestRecordPanel)
#include "test_record_panel.moc"
