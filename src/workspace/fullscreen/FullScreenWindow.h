#pragma once

#include "app/Form.h"

namespace quarzo {

class ImageView;
class WorkspaceWindow;

// FrmGiga: the working image alone on a dark full screen, in `GigaView`, fitted to the view.
// The workspace hands its picture over through the clipboard; a double click on the view goes
// back to the workspace.
class FullScreenWindow : public Form {
    Q_OBJECT
  public:
    static constexpr quint32 kBackColor = 0x00C00000;

    explicit FullScreenWindow(WindowRegistry& windows);

    void onActivate() override;
    // The window has no close box; a close asked by the system (Alt+F4) goes back to the
    // workspace like a double click, so that a window of the application stays on the screen.
    void onCloseBox() override;

    ImageView& view() { return *m_view; }

    // Puts the workspace's picture on the clipboard, shows this window with that picture and
    // hides the workspace. Nothing happens when the workspace's view is empty.
    void openFrom(WorkspaceWindow& workspace);
    // Hides this window and shows the workspace again.
    void backToWorkspace();

  private:
    ImageView* m_view = nullptr;
};

}  // namespace quarzo
