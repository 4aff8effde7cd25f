#include "workspace/WorkspaceWindow.h"

#include "app/WindowRegistry.h"
#include "records/RecordCardWindow.h"

namespace quarzo {

WorkspaceWindow::WorkspaceWindow(WindowRegistry& windows)
    : PlaceholderWindow(windows, QStringLiteral("frmMain"),
                        QStringLiteral("Elaborazione immagini")) {
    // Maximised, without border or control box, not in the task bar.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    setWindowState(Qt::WindowMaximized);
}

void WorkspaceWindow::onLoad() {
    setWindowIcon(windows().get<RecordCardWindow>().windowIcon());
}

}  // namespace quarzo
