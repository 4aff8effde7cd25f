/*
 * Tests how a DataCursor moves through a table, seeks by ID, reads fields and writes the edits
 * made in its bound controls. The Card helper binds line edits and a text edit to one cursor, as a
 * window would. Each slot builds its own ArchiveFixture, and the tests rely on it starting with
 * one row of ID 1, with addPatient handing out the next IDs after it. Edits stay pending in the
 * controls until the cursor leaves the record, updates, closes or is destroyed, and the tests
 * check the stored columns through the fixture to see when that happens. Failures are reported
 * through the dataError signal; some tests route it to datamessages::showDataError and read the
 * resulting messages back from the fixture's prompts.
 */
#include "ArchiveFixture.h"

#include "core/Regional.h"
#include "records/data/DataCursor.h"
#include "records/data/DataMessages.h"
#include "records/data/RecordNavigator.h"

#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// A window's worth of bound controls on one cursor, as the card has them.
struct Card {
    // Six controls are bound, so every move fills all of them. The cursor is declared after the
    // controls, so it is destroyed first, while they still exist, and its destructor can still
    // read their pending edits.
    explicit Card(const QString& path) {
        cursor.setObjectName(QStringLiteral("Data1"));
        cursor.setDatabaseName(path);
        cursor.bindTextBox(&id, u"ID");
        cursor.bindTextBox(&surname, u"cognome");
        cursor.bindTextBox(&name, u"Nome");
        cursor.bindTextBox(&birth, u"Data di nascita");
        cursor.bindTextBox(&archived, u"Data RX");
        cursor.bindNotes(&notes, u"Diario clinico");
    }
    QLineEdit id, surname, name, birth, archived;
    QTextEdit notes;
    DataCursor cursor;
};

// Inserts a row with a chosen ID directly through SQL. The statement's results are not checked,
// and the ID is returned as given.
qint64 addWithId(ArchiveFixture& f, qint64 id, const QString& surname) {
    TestStatement insert;
    insert.prepare(
        f.sql(), QStringLiteral("INSERT INTO \"Pazienti\" (\"ID\", \"cognome\") VALUES (?1, ?2)"));
    insert.bind(1, id);
    insert.bind(2, surname);
    insert.run();
    return id;
}

}  // namespace

class TestCursor : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { QUARZO_REQUIRE_BACKEND(); }

    void emptyTableHasBothFlagsAndMovesStayHarmless() {
        ArchiveFixture f;
        // This also removes the fixture's own row, so the table has no rows at all.
        QVERIFY(f.sql().execute("DELETE FROM \"Pazienti\"").ok());
        Card card(f.path());
        QVERIFY(card.cursor.refresh().ok());
        // With no rows, Bof and Eof are set together. Each move below still returns ok and leaves
        // both set, with no current record.
        QVERIFY(card.cursor.isBof() && card.cursor.isEof());
        QVERIFY(card.cursor.moveNext().ok());
        QVERIFY(card.cursor.movePrevious().ok());
        QVERIFY(card.cursor.moveLast().ok());
        QVERIFY(card.cursor.isBof() && card.cursor.isEof());
        QVERIFY(!card.cursor.hasCurrentRecord());
        // Reading a field with no current record gives null.
        QVERIFY(card.cursor.value(u"cognome").isNull());
    }

    void movesWalkTheTableInOrderAndSetTheFlagsAtTheEnds() {
        ArchiveFixture f;
        const qint64 b = f.addPatient("Bianchi");
        const qint64 c = f.addPatient("Conti");
        Card card(f.path());
        QVERIFY(card.cursor.refresh().ok());
        // refresh makes the first row current: the fixture's row with ID 1, which comes before the
        // two added patients.
        QCOMPARE(card.cursor.currentId(), 1);
        QCOMPARE(card.id.text(), QStringLiteral("1"));
        // Moving back from the first row sets Bof only and empties the bound controls. moveNext
        // from there returns to row 1.
        QVERIFY(card.cursor.movePrevious().ok());
        QVERIFY(card.cursor.isBof() && !card.cursor.isEof());
        QVERIFY(card.id.text().isEmpty());
        QVERIFY(card.cursor.moveNext().ok());
        QCOMPARE(card.cursor.currentId(), 1);
        // The second row is the first added patient, and its surname appears in the bound box.
        QVERIFY(card.cursor.moveNext().ok());
        QCOMPARE(card.surname.text(), QStringLiteral("Bianchi"));
        QCOMPARE(card.cursor.currentId(), b);
        QVERIFY(card.cursor.moveLast().ok());
        QCOMPARE(card.cursor.currentId(), c);
        // Moving past the last row sets Eof only, and movePrevious from there returns to the last
        // row.
        QVERIFY(card.cursor.moveNext().ok());
        QVERIFY(card.cursor.isEof() && !card.cursor.isBof());
        QVERIFY(card.cursor.movePrevious().ok());
        QCOMPARE(card.cursor.currentId(), c);
        QVERIFY(card.cursor.moveFirst().ok());
        QCOMPARE(card.cursor.currentId(), 1);
    }

    // The key text is matched as a number, so leading blanks and zeros still find the row. An ID
    // with no row, text that is not a number and empty text all leave no current record, shown as
    // ID 0.
    void seekFindsTheIdTextAndLeavesNoRecordWhenNoneMatches_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("found");
        QTest::newRow("plain") << "15" << qint64(15);
        QTest::newRow("three leading blanks") << "   15" << qint64(15);
        QTest::newRow("leading zero") << "01" << qint64(1);
        QTest::newRow("no such ID") << "16" << qint64(0);
        QTest::newRow("not a number") << "abc" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
    }
    void seekFindsTheIdTextAndLeavesNoRecordWhenNoneMatches() {
        QFETCH(QString, key);
        QFETCH(qint64, found);
        ArchiveFixture f;
        addWithId(f, 15, "Quindici");
        addWithId(f, 20, "Venti");
        Card card(f.path());
        // Starting from the last row shows that a failed seek also leaves that row, not just an
        // unpositioned cursor.
        QVERIFY(card.cursor.moveLast().ok());
        QVERIFY(card.cursor.setIndex(QStringLiteral("PrimaryKey")).ok());
        QVERIFY(card.cursor.seek(QStringLiteral("="), key).ok());
        QCOMPARE(card.cursor.currentId(), found);
        QCOMPARE(card.cursor.hasCurrentRecord(), found != 0);
        QCOMPARE(card.id.text(), found ? QString::number(found) : QString());
        if (!found) {
            QVERIFY(card.surname.text().isEmpty());
            // A failed seek sets neither Bof nor Eof, unlike a move past either end.
            QVERIFY(!card.cursor.isBof() && !card.cursor.isEof());
        }
    }

    void seekNeedsThePrimaryKeyIndex() {
        ArchiveFixture f;
        Card card(f.path());
        QSignalSpy errors(&card.cursor, &DataCursor::dataError);
        // Seeking without selecting PrimaryKey fails, and selecting any other index fails too.
        // Each failure emits dataError once, two in all.
        QVERIFY(!card.cursor.seek("=", "1").ok());
        QVERIFY(!card.cursor.setIndex("Cognome").ok());
        QCOMPARE(errors.count(), 2);
    }

    // Only the exact text "1" marks the reserved record. Unlike seek, no blanks or leading zeros
    // are accepted, so "01" and " 1" are ordinary IDs.
    void theReservedRecordIsMarkedByTheTextOne_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("01") << "01" << false;
        QTest::newRow("blank and 1") << " 1" << false;
        QTest::newRow("11") << "11" << false;
        QTest::newRow("empty") << "" << false;
    }
    void theReservedRecordIsMarkedByTheTextOne() {
        QFETCH(QString, text);
        QFETCH(bool, reserved);
        QCOMPARE(patients::isReservedIdText(text), reserved);
    }

    void fieldsAreReadByNameWithoutRegardToCase() {
        ArchiveFixture f;
        // The direct insert fills the surname and both dates but leaves Nome and TeleRX null.
        QVERIFY(f.sql()
                    .execute("INSERT INTO \"Pazienti\" (\"ID\", \"cognome\", \"Data RX\", \"Data "
                             "di nascita\")"
                             " VALUES (7, 'Rossi', '2004-03-12', '1990-01-03')")
                    .ok());
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        QVERIFY(cursor.setIndex("PrimaryKey").ok());
        QVERIFY(cursor.seek("=", "7").ok());
        // Field names match in any case. Date columns come back as QDate, and a null column and an
        // unknown name both give null.
        QCOMPARE(cursor.value(u"Cognome").toString(), QStringLiteral("Rossi"));
        QCOMPARE(cursor.value(u"data RX").toDate(), QDate(2004, 3, 12));
        QCOMPARE(cursor.value(u"DATA DI NASCITA").toDate(), QDate(1990, 1, 3));
        QCOMPARE(cursor.value(u"id").toLongLong(), 7);
        QVERIFY(cursor.value(u"Nome").isNull());
        QVERIFY(cursor.value(u"TeleRX").isNull());
        QVERIFY(cursor.value(u"no such field").isNull());
    }

    void anUnchangedNewRecordIsNeverInserted() {
        ArchiveFixture f;
        Card card(f.path());
        // addNew starts a record with an empty ID box. Leaving it unchanged by moveFirst, by
        // another addNew or by refresh inserts nothing, so the fixture's single row remains.
        QVERIFY(card.cursor.addNew().ok());
        QVERIFY(card.cursor.isNewRecord());
        QVERIFY(card.id.text().isEmpty());
        QVERIFY(card.cursor.moveFirst().ok());
        QVERIFY(card.cursor.addNew().ok());
        QVERIFY(card.cursor.refresh().ok());
        QCOMPARE(f.rowCount(), 1);
    }

    // CommitAndReselect: the ID box is read before the new record is written, then sought.
    void aChangedNewRecordShowsItsIdAtOnceAndIsReselectedByIt() {
        ArchiveFixture f;
        f.addPatient("Bianchi");
        Card card(f.path());
        QVERIFY(card.cursor.addNew().ok());
        // keyClicks types as a user would, while setText below changes the box from code; both
        // count as edits.
        QTest::keyClicks(&card.surname, "Verdi");
        card.name.setText(QStringLiteral("Anna"));  // set by the system: also a change
        // The first change to a new record draws its ID and shows it at once. After the fixture's
        // row 1 and the patient with ID 2 it is 3, yet the row is not inserted until the cursor
        // leaves it.
        const QString idText = card.id.text();
        QCOMPARE(idText, QStringLiteral("3"));
        QCOMPARE(f.rowCount(), 2);  // not inserted yet

        // The move writes the new row, and the seek by the shown ID text finds it again with the
        // typed surname.
        QVERIFY(card.cursor.moveNext().ok());
        QVERIFY(card.cursor.setIndex("PrimaryKey").ok());
        QVERIFY(card.cursor.seek("=", idText).ok());
        QCOMPARE(card.id.text(), idText);
        QCOMPARE(card.surname.text(), QStringLiteral("Verdi"));
        QCOMPARE(f.stored(3, "Nome").toString(), QStringLiteral("Anna"));
        QCOMPARE(f.rowCount(), 3);
    }

    void idsAreNeverReusedAfterADelete() {
        ArchiveFixture f;
        const qint64 last = f.addPatient("Ultimo");
        // The only added patient has ID 2, so this deletes the highest ID. The new record still
        // gets last + 1 rather than 2 again.
        QVERIFY(f.sql().execute("DELETE FROM \"Pazienti\" WHERE \"ID\" = 2").ok());
        Card card(f.path());
        QVERIFY(card.cursor.addNew().ok());
        card.surname.setText("Nuovo");
        QCOMPARE(card.id.text(), QString::number(last + 1));
    }

    // One row per way of leaving a record. "destroy" makes no call and leaves the write to the
    // card's destructor.
    void everyWayOfLeavingWritesThePendingChanges_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"moveNext", "movePrevious", "moveFirst", "moveLast", "seek",
                                "addNew", "refresh", "update", "close", "destroy"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }
    void everyWayOfLeavingWritesThePendingChanges() {
        QFETCH(QString, how);
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        f.addPatient("Conti");
        {
            // The block ends the Card before the stored values are checked, so the destroy case is
            // checked too.
            Card card(f.path());
            QVERIFY(card.cursor.setIndex("PrimaryKey").ok());
            QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
            // The typed text is appended to the shown surname. The notes hold a line break, to
            // show that multi-line text is stored whole.
            QTest::keyClicks(&card.surname, "ni");
            card.notes.setPlainText("Nota\nsu due righe");
            QVERIFY(card.cursor.isChanged());
            // The edits themselves write nothing until the cursor leaves the record.
            QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Bianchi"));
            // For "destroy" no branch runs and status stays default-constructed. The write then
            // happens when the card ends at the closing brace.
            Status status;
            if (how == "moveNext")
                status = card.cursor.moveNext();
            else if (how == "movePrevious")
                status = card.cursor.movePrevious();
            else if (how == "moveFirst")
                status = card.cursor.moveFirst();
            else if (how == "moveLast")
                status = card.cursor.moveLast();
            else if (how == "seek")
                status = card.cursor.seek("=", "1");
            else if (how == "addNew")
                status = card.cursor.addNew();
            else if (how == "refresh")
                status = card.cursor.refresh();
            else if (how == "update")
                status = card.cursor.update();
            else if (how == "close")
                status = card.cursor.close();
            // Every way must succeed, and except for "destroy" nothing may still be pending
            // afterwards.
            QVERIFY(status.ok());
            if (how != "destroy")
                QVERIFY(!card.cursor.isChanged());
        }
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Bianchini"));
        QCOMPARE(f.stored(id, "Diario clinico").toString(), QStringLiteral("Nota\nsu due righe"));
    }

    void refreshRereadsTheTableAndGoesToTheFirstRow() {
        ArchiveFixture f;
        Card card(f.path());
        // The patient is added behind the cursor while it sits on the last row. refresh must see
        // the new row and return to row 1.
        QVERIFY(card.cursor.moveLast().ok());
        const qint64 added = f.addPatient("Aggiunto");
        QVERIFY(card.cursor.refresh().ok());
        QCOMPARE(card.cursor.currentId(), 1);
        QVERIFY(card.cursor.moveLast().ok());
        QCOMPARE(card.cursor.currentId(), added);
    }

    void deletingTheOnlyRowLeavesAnEmptyTable() {
        ArchiveFixture f;
        Card card(f.path());
        QVERIFY(card.cursor.moveFirst().ok());
        // The fixture's single row is deleted, and no record is current afterwards.
        QVERIFY(card.cursor.deleteRecord().ok());
        QVERIFY(!card.cursor.hasCurrentRecord());
        // The card's delete command: last row, back one at the end, then the empty test.
        QVERIFY(card.cursor.moveLast().ok());
        // If moveLast on the empty table leaves Eof set, the card steps back once; Bof has to be
        // set either way.
        if (card.cursor.isEof())
            QVERIFY(card.cursor.movePrevious().ok());
        QVERIFY(card.cursor.isBof());
        QCOMPARE(f.rowCount(), 0);
    }

    void deleteRemovesTheRowAndTheNextMoveGoesOnFromIt() {
        ArchiveFixture f;
        const qint64 b = f.addPatient("Bianchi");
        const qint64 c = f.addPatient("Conti");
        Card card(f.path());
        QVERIFY(card.cursor.setIndex("PrimaryKey").ok());
        QVERIFY(card.cursor.seek("=", QString::number(b)).ok());
        card.surname.setText("Modificato");  // a pending change of a deleted record is dropped
        QVERIFY(card.cursor.deleteRecord().ok());
        // Deleting the record empties the bound controls as well.
        QVERIFY(card.surname.text().isEmpty());
        // The next move goes on from the deleted row's place, to the row that followed it.
        QVERIFY(card.cursor.moveNext().ok());
        QCOMPARE(card.cursor.currentId(), c);
        QVERIFY(f.stored(b, "ID").isNull());
        // Two rows remain: the fixture's row and the other patient.
        QCOMPARE(f.rowCount(), 2);
    }

    void notificationsTellTheReasonAndFollowEveryMove() {
        ArchiveFixture f;
        f.addPatient("Bianchi");
        Card card(f.path());
        QVERIFY(card.cursor.refresh().ok());
        // The spies are attached after refresh, so only the calls below are counted.
        QSignalSpy before(&card.cursor, &DataCursor::beforeWrite);
        QSignalSpy moved(&card.cursor, &DataCursor::afterMove);
        QVERIFY(card.cursor.moveNext().ok());
        card.surname.setText("Bianco");
        QVERIFY(card.cursor.moveFirst().ok());
        QVERIFY(card.cursor.addNew().ok());
        QVERIFY(card.cursor.close().ok());
        // beforeWrite comes once for each of moveNext, moveFirst, addNew and close, carrying the
        // action and whether there were changes; only moveFirst follows an edit. afterMove comes
        // three times, so close, reported as Unload, gives no move notification.
        QCOMPARE(before.count(), 4);
        const QList<std::pair<CursorAction, bool>> expected{{CursorAction::MoveNext, false},
                                                            {CursorAction::MoveFirst, true},
                                                            {CursorAction::AddNew, false},
                                                            {CursorAction::Unload, false}};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(before[i][0].value<CursorAction>(), expected[i].first);
            QCOMPARE(before[i][1].toBool(), expected[i].second);
        }
        QCOMPARE(moved.count(), 3);
    }

    void aDateThatCannotBeStoredKeepsTheCursorAndTheEdit() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        Card card(f.path());
        // Routing dataError to showDataError makes each message appear in the fixture's prompts.
        QObject::connect(&card.cursor, &DataCursor::dataError, &datamessages::showDataError);
        QVERIFY(card.cursor.setIndex("PrimaryKey").ok());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        card.surname.setText("Bianco");
        // The day does not exist in that month, so the move is refused. The cursor stays, the box
        // keeps the text, nothing of the record is written (not even the valid surname), and one
        // message names the text and the field.
        card.archived.setText("31 02 2004");
        const Status refused = card.cursor.moveNext();
        QVERIFY(!refused.ok());
        // isCancelledByBoundControl tells a value refused by a bound control apart from an engine
        // failure like the one in the read-only test.
        QVERIFY(datamessages::isCancelledByBoundControl(refused.error()));
        QCOMPARE(card.cursor.currentId(), id);
        QCOMPARE(card.archived.text(), QStringLiteral("31 02 2004"));
        QCOMPARE(f.prompts().messages().size(), 1);
        QVERIFY(f.prompts().messages()[0].text.startsWith("Intercettato errore dei dati:\""));
        QCOMPARE(f.prompts().messages()[0].text,
                 QStringLiteral("Intercettato errore dei dati:\"31 02 2004\" non è una data "
                                "valida per il campo \"Data RX\"."));
        QCOMPARE(f.prompts().messages()[0].title, QStringLiteral("Quarzo"));
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Bianchi"));
        // A day that exists in a leap year lets the same move go through and write both fields,
        // the date in ISO form.
        card.archived.setText("29 02 2004");
        QVERIFY(card.cursor.moveNext().ok());
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Bianco"));
        QCOMPARE(f.stored(id, "Data RX").toString(), QStringLiteral("2004-02-29"));
    }

    void datesAreStoredAsDatesAndShownInShortForm_data() {
        // The typed forms use blanks, slashes, dashes or dots, two- or four-digit years, and in
        // one row only day and month.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::newRow("blanks, two-digit year") << "3 1 90" << QDate(1990, 1, 3);
        QTest::newRow("slashes, four digits") << "12/03/2004" << QDate(2004, 3, 12);
        QTest::newRow("dashes, 2000s") << "1-2-05" << QDate(2005, 2, 1);
        QTest::newRow("dots") << "25.12.1999" << QDate(1999, 12, 25);
        QTest::newRow("day and month: this year") << "5 6" << QDate(2026, 6, 5);
    }
    void datesAreStoredAsDatesAndShownInShortForm() {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        Card card(f.path());
        QVERIFY(card.cursor.setIndex("PrimaryKey").ok());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        // The date is typed into the birth box, the move writes it, and the seek shows it again in
        // the regional short form.
        QTest::keyClicks(&card.birth, typed);
        QVERIFY(card.cursor.moveFirst().ok());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        QCOMPARE(card.birth.text(), shortDate(date));
        // Under an Italian locale the exact short form is known: day first, two digits each for
        // day and month, and a four-digit year.
        if (regionalLocale().language() == QLocale::Italian && typed == "3 1 90")
            QCOMPARE(card.birth.text(), QStringLiteral("03/01/1990"));
        // The column holds the date in ISO form, whatever was typed.
        QCOMPARE(f.stored(id, "Data di nascita").toString(), date.toString(Qt::ISODate));
        // Shown again and written back unchanged, the date stays the same date.
        card.surname.setText("Bianco");
        QVERIFY(card.cursor.moveFirst().ok());
        QCOMPARE(f.stored(id, "Data di nascita").toString(), date.toString(Qt::ISODate));
    }

    void cancelUpdateDropsThePendingChanges() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        Card card(f.path());
        QVERIFY(card.cursor.setIndex("PrimaryKey").ok());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        card.surname.setText("Altro");
        // cancelUpdate drops the pending edit and puts the stored surname back in the box, so the
        // move writes nothing.
        card.cursor.cancelUpdate();
        QVERIFY(!card.cursor.isChanged());
        QCOMPARE(card.surname.text(), QStringLiteral("Bianchi"));
        QVERIFY(card.cursor.moveFirst().ok());
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Bianchi"));
    }

    void theIdIsNeverWritten() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        Card card(f.path());
        QVERIFY(card.cursor.setIndex("PrimaryKey").ok());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        // Editing the ID box neither moves the record to ID 99 nor creates a row with that ID.
        // Other edits of the same record are still written.
        card.id.setText("99");
        card.surname.setText("Bianco");
        QVERIFY(card.cursor.moveFirst().ok());
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Bianco"));
        QVERIFY(f.stored(99, "ID").isNull());
    }

    // The card and the workspace hold the same record; each writes what it changed and, for a
    // field both changed, the later write wins.
    void twoCursorsWritingOneRecordOneAfterTheOther_data() {
        QTest::addColumn<bool>("cardFirst");
        QTest::newRow("card, then workspace") << true;
        QTest::newRow("workspace, then card") << false;
    }
    void twoCursorsWritingOneRecordOneAfterTheOther() {
        QFETCH(bool, cardFirst);
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        Card card(f.path());
        // The workspace cursor binds only the notes, so it has no surname edit to write.
        QTextEdit workspaceNotes;
        DataCursor workspace;
        workspace.setDatabaseName(f.path());
        workspace.bindNotes(&workspaceNotes, u"Diario clinico");
        // Both cursors are placed on the same record before any edit.
        for (DataCursor* c : {&card.cursor, &workspace}) {
            QVERIFY(c->setIndex("PrimaryKey").ok());
            QVERIFY(c->seek("=", QString::number(id)).ok());
        }
        card.surname.setText("Bianco");
        card.notes.setPlainText("dalla scheda");
        workspaceNotes.setPlainText("dall'area di lavoro");
        DataCursor* first = cardFirst ? &card.cursor : &workspace;
        DataCursor* second = cardFirst ? &workspace : &card.cursor;
        // Each cursor writes on moveFirst. The surname, changed only on the card, survives either
        // order, while the notes take the later writer's text.
        QVERIFY(first->moveFirst().ok());
        QVERIFY(second->moveFirst().ok());
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Bianco"));
        QCOMPARE(
            f.stored(id, "Diario clinico").toString(),
            cardFirst ? QStringLiteral("dall'area di lavoro") : QStringLiteral("dalla scheda"));
        // The archive's own integrity check must still report ok after the two writers.
        QCOMPARE(f.integrity(), QStringLiteral("ok"));
    }

    void textsAreStoredAndReadBackExactly_data() {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        // The rows cover quotes and SQL-like pieces, accented letters, emoji with joiners, lengths
        // of 30 and 50 characters ending in a non-ASCII letter, and blanks at the ends.
        QTest::newRow("quotes and apostrophes") << "D'Amico"
                                                << "\"Gianni\" 'o'"
                                                << "Via dell'Orso 3; tel. \"02\" -- DROP";
        QTest::newRow("accents") << "Nicolò Società"
                                 << "ÀÈÌÒÙ àèìòù ç"
                                 << "Piazza Duomo, Città";
        QTest::newRow("emoji") << "Rossi 😀"
                               << "👩‍⚕️ Anna"
                               << "🦷 via 🏥 n. 1";
        QTest::newRow("maximum widths")
            << QString(30, u'C') << QString(29, u'N') + QStringLiteral("ò")
            << QString(49, u'I') + QStringLiteral("é");
        QTest::newRow("blanks kept") << "  Rossi  "
                                     << " "
                                     << "a  b";
    }
    void textsAreStoredAndReadBackExactly() {
        QFETCH(QString, surname);
        QFETCH(QString, name);
        QFETCH(QString, address);
        ArchiveFixture f;
        QString idText;
        {
            Card card(f.path());
            QLineEdit addressBox;
            // The address is bound only in this test, once on the writing card and once on the
            // reading one.
            card.cursor.bindTextBox(&addressBox, u"Indirizzo");
            QVERIFY(card.cursor.addNew().ok());
            card.surname.setText(surname);
            card.name.setText(name);
            addressBox.setText(address);
            // The ID drawn on the first change is kept, so the row can be sought after the card is
            // gone.
            idText = card.id.text();
            QVERIFY(card.cursor.close().ok());
        }
        Card again(f.path());
        QLineEdit addressBox;
        again.cursor.bindTextBox(&addressBox, u"Indirizzo");
        QVERIFY(again.cursor.setIndex("PrimaryKey").ok());
        QVERIFY(again.cursor.seek("=", idText).ok());
        QCOMPARE(again.surname.text(), surname);
        QCOMPARE(again.name.text(), name);
        QCOMPARE(addressBox.text(), address);
        // Besides the boxes, the raw field value read through the cursor also matches.
        QCOMPARE(again.cursor.value(u"cognome").toString(), surname);
    }

    // A NUL in a text (from a paste) is left out of what is stored, the same on every archive:
    // the text stored is the one read back.
    void aNulInATextIsLeftOut_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");  // empty: null
        const QChar nul(u'\0');
        QTest::newRow("inside") << QStringLiteral("Ros") + nul + QStringLiteral("si")
                                << QStringLiteral("Rossi");
        QTest::newRow("first, and twice")
            << nul + QStringLiteral("Ro") + nul + nul + QStringLiteral("ssi")
            << QStringLiteral("Rossi");
        QTest::newRow("last") << QStringLiteral("Rossi") + nul << QStringLiteral("Rossi");
        QTest::newRow("nothing else") << QString(nul) << QString();
    }
    void aNulInATextIsLeftOut() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        ArchiveFixture f;
        QString idText;
        {
            Card card(f.path());
            QVERIFY(card.cursor.addNew().ok());
            card.name.setText("Anna");
            card.surname.setText(typed);
            // The notes carry the same text after a prefix, so NULs are dropped from the
            // multi-line field too.
            card.notes.setPlainText(QStringLiteral("Nota ") + typed);
            idText = card.id.text();
            QVERIFY(card.cursor.close().ok());
        }
        const qint64 id = idText.toLongLong();
        QCOMPARE(f.stored(id, "cognome").toString(), stored);
        // An empty expected text means the column is null; otherwise it holds the text without its
        // NULs.
        QCOMPARE(f.stored(id, "cognome").isNull(), stored.isEmpty());
        QCOMPARE(f.stored(id, "Diario clinico").toString(), QStringLiteral("Nota ") + stored);
        Card again(f.path());
        QVERIFY(again.cursor.setIndex("PrimaryKey").ok());
        QVERIFY(again.cursor.seek("=", idText).ok());
        // A new card reads back the same cleaned texts, and the name set beside them is kept.
        QCOMPARE(again.surname.text(), stored);
        QCOMPARE(again.notes.toPlainText(), QStringLiteral("Nota ") + stored);
        QCOMPARE(again.name.text(), QStringLiteral("Anna"));
    }

    void boxesRefuseLongerInputButShowLongerStoredTextsWhole() {
        ArchiveFixture f;
        const QString stored40(40, u'x');
        const qint64 id = f.addPatient(stored40, "Anna");
        Card card(f.path());
        // The surname and name boxes accept 30 characters at most, yet the stored surname of 40 is
        // shown whole.
        QCOMPARE(card.surname.maxLength(), 30);
        QCOMPARE(card.name.maxLength(), 30);
        QVERIFY(card.cursor.addNew().ok());
        // Typing 35 characters keeps only the first 30.
        QTest::keyClicks(&card.name, QString(35, u'n'));
        QCOMPARE(card.name.text(), QString(30, u'n'));
        QVERIFY(card.cursor.setIndex("PrimaryKey").ok());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        QCOMPARE(card.surname.text(), stored40);
        // Writing another field leaves the 40-character surname as it was, not cut to the box
        // width.
        card.name.setText("Anna Maria");
        QVERIFY(card.cursor.moveFirst().ok());
        QCOMPARE(f.stored(id, "cognome").toString(), stored40);
    }

    void aReadOnlyArchiveReportsTheFailureAndLosesNothing() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        // The SQL connection is closed before the file is made read-only.
        f.closeSql();
        ReadOnlyFile readOnly(f.path());
        if (!readOnly.ok())
            QSKIP("the archive cannot be made read-only here");
        Card card(f.path());
        QObject::connect(&card.cursor, &DataCursor::dataError, &datamessages::showDataError);
        QVERIFY(card.cursor.setIndex("PrimaryKey").ok());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        QCOMPARE(card.surname.text(), QStringLiteral("Bianchi"));
        card.surname.setText("Bianco");
        card.notes.setPlainText("appunti");
        // The write fails in the engine, which is not a refusal by a bound control. refresh and
        // close fail the same way; each failure gives one message, three in all, and the cursor
        // keeps its record, its change flag and the edits.
        const Status engineFailure = card.cursor.moveNext();
        QVERIFY(!engineFailure.ok());
        QVERIFY(!datamessages::isCancelledByBoundControl(engineFailure.error()));
        QVERIFY(!card.cursor.refresh().ok());
        QVERIFY(!card.cursor.close().ok());
        QCOMPARE(card.cursor.currentId(), id);
        QVERIFY(card.cursor.isChanged());
        QCOMPARE(card.surname.text(), QStringLiteral("Bianco"));
        QCOMPARE(card.notes.toPlainText(), QStringLiteral("appunti"));
        QCOMPARE(f.prompts().messages().size(), 3);
        QCOMPARE(f.prompts().messages()[0].text,
                 QStringLiteral("Intercettato errore dei dati:L'archivio è di sola lettura: le "
                                "modifiche non possono essere salvate."));
        // A new record cannot draw its ID, and its insertion fails the same way.
        card.cursor.cancelUpdate();
        // cancelUpdate drops the edit that could not be written, and addNew itself still succeeds.
        QVERIFY(card.cursor.addNew().ok());
        card.surname.setText("Nuovo");
        // No ID can be drawn, so the box stays empty after the change.
        QVERIFY(card.id.text().isEmpty());
        // Inserting on the move fails, and the typed surname stays in the box.
        QVERIFY(!card.cursor.moveFirst().ok());
        QCOMPARE(card.surname.text(), QStringLiteral("Nuovo"));
    }

    void theNavigatorStopsAtTheEndsAndReportsFailures() {
        ArchiveFixture f;
        const qint64 b = f.addPatient("Bianchi");
        const qint64 c = f.addPatient("Conti");
        Card card(f.path());
        // The navigator's buttons are found by object name among its children.
        RecordNavigator navigator(card.cursor);
        QObject::connect(&card.cursor, &DataCursor::dataError, &datamessages::showDataError);
        QVERIFY(card.cursor.refresh().ok());
        // QVERIFY inside the lambda returns only from the lambda, so a missing button is recorded
        // as a failure and its click is skipped.
        auto click = [&](const char* name) {
            auto* button = navigator.findChild<QToolButton*>(QString::fromLatin1(name));
            QVERIFY(button);
            button->click();
        };
        // At the first row the Previous button stays there; the navigator does not step onto Bof.
        click("navPrevious");
        QCOMPARE(card.cursor.currentId(), 1);
        click("navLast");
        QCOMPARE(card.cursor.currentId(), c);
        // At the last row the Next button stays on it rather than going to Eof.
        click("navNext");
        QCOMPARE(card.cursor.currentId(), c);
        click("navPrevious");
        QCOMPARE(card.cursor.currentId(), b);
        // An impossible date stops the move to the first row: the cursor stays on the same record
        // and one message is shown.
        card.birth.setText("32 13 2000");
        click("navFirst");
        QCOMPARE(card.cursor.currentId(), b);
        QCOMPARE(f.prompts().messages().size(), 1);
        QVERIFY(f.prompts().messages()[0].text.startsWith("Intercettato errore dei dati:"));
        // An empty date box is accepted, so the same button now reaches row 1.
        card.birth.clear();
        click("navFirst");
        QCOMPARE(card.cursor.currentId(), 1);
    }

    void aMissingArchiveReachesTheDataError() {
        // The temporary folder is empty, so the archive path in it names a file that does not
        // exist.
        QTemporaryDir folder;
        ScriptedPrompts prompts;
        // With no fixture, the prompts are installed by hand and removed at the end.
        installPrompts(&prompts);
        DataCursor cursor;
        cursor.setDatabaseName(archive::pathIn(folder.path()));
        QSignalSpy errors(&cursor, &DataCursor::dataError);
        QVERIFY(!cursor.refresh().ok());
        QVERIFY(!cursor.moveNext().ok());
        // Each failing call emits one dataError, and the first description names the missing path.
        QCOMPARE(errors.count(), 2);
        const QString described = errors[0][0].value<Error>().description;
        QVERIFY2(
            described.contains(archive::pathIn(folder.path())) && described.contains("non esiste"),
            qPrintable(described));
        // The cursor stays closed and does not create the archive file.
        QVERIFY(!cursor.isOpen());
        QVERIFY(!QFile::exists(archive::pathIn(folder.path())));
        installPrompts(nullptr);
    }
};

// Creates the application object the widgets need and runs each private slot as a test.
QTEST_MAIN(TestCursor)
#include "test_cursor.moc"
