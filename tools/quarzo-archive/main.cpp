// quarzo-archive: creates, checks and copies the patient archive. An archive is a file
// (Quarzo.mdb) or a PostgreSQL server given by a connection string ("host=... dbname=...").
//   quarzo-archive create <archive>      an empty archive with the reserved record
//   quarzo-archive check <archive>       tells whether Quarzo can use the archive, with the
//                                        number of records and their checksum
//   quarzo-archive check --pictures <archive>
//                                        the same, and decodes every stored picture: lists the
//                                        records whose picture cannot be read
//   quarzo-archive copy <from> <to>      copies every record into a new archive, verified
// Passwords in connection strings are never printed. A file being made is removed when the
// tool fails or is stopped (Ctrl+C, SIGTERM).

#include "records/data/Archive.h"
#include "records/data/ArchiveCopy.h"
#include "records/data/ArchiveFile.h"
#include "records/data/ArchiveName.h"
#include "records/data/PictureCheck.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

using namespace quarzo;

namespace {

int usage() {
    std::fprintf(stderr,
                 "Uso: quarzo-archive create <archivio>\n"
                 "     quarzo-archive check [--pictures] <archivio>\n"
                 "     quarzo-archive copy <da> <a>\n"
                 "L'archivio è un file (Quarzo.mdb) o un server PostgreSQL indicato con una\n"
                 "stringa di connessione, ad esempio \"host=server port=5432 dbname=quarzo "
                 "user=studio\".\n"
                 "Con --pictures il controllo legge anche ogni immagine archiviata ed elenca i "
                 "record la cui immagine è danneggiata.\n");
    return 2;
}

// Prints an error about the archives named, with their passwords hidden.
int fail(const Error& error, const QStringList& names) {
    QString text = error.description;
    for (const QString& name : names)
        text = archive::redactedText(text, name);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return 1;
}

void print(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
}

void printSummary(const archivecopy::Summary& summary) {
    print(QStringLiteral("Record: %1").arg(summary.records));
    print(QStringLiteral("Somma di controllo: %1").arg(QString::fromLatin1(summary.checksum)));
}

// A bar on the terminal, redrawn when the percentage changes.
class ProgressBar {
  public:
    void operator()(qint64 done, qint64 total) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent == m_shown)
            return;
        m_shown = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%% (%lld/%lld)", QByteArray(filled, '#').constData(),
                     QByteArray(kWidth - filled, ' ').constData(), percent,
                     static_cast<long long>(done), static_cast<long long>(total));
        if (done >= total)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    }

  private:
    int m_shown = -1;
};

// A stop asked for from outside removes the file being made, then ends the tool as the signal
// would have.
extern "C" void stopped(int signal) {
    archivefile::removeUnfinished();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void removeUnfinishedWhenStopped() {
    struct sigaction action {};
    action.sa_handler = &stopped;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int create(const QString& name) {
    if (Status s = archive::create(name); !s)
        return fail(s.error(), {name});
    print(QStringLiteral("Archivio creato: %1").arg(archive::redacted(name)));
    return 0;
}

int check(const QString& name, bool pictures) {
    if (Status s = archive::checkFile(name); !s)
        return fail(s.error(), {name});
    auto opened = ArchiveConnection::open(name);
    if (!opened)
        return fail(opened.error(), {name});
    if (!pictures) {
        const Result<archivecopy::Summary> summary = archivecopy::summarize(*opened.value());
        if (!summary)
            return fail(archive::describedFailure(summary.error(), name), {name});
        print(QStringLiteral("Archivio utilizzabile: %1").arg(archive::redacted(name)));
        printSummary(*summary);
        return 0;
    }
    ProgressBar bar;
    const Result<picturecheck::Report> report =
        picturecheck::run(*opened.value(), [&](qint64 done, qint64 total) { bar(done, total); });
    if (!report)
        return fail(archive::describedFailure(report.error(), name), {name});
    printSummary(report->summary);
    print(QStringLiteral("Immagini lette: %1").arg(report->pictures));
    if (!report->damaged.empty()) {
        const qsizetype count = qsizetype(report->damaged.size());
        const QString shown = archive::redacted(name);
        QString text = count == 1 ? QStringLiteral(
                                        "L'archivio dei pazienti \"%1\" ha un'immagine "
                                        "danneggiata, che non si può leggere, nel record:")
                                        .arg(shown)
                                  : QStringLiteral(
                                        "L'archivio dei pazienti \"%1\" ha %2 immagini "
                                        "danneggiate, che non si possono leggere, nei record:")
                                        .arg(shown)
                                        .arg(count);
        for (const picturecheck::DamagedPicture& record : report->damaged)
            text += QStringLiteral("\n  ") + picturecheck::describe(record);
        return fail(Error{dberrors::kArchiveDamaged, text, QStringLiteral("Archivio")}, {name});
    }
    print(QStringLiteral("Archivio utilizzabile, immagini comprese: %1")
              .arg(archive::redacted(name)));
    return 0;
}

int copy(const QString& from, const QString& to) {
    if (Status s = archive::checkFile(from); !s)
        return fail(s.error(), {from, to});
    ProgressBar bar;
    const Result<archivecopy::Summary> copied =
        archivecopy::copy(from, to, [&](qint64 done, qint64 total) { bar(done, total); });
    if (!copied)
        return fail(copied.error(), {from, to});
    print(QStringLiteral("Archivio copiato e verificato: %1").arg(archive::redacted(to)));
    printSummary(*copied);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    removeUnfinishedWhenStopped();
    const QStringList args = QCoreApplication::arguments();
    const QString command = args.value(1);
    if (command == QLatin1String("copy") && args.size() == 4)
        return copy(args[2], args[3]);
    if (command == QLatin1String("check") && args.size() == 4 &&
        args[2] == QLatin1String("--pictures"))
        return check(args[3], true);
    if (args.size() != 3)
        return usage();
    if (command == QLatin1String("create"))
        return create(args[2]);
    if (command == QLatin1String("check"))
        return check(args[2], false);
    return usage();
}
