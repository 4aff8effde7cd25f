#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;

namespace quarzo {

class WorkspaceWindow;

// The workspace's Immagine menu: the list of the view's images, moving between them, their
// type, adding and removing images, and the background image.
class ImageMenu : public QObject {
    Q_OBJECT
  public:
    ImageMenu(WorkspaceWindow& workspace, QMenu& menu);

    // Brings the enabling and the type check marks up to date, as when the menu opens.
    void refresh();
    // Rebuilds the image list (on every image change).
    void rebuildImageList();
    // Moves the check mark of the image list to the current image.
    void markCurrentImage();

    QMenu* imageList() const { return m_list; }
    // The text of the image list's entry for image k.
    static QString entryText(int k, const class Image& image);

  private:
    void addImage();
    void selectBackground();
    void removeBackground();

    WorkspaceWindow& m_workspace;
    QMenu* m_list = nullptr;
    QMenu* m_types = nullptr;
    QAction* m_next = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_remove = nullptr;
};

}  // namespace quarzo
