// Builds the benchmark archive: bench_db_archive [path] [--small-pictures]. Takes a few minutes
// and some 10 GB; with --small-pictures the pictures are 160 x 160 (about 100 KB each, some
// 200 MB in all), for measuring cursor moves, seeks and searches beside a server archive.

#include "BenchArchive.h"

#include "records/data/Archive.h"
#include "records/data/PictureCodec.h"
#include "records/data/Sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>

#include <cstdio>

using namespace quarzo;

namespace {

// Twenty surnames picked by i % 20 and followed by i % 97, so none of these rows contains "zanar"
// and a surname search finds only the Zanardi rows.
const char* const kSurnames[] = {"Rossi",  "Russo",    "Ferrari", "Esposito", "Bianchi",
                                 "Romano", "Colombo",  "Ricci",   "Marino",   "Greco",
                                 "Bruno",  "Gallo",    "Conti",   "De Luca",  "Mancini",
                                 "Costa",  "Giordano", "Rizzo",   "Lombardi", "Moretti"};
// Ten first names, picked by i % 10.
const char* const kNames[] = {"Mario", "Anna",  "Luca",  "Giulia", "Marco",
                              "Sara",  "Paolo", "Elena", "Nicolò", "Chiara"};

QByteArray noisePicture(int side) {
    // Noise does not compress: 1250 x 1250 RGB pixels are stored in about 5 MB.
    QImage image(side, side, QImage::Format_RGB32);
    // A fixed seed, so every run of the builder stores the same bytes; the one encoded picture is
    // bound to every row that has one.
    QRandomGenerator random(5);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return picturecodec::encode(image);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // removeAll drops the flag wherever it stands, so the path may come before or after it; the
    // first remaining argument is the path.
    const bool smallPictures = args.removeAll(QStringLiteral("--small-pictures")) > 0;
    const QString path = args.isEmpty() ? bencharchive::defaultPath() : args.first();
    // The parent folder is made and any earlier file removed before archive::create builds the new
    // archive.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (Status s = archive::create(path); !s) {
        std::fprintf(stderr, "%s\n", qPrintable(s.error().description));
        return 1;
    }
    auto opened = SqliteConnection::open(path, SqliteConnection::Mode::ReadWrite);
    SqliteConnection& db = *opened.value();
    const QByteArray picture = noisePicture(smallPictures ? 160 : 1250);
    std::printf("picture: %lld bytes\n", static_cast<long long>(picture.size()));

    QElapsedTimer timer;
    timer.start();
    SqliteStatement insert;
    insert.prepare(
        db, QStringLiteral("INSERT INTO Pazienti (cognome, Nome, Indirizzo, \"Data di nascita\", "
                           "Operatore, \"Data RX\", Teluff, \"Diario clinico\", TeleRX) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    const int rows = bencharchive::kRecords - 1;  // with the reserved record
    // i runs from 2 to 100,000, so 99,999 rows are inserted, and every generated value below is
    // derived from i.
    for (int i = 2; i <= rows + 1; ++i) {
        // Transactions of 1000 inserts: BEGIN at i = 2, 1002, …, COMMIT at i = 1001, 2001, …; the
        // last one, begun at 99,002, is closed by the i == rows + 1 test at 100,000.
        if ((i - 2) % 1000 == 0)
            db.execute("BEGIN");
        // Every 200th i, from 200 to 100,000, is a Zanardi: 500 rows.
        const bool zanardi = i % bencharchive::kZanardiEvery == 0;
        insert.bind(1, zanardi ? QStringLiteral("Zanardi")
                               : QString::fromUtf8(kSurnames[i % 20]) + QString::number(i % 97));
        insert.bind(2, QString::fromUtf8(kNames[i % 10]));
        insert.bind(3, QStringLiteral("Via Roma %1, tel. 02 %2").arg(i % 300).arg(1000000 + i));
        // Birth dates in 1940–1999, months 01–09, days 10–19; for i = 123: "1943-07-13".
        insert.bind(4, QStringLiteral("19%1-0%2-1%3").arg(40 + i % 60).arg(1 + i % 9).arg(i % 10));
        insert.bind(5, QStringLiteral("Dr. Verdi"));
        insert.bind(6, QStringLiteral("2026-0%1-2%2").arg(1 + i % 9).arg(i % 9));
        insert.bind(7, QStringLiteral("Ultima modifica: 12/03/2026 10:15:00"));
        insert.bind(8, QStringLiteral("Controllo periodico, nessuna carie. Paziente %1.").arg(i));
        // i = 50, 100, …, 100,000 carry the picture: 2000 pictures, the bulk of the archive's
        // size.
        const bool withPicture = i % bencharchive::kPictureEvery == 0;
        insert.bindBlob(9, withPicture ? picture : QByteArray());
        // The first failed insert ends the program with status 1.
        if (Status s = insert.run(); !s) {
            std::fprintf(stderr, "%s\n", qPrintable(s.error().description));
            return 1;
        }
        if ((i - 1) % 1000 == 0 || i == rows + 1)
            db.execute("COMMIT");
        // Progress every 10,000 rows, flushed so it shows at once when the output is piped.
        if (i % 10000 == 0) {
            std::printf("%d records, %lld s\n", i, static_cast<long long>(timer.elapsed() / 1000));
            std::fflush(stdout);
        }
    }
    std::printf("done: %s, %lld s\n", qPrintable(path),
                static_cast<long long>(timer.elapsed() / 1000));
    return 0;
}
