#pragma once

#include <QString>

#include <optional>

class QCoreApplication;

namespace quarzo {

// Answers the options that need no window (--version, --help); nothing when the
// application should start.
std::optional<int> handleCommandLine(int argc, char* argv[]);

// Installs the Italian translations of Qt's own dialogs.
void installTranslations(QCoreApplication& app);

// Starts the application for the given application folder: shows the splash and returns.
void startApplication(const QString& applicationFolder);

// "Quarzo 1.0.0"
QString productVersionLine();

}  // namespace quarzo
