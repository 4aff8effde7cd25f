/*
 * Keeps the Modifica menu in step with the view. On every aboutToShow, refresh enables Copy and
 * Paste and refills the undo and redo submenus from the imaging object's counts and descriptions.
 * Each entry calls undoSteps or redoSteps on the workspace.
 */
#include "workspace/menus/EditMenu.h"

#include "imaging/ImagingObject.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace quarzo {

EditMenu::EditMenu(WorkspaceWindow& workspace, QMenu& menu)
    : QObject(&menu), m_workspace(workspace) {
    m_undo = menu.addMenu(QStringLiteral("&Annulla"));
    m_undo->setObjectName(QStringLiteral("mnuUndo"));
    // Entry 0 of each submenu is kept for good, so fill's constFirst always finds an item; fill
    // reuses it and only adds or deletes the entries after it.
    m_undo->addAction(QStringLiteral("Niente da annullare"))->setEnabled(false);
    m_redo = menu.addMenu(QStringLiteral("&Ripeti"));
    m_redo->setObjectName(QStringLiteral("mnuRedo"));
    m_redo->addAction(QStringLiteral("Niente da ripetere"))->setEnabled(false);
    menu.addSeparator();
    m_copy = menu.addAction(QStringLiteral("&Copia"));
    m_copy->setObjectName(QStringLiteral("mnuCopy"));
    connect(m_copy, &QAction::triggered, this, &EditMenu::copy);
    m_paste = menu.addAction(QStringLiteral("&Incolla"));
    m_paste->setObjectName(QStringLiteral("mnuPaste"));
    connect(m_paste, &QAction::triggered, this, &EditMenu::paste);
    connect(&menu, &QMenu::aboutToShow, this, &EditMenu::refresh);
}

void EditMenu::refresh() {
    const ImagingObject& imaging = m_workspace.view().imaging();
    m_copy->setEnabled(!imaging.isEmpty());
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    // Paste is enabled only when clipboard data exists and holds an image.
    m_paste->setEnabled(clipboard && clipboard->hasImage());
    fill(m_undo, m_addedUndo, imaging.undoCount(), true);
    fill(m_redo, m_addedRedo, imaging.redoCount(), false);
}

void EditMenu::fill(QMenu* submenu, QList<QAction*>& added, int count, bool undo) {
    qDeleteAll(added);
    added.clear();
    const ImagingObject& imaging = m_workspace.view().imaging();
    QAction* first = submenu->actions().constFirst();
    // Drops the reused entry's previous triggered lambda, so it does not fire twice.
    first->disconnect(this);
    if (count == 0) {
        first->setText(undo ? QStringLiteral("Nothing to Undo")
                            : QStringLiteral("Nothing to Redo"));
        first->setEnabled(false);
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Entry i stands for i+1 steps: with three undo steps, choosing the third entry undoes all
        // 3 at once.
        QAction* entry = i == 0 ? first : submenu->addAction(QString());
        if (i > 0)
            added.append(entry);
        entry->setText(undo ? imaging.undoDescription(i) : imaging.redoDescription(i));
        entry->setEnabled(true);
        connect(entry, &QAction::triggered, this, [this, i, undo] {
            if (undo)
                m_workspace.undoSteps(i + 1);
            else
                m_workspace.redoSteps(i + 1);
        });
    }
}

void EditMenu::copy() {
    if (Status s = m_workspace.view().imaging().exporter().toClipboard(); !s)
        WorkspaceWindow::RaiseError(s.error());
}

void EditMenu::paste() {
    if (Status s = m_workspace.view().imaging().importer().fromClipboard(); !s)
        WorkspaceWindow::RaiseError(s.error());
}

}  // namespace quarzo
