#include "app/Application.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (const auto code = quarzo::handleCommandLine(argc, argv))
        return *code;
    QApplication app(argc, argv);
    quarzo::installTranslations(app);
    quarzo::startApplication(QCoreApplication::applicationDirPath());
    const int status = app.exec();
    // The windows go before the QApplication they belong to.
    quarzo::discardApplication();
    return status;
}
