// Measures, on a large archive, the two waits the user notices most in the patient workflow:
// the list repainted after the fourth character typed in the search, and the record with its
// image shown after a line is chosen. Not a test: run it by hand on the benchmark archive.
//
//   measure_patient_workflow <folder holding Quarzo.mdb>
//
// Nothing is written into the archive: no record is changed.
#include "app/Application.h"
#include "app/SplashWindow.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "platform/ScriptedPrompts.h"
#include "records/RecordPanel.h"
#include "records/SearchWindow.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quarzo;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s <cartella con Quarzo.mdb>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedPrompts prompts;
    installPrompts(&prompts);
    WindowRegistry& windows = startApplication(QString::fromLocal8Bit(argv[1])).windows();
    QTest::keyClick(windows.loaded<SplashWindow>(), Qt::Key_Space);
    windows.get<StartWindow>().chooseWorkspace();
    WorkspaceWindow& workspace = windows.get<WorkspaceWindow>();
    QListWidget& list = workspace.recordPanel().list();
    SearchWindow& search = windows.get<SearchWindow>();
    windows.show(search);
    QLineEdit* typed = search.findChild<QComboBox*>(QStringLiteral("ComboCerca"))->lineEdit();

    std::vector<double> searches;
    for (int run = 0; run < 7; ++run) {
        typed->clear();
        QTest::keyClicks(typed, QStringLiteral("Zan"));
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(typed, Qt::Key_A);
        list.repaint();
        searches.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("fourth character: %d lines, median %.1f ms (runs:", list.count(),
                median(searches));
    for (double ms : searches)
        std::printf(" %.1f", ms);
    std::printf(")\n");

    std::vector<double> choices;
    for (int row = 10; row < list.count() && choices.size() < 7; row += 37) {
        QElapsedTimer timer;
        timer.start();
        list.scrollToItem(list.item(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(row)).center());
        workspace.view().repaint();
        choices.push_back(timer.nsecsElapsed() / 1e6);
        if (workspace.view().isEmpty())
            std::printf("row %d: no image shown\n", row);
    }
    const QImage shown = workspace.view().picture();
    std::printf("choose a line: image %dx%d (%.1f MB), median %.1f ms (runs:", shown.width(),
                shown.height(), shown.sizeInBytes() / 1e6, median(choices));
    for (double ms : choices)
        std::printf(" %.1f", ms);
    std::printf(")\n");

    discardApplication();
    installPrompts(nullptr);
    return 0;
}
