// quarzo-archive: creates, checks and copies the patient archive. An archive is a file
// (Quarzo.mdb) or a PostgreSQL server given by a connection string ("host=... dbname=...").
//   quarzo-archive create <archive>      an empty archive with the reserved record
//   quarzo-archive check <archive>       tells whether Quarzo can use the archive, with the
//                                        number of records and their checksum
//   quarzo-archive copy <from> <to>      copies every record into a new archive, verified

#include "records/data/Archive.h"
#include "records/data/ArchiveCopy.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace quarzo;

namespace {

int usage() {
    std::fprintf(stderr,
                 "Uso: quarzo-archive create <archivio>\n"
                 "     quarzo-archive check <archivio>\n"
                 "     quarzo-archive copy <da> <a>\n"
                 "L'archivio è un file (Quarzo.mdb) o un server PostgreSQL indicato con una\n"
                 "stringa di connessione, ad esempio \"host=server port=5432 dbname=quarzo "
                 "user=studio\".\n");
    return 2;
}

int fail(const Error& error) {
    std::fprintf(stderr, "%s\n", error.description.toUtf8().constData());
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

int check(const QString& name) {
    if (Status s = archive::checkFile(name); !s)
        return fail(s.error());
    auto opened = ArchiveConnection::open(name);
    if (!opened)
        return fail(opened.error());
    const Result<archivecopy::Summary> summary = archivecopy::summarize(*opened.value());
    if (!summary)
        return fail(summary.error());
    print(QStringLiteral("Archivio utilizzabile: %1").arg(name));
    printSummary(*summary);
    return 0;
}

int copy(const QString& from, const QString& to) {
    if (Status s = archive::checkFile(from); !s)
        return fail(s.error());
    ProgressBar bar;
    const Result<archivecopy::Summary> copied =
        archivecopy::copy(from, to, [&](qint64 done, qint64 total) { bar(done, total); });
    if (!copied)
        return fail(copied.error());
    print(QStringLiteral("Archivio copiato e verificato: %1").arg(to));
    printSummary(*copied);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("copy"))
        return copy(args[2], args[3]);
    if (args.size() != 3)
        return usage();
    const QString& command = args[1];
    const QString& name = args[2];
    if (command == QLatin1String("create")) {
        if (Status s = archive::create(name); !s)
            return fail(s.error());
        print(QStringLiteral("Archivio creato: %1").arg(name));
        return 0;
    }
    if (command == QLatin1String("check"))
        return check(name);
    return usage();
}
