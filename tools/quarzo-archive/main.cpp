// quarzo-archive: creates and checks the patient archive.
//   quarzo-archive create <path-to-Quarzo.mdb>   an empty archive with the reserved record
//   quarzo-archive check <path-to-Quarzo.mdb>    tells whether Quarzo can use the archive

#include "records/data/Archive.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr,
                 "Uso: quarzo-archive create <Quarzo.mdb>\n"
                 "     quarzo-archive check <Quarzo.mdb>\n");
    return 2;
}

int report(const quarzo::Status& status, const QString& success) {
    if (!status) {
        std::fprintf(stderr, "%s\n", status.error().description.toUtf8().constData());
        return 1;
    }
    std::printf("%s\n", success.toUtf8().constData());
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return usage();
    const QString& command = args[1];
    const QString& path = args[2];
    if (command == QLatin1String("create"))
        return report(quarzo::archive::create(path),
                      QStringLiteral("Archivio creato: %1").arg(path));
    if (command == QLatin1String("check"))
        return report(quarzo::archive::checkFile(path),
                      QStringLiteral("Archivio utilizzabile: %1").arg(path));
    return usage();
}
