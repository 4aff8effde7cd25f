/*
 * Checks how a DataCursor's bound controls read and write an archive, with the focus on pictures.
 * First it tests the picture codec alone: encoding then decoding keeps the format, pixels and
 * resolution, and damaged or foreign bytes decode to a null image. Then it tests a PictureSurface
 * bound to the cursor: a picture set on the surface is a pending change, and it is written only
 * when the cursor leaves the record or is updated. Clearing the surface for display, cancelling an
 * update, or having no current record must not turn into a write. Another test counts the bytes
 * the process reads to show that browsing the table leaves a stored picture blob unread. Each slot
 * builds its own ArchiveFixture, so tests share no archive state.
 */
#include "ArchiveFixture.h"

#include "core/Regional.h"
#include "records/data/DataCursor.h"
#include "records/data/PictureCodec.h"
#include "records/data/PictureSurface.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTextEdit>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// An image whose every pixel differs from its neighbours, in any format.
QImage pattern(QImage::Format format, int width = 37, int height = 23) {
    // Indexed8 pixel bytes are only indices, so the table needs an entry for every byte value the
    // random fill below can write (0 to 255); otherwise some pixels would point past the table.
    QImage image(width, height, format);
    if (format == QImage::Format_Indexed8) {
        image.setColorCount(256);
        for (int i = 0; i < 256; ++i)
            image.setColor(i, qRgb(i, 255 - i, (i * 7) & 0xff));
    }
    // The fixed seed gives the same image on every run, so a format that fails, fails the same way
    // each time.
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        // Bytes are filled per scan line up to bytesPerLine, padding included, so one loop serves
        // every format whatever its bits per pixel, down to Mono's packed bits.
        uchar* line = image.scanLine(y);
        for (qsizetype b = 0; b < image.bytesPerLine(); ++b)
            line[b] = uchar(random.bounded(256));
    }
    // Random bytes can give premultiplied pixels that break the rule, and converting to the
    // straight format and back turns them into valid ones. This means the round trip is not
    // compared on undefined pixel data.
    if (format == QImage::Format_ARGB32_Premultiplied ||
        format == QImage::Format_RGBA64_Premultiplied) {
        // Premultiplied pixels must be valid: no colour above its alpha.
        image = image
                    .convertToFormat(format == QImage::Format_ARGB32_Premultiplied
                                         ? QImage::Format_ARGB32
                                         : QImage::Format_RGBA64)
                    .convertToFormat(format);
    }
    return image;
}

// Bytes this process has read through system calls (page-cache hits included).
qint64 bytesRead() {
    // rchar is a Linux procfs counter. If the file cannot be opened, or has no such line, the
    // result is -1, and the caller checks for that before measuring.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The number follows the six-character "rchar:" prefix, hence mid(6). trimmed drops the blank
    // before the digits.
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Compares colours at 16 bits per channel rather than comparing the QImages, so pictures in
// different formats (a reloaded PNG, a decoded column) count as equal when they show the same
// colours. Images of different size never do.
bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixelColor(x, y).rgba64() != b.pixelColor(x, y).rgba64())
                return false;
    return true;
}

// Binds two labels, a line edit, a text edit and a picture surface to one cursor, as a window
// would. The cursor is declared last, so it is destroyed first, while its bound controls still
// exist.
struct Workspace {
    explicit Workspace(const QString& path) {
        cursor.setDatabaseName(path);
        cursor.bindLabel(&surname, u"Cognome");
        cursor.bindLabel(&archived, u"Data RX");
        cursor.bindTextBox(&id, u"ID");
        cursor.bindNotes(&notes, u"Diario clinico");
        cursor.bindPicture(&picture, u"TeleRX");
    }
    QLabel surname, archived;
    QLineEdit id;
    QTextEdit notes;
    PictureSurface picture;
    DataCursor cursor;

    // Seeking needs the PrimaryKey index to be selected first. A failing QVERIFY here only returns
    // from this helper: the failure is recorded, but the calling test goes on.
    void seek(qint64 id) {
        QVERIFY(cursor.setIndex("PrimaryKey").ok());
        QVERIFY(cursor.seek("=", QString::number(id)).ok());
    }
};

}  // namespace

class TestBindings : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // init runs before every slot and every data row, so the backend requirement is checked for
    // each test.
    void init() { QUARZO_REQUIRE_BACKEND(); }

    // The formats mix straight, premultiplied, 16-bit, grey, indexed, packed 24-bit and 1-bit
    // layouts. Each row is named by the format's enum number.
    void encodingKeepsEveryPixelAndTheFormat_data() {
        QTest::addColumn<int>("format");
        for (QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
              QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_RGBA64,
              QImage::Format_RGBA64_Premultiplied, QImage::Format_Indexed8, QImage::Format_RGB888,
              QImage::Format_Mono})
            QTest::newRow(QByteArray::number(int(format)).constData()) << int(format);
    }
    void encodingKeepsEveryPixelAndTheFormat() {
        QFETCH(int, format);
        QImage original = pattern(QImage::Format(format));
        // Different x and y resolutions make a codec that drops or swaps them fail the comparisons
        // below.
        original.setDotsPerMeterX(3937);
        original.setDotsPerMeterY(7874);
        const QImage decoded = picturecodec::decode(picturecodec::encode(original));
        QCOMPARE(decoded.format(), original.format());
        // QImage == compares the pixel data. The colour table is compared on its own because, for
        // Indexed8, the pixel bytes alone say nothing about the colours.
        QVERIFY(decoded == original);
        QCOMPARE(decoded.colorTable(), original.colorTable());
        QCOMPARE(decoded.dotsPerMeterX(), 3937);
        QCOMPARE(decoded.dotsPerMeterY(), 7874);
        // inspect must class the encoded bytes as a picture, in agreement with decode.
        QCOMPARE(picturecodec::inspect(picturecodec::encode(original)),
                 picturecodec::Content::Picture);
    }

    void picturesStoredAsImageFilesAreReadToo() {
        const QImage original = pattern(QImage::Format_RGB32);
        // decode must also accept a picture file written by QImage. samePixels is used because
        // loading a PNG may hand back a format other than RGB32.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(original.save(&buffer, "PNG"));
        QVERIFY(samePixels(picturecodec::decode(png), original));
        QCOMPARE(picturecodec::inspect(png), picturecodec::Content::Picture);
    }

    void damagedBytesGiveNoPicture_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Every row below damages the same valid encoding in a different way, except the empty and
        // plain-text rows.
        const QByteArray good = picturecodec::encode(pattern(QImage::Format_RGB32));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut in the header") << good.left(20);
        QTest::newRow("cut in the pixels") << good.left(good.size() - 10);
        QByteArray huge = good;
        huge[12] = '\xff';  // width far too large
        huge[13] = '\xff';
        QTest::newRow("impossible size") << huge;
        QByteArray noise = good;
        // Every seventh byte from offset 60 on is XORed and the first 60 bytes stay as they were,
        // so the damage is left for the frame check to catch.
        for (qsizetype i = 60; i < noise.size(); i += 7)
            noise[i] = char(noise[i] ^ 0x5a);
        QTest::newRow("scrambled pixels") << noise;
        // Ordinary text that is no picture format at all.
        QTest::newRow("not a picture") << QByteArray("Diario clinico");
        // A header that asks for 9 GB of pixels with a frame of a few bytes.
        QTest::newRow("size out of all proportion") << QByteArray::fromBase64(
            "UVpQSUMBDQoFAAAABKUAAATcAAAQAAAAYQ8AAGEPAAAAAAAAQAAAAAAAAAAotS/9JEA=");
    }
    void damagedBytesGiveNoPicture() {
        QFETCH(QByteArray, bytes);
        // Whatever the damage, decode reports it as a null image rather than a partial one.
        QVERIFY(picturecodec::decode(bytes).isNull());
        // Bytes that cannot be read are told apart from no picture.
        QCOMPARE(picturecodec::inspect(bytes),
                 bytes.isEmpty() ? picturecodec::Content::None : picturecodec::Content::Unreadable);
    }

    // Damaged pictures of every kind are refused or read, never a crash: bytes flipped, cut,
    // or repeated, in the header and in the frame.
    void mutatedPicturesNeverCrash() {
        // An indexed picture is mutated, so the edits can land in a colour table as well as in the
        // pixels.
        const QByteArray good = picturecodec::encode(pattern(QImage::Format_Indexed8, 64, 48));
        QRandomGenerator random(99);
        int refused = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = good;
            // bounded(4) yields 0 to 3, so each round makes one to four edits.
            const int edits = 1 + int(random.bounded(4));
            for (int e = 0; e < edits; ++e) {
                // The position is drawn again for each edit because the earlier edits can change
                // the size.
                const qsizetype at = random.bounded(qint64(bytes.size()));
                switch (random.bounded(3)) {
                    case 0:
                        bytes[at] = char(random.bounded(256));
                        break;
                    case 1:
                        // Truncating at 0 empties the array. The check below then stops the edits,
                        // since an empty array has no position left to draw.
                        bytes.truncate(at);
                        break;
                    default:
                        // bounded(1, 40) gives 1 to 39. The run starting at the position is
                        // inserted there, so it appears twice in a row, and mid clips the run at
                        // the array's end.
                        bytes.insert(at, bytes.mid(at, random.bounded(1, 40)));
                        break;
                }
                if (bytes.isEmpty())
                    break;
            }
            const bool unread = picturecodec::decode(bytes).isNull();
            // A bool adds as 0 or 1.
            refused += unread;
            // What the check tells of the bytes agrees with what the view can show.
            if (!bytes.isEmpty())
                QCOMPARE(picturecodec::inspect(bytes) == picturecodec::Content::Unreadable, unread);
        }
        // A mutation can leave the picture readable, for example when a byte is replaced by its
        // own value. That is why the bound is below 3000.
        QVERIFY(refused > 2500);  // the checksum catches nearly every damaged frame
    }

    void aStoredPictureComesBackWithTheSamePixels() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        // A 16-bit grey picture checks that a format wider than 8 bits also survives the archive.
        const QImage radiograph = pattern(QImage::Format_Grayscale16, 300, 200);
        {
            // The block ends this Workspace, and its cursor, before a new one reads the archive.
            Workspace w(f.path());
            w.seek(id);
            QVERIFY(!w.picture.hasPicture());
            w.picture.setPicture(radiograph);
            // Setting the picture marks the record changed but writes nothing yet: the column is
            // still null.
            QVERIFY(w.cursor.isChanged());
            QVERIFY(f.stored(id, "TeleRX").isNull());
            // The move writes the pending picture, and the surface then shows the first record.
            QVERIFY(w.cursor.moveFirst().ok());
            QVERIFY(!w.picture.hasPicture());  // the first record has no picture
        }
        // A new cursor has to read what was written rather than anything the first one kept.
        Workspace again(f.path());
        again.seek(id);
        QVERIFY(again.picture.hasPicture());
        const QImage back = again.picture.picture();
        QCOMPARE(back.format(), QImage::Format_Grayscale16);
        QVERIFY(samePixels(back, radiograph));
        // The raw column, named here in lower case, holds the encoded bytes, and they decode to
        // the same pixels.
        QVERIFY(samePixels(picturecodec::decode(again.cursor.value(u"telerx").toByteArray()),
                           radiograph));
    }

    void clearingForDisplayChangesNoRecord() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        const QImage stored = pattern(QImage::Format_RGB32);
        Workspace w(f.path());
        w.seek(id);
        w.picture.setPicture(stored);
        // update writes the picture at once, so nothing is pending when the surface is cleared.
        QVERIFY(w.cursor.update().ok());
        // With no pending edit, clearing the surface must not become a change that would store an
        // empty picture on the next move.
        w.picture.clearForDisplay();
        QVERIFY(!w.picture.hasPicture());
        QVERIFY(!w.cursor.isChanged());
        QVERIFY(w.cursor.moveFirst().ok());
        QVERIFY(samePixels(picturecodec::decode(f.stored(id, "TeleRX").toByteArray()), stored));
    }

    void aPictureNotYetWrittenIsWrittenAfterItsSurfaceIsCleared() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        const QImage working = pattern(QImage::Format_ARGB32);
        Workspace w(f.path());
        w.seek(id);
        w.picture.setPicture(working);  // the workspace stores the working image
        w.picture.clearForDisplay();    // then the start screen empties the surface
        // Unlike the case above, the picture was still pending when the surface was cleared, so
        // the change survives and the move writes the working image.
        QVERIFY(w.cursor.isChanged());
        QVERIFY(w.cursor.moveFirst().ok());
        QVERIFY(samePixels(picturecodec::decode(f.stored(id, "TeleRX").toByteArray()), working));
    }

    void cancelUpdateShowsTheStoredPictureAgain() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        const QImage stored = pattern(QImage::Format_RGB32);
        Workspace w(f.path());
        w.seek(id);
        w.picture.setPicture(stored);
        // The second picture is a pending change. cancelUpdate drops it and shows again the
        // picture that update wrote.
        QVERIFY(w.cursor.update().ok());
        w.picture.setPicture(pattern(QImage::Format_Grayscale8));
        w.cursor.cancelUpdate();
        QVERIFY(samePixels(w.picture.picture(), stored));
        QVERIFY(w.cursor.moveFirst().ok());
        QVERIFY(samePixels(picturecodec::decode(f.stored(id, "TeleRX").toByteArray()), stored));
    }

    void labelsShowAndNeverWrite() {
        ArchiveFixture f;
        // The row is inserted directly with ID 5 and a date, so the label has a date column to
        // format.
        QVERIFY(f.sql()
                    .execute("INSERT INTO \"Pazienti\" (\"ID\", \"cognome\", \"Data RX\") "
                             "VALUES (5, 'Rossi', '2004-03-12')")
                    .ok());
        Workspace w(f.path());
        w.seek(5);
        QCOMPARE(w.surname.text(), QStringLiteral("Rossi"));
        // The label shows a date in the regional short form from shortDate, not the text as
        // stored.
        QCOMPARE(w.archived.text(), shortDate(QDate(2004, 3, 12)));
        QCOMPARE(w.id.text(), QStringLiteral("5"));
        // The notes edit makes the record changed, so the move below writes the record.
        w.notes.setPlainText("controllo a sei mesi");
        // The surname is changed behind the cursor. If the surname label took part in the write,
        // the move would put the old surname back.
        QVERIFY(f.sql()
                    .execute("UPDATE \"Pazienti\" SET \"cognome\" = 'Rossini' WHERE \"ID\" = 5")
                    .ok());
        QVERIFY(w.cursor.moveFirst().ok());
        QCOMPARE(f.stored(5, "cognome").toString(), QStringLiteral("Rossini"));
        QCOMPARE(f.stored(5, "Diario clinico").toString(), QStringLiteral("controllo a sei mesi"));
        QVERIFY(w.surname.text().isEmpty());  // the reserved record has no surname
    }

    void controlsGoneBeforeTheCursorStillHaveTheirEditsWritten() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        // The cursor lives outside the block, so both bound controls are destroyed while it still
        // holds their bindings.
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        {
            QLineEdit surname;
            PictureSurface surface;
            cursor.bindTextBox(&surname, u"cognome");
            cursor.bindPicture(&surface, u"TeleRX");
            QVERIFY(cursor.setIndex("PrimaryKey").ok());
            QVERIFY(cursor.seek("=", QString::number(id)).ok());
            surname.setText("Bianco");
            surface.setPicture(pattern(QImage::Format_RGB32));
        }
        // The controls are gone, yet close must write the surname and picture they held.
        QVERIFY(cursor.close().ok());
        QCOMPARE(f.stored(id, "cognome").toString(), QStringLiteral("Bianco"));
        QVERIFY(!f.stored(id, "TeleRX").isNull());
    }

    // Searches, moves and seeks read the row without its picture: only the picture surface
    // reads it, when the picture is asked for. Measured on the bytes this process reads.
    void onlyThePictureSurfaceReadsThePicture() {
        ArchiveFixture f;
        // Two of the three surnames contain "ross", so the search below returns two rows.
        f.addPatient("Rossi", "Anna");
        const qint64 id = f.addPatient("Rossini", "Luca");
        f.addPatient("Bianchi", "Rosa");
        // Eight megabytes is far above the 1 MiB allowed for browsing, so a single read of the
        // blob would show in the count. fillRange takes the size in 32-bit words, hence size / 4.
        QByteArray eightMegabytes(8 << 20, Qt::Uninitialized);
        QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(eightMegabytes.data()),
                                      eightMegabytes.size() / 4);
        // The blob is written by a separate statement, not through a cursor. The fixture's
        // connection is then closed before the cursors open the file.
        TestStatement store;
        QVERIFY(store.prepare(f.sql(), "UPDATE \"Pazienti\" SET \"TeleRX\" = ?1 WHERE \"ID\" = ?2")
                    .ok());
        store.bindBlob(1, eightMegabytes);
        store.bind(2, id);
        QVERIFY(store.run().ok());
        f.closeSql();

        DataCursor search;
        search.setDatabaseName(f.path());
        Workspace w(f.path());
        if (f.onServer())
            QSKIP("what a server sends is not counted among the process's reads");
        // The picture was written by another program: its digest is worked out once, when its
        // row is first read, and kept.
        QVERIFY(w.cursor.setIndex("PrimaryKey").ok());
        QVERIFY(w.cursor.seek("=", QString::number(id)).ok());
        // The baseline is taken after the first seek, when the digest has already been worked out,
        // so only the later browsing is counted.
        const qint64 before = bytesRead();
        QVERIFY(before >= 0);
        search.setRecordSource(patientsearch::surnameContains("ross"));
        QVERIFY(search.refresh().ok());
        int rows = 0;
        // refresh makes the first match current, and each moveNext passes one row until Eof, so
        // the count is the number of matches.
        for (; !search.isEof(); ++rows)
            QVERIFY(search.moveNext().ok());
        QCOMPARE(rows, 2);
        QVERIFY(w.cursor.refresh().ok());
        // From the first of four rows (the fixture's own row plus three patients), four moves
        // reach past the end.
        for (int i = 0; i < 4; ++i)
            QVERIFY(w.cursor.moveNext().ok());
        QVERIFY(w.cursor.moveLast().ok());
        w.seek(id);
        // hasPicture must answer without reading the blob.
        QVERIFY(w.picture.hasPicture());
        const qint64 browsing = bytesRead() - before;
        // All the browsing together must read under 1 MiB. On failure the measured count is
        // printed.
        QVERIFY2(browsing < (1 << 20), qPrintable(QString::number(browsing)));
        w.picture.picture();  // decodes nothing sensible, but reads the bytes
        // Asking the surface for the picture reads the whole 8 MiB blob.
        QVERIFY(bytesRead() - before > (8 << 20));
    }

    void readingAMissingPictureGivesNoBytes() {
        ArchiveFixture f;
        const qint64 id = f.addPatient("Bianchi");
        DataCursor cursor;
        cursor.setDatabaseName(f.path());
        QVERIFY(cursor.refresh().ok());
        // A row without a picture and an ID with no row both give ok and empty bytes, not an
        // error.
        for (qint64 missing : {id, qint64(404)}) {
            const Result<QByteArray> bytes = cursor.readPictureBytes(missing);
            QVERIFY(bytes.ok());
            QVERIFY(bytes->isEmpty());
        }
    }

    void nothingIsChangedWithoutACurrentRecord() {
        ArchiveFixture f;
        Workspace w(f.path());
        QVERIFY(w.cursor.setIndex("PrimaryKey").ok());
        // No row has ID 404, so the seek succeeds and leaves no current record.
        QVERIFY(w.cursor.seek("=", "404").ok());
        w.picture.setPicture(pattern(QImage::Format_RGB32));
        w.notes.setPlainText("niente");
        // Edits made with no current record are not pending changes, and the move inserts nothing,
        // so the fixture's single row stays alone.
        QVERIFY(!w.cursor.isChanged());
        QVERIFY(w.cursor.moveFirst().ok());
        QCOMPARE(f.rowCount(), 1);
    }
};

// Creates the application object the widgets need and runs each private slot as a test.
QTEST_MAIN(TestBindings)
#include "test_bindings.moc"
