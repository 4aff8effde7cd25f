/*
 * Builds the RGB, HSL and Alpha submenus of a menu and routes their actions to the workspace
 * view's image. Both Personalizza entries open the shared AdjustRgbWindow in the matching mode;
 * the alpha entry inverts alpha through a lookup table.
 */
#include "operations/channels/ChannelsMenu.h"

#include "app/WindowRegistry.h"
#include "imaging/ImagingObject.h"
#include "operations/channels/AdjustRgbWindow.h"
#include "platform/Prompts.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QMenu>

#include <array>

namespace quarzo {

namespace {
// Sets the object name and hands the action back, so it can be connected in one expression.
QAction* named(QAction* action, const char* name) {
    action->setObjectName(QString::fromLatin1(name));
    return action;
}
}  // namespace

ChannelsMenu::ChannelsMenu(WorkspaceWindow& workspace, QMenu& menu)
    : QObject(&menu), m_workspace(workspace) {
    QMenu* rgb = menu.addMenu(QStringLiteral("RGB"));
    connect(named(rgb->addAction(QStringLiteral("Personalizza...")), "mnuAdjustRGB"),
            &QAction::triggered, this, [this] { adjust(false); });
    QMenu* hsl = menu.addMenu(QStringLiteral("HSL"));
    connect(named(hsl->addAction(QStringLiteral("Personalizza...")), "mnuAdjustHSL"),
            &QAction::triggered, this, [this] { adjust(true); });
    QMenu* alpha = menu.addMenu(QStringLiteral("Alpha"));
    connect(named(alpha->addAction(QStringLiteral("Inverti Alpha")), "mnuInvertAlpha"),
            &QAction::triggered, this, [this] { invertAlpha(); });
}

void ChannelsMenu::adjust(bool hsl) {
    // With an empty view the dialog is neither prepared nor shown.
    if (m_workspace.view().isEmpty())
        return;
    WindowRegistry& windows = m_workspace.windows();
    AdjustRgbWindow& dialog = windows.get<AdjustRgbWindow>();
    // The mode comes first because Setup ends with a preview refresh that already runs the mode's
    // operation.
    dialog.setHSL(hsl);
    dialog.Setup(m_workspace.view().imaging());
    windows.showModal(dialog, &m_workspace);
}

void ChannelsMenu::invertAlpha() {
    ImagingObject& imaging = m_workspace.view().imaging();
    if (imaging.isEmpty())
        return;
    if (!imaging.image().hasAlpha()) {
        prompts().message(QStringLiteral("L'immagine non ha un canale alpha."),
                          MessageIcon::Information);
        return;
    }
    std::array<quint8, 256> table{};
    // Each alpha value maps to its complement: 0 becomes 255 and 200 becomes 55.
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = quint8(255 - i);
    if (Status s = imaging.channels().AlphaLUT(table, QStringLiteral("Invert Alpha")); !s)
        WorkspaceWindow::RaiseError(s.error());
}

}  // namespace quarzo
