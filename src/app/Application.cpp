#include "app/Application.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace quarzo {

QString productVersionLine() {
    return QStringLiteral("Quarzo %1.%2.%3")
        .arg(QUARZO_VERSION_MAJOR)
        .arg(QUARZO_VERSION_MINOR)
        .arg(QUARZO_VERSION_PATCH);
}

std::optional<int> handleCommandLine(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", productVersionLine().toUtf8().constData());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Uso: quarzo [--version]\n");
            return 0;
        }
    }
    return std::nullopt;
}

void installTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_it"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void startApplication(const QString& applicationFolder) { (void)applicationFolder; }

}  // namespace quarzo
