/*
 * Exercises how a DataCursor handles records that other workstations change while it holds unsaved
 * edits. A changed field or picture is reported once as kChangedElsewhere with the typed value
 * kept on screen, and the next save writes it. A value equal to ours, or one written by this
 * program's own cursors, is not reported, and a deleted record can be saved as a new one. Other
 * workstations are simulated by a separate editor process for text fields, by direct SQL updates
 * for the TeleRX picture, and by dropping the digest table for older archives. Each test builds
 * its own ArchiveFixture, binds widgets to a cursor, seeks by PrimaryKey, and then edits.
 */
#include "ArchiveFixture.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/DataCursor.h"
#include "records/data/PictureCodec.h"
#include "records/data/PictureSurface.h"

#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextEdit>

#include <utility>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// Another workstation writes `value` into `field` of record `id` (a process of its own).
bool otherWorkstationWrites(ArchiveFixture& f, qint64 id, const QString& field,
                            const QString& value) {
    // The write runs in a separate process because writes from this program's own cursors are not
    // reported; see aFieldWrittenByThisProgramIsNoConflict.
    QProcess editor;
    editor.start(QStringLiteral(QUARZO_RECORDS_EDITOR),
                 {f.path(), QString::number(id), field, value});
    // Waits up to 30 seconds; a timeout, a crash or a nonzero exit code all give false.
    if (!editor.waitForFinished(30000))
        return false;
    return editor.exitStatus() == QProcess::NormalExit && editor.exitCode() == 0;
}

// A solid-colour picture; its pixel (0, 0) is what later checks compare against.
QImage filled(int width, int height, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Pixels that do not compress: two of these of one size are stored in the same number of bytes.
QImage noise(int width, int height, quint32 seed) {
    // The generator is seeded, so one seed always gives the same pixels: the tests build noise(8,
    // 6, 2) twice and compare the results for equality.
    QImage picture(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        random.fillRange(reinterpret_cast<quint32*>(picture.scanLine(y)), width);
    return picture;
}

// Another workstation stores `picture` (encoded) in record `id`, straight into the table.
Status storePicture(ArchiveFixture& f, qint64 id, const QByteArray& picture) {
    // The blob is written through the fixture's own connection, bypassing any DataCursor and its
    // picture handling.
    TestStatement store;
    // A failed prepare is returned at once, with nothing bound or run.
    if (Status s =
            store.prepare(f.sql(), "UPDATE \"Pazienti\" SET \"TeleRX\" = ?1 WHERE \"ID\" = ?2");
        !s)
        return s;
    store.bindBlob(1, picture);
    store.bind(2, id);
    return store.run();
}

// Makes the archive one of those made before the pictures' digests were kept beside it.
Status forgetDigests(ArchiveFixture& f) {
    // On the server, CASCADE drops the function together with the triggers that depend on it;
    // otherwise the three triggers are dropped by name before their table.
    return f.sql().execute(
        f.onServer() ? QStringLiteral("DROP FUNCTION IF EXISTS \"ImpronteTeleRX_segue\"() "
                                      "CASCADE; DROP TABLE IF EXISTS \"ImpronteTeleRX\";")
                     : QStringLiteral("DROP TRIGGER IF EXISTS \"ImpronteTeleRX_inserimento\"; "
                                      "DROP TRIGGER IF EXISTS \"ImpronteTeleRX_modifica\"; "
                                      "DROP TRIGGER IF EXISTS \"ImpronteTeleRX_eliminazione\"; "
                                      "DROP TABLE IF EXISTS \"ImpronteTeleRX\";"));
}

// This program stores a picture into a record through a cursor of its own.
Status storeThroughCursor(ArchiveFixture& f, qint64 id, const QImage& picture) {
    // The picture is bound before the seek, so the seek fills the surface from the record.
    PictureSurface surface;
    DataCursor cursor;
    cursor.setDatabaseName(f.path());
    cursor.bindPicture(&surface, u"TeleRX");
    if (Status s = cursor.setIndex("PrimaryKey"); !s)
        return s;
    if (Status s = cursor.seek("=", QString::number(id)); !s)
        return s;
    // The new picture becomes the cursor's pending change; close() is what writes it, and its
    // status is the result.
    surface.setPicture(picture);
    return cursor.close();
}

// One workstation's patient card: four line edits and a notes editor, each bound to a column of
// the same cursor, with the PrimaryKey index set so seek("=", id) finds a record by ID. The status
// of setIndex is not checked here.
struct Card {
    explicit Card(const QString& path) {
        cursor.setDatabaseName(path);
        cursor.bindTextBox(&surname, u"cognome");
        cursor.bindTextBox(&name, u"Nome");
        cursor.bindTextBox(&address, u"Indirizzo");
        cursor.bindTextBox(&birth, u"Data di nascita");
        cursor.bindNotes(&notes, u"Diario clinico");
        cursor.setIndex(QStringLiteral("PrimaryKey"));
    }
    // The widgets are declared before the cursor, so the cursor is destroyed first and the bound
    // widgets outlive it.
    QLineEdit surname, name, address, birth;
    QTextEdit notes;
    DataCursor cursor;
};

}  // namespace

// Several workstations on one archive.
class TestWorkstations : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { QUARZO_REQUIRE_BACKEND(); }

    // Each seek rereads the record, so the second seek shows what the other process wrote.
    void aRecordWrittenElsewhereIsSeenAtTheNextSeekAndSearch() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        Card card(f.path());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        QCOMPARE(card.surname.text(), QStringLiteral("Rossi"));
        QVERIFY(otherWorkstationWrites(f, id, "cognome", "Rossini"));
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        QCOMPARE(card.surname.text(), QStringLiteral("Rossini"));
        // The search is given the lowercase "rossin" and must still find "Rossini" after refresh.
        card.cursor.setRecordSource(patientsearch::surnameContains("rossin"));
        QVERIFY(card.cursor.refresh().ok());
        QCOMPARE(card.cursor.currentId(), id);
    }

    // Our edit (Nome) and theirs (Indirizzo) touch different columns, so update writes only Nome
    // without a report.
    void differentFieldsOfOneRecordAreBothKept() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        Card card(f.path());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        card.name.setText("Marco");
        QVERIFY(otherWorkstationWrites(f, id, "Indirizzo", "Via Roma 1"));
        QSignalSpy errors(&card.cursor, &DataCursor::dataError);
        QVERIFY(card.cursor.update().ok());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(f.stored(id, "Nome").toString(), QStringLiteral("Marco"));
        QCOMPARE(f.stored(id, "Indirizzo").toString(), QStringLiteral("Via Roma 1"));
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Rossi"));
        // After the save, the address box shows the other workstation's value, so update reread
        // the record.
        QCOMPARE(card.address.text(), QStringLiteral("Via Roma 1"));
    }

    void aFieldChangedElsewhereIsReportedAndTheTypedValueKept_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("ours");
        QTest::newRow("surname") << "cognome"
                                 << "Rossini"
                                 << "Russo";
        QTest::newRow("address") << "Indirizzo"
                                 << "Via Roma 1"
                                 << "Piazza Dante 3";
        // The date is typed day first: "3/1/1990" is 3 January 1990, stored as "1990-01-03" (see
        // the date row of aStoredValueEqualToTheOneWrittenIsNoConflict).
        QTest::newRow("date") << "Data di nascita"
                              << "3/1/1990"
                              << "4/2/1991";
        // The other workstation empties Nome ("Mario" becomes "") while this one types "Marco".
        QTest::newRow("emptied elsewhere") << "Nome"
                                           << ""
                                           << "Marco";
    }
    void aFieldChangedElsewhereIsReportedAndTheTypedValueKept() {
        QFETCH(QString, field);
        QFETCH(QString, theirs);
        QFETCH(QString, ours);
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        Card card(f.path());
        // Picks the box bound to the row's column; any column other than the first three gets the
        // birth-date box.
        QLineEdit* box = field == "cognome"     ? &card.surname
                         : field == "Nome"      ? &card.name
                         : field == "Indirizzo" ? &card.address
                                                : &card.birth;
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        // The stored value is compared before and after the other write, so each row tests a real
        // change rather than a write of the same value.
        const QVariant before = f.stored(id, field);
        QVERIFY(otherWorkstationWrites(f, id, field, theirs));
        const QVariant written = f.stored(id, field);
        QVERIFY(written != before);

        box->setText(ours);
        QSignalSpy errors(&card.cursor, &DataCursor::dataError);
        // moveFirst first tries to write the pending edit; the conflict stops both the write and
        // the move, and dataError fires once.
        const Status first = card.cursor.moveFirst();
        QVERIFY(!first.ok());
        QCOMPARE(first.error().number, dberrors::kChangedElsewhere);
        QCOMPARE(errors.count(), 1);
        const QString message = first.error().description;
        // The message names the column in double quotes.
        QVERIFY2(message.contains(QStringLiteral("\"%1\"").arg(field)) &&
                     message.contains("un'altra postazione"),
                 qPrintable(message));
        // Nothing written, nothing lost: the other value stays stored, ours on screen.
        QCOMPARE(f.stored(id, field), written);
        QCOMPARE(box->text(), ours);
        QCOMPARE(card.cursor.currentId(), id);
        QVERIFY(card.cursor.isChanged());

        // Told, the user saves again: now the typed value replaces the other one.
        QVERIFY(card.cursor.update().ok());
        // The second save is not reported again: the count stays at 1.
        QCOMPARE(errors.count(), 1);
        // The typed value is checked only as different and non-null, because the date row stores
        // it in another form than the one typed.
        QVERIFY(f.stored(id, field) != written);
        QVERIFY(!f.stored(id, field).isNull());
        // Only the edited column is written: cognome changes only in the surname row.
        QCOMPARE(f.stored(id, "cognome").toString(),
                 field == "cognome" ? ours : QStringLiteral("Rossi"));
    }

    // The card and the workspace of one workstation are no other workstation: a field that one
    // of them wrote is written over by the other without a message.
    void aFieldWrittenByThisProgramIsNoConflict() {
        // The card and the workspace are two cursors in this process; the workspace overwrites the
        // card's write with no report.
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        Card card(f.path());
        Card workspace(f.path());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        QVERIFY(workspace.cursor.seek("=", QString::number(id)).ok());
        card.surname.setText("Russo");
        QVERIFY(card.cursor.update().ok());
        workspace.surname.setText("Rossetti");
        QSignalSpy errors(&workspace.cursor, &DataCursor::dataError);
        QVERIFY(workspace.cursor.update().ok());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Rossetti"));
        // Then another workstation writes it: that one is reported.
        QVERIFY(otherWorkstationWrites(f, id, "cognome", "Verdi"));
        card.surname.setText("Neri");
        // update returns the conflict itself, and the stored value from the other process stays in
        // place.
        QCOMPARE(card.cursor.update().error().number, dberrors::kChangedElsewhere);
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Verdi"));
    }

    // The other picture (8x6) and ours (9x7) differ in size, so a size check tells which one is
    // stored.
    void aPictureChangedElsewhereIsReported() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        PictureSurface surface;
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        cursor.bindPicture(&surface, u"TeleRX");
        QVERIFY(cursor.setIndex("PrimaryKey").ok());
        QVERIFY(cursor.seek("=", QString::number(id)).ok());
        QImage theirs(8, 6, QImage::Format_RGB32);
        theirs.fill(Qt::red);
        TestStatement store;
        // Here the encoded bytes are bound with bind rather than bindBlob, and only the status of
        // run is checked.
        store.prepare(f.sql(), "UPDATE \"Pazienti\" SET \"TeleRX\" = ?1 WHERE \"ID\" = ?2");
        store.bind(1, picturecodec::encode(theirs));
        store.bind(2, id);
        QVERIFY(store.run().ok());
        QImage ours(9, 7, QImage::Format_RGB32);
        ours.fill(Qt::blue);
        surface.setPicture(ours);
        const Status first = cursor.moveFirst();
        QVERIFY(!first.ok());
        QVERIFY(first.error().description.contains("\"TeleRX\""));
        // After the refused move, the stored picture is still theirs.
        QCOMPARE(picturecodec::decode(f.stored(id, "TeleRX").toByteArray()).size(), theirs.size());
        // The second attempt is not refused again and writes our picture.
        QVERIFY(cursor.moveFirst().ok());
        QCOMPARE(picturecodec::decode(f.stored(id, "TeleRX").toByteArray()).size(), ours.size());
    }

    // The picture this workstation looked at is the one its write replaces: another
    // workstation's picture put there since is reported, even when it has the same size.
    void aPictureReplacedAfterItWasShownIsReported_data() {
        // elsewhere selects what the other side does; reported is whether moveFirst must refuse.
        // The "read again" row reads the stored value through cursor.value between the change and
        // the save, and must still be reported.
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<bool>("reported");
        QTest::newRow("picture of the same size") << "same size" << true;
        QTest::newRow("same size, stored one read while ours waits")
            << "same size, read again" << true;
        QTest::newRow("picture of another size") << "other size" << true;
        QTest::newRow("another field") << "address" << false;
        QTest::newRow("nothing") << "" << false;
    }
    void aPictureReplacedAfterItWasShownIsReported() {
        QFETCH(QString, elsewhere);
        QFETCH(bool, reported);
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        // Two noise pictures with different seeds: the checks below prove their encodings have the
        // same length but different bytes, so only a comparison of content can detect the swap.
        const QImage shownPicture = noise(8, 6, 1);
        const QByteArray shown = picturecodec::encode(shownPicture);
        const QByteArray sameSize = picturecodec::encode(noise(8, 6, 2));
        QCOMPARE(sameSize.size(), shown.size());
        QVERIFY(sameSize != shown);
        QVERIFY(storePicture(f, id, shown).ok());

        PictureSurface surface;
        QLineEdit address;
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        cursor.bindPicture(&surface, u"TeleRX");
        cursor.bindTextBox(&address, u"Indirizzo");
        QVERIFY(cursor.setIndex("PrimaryKey").ok());
        QVERIFY(cursor.seek("=", QString::number(id)).ok());
        // The seek loaded exactly the stored picture into the surface.
        QCOMPARE(surface.picture(), shownPicture);

        // In the "address" and "nothing" rows, theirs stays equal to shown and nothing is stored.
        QByteArray theirs = shown;
        if (elsewhere.startsWith("same size"))
            theirs = sameSize;
        else if (elsewhere == "other size")
            theirs = picturecodec::encode(filled(9, 7, Qt::red));
        if (theirs != shown)
            QVERIFY(storePicture(f, id, theirs).ok());
        if (elsewhere == "address")
            QVERIFY(otherWorkstationWrites(f, id, "Indirizzo", "Via Roma 1"));

        surface.setPicture(filled(8, 6, Qt::blue));
        if (elsewhere.endsWith("read again"))
            QCOMPARE(cursor.value(u"TeleRX").toByteArray(), theirs);
        QSignalSpy errors(&cursor, &DataCursor::dataError);
        const Status moved = cursor.moveFirst();
        // The move succeeds exactly when no conflict is expected.
        QCOMPARE(moved.ok(), !reported);
        if (reported) {
            QCOMPARE(moved.error().number, dberrors::kChangedElsewhere);
            QVERIFY2(moved.error().description.contains("\"TeleRX\""),
                     qPrintable(moved.error().description));
            QCOMPARE(f.stored(id, "TeleRX").toByteArray(), theirs);
            // After the refusal, the surface still shows our blue picture.
            QCOMPARE(surface.picture().pixelColor(0, 0), QColor(Qt::blue));
            // Told, the user saves again: now this picture replaces the other one.
            QVERIFY(cursor.update().ok());
        }
        // There is exactly one report in the conflicting rows and none in the others.
        QCOMPARE(errors.count(), reported ? 1 : 0);
        const QImage stored = picturecodec::decode(f.stored(id, "TeleRX").toByteArray());
        // Every row ends with our blue picture stored: written by moveFirst when there is no
        // conflict, and by the later update otherwise.
        QCOMPARE(stored.pixelColor(0, 0), QColor(Qt::blue));
        // Our picture write leaves the address changed by the other process as it is.
        if (elsewhere == "address")
            QCOMPARE(f.stored(id, "Indirizzo").toString(), QStringLiteral("Via Roma 1"));
    }

    // A workstation that never showed a record's picture and stores a new one replaces only the
    // picture that was there when it read the record: another workstation's picture of the same
    // size put there since is reported, whoever wrote the first one and however old the archive.
    void aPictureReplacedElsewhereIsReportedThoughThisOneNeverShowedIt_data() {
        // How the first picture got there: through a cursor of this program, by a direct SQL
        // update, or by a direct update on an archive whose digests were then dropped.
        QTest::addColumn<QString>("first");
        QTest::newRow("stored by this program") << "this program";
        QTest::newRow("stored by another program") << "another program";
        QTest::newRow("archive made before digests were kept") << "older archive";
    }
    void aPictureReplacedElsewhereIsReportedThoughThisOneNeverShowedIt() {
        QFETCH(QString, first);
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        const QByteArray theirs = picturecodec::encode(noise(8, 6, 2));
        if (first == "this program") {
            QVERIFY(storeThroughCursor(f, id, noise(8, 6, 1)).ok());
        } else {
            QVERIFY(storePicture(f, id, picturecodec::encode(noise(8, 6, 1))).ok());
            if (first == "older archive")
                QVERIFY(forgetDigests(f).ok());
        }
        const QByteArray before = f.stored(id, "TeleRX").toByteArray();
        // The replacement must encode to the same number of bytes as the first picture, so its
        // size cannot reveal the change.
        QCOMPARE(theirs.size(), before.size());

        Card card(f.path());
        PictureSurface surface;
        // The picture is bound after the Card constructor has set the index, but before the seek.
        card.cursor.bindPicture(&surface, u"TeleRX");
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        QVERIFY(storePicture(f, id, theirs).ok());  // never shown here
        // Our blue picture is the pending change that moveFirst tries to write.
        surface.setPicture(filled(8, 6, Qt::blue));
        QSignalSpy errors(&card.cursor, &DataCursor::dataError);
        const Status moved = card.cursor.moveFirst();
        QVERIFY(!moved.ok());
        QCOMPARE(moved.error().number, dberrors::kChangedElsewhere);
        QVERIFY2(moved.error().description.contains("\"TeleRX\""),
                 qPrintable(moved.error().description));
        // The refused move left theirs stored, and our picture still on screen.
        QCOMPARE(f.stored(id, "TeleRX").toByteArray(), theirs);
        QCOMPARE(surface.picture().pixelColor(0, 0), QColor(Qt::blue));
        // Told, the user saves again: now this picture replaces the other one.
        QVERIFY(card.cursor.update().ok());
        // The second save writes blue without a second report.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(picturecodec::decode(f.stored(id, "TeleRX").toByteArray()).pixelColor(0, 0),
                 QColor(Qt::blue));
    }

    // Another workstation wrote the very value this one is writing: nothing is lost by writing
    // it, so there is nothing to report, for a field as for the picture.
    void aStoredValueEqualToTheOneWrittenIsNoConflict_data() {
        // value is what both sides write; stored is how it reads back from the archive. The
        // picture row leaves both empty and uses noise(8, 6, 2) instead.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("surname") << "cognome"
                                 << "Russo"
                                 << "Russo";
        QTest::newRow("date") << "Data di nascita"
                              << "3/1/1990"
                              << "1990-01-03";
        QTest::newRow("picture") << "TeleRX" << QString() << QString();
    }
    void aStoredValueEqualToTheOneWrittenIsNoConflict() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        // Every row starts with a picture stored, so the seek has one to load.
        QVERIFY(storePicture(f, id, picturecodec::encode(noise(8, 6, 1))).ok());
        Card card(f.path());
        PictureSurface surface;
        card.cursor.bindPicture(&surface, u"TeleRX");
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        QVERIFY(!surface.picture().isNull());
        // Both write the same value; the other workstation first.
        if (field == "TeleRX") {
            QVERIFY(storePicture(f, id, picturecodec::encode(noise(8, 6, 2))).ok());
            surface.setPicture(noise(8, 6, 2));
        } else {
            QVERIFY(otherWorkstationWrites(f, id, field, value));
            (field == "cognome" ? card.surname : card.birth).setText(value);
        }
        // A real change to Nome gives moveFirst something to write besides the value equal on both
        // sides.
        card.name.setText("Marco");
        QSignalSpy errors(&card.cursor, &DataCursor::dataError);
        // The move succeeds with no report, and both Nome and the shared value end up stored.
        QVERIFY(card.cursor.moveFirst().ok());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(f.stored(id, "Nome").toString(), QStringLiteral("Marco"));
        if (field == "TeleRX")
            QCOMPARE(picturecodec::decode(f.stored(id, "TeleRX").toByteArray()), noise(8, 6, 2));
        else
            QCOMPARE(f.stored(id, field).toString(), stored);
    }

    // Several fields changed elsewhere: one message names them all with the values they hold
    // now, and the next save writes them all.
    void severalFieldsChangedElsewhereAreReportedInOneMessage() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        Card card(f.path());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        QVERIFY(otherWorkstationWrites(f, id, "cognome", "Verdi"));
        QVERIFY(otherWorkstationWrites(f, id, "Nome", "Luigi"));
        QVERIFY(otherWorkstationWrites(f, id, "Indirizzo", "Via Roma 1"));
        card.surname.setText("Russo");
        card.name.setText("Marco");
        card.address.setText("Piazza Dante 3");
        QSignalSpy errors(&card.cursor, &DataCursor::dataError);
        const Status first = card.cursor.moveFirst();
        QVERIFY(!first.ok());
        QCOMPARE(first.error().number, dberrors::kChangedElsewhere);
        QCOMPARE(errors.count(), 1);
        const QString message = first.error().description;
        for (const char* named :
             {"\"cognome\" (ora contiene \"Verdi\")", "\"Nome\" (ora contiene \"Luigi\")",
              "\"Indirizzo\" (ora contiene \"Via Roma 1\")"})
            QVERIFY2(message.contains(QString::fromUtf8(named)), qPrintable(message));
        QVERIFY2(message.startsWith("I campi ") && message.contains("un'altra postazione"),
                 qPrintable(message));
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Verdi"));

        QVERIFY(card.cursor.update().ok());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Russo"));
        QCOMPARE(f.stored(id, "Nome").toString(), QStringLiteral("Marco"));
        QCOMPARE(f.stored(id, "Indirizzo").toString(), QStringLiteral("Piazza Dante 3"));
    }

    // A record deleted elsewhere while this workstation edits it: the user is asked whether to
    // keep what is on screen as a new record. Yes stores the values shown, the typed ones and
    // the picture on screen as a new record, shows it with its ID and lets the move go on; No
    // keeps everything pending on screen and the cursor where it was.
    void aRecordDeletedElsewhereCanBeSavedAsANewRecord_data() {
        // answers holds one Y or N for each question asked, in order.
        QTest::addColumn<QString>("answers");  // to the question, at each attempt
        QTest::addColumn<QString>("how");      // the move that writes
        // "stored" reads the picture from the surface after the seek, while "unseen" never does;
        // the expected outcomes show that only a picture read from the surface counts as on
        // screen.
        QTest::addColumn<QString>("picture");  // on screen: a new one, the stored one, none seen
        QTest::newRow("yes, then the move goes on") << "Y"
                                                    << "first"
                                                    << "new";
        QTest::newRow("yes, saved in place") << "Y"
                                             << "update"
                                             << "new";
        QTest::newRow("yes, the stored picture shown") << "Y"
                                                       << "first"
                                                       << "stored";
        QTest::newRow("yes, the stored picture never shown") << "Y"
                                                             << "first"
                                                             << "unseen";
        QTest::newRow("no: everything stays, the move is cancelled") << "N"
                                                                     << "first"
                                                                     << "new";
        QTest::newRow("no, then yes at the next save") << "NY"
                                                       << "first"
                                                       << "new";
    }
    void aRecordDeletedElsewhereCanBeSavedAsANewRecord() {
        QFETCH(QString, answers);
        QFETCH(QString, how);
        QFETCH(QString, picture);
        ArchiveFixture f;
        // last is the highest ID before the test; a record saved as new must get an ID above it.
        const qint64 id = f.addPatient("Bianchi", "Anna");
        const qint64 last = f.addPatient("Conti", "Luca");
        // The address is set directly, so it is a value shown on screen but never typed, and it
        // must still reach the new record.
        QVERIFY(f.sql()
                    .execute(QStringLiteral("UPDATE \"Pazienti\" SET \"Indirizzo\" = 'Via "
                                            "Po 2' WHERE \"ID\" = %1")
                                 .arg(id))
                    .ok());
        const QImage storedPicture = noise(8, 6, 1);
        QVERIFY(storePicture(f, id, picturecodec::encode(storedPicture)).ok());
        Card card(f.path());
        QLineEdit idBox;
        // The ID column is bound to a box, so the new record's ID can be checked on screen after
        // an update.
        card.cursor.bindTextBox(&idBox, u"ID");
        PictureSurface surface;
        card.cursor.bindPicture(&surface, u"TeleRX");
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        if (picture == "stored")
            QCOMPARE(surface.picture(), storedPicture);
        // The typed name makes the record pending, so the next write meets the deleted row.
        card.name.setText("Anna Maria");
        const QImage newPicture = filled(5, 4, Qt::green);
        if (picture == "new")
            surface.setPicture(newPicture);
        // The record is deleted through the fixture's connection after the seek and the edits.
        QVERIFY(f.sql()
                    .execute(QStringLiteral("DELETE FROM \"Pazienti\" WHERE \"ID\" = %1").arg(id))
                    .ok());

        QSignalSpy errors(&card.cursor, &DataCursor::dataError);
        // The answers are queued before any attempt; each question takes the next one.
        for (const QChar answer : answers)
            f.prompts().answerNext(answer == u'Y' ? Answer::Yes : Answer::No);
        // Both "update" and moveFirst must first write the pending record.
        const auto attempt = [&] {
            return how == "update" ? card.cursor.update() : card.cursor.moveFirst();
        };
        Status moved = attempt();
        // Exactly one question is asked at the first attempt, whatever the answer.
        QCOMPARE(f.prompts().messages().size(), 1);
        const MessageRequest& asked = f.prompts().messages()[0];
        QCOMPARE(asked.title, QStringLiteral("Quarzo"));
        QCOMPARE(asked.icon, MessageIcon::Question);
        QCOMPARE(asked.buttons, MessageButtons::YesNo);
        // The question names the ID with the stored surname and the typed name, so the values on
        // screen are used.
        QVERIFY2(asked.text.contains(QStringLiteral("ID n. %1 (Bianchi Anna Maria)").arg(id)) &&
                     asked.text.contains("eliminato da un'altra postazione") &&
                     asked.text.contains("nuovo record"),
                 qPrintable(asked.text));
        // The picture is named when there is one on screen to keep.
        QVERIFY2(asked.text.contains(picture == "unseen" ? "Salvare i dati sullo schermo"
                                                         : "Salvare i dati e l'immagine sullo"),
                 qPrintable(asked.text));
        // No refuses the write with kRecordDeleted and one dataError; the cursor, the edits and
        // the picture stay as they were, and no row is added. The "NY" row then tries again and
        // gets a second question.
        if (answers.startsWith(u'N')) {
            QVERIFY(!moved.ok());
            QCOMPARE(moved.error().number, dberrors::kRecordDeleted);
            QCOMPARE(errors.count(), 1);
            QCOMPARE(card.cursor.currentId(), id);
            QVERIFY(card.cursor.isChanged());
            QCOMPARE(card.name.text(), QStringLiteral("Anna Maria"));
            QCOMPARE(card.surname.text(), QStringLiteral("Bianchi"));
            QCOMPARE(surface.picture(), newPicture);
            QCOMPARE(f.rowCount(), 2);
            if (answers.size() == 1)
                return;
            moved = attempt();
            QCOMPARE(f.prompts().messages().size(), 2);
        }
        QVERIFY(moved.ok());
        QCOMPARE(f.rowCount(), 3);
        // The new record is taken as the highest ID now stored.
        const qint64 added = f.sql()
                                 .query("SELECT max(\"ID\") FROM \"Pazienti\"", {})
                                 .value()
                                 .at(0)
                                 .at(0)
                                 .toLongLong();
        // An ID above last shows that a fresh ID was assigned instead of the deleted one being
        // reused.
        QVERIFY(added > last);
        QCOMPARE(f.stored(added, "cognome").toString(), QStringLiteral("Bianchi"));
        QCOMPARE(f.stored(added, "Nome").toString(), QStringLiteral("Anna Maria"));
        // The shown but untyped address is carried into the new record.
        QCOMPARE(f.stored(added, "Indirizzo").toString(), QStringLiteral("Via Po 2"));
        // The new record gets our green picture, the stored picture that was read from the
        // surface, or no picture when it was never seen.
        const QByteArray kept = f.stored(added, "TeleRX").toByteArray();
        if (picture == "new")
            QCOMPARE(picturecodec::decode(kept).pixelColor(0, 0), QColor(Qt::green));
        else if (picture == "stored")
            QCOMPARE(picturecodec::decode(kept), storedPicture);
        else
            QVERIFY(kept.isEmpty());
        // Nothing is pending after a successful save.
        QVERIFY(!card.cursor.isChanged());
        // An update stays on the new record and shows its ID in the box; moveFirst saves and then
        // moves on.
        if (how == "update") {
            QCOMPARE(card.cursor.currentId(), added);
            QCOMPARE(idBox.text(), QString::number(added));
            QCOMPARE(card.name.text(), QStringLiteral("Anna Maria"));
        } else {
            QCOMPARE(card.cursor.currentId(), 1);  // the move went on to the first record
        }
    }

    // The card and the workspace of one workstation both write the picture of a record: no
    // message, the last one is kept.
    void aPictureWrittenByThisProgramIsNoConflict() {
        // Two cursors in this program, each with its own surface, both seek the same record.
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        QVERIFY(storePicture(f, id, picturecodec::encode(noise(8, 6, 1))).ok());
        PictureSurface one, two;
        DataCursor first, second;
        // A failed QVERIFY inside the loop returns from the whole test.
        for (auto [cursor, surface] : {std::pair{&first, &one}, std::pair{&second, &two}}) {
            cursor->setDatabaseName(f.path());
            cursor->bindPicture(surface, u"TeleRX");
            QVERIFY(cursor->setIndex("PrimaryKey").ok());
            QVERIFY(cursor->seek("=", QString::number(id)).ok());
            // Each seek loaded the stored picture into its surface.
            QVERIFY(!surface->picture().isNull());
        }
        // The same size as the one before: only the digest tells them apart.
        one.setPicture(noise(8, 6, 2));
        QVERIFY(first.update().ok());
        two.setPicture(noise(8, 6, 3));
        QSignalSpy errors(&second, &DataCursor::dataError);
        // The second cursor overwrites the first cursor's picture with no report, because the
        // first was written by this program.
        QVERIFY(second.update().ok());
        QCOMPARE(errors.count(), 0);
        // The last picture written, seed 3, is the one stored.
        QCOMPARE(picturecodec::decode(f.stored(id, "TeleRX").toByteArray()), noise(8, 6, 3));
    }
};

QTEST_MAIN(TestWorkstations)
#include "test_workstations.moc"
