#pragma once

#include <QString>

#include <memory>
#include <optional>

class QCoreApplication;

namespace quarzo {

class WindowRegistry;

// Answers the options that need no window (--version, --help); nothing when the
// application should start.
std::optional<int> handleCommandLine(int argc, char* argv[]);

// Installs the Italian translations of Qt's own dialogs and the font substitutes of the
// interface's fonts.
void installTranslations(QCoreApplication& app);

// "Quarzo 1.0.0"
QString productVersionLine();

// One run of the application for an application folder: the folder holding the patient
// archive and the sensor images, and the windows of the run.
class Application {
  public:
    explicit Application(QString folder);
    ~Application();

    const QString& folder() const { return m_folder; }
    WindowRegistry& windows() { return *m_windows; }

    // The run in progress (null before startApplication and after it is discarded).
    static Application* current();

  private:
    QString m_folder;
    std::unique_ptr<WindowRegistry> m_windows;
};

// Starts the application for the given application folder: shows the splash and returns.
// A second call discards the previous run's windows first.
Application& startApplication(const QString& applicationFolder);

// Discards the run in progress with all its windows: after the event loop ends, before the
// QApplication goes (and by tests between cases).
void discardApplication();

}  // namespace quarzo
