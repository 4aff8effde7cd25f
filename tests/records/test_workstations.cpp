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
    QProcess editor;
    editor.start(QStringLiteral(QUARZO_RECORDS_EDITOR),
                 {f.path(), QString::number(id), field, value});
    if (!editor.waitForFinished(30000))
        return false;
    return editor.exitStatus() == QProcess::NormalExit && editor.exitCode() == 0;
}

QImage filled(int width, int height, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Pixels that do not compress: two of these of one size are stored in the same number of bytes.
QImage noise(int width, int height, quint32 seed) {
    QImage picture(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        random.fillRange(reinterpret_cast<quint32*>(picture.scanLine(y)), width);
    return picture;
}

// Another workstation stores `picture` (encoded) in record `id`, straight into the table.
Status storePicture(ArchiveFixture& f, qint64 id, const QByteArray& picture) {
    TestStatement store;
    if (Status s =
            store.prepare(f.sql(), "UPDATE \"Pazienti\" SET \"TeleRX\" = ?1 WHERE \"ID\" = ?2");
        !s)
        return s;
    store.bindBlob(1, picture);
    store.bind(2, id);
    return store.run();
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

    // The picture this workstation looked at is the one its write replaces: another
    // workstation's picture put there since is reported, even when it has the same size.
    void aPictureReplacedAfterItWasShownIsReported_data() {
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
        QCOMPARE(surface.picture(), shownPicture);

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
        QCOMPARE(moved.ok(), !reported);
        if (reported) {
            QCOMPARE(moved.error().number, dberrors::kChangedElsewhere);
            QVERIFY2(moved.error().description.contains("\"TeleRX\""),
                     qPrintable(moved.error().description));
            QCOMPARE(f.stored(id, "TeleRX").toByteArray(), theirs);
            QCOMPARE(surface.picture().pixelColor(0, 0), QColor(Qt::blue));
            // Told, the user saves again: now this picture replaces the other one.
            QVERIFY(cursor.update().ok());
        }
        QCOMPARE(errors.count(), reported ? 1 : 0);
        const QImage stored = picturecodec::decode(f.stored(id, "TeleRX").toByteArray());
        QCOMPARE(stored.pixelColor(0, 0), QColor(Qt::blue));
        if (elsewhere == "address")
            QCOMPARE(f.stored(id, "Indirizzo").toString(), QStringLiteral("Via Roma 1"));
    }

    // The card and the workspace of one workstation both write the picture of a record: no
    // message, the last one is kept.
    void aPictureWrittenByThisProgramIsNoConflict() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Rossi", "Mario");
        QVERIFY(storePicture(f, id, picturecodec::encode(noise(8, 6, 1))).ok());
        PictureSurface one, two;
        DataCursor first, second;
        for (auto [cursor, surface] : {std::pair{&first, &one}, std::pair{&second, &two}}) {
            cursor->setDatabaseName(f.path());
            cursor->bindPicture(surface, u"TeleRX");
            QVERIFY(cursor->setIndex("PrimaryKey").ok());
            QVERIFY(cursor->seek("=", QString::number(id)).ok());
            QVERIFY(!surface->picture().isNull());
        }
        // The same size as the one before: only the digest tells them apart.
        one.setPicture(noise(8, 6, 2));
        QVERIFY(first.update().ok());
        two.setPicture(noise(8, 6, 3));
        QSignalSpy errors(&second, &DataCursor::dataError);
        QVERIFY(second.update().ok());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(picturecodec::decode(f.stored(id, "TeleRX").toByteArray()), noise(8, 6, 3));
    }
};

QTEST_MAIN(TestWorkstations)
#include "test_workstations.moc"
