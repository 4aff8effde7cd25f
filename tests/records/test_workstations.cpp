#include "ArchiveFixture.h"

#include "records/data/ArchiveConnection.h"
#include "records/data/DataCursor.h"
#include "records/data/PictureCodec.h"
#include "records/data/PictureSurface.h"

#include <QLineEdit>
#include <QProcess>
#include <QTextEdit>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// Another workstation writes `value` into `field` of record `id` (a process of its own).
bool otherWorkstationWrites(ArchiveFixture& f, qint64 id, const QString& field,
                            const QString& value) {
    QProcess editor;
    editor.start(QStringLiteral(QUARZO_RECORDS_EDITOR),
                 {f.path(), QString::number(id), field, value});
    if (!editor.waitForFinished(30000))
        return false;
    return editor.exitStatus() == QProcess::NormalExit && editor.exitCode() == 0;
}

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

    void aRecordWrittenElsewhereIsSeenAtTheNextSeekAndSearch() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        Card card(f.path());
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        QCOMPARE(card.surname.text(), QStringLiteral("Rossi"));
        QVERIFY(otherWorkstationWrites(f, id, "cognome", "Rossini"));
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        QCOMPARE(card.surname.text(), QStringLiteral("Rossini"));
        card.cursor.setRecordSource(patientsearch::surnameContains("rossin"));
        QVERIFY(card.cursor.refresh().ok());
        QCOMPARE(card.cursor.currentId(), id);
    }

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
        QTest::newRow("date") << "Data di nascita"
                              << "3/1/1990"
                              << "4/2/1991";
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
        QLineEdit* box = field == "cognome"     ? &card.surname
                         : field == "Nome"      ? &card.name
                         : field == "Indirizzo" ? &card.address
                                                : &card.birth;
        QVERIFY(card.cursor.seek("=", QString::number(id)).ok());
        const QVariant before = f.stored(id, field);
        QVERIFY(otherWorkstationWrites(f, id, field, theirs));
        const QVariant written = f.stored(id, field);
        QVERIFY(written != before);

        box->setText(ours);
        QSignalSpy errors(&card.cursor, &DataCursor::dataError);
        const Status first = card.cursor.moveFirst();
        QVERIFY(!first.ok());
        QCOMPARE(first.error().number, dberrors::kChangedElsewhere);
        QCOMPARE(errors.count(), 1);
        const QString message = first.error().description;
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
        QCOMPARE(errors.count(), 1);
        QVERIFY(f.stored(id, field) != written);
        QVERIFY(!f.stored(id, field).isNull());
        QCOMPARE(f.stored(id, "cognome").toString(),
                 field == "cognome" ? ours : QStringLiteral("Rossi"));
    }

    // The card and the workspace of one workstation are no other workstation: a field that one
    // of them wrote is written over by the other without a message.
    void aFieldWrittenByThisProgramIsNoConflict() {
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
        QCOMPARE(card.cursor.update().error().number, dberrors::kChangedElsewhere);
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Verdi"));
    }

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
        QCOMPARE(picturecodec::decode(f.stored(id, "TeleRX").toByteArray()).size(), theirs.size());
        QVERIFY(cursor.moveFirst().ok());
        QCOMPARE(picturecodec::decode(f.stored(id, "TeleRX").toByteArray()).size(), ours.size());
    }
};

QTEST_MAIN(TestWorkstations)
#include "test_workstations.moc"
