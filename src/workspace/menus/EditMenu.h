#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;

namespace quarzo {

class WorkspaceWindow;

// The workspace's Modifica menu: the undo and redo lists of the view, rebuilt each time the
// menu opens, and copy and paste of the working image.
class EditMenu : public QObject {
    Q_OBJECT
  public:
    EditMenu(WorkspaceWindow& workspace, QMenu& menu);

    // Brings the menu up to date, as when it opens.
    void refresh();
    QMenu* undoMenu() const { return m_undo; }
    QMenu* redoMenu() const { return m_redo; }

  private:
    void fill(QMenu* submenu, QList<QAction*>& added, int count, bool undo);
    void copy();
    void paste();

    WorkspaceWindow& m_workspace;
    QMenu* m_undo = nullptr;
    QMenu* m_redo = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_paste = nullptr;
    QList<QAction*> m_addedUndo;  // entries added at the last opening, beyond entry 0
    QList<QAction*> m_addedRedo;
};

}  // namespace quarzo
