/*
 * Shows the workspace's working image alone in a borderless full-screen window. openFrom copies
 * the workspace picture to the clipboard, shows this window, imports the clipboard into its own
 * ImageView and then hides the workspace. backToWorkspace reverses the swap and is reached by a
 * double click on the view or a system close.
 */
#include "workspace/fullscreen/FullScreenWindow.h"

#include "app/WindowRegistry.h"
#include "core/Colors.h"
#include "core/Twips.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

namespace quarzo {

namespace {
constexpr double kViewWidth = 15255;
constexpr double kViewHeight = 11295;
}  // namespace

FullScreenWindow::FullScreenWindow(WindowRegistry& windows)
    : Form(windows, QStringLiteral("FrmGiga")) {
    // Maximised, without border or caption bar, not in the task bar.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    setWindowState(Qt::WindowMaximized);
    const QColor back = colorFromBgr(kBackColor);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, back);
    setPalette(palette);
    setAutoFillBackground(true);

    // The view keeps its size; on a larger screen the window's background shows around it.
    m_view = new ImageView(this, ImagingOptions::preview());
    m_view->setObjectName(QStringLiteral("GigaView"));
    m_view->setGeometry(twipsRect(0, 0, kViewWidth, kViewHeight));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setBackColor(back);
    m_view->setAutoFit(true);
    connect(m_view, &ImageView::doubleClicked, this, &FullScreenWindow::backToWorkspace);
}

void FullScreenWindow::onActivate() {
    // Auto fit is switched on again at every activation, so a newly imported picture is fitted.
    m_view->setAutoFit(true);
}

void FullScreenWindow::onCloseBox() {
    backToWorkspace();
}

void FullScreenWindow::openFrom(WorkspaceWindow& workspace) {
    if (workspace.view().isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The system clipboard is replaced and keeps the picture afterwards.
    clipboard->setImage(workspace.view().picture());
    windows().show(*this);
    // The import runs after show; on failure the error is shown, but the workspace is hidden all
    // the same.
    if (Status s = m_view->imaging().importer().fromClipboard(); !s)
        WorkspaceWindow::RaiseError(s.error());
    windows().hide(workspace);
}

void FullScreenWindow::backToWorkspace() {
    WindowRegistry& registry = windows();
    registry.hide(*this);
    registry.show(registry.get<WorkspaceWindow>());
}

}  // namespace quarzo
