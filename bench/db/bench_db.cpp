// Database benchmarks on the large archive (see BenchArchive.h; build it first with
// bench_db_archive). QUARZO_BENCH_ARCHIVE names another archive.

#include "BenchArchive.h"

#include "records/data/Archive.h"
#include "records/data/ArchiveConnection.h"
#include "records/data/DataCursor.h"
#include "records/data/PictureCodec.h"
#include "records/data/PictureSurface.h"
#include "records/data/server/PgConnection.h"
#include "records/data/Sqlite.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace quarzo;

namespace {

// The record card's bound controls.
struct Card {
    Card() {
        cursor.setDatabaseName(bencharchive::defaultPath());
        const char16_t* fields[] = {u"ID",        u"cognome",         u"Nome",    u"Indirizzo",
                                    u"Operatore", u"Data di nascita", u"Data RX", u"Teluff"};
        for (int i = 0; i < 8; ++i)
            cursor.bindTextBox(&boxes[i], QStringView(fields[i]));
        cursor.bindNotes(&notes, u"Diario clinico");
        cursor.setIndex(QStringLiteral("PrimaryKey"));
    }
    QLineEdit boxes[8];
    QTextEdit notes;
    DataCursor cursor;
};

// The workspace's bound controls, with the picture surface.
struct Workspace {
    Workspace() {
        cursor.setDatabaseName(bencharchive::defaultPath());
        cursor.bindLabel(&name, u"Nome");
        cursor.bindLabel(&surname, u"Cognome");
        cursor.bindTextBox(&id, u"ID");
        cursor.bindNotes(&notes, u"Diario clinico");
        cursor.bindLabel(&date, u"Data RX");
        cursor.bindLabel(&reference, u"Operatore");
        cursor.bindPicture(&picture, u"TeleRX");
        cursor.setIndex(QStringLiteral("PrimaryKey"));
    }
    QLabel name, surname, date, reference;
    QLineEdit id;
    QTextEdit notes;
    PictureSurface picture;
    DataCursor cursor;
};

void check(benchmark::State& state, const Status& status) {
    if (!status)
        state.SkipWithError(qPrintable(status.error().description));
}

void BM_OpenAndShowFirstRecord(benchmark::State& state) {
    for (auto _ : state) {
        Card card;
        check(state, card.cursor.refresh());
        benchmark::DoNotOptimize(card.boxes[1].text());
    }
}
BENCHMARK(BM_OpenAndShowFirstRecord)->Unit(benchmark::kMillisecond);

template <typename Window>
void moves(benchmark::State& state, Status (DataCursor::*move)(), bool restartAtEnds) {
    Window window;
    check(state, window.cursor.refresh());
    if (move == &DataCursor::movePrevious)
        check(state, window.cursor.moveLast());
    for (auto _ : state) {
        check(state, (window.cursor.*move)());
        if (restartAtEnds && (window.cursor.isEof() || window.cursor.isBof())) {
            state.PauseTiming();
            check(state, move == &DataCursor::movePrevious ? window.cursor.moveLast()
                                                           : window.cursor.moveFirst());
            state.ResumeTiming();
        }
    }
}

void BM_CardMoveNext(benchmark::State& s) {
    moves<Card>(s, &DataCursor::moveNext, true);
}
void BM_CardMovePrevious(benchmark::State& s) {
    moves<Card>(s, &DataCursor::movePrevious, true);
}
void BM_CardMoveLast(benchmark::State& s) {
    moves<Card>(s, &DataCursor::moveLast, false);
}
void BM_WorkspaceMoveNext(benchmark::State& s) {
    moves<Workspace>(s, &DataCursor::moveNext, true);
}
BENCHMARK(BM_CardMoveNext)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardMovePrevious)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardMoveLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkspaceMoveNext)->Unit(benchmark::kMicrosecond);

template <typename Window>
void seeks(benchmark::State& state) {
    Window window;
    check(state, window.cursor.refresh());
    QRandomGenerator random(7);
    for (auto _ : state) {
        const QString key =
            QStringLiteral("   %1").arg(random.bounded(1, bencharchive::kRecords + 1));
        check(state, window.cursor.seek(QStringLiteral("="), key));
    }
}
void BM_CardSeekById(benchmark::State& s) {
    seeks<Card>(s);
}
void BM_WorkspaceSeekById(benchmark::State& s) {
    seeks<Workspace>(s);
}
BENCHMARK(BM_CardSeekById)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkspaceSeekById)->Unit(benchmark::kMicrosecond);

// The workspace's choice of a patient with a picture: seek, then the view takes the picture.
void BM_WorkspaceSeekAndShowPicture(benchmark::State& state) {
    Workspace window;
    check(state, window.cursor.refresh());
    int id = bencharchive::kPictureEvery;
    for (auto _ : state) {
        check(state, window.cursor.seek(QStringLiteral("="), QString::number(id)));
        const QImage shown = window.picture.picture();
        if (shown.isNull())
            state.SkipWithError("no picture");
        id = id % (bencharchive::kRecords - bencharchive::kPictureEvery) +
             bencharchive::kPictureEvery;
    }
}
BENCHMARK(BM_WorkspaceSeekAndShowPicture)->Unit(benchmark::kMillisecond);

// The search window's loop over the rows of a surname search.
void BM_SurnameSearch500Rows(benchmark::State& state) {
    DataCursor cursor;
    cursor.setDatabaseName(bencharchive::defaultPath());
    int rows = 0;
    for (auto _ : state) {
        cursor.setRecordSource(patientsearch::surnameContains(QStringLiteral("zanar")));
        check(state, cursor.refresh());
        rows = 0;
        while (!cursor.isEof()) {
            benchmark::DoNotOptimize(cursor.value(u"Cognome"));
            benchmark::DoNotOptimize(cursor.value(u"Nome"));
            benchmark::DoNotOptimize(cursor.value(u"data RX"));
            benchmark::DoNotOptimize(cursor.value(u"Operatore"));
            benchmark::DoNotOptimize(cursor.value(u"ID"));
            ++rows;
            check(state, cursor.moveNext());
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SurnameSearch500Rows)->Unit(benchmark::kMillisecond);

// Writing a record that holds a 20 MB picture, into a small archive beside the large one (which
// stays as it is); on a server, into the server's archive (the records written are removed
// again). Arg 0: 20 MB of RGB noise; arg 1: a 16-bit radiograph of 20 MB.
// 20 MB of RGB noise (`radiograph` false), or of a 12-bit radiograph: smooth shapes with some
// sensor noise.
QImage twentyMegabytePicture(bool radiograph, quint32 seed = 20) {
    QRandomGenerator random(seed);
    if (!radiograph) {
        QImage picture(2240, 2240, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
        return picture;
    }
    QImage picture(3240, 3240, QImage::Format_Grayscale16);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<quint16*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = quint16(2048 + 1200 * std::sin(x / 210.0) * std::cos(y / 330.0) +
                              random.bounded(16));
    }
    return picture;
}

// Where the writes go: a small archive beside the large file archive (which stays as it is), or
// the server's archive (the records written are removed again).
struct WriteTarget {
    WriteTarget()
        : onServer(archive::isServerName(bencharchive::defaultPath())),
          folder(onServer ? QDir::tempPath() + QStringLiteral("/write-XXXXXX")
                          : QFileInfo(bencharchive::defaultPath()).absolutePath() +
                                QStringLiteral("/write-XXXXXX")),
          path(onServer ? bencharchive::defaultPath()
                        : QDir(folder.path()).filePath(QStringLiteral("Quarzo.mdb"))) {}
    bool onServer;
    QTemporaryDir folder;
    QString path;
};

// Writing a record that holds a 20 MB picture. Arg 0: 20 MB of RGB noise; arg 1: a 16-bit
// radiograph of 20 MB.
void BM_WriteRecordWith20MBPicture(benchmark::State& state) {
    const WriteTarget target;
    const bool onServer = target.onServer;
    const QString& path = target.path;
    if (!onServer && !archive::create(path))
        state.SkipWithError("cannot create the archive");
    const QImage picture = twentyMegabytePicture(state.range(0) == 1);
    QLineEdit surname;
    PictureSurface surface;
    DataCursor cursor;
    cursor.setDatabaseName(path);
    cursor.bindTextBox(&surname, u"cognome");
    cursor.bindPicture(&surface, u"TeleRX");
    check(state, cursor.refresh());
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        check(state, cursor.addNew());
        surname.setText(QStringLiteral("Rossi"));
        surface.setPicture(picture);
        state.ResumeTiming();
        check(state, cursor.update());  // the write: encoding, one transaction, commit
        state.PauseTiming();
        bytes = cursor.value(u"TeleRX").toByteArray().size();
        if (onServer)
            check(state, cursor.deleteRecord());
        state.ResumeTiming();
    }
    state.counters["stored_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_WriteRecordWith20MBPicture)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Replacing the 20 MB picture of a record that has one, after showing it: the write first makes
// sure that the stored picture is still the one shown (its digest). Args as above.
void BM_ReplacePictureOf20MB(benchmark::State& state) {
    const WriteTarget target;
    if (!target.onServer && !archive::create(target.path))
        state.SkipWithError("cannot create the archive");
    const QImage pictures[2] = {twentyMegabytePicture(state.range(0) == 1, 20),
                                twentyMegabytePicture(state.range(0) == 1, 21)};
    QLineEdit surname;
    PictureSurface surface;
    DataCursor cursor;
    cursor.setDatabaseName(target.path);
    cursor.bindTextBox(&surname, u"cognome");
    cursor.bindPicture(&surface, u"TeleRX");
    check(state, cursor.refresh());
    check(state, cursor.addNew());
    surname.setText(QStringLiteral("Rossi"));
    surface.setPicture(pictures[0]);
    check(state, cursor.update());
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (surface.picture().isNull())  // shown, as the workspace does
            state.SkipWithError("no picture");
        surface.setPicture(pictures[next]);
        next = 1 - next;
        state.ResumeTiming();
        check(state, cursor.update());
    }
    if (target.onServer)
        check(state, cursor.deleteRecord());
}
BENCHMARK(BM_ReplacePictureOf20MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// The server's own part of a 20 MB write, without the program: the bytes of a stored noise
// picture (17 MB) sent as one bound parameter and only measured (arg 0), or stored in a record
// (arg 1), through libpq as the archive does. Server archives only.
void BM_ServerOnly17MBParameter(benchmark::State& state) {
    if (!archive::isServerName(bencharchive::defaultPath())) {
        state.SkipWithError("a server archive only");
        return;
    }
    auto connected = PgConnection::connect(bencharchive::defaultPath());
    if (!connected) {
        state.SkipWithError(qPrintable(connected.error().description));
        return;
    }
    PgConnection& server = *connected.value();
    QByteArray bytes(17280000, Qt::Uninitialized);
    QRandomGenerator random(17);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const qint64 id = 999999999;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            if (auto r = server.exec(QStringLiteral("SELECT octet_length($1::bytea)"), {bytes}); !r)
                state.SkipWithError(qPrintable(r.error().description));
            continue;
        }
        if (auto r = server.exec(
                QStringLiteral("INSERT INTO \"Pazienti\" (\"ID\", \"TeleRX\") VALUES ($1, $2)"),
                {id, bytes});
            !r)
            state.SkipWithError(qPrintable(r.error().description));
        state.PauseTiming();
        server.exec(QStringLiteral("DELETE FROM \"Pazienti\" WHERE \"ID\" = $1"), {id});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ServerOnly17MBParameter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!archive::isServerName(bencharchive::defaultPath()) &&
        !QFileInfo::exists(bencharchive::defaultPath())) {
        std::fprintf(stderr, "Build the benchmark archive first: bench_db_archive %s\n",
                     qPrintable(bencharchive::defaultPath()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
