#include "app/Application.h"

#include "app/SplashWindow.h"
#include "app/WindowRegistry.h"
#include "platform/Prompts.h"
#include "platform/QtPrompts.h"
#include "records/data/Archive.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>

static void initResources() {
    Q_INIT_RESOURCE(quarzo);
}

namespace quarzo {

namespace {
std::unique_ptr<Application> g_current;
}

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
    // The interface is designed in Windows fonts; free look-alikes stand in where missing.
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                              QStringLiteral("Liberation Serif"));
}

Application::Application(QString folder)
    : m_folder(std::move(folder)), m_windows(std::make_unique<WindowRegistry>()) {}

Application::~Application() = default;

Application* Application::current() {
    return g_current.get();
}

Application& startApplication(const QString& applicationFolder) {
    initResources();
    // The windows are laid out for the classic dialog font.
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPointSizeF(8.25);
    QApplication::setFont(dialogFont);
    // Only EndApplication ends the run: the workspace is a tool window, which Qt does not count,
    // so closing a dialog over it would otherwise look like closing the last window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    discardApplication();
    g_current = std::make_unique<Application>(applicationFolder);
    QtPrompts::setOwnerLookup([]() -> QWidget* {
        Application* app = Application::current();
        return app ? app->windows().activeForm() : nullptr;
    });
    // The archive is never created here: without a usable one the user learns why, and the
    // image workspace still works.
    if (Status usable = archive::check(applicationFolder); !usable)
        prompts().message(usable.error().description, MessageIcon::Critical);
    WindowRegistry& windows = g_current->windows();
    windows.show(windows.get<SplashWindow>());
    return *g_current;
}

void discardApplication() {
    g_current.reset();
    // Windows unloaded with deleteLater() go now, while the QApplication still exists.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace quarzo
