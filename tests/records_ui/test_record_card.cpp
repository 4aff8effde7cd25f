/*
 * Exercises the record card window one behaviour per test, each on a fresh WindowsFixture. It
 * covers the toolbar and field layout, validation of typed data, the refusals on record 1 and on
 * missing required fields, duplication, deletion with confirmation, leaving through "Menu",
 * loading an image file and printing. The fixture's prompts object stands in for every dialog.
 * Tests queue answers, files or printer targets before pressing a button, then read back the
 * messages and calls it recorded. Fields are reached by index through cardField, and the date
 * field takes day, month and year separated by spaces.
 */
#include "WindowsFixture.h"

#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "records/data/DataCursor.h"
#include "records/RecordCardWindow.h"
#include "records/RecordPanel.h"
#include "workspace/menus/FileMenu.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// Full text of the required-fields message shown when the record is to be handed on; the shorter
// variant in duplicateNeedsSurnameAndName names only nome and cognome.
const QString kFourFields = QStringLiteral(
    "Raccolta dei dati indispensabili non completa!  I campi obbligatori sono: nome, cognome, "
    "data di archiviazione dell'immagine, riferimento.");
// Message for record ID 1, which refuses images; the leading space is part of the expected text.
const QString kReserved = QStringLiteral(" Il record ID n. 1  è stato disabilitato.");

// Sends a mouse move with no button held, the event the card reacts to by filling an empty
// archiving date.
void moveOver(QWidget* widget, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

class TestRecordCard : public QObject {
    Q_OBJECT

    // "Aggiungi  immagine" and the four required fields typed.
    static void newFilledRecord(WindowsFixture& f, const QString& surname = "Rossi") {
        // Fills the four required fields: surname, name, reference (field 9) and archiving date
        // (field 7). A date typed as "12 3 2004" is stored as 2004-03-12, as
        // cameraHandsTheRecordToTheWorkspace checks.
        f.start().chooseNewRecord();
        QTest::keyClicks(f.cardField(1), surname);
        QTest::keyClicks(f.cardField(2), "Mario");
        QTest::keyClicks(f.cardField(9), "Bianchi");
        QTest::keyClicks(f.cardField(7), "12 3 2004");
    }

    static void putOnWorkingImage(WindowsFixture& f, int seed) {
        // Loads a generated image straight into the workspace view, with no file dialog, so a test
        // can see whether a later action keeps or removes it.
        QVERIFY(f.workspace().view().imaging().importer().fromPicture(
            WindowsFixture::sampleImage(seed)));
    }

  private Q_SLOTS:
    // Qt Test calls init before every test function, so the macro's backend check runs first each
    // time.
    void init() { QUARZO_REQUIRE_BACKEND(); }

    void layout() {
        WindowsFixture f;
        RecordCardWindow& card = f.card();
        QCOMPARE(card.windowTitle(), QStringLiteral("Inserimento dati"));
        // keys and tips run parallel to the toolbar's actions: action i must carry key i as its
        // data and tip i as its tooltip.
        const QStringList keys = {"Schermo", "Camera", "Cancella", "Cerca",
                                  "Elenco",  "Nuovo",  "Menu",     "Stampa"};
        const QStringList tips = {
            "Carica immagine da disco", "Elaborazione e selezione immagine", "Cancella", "Cerca",
            "Duplica Record",           "Aggiungi nuova immagine",           "Menu",     "Stampa"};
        const QList<QAction*> buttons =
            card.findChild<QToolBar*>(QStringLiteral("Toolbar1"))->actions();
        QCOMPARE(buttons.size(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(buttons[i]->data().toString(), keys[i]);
            QCOMPARE(buttons[i]->toolTip(), tips[i]);
            QVERIFY(!buttons[i]->icon().pixmap(32, 32).isNull());
        }
        // Pairs of field index and maximum length. Field 3 takes one character and is hidden, and
        // duplicateCopiesLongValuesWhole relies on the limits of 30 for field 1 and 50 for field
        // 4.
        const QList<QPair<int, int>> limits = {{1, 30}, {2, 30}, {4, 50}, {9, 20}, {5, 50}, {3, 1}};
        for (const auto& [index, width] : limits)
            QCOMPARE(f.cardField(index)->maxLength(), width);
        QVERIFY(!f.cardField(0)->isEnabled());
        QVERIFY(f.cardField(3)->isHidden());
        const QStringList captions = {"ID:", "Cognome:", "Nome:", "Indirizzo e n. Tel.:"};
        // The fourth caption sits on lblLabels(4), not lblLabels(3), so index 3 is mapped to 4.
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(card.findChild<QLabel*>(QStringLiteral("lblLabels(%1)").arg(i == 3 ? 4 : i))
                         ->text(),
                     captions[i]);
        auto* status = card.findChild<QStatusBar*>(QStringLiteral("sbStatusBar"));
        QStringList panels;
        // The texts are gathered from every label in the status bar, so the check does not depend
        // on which panel holds which text.
        for (QLabel* label : status->findChildren<QLabel*>())
            panels << label->text();
        QVERIFY(panels.contains(QStringLiteral("Stato")));
        QVERIFY(panels.contains(QStringLiteral("13/12/2026")));
        QVERIFY(card.findChild<QWidget*>(QStringLiteral("Data1Navigator")));
    }

    void newRecordFromTheStartScreen() {
        WindowsFixture f;
        f.start().chooseNewRecord();
        QVERIFY(f.card().isVisible());
        QVERIFY(!f.card().toolbarButton("Cancella")->isEnabled());
        QVERIFY(f.card().cursor().isNewRecord());
        // A new record starts with an empty date; only the mouse move below fills it with today's
        // date.
        QCOMPARE(f.cardField(7)->text(), QString());
        moveOver(&f.card(), QPoint(5, f.card().height() / 2));
        QCOMPARE(f.cardField(7)->text(), QStringLiteral("13/12/2026"));
        // A key of no button does nothing.
        f.card().pressToolbarButton(QStringLiteral("Nessuno"));
        QVERIFY(f.card().isVisible());
    }

    void surfaceClickValidates() {
        WindowsFixture f;
        f.start().chooseNewRecord();
        // setText skips typing, so the digits reach the surname box unchecked. The click on the
        // card's surface then validates the box, shows one message and empties it.
        f.cardField(1)->setText(QStringLiteral("12"));
        QTest::mouseClick(&f.card(), Qt::LeftButton, {}, QPoint(5, f.card().height() / 2));
        QCOMPARE(f.prompts().messageTexts(),
                 QStringList({QStringLiteral("I caratteri immessi non sono validi!")}));
        QCOMPARE(f.cardField(1)->text(), QString());
    }

    void reservedRecordRefusesImages_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("Schermo") << "Schermo";
        QTest::newRow("Camera") << "Camera";
    }
    void reservedRecordRefusesImages() {
        // Runs once per row of the _data function: both image keys must behave the same on record
        // 1.
        QFETCH(QString, key);
        WindowsFixture f;
        // A working image is put in first, so the test can tell that the refusal leaves it in the
        // view.
        putOnWorkingImage(f, 1);
        f.card().seekRecord(QStringLiteral("1"));
        f.windows().show(f.card());
        f.card().pressToolbarButton(key);
        QCOMPARE(f.prompts().messageTexts(), QStringList({kReserved}));
        QCOMPARE(f.prompts().messages()[0].icon, MessageIcon::None);
        // The refusal comes before any file dialog is opened.
        QVERIFY(f.prompts().fileCalls().isEmpty());
        QVERIFY(!f.workspace().view().isEmpty());
        QVERIFY(!f.workspace().isVisible());
        QVERIFY(f.card().isVisible());
    }

    void cameraWithoutReferenceStopsAfterRemovingTheImage() {
        WindowsFixture f;
        putOnWorkingImage(f, 1);
        f.start().chooseNewRecord();
        QTest::keyClicks(f.cardField(1), "Rossi");
        QTest::keyClicks(f.cardField(2), "Mario");
        // The reference (field 9) is left empty, so the card refuses to hand on the record, yet
        // the view is empty afterwards.
        QTest::keyClicks(f.cardField(7), "12 3 2004");
        f.card().pressToolbarButton("Camera");
        QCOMPARE(f.prompts().messageTexts(), QStringList({kFourFields}));
        QCOMPARE(f.prompts().messages()[0].title, QStringLiteral("Richiesta dati"));
        QCOMPARE(f.prompts().messages()[0].icon, MessageIcon::Exclamation);
        QVERIFY(f.card().isVisible());
        QVERIFY(f.workspace().view().isEmpty());
    }

    void cameraHandsTheRecordToTheWorkspace() {
        WindowsFixture f;
        // A line already in the list; handing a new record to the workspace must leave the list
        // empty.
        f.panel().addLine(QStringLiteral("old line"), 1);
        newFilledRecord(f);
        const QString id = f.cardField(0)->text();
        f.card().pressToolbarButton("Camera");
        QVERIFY(f.prompts().messages().isEmpty());
        QVERIFY(!f.card().isVisible());
        QVERIFY(f.workspace().isVisible());
        QVERIFY(f.panel().hasCurrentPatient());
        QCOMPARE(f.list()->count(), 0);
        QCOMPARE(f.workspaceLabel("Label1")->text(), QStringLiteral("Rossi"));
        QCOMPARE(f.stored(id.toLongLong(), "cognome").toString(), QStringLiteral("Rossi"));
        // The stored date is in year-month-day form, built from the day-month-year text typed in
        // newFilledRecord.
        QCOMPARE(f.stored(id.toLongLong(), "Data RX").toString(), QStringLiteral("2004-03-12"));
    }

    void cameraShowsTheStoredImage() {
        WindowsFixture f;
        const QImage image = WindowsFixture::sampleImage(2);
        const qint64 id = f.addPatientWithImage("Verdi", "Anna", image);
        f.setStored(id, "Operatore", "Neri");
        f.setStored(id, "Data RX", "2020-01-02");
        // The record is set up outside the card; "Camera" must show its stored image instead of an
        // empty view.
        f.card().seekRecord(QString::number(id));
        f.windows().show(f.card());
        f.card().pressToolbarButton("Camera");
        QVERIFY(samePixels(f.workspace().view().picture(), image));
    }

    void duplicateCopiesFiveFields() {
        WindowsFixture f;
        f.start().chooseNewRecord();
        const QStringList typed = {"Rossi", "Mario", "Via Roma 1", "Ultima modifica: x", "3 1 90"};
        // Field indexes that match the typed values one for one. After "Elenco" all five fields
        // hold the same text, while fields 9 and 7 are empty.
        const int boxes[] = {1, 2, 4, 5, 6};
        for (int i = 0; i < 5; ++i)
            QTest::keyClicks(f.cardField(boxes[i]), typed[i]);
        QTest::keyClicks(f.cardField(9), "Bianchi");
        QTest::keyClicks(f.cardField(7), "12 3 2004");
        const QString firstId = f.cardField(0)->text();
        // "Elenco" starts a new record with a new ID, and the record left behind is already stored
        // with its reference.
        f.card().pressToolbarButton("Elenco");
        QVERIFY(f.prompts().messages().isEmpty());
        QVERIFY(f.card().cursor().isNewRecord());
        QVERIFY(!f.card().toolbarButton("Cancella")->isEnabled());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f.cardField(boxes[i])->text(), typed[i]);
        QCOMPARE(f.cardField(9)->text(), QString());
        QCOMPARE(f.cardField(7)->text(), QString());
        QVERIFY(f.cardField(0)->text() != firstId);
        QCOMPARE(f.stored(firstId.toLongLong(), "Operatore").toString(), QStringLiteral("Bianchi"));
    }

    // Values longer than the boxes accept from typing (written by another program) are
    // duplicated whole, and the copy stores them whole.
    void duplicateCopiesLongValuesWhole() {
        WindowsFixture f;
        const QString surname = QStringLiteral("Rossi Bianchi de' Medici Lanza di Trabia");
        const QString address = QStringLiteral(
            "Via Giuseppe Garibaldi 112, scala B, interno 7, 00100 Roma, "
            "tel. 06 1234567");
        // Guards the premise: both values exceed the limits of 30 and 50 that the layout test
        // checks for fields 1 and 4.
        QVERIFY(surname.size() > 30 && address.size() > 50);
        const qint64 id = f.addPatient(surname, QStringLiteral("Mario"));
        f.setStored(id, "Indirizzo", address);
        f.card().seekRecord(QString::number(id));
        QCOMPARE(f.cardField(1)->text(), surname);

        f.card().pressToolbarButton("Elenco");
        QVERIFY(f.card().cursor().isNewRecord());
        QCOMPARE(f.cardField(1)->text(), surname);
        QCOMPARE(f.cardField(4)->text(), address);
        QTest::keyClicks(f.cardField(9), "Bianchi");
        QTest::keyClicks(f.cardField(7), "12 3 2004");
        const qint64 copy = f.cardField(0)->text().toLongLong();
        QVERIFY(copy != id);
        f.card().refreshCursor();
        QCOMPARE(f.stored(copy, "cognome").toString(), surname);
        QCOMPARE(f.stored(copy, "Indirizzo").toString(), address);
    }

    // A text cut at the box's width keeps whole characters: never half of a character made of
    // two UTF-16 units, which would be stored as "?".
    void widthCutKeepsWholeCharacters() {
        WindowsFixture f;
        // Worked example with the surname limit of 30 UTF-16 units: 28 letters plus é make 29. The
        // first emoji needs two units, which would make 31, so the text stops after é.
        const QString start(28, u'a');
        newFilledRecord(f, start);
        QLineEdit* surname = f.cardField(1);
        surname->end(false);
        surname->insert(QStringLiteral("\u00e9\U0001F600\U0001F600"));  // é and two emoji
        const QString kept = start + QChar(0x00e9);
        QCOMPARE(surname->text(), kept);
        const qint64 id = f.cardField(0)->text().toLongLong();
        f.card().refreshCursor();
        QCOMPARE(f.stored(id, "cognome").toString(), kept);
    }

    void duplicateNeedsSurnameAndName() {
        WindowsFixture f;
        f.start().chooseNewRecord();
        QTest::keyClicks(f.cardField(1), "Rossi");
        // The row count is taken before pressing, to show that the refused duplicate writes no
        // row.
        const qint64 rows = f.rowCount();
        f.card().pressToolbarButton("Elenco");
        QCOMPARE(f.prompts().messageTexts(),
                 QStringList({QStringLiteral("Raccolta dei dati indispensabili non completa!  I "
                                             "campi obbligatori sono: nome, cognome.")}));
        QCOMPARE(f.cardField(1)->text(), QStringLiteral("Rossi"));
        QCOMPARE(f.rowCount(), rows);
    }

    void deleteAsksFirst_data() {
        QTest::addColumn<bool>("onlyReservedRow");
        QTest::addColumn<QStringList>("messages");
        const QString ask = QStringLiteral("Cancellare tutti i dati in questa scheda?");
        // With only record 1 present, deleting it brings a warning and then an empty-table notice;
        // with another row, only the question is shown.
        QTest::newRow("the last row")
            << true
            << QStringList{ask,
                           "L'eliminazione di questo record del database potrebbe generare un "
                           "errore: cancellare manualmente i campi eventualmente riempiti.",
                           " La tabella è vuota."};
        QTest::newRow("one of two rows") << false << QStringList{ask};
    }
    void deleteAsksFirst() {
        QFETCH(bool, onlyReservedRow);
        QFETCH(QStringList, messages);
        WindowsFixture f;
        // other stays 0 in the single-row case, where the card seeks record 1 instead.
        const qint64 other = onlyReservedRow ? 0 : f.addPatient("Rossi");
        f.card().seekRecord(onlyReservedRow ? QStringLiteral("1") : QString::number(other));
        f.windows().show(f.card());

        // The first press is answered No, so no row may be deleted.
        f.prompts().answerNext(Answer::No);
        f.card().pressToolbarButton("Cancella");
        // The fixture's table starts with record 1, so adding one patient gives two rows.
        QCOMPARE(f.rowCount(), onlyReservedRow ? 1 : 2);

        // Forgets the messages from the first press, so the checks below cover only the second
        // press.
        f.prompts().clearRecord();
        f.prompts().answerNext(Answer::Yes);
        f.card().pressToolbarButton("Cancella");
        QCOMPARE(f.prompts().messageTexts(), messages);
        QCOMPARE(f.prompts().messages()[0].title, QStringLiteral("Attenzione!"));
        QCOMPARE(f.prompts().messages()[0].buttons, MessageButtons::YesNo);
        QCOMPARE(f.rowCount(), onlyReservedRow ? 0 : 1);
        if (onlyReservedRow) {
            QCOMPARE(f.prompts().messages().last().title, QStringLiteral("Tabella vuota"));
            QCOMPARE(f.prompts().messages().last().icon, MessageIcon::Information);
        } else {
            // After the other record is deleted, the card shows record 1.
            QCOMPARE(f.cardField(0)->text(), QStringLiteral("1"));
        }
    }

    void deleteStaysDisabledUntilTheCardIsUnloaded() {
        WindowsFixture f;
        newFilledRecord(f);
        f.card().pressToolbarButton("Nuovo");
        // "Nuovo" starts another new record and puts the focus on the surname box.
        QCOMPARE(f.card().focusWidget(), f.cardField(1));
        QVERIFY(!f.card().toolbarButton("Cancella")->isEnabled());
        f.card().pressToolbarButton("Menu");  // a new record with nothing typed stays
        QVERIFY(f.card().isVisible());
        f.card().close();  // the close box unloads the card
        QVERIFY(f.start().isVisible());
        // Lets queued events run before the toolbar's state is checked after the unload.
        QCoreApplication::processEvents();
        QVERIFY(f.card().toolbarButton("Cancella")->isEnabled());
    }

    void menuReturnsAndTheStartScreenWrites() {
        WindowsFixture f;
        newFilledRecord(f);
        const qint64 id = f.cardField(0)->text().toLongLong();
        f.card().pressToolbarButton("Menu");
        QVERIFY(!f.card().isVisible());
        QVERIFY(f.start().isVisible());
        QCOMPARE(f.stored(id, "Operatore").toString(), QStringLiteral("Bianchi"));
        // After writing the record, the card is back on the first row.
        QCOMPARE(f.cardField(0)->text(), QStringLiteral("1"));  // the first row again
    }

    void menuWithADateNoEngineTakes() {
        WindowsFixture f;
        f.start().chooseNewRecord();
        QTest::keyClicks(f.cardField(1), "Rossi");
        QTest::keyClicks(f.cardField(2), "Mario");
        QTest::keyClicks(f.cardField(9), "Bianchi");
        f.cardField(7)->setText(QStringLiteral("31 02 2004"));  // never left, never validated
        f.card().pressToolbarButton("Menu");
        // Two messages in order: the critical one first, then the data request. The card ends up
        // unloaded instead of kept.
        QCOMPARE(f.prompts().messageTexts(),
                 QStringList({QStringLiteral("Quarzo ha intercettato un errore!"),
                              QStringLiteral("Raccolta dei dati indispensabili non completa!")}));
        QCOMPARE(f.prompts().messages()[0].icon, MessageIcon::Critical);
        QCOMPARE(f.prompts().messages()[1].title, QStringLiteral("Richiesta dati"));
        QVERIFY(f.start().isVisible());
        QVERIFY(!f.windows().loaded<RecordCardWindow>());
    }

    void loadImageFileKeepsTheCard() {
        WindowsFixture f;
        newFilledRecord(f);
        const QString file = f.saveImageFile(WindowsFixture::sampleImage(3), "rx.png");
        // Queues the file for the next file dialog. "Schermo" then loads it and writes the record
        // without leaving the card.
        f.prompts().fileNext(file);
        f.card().pressToolbarButton("Schermo");
        QVERIFY(f.card().isVisible());
        QVERIFY(!f.workspace().isVisible());
        // Field 5 gets the prefix followed by a value, so it must be longer than the prefix alone.
        QVERIFY(f.cardField(5)->text().startsWith(QStringLiteral("Ultima modifica: ")));
        QVERIFY(f.cardField(5)->text().size() > QStringLiteral("Ultima modifica: ").size());
        QVERIFY(samePixels(f.workspace().view().picture(), WindowsFixture::sampleImage(3)));
        // The record was written and the workspace holds it.
        const qint64 id = f.cardField(0)->text().toLongLong();
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Rossi"));
        // The workspace's cursor is on the same record the card just wrote.
        QCOMPARE(f.panel().cursor().currentId(), id);

        // A cancelled dialog leaves the box as it was.
        f.cardField(5)->setText(QStringLiteral("x"));
        // Nothing is queued this time, so the dialog returns no file.
        f.card().pressToolbarButton("Schermo");
        QCOMPARE(f.cardField(5)->text(), QStringLiteral("x"));
    }

    // "Schermo" opens on "All Images", whatever file type the workspace's dialog had last.
    void loadImageFileStartsOnAllImages() {
        WindowsFixture f;
        newFilledRecord(f);
        f.workspace().fileMenu().dialog().filterIndex = 5;  // "Photoshop  <PSD>" chosen last
        f.card().pressToolbarButton("Schermo");             // cancelled
        QCOMPARE(f.prompts().fileCalls().size(), 1);
        // The request must start on filter 1, whatever index the workspace's dialog holds.
        QCOMPARE(f.prompts().fileCalls()[0].request.filterIndex, 1);
        QVERIFY(f.prompts().fileCalls()[0].request.filter.startsWith(QStringLiteral(
            "All Images|*.jpg;*.gif;*.bmp;*.png;*.psd;*.tif;*.pcx;*.tga;*.wbmp;*.wmf;*.emf;*.ico;"
            "*.tla|")));
    }

    void printing() {
        WindowsFixture f;
        f.windows().show(f.card());
        f.card().pressToolbarButton("Stampa");  // the dialog cancelled
        // printerCalls counts the print dialogs shown; a cancelled one brings no message.
        QCOMPARE(f.prompts().printerCalls(), 1);
        QVERIFY(f.prompts().messages().isEmpty());

        const QString pdf = f.folder() + QStringLiteral("/scheda.pdf");
        // With a PDF path queued, printing writes a file; more than 1000 bytes shows that content
        // was written, not just an empty file.
        f.prompts().printerNext(pdf);
        f.card().pressToolbarButton("Stampa");
        QVERIFY(QFileInfo(pdf).size() > 1000);
        QVERIFY(f.prompts().messages().isEmpty());
    }
};

QTEST_MAIN(TestRecordCard)
#include "test_record_card.moc"
