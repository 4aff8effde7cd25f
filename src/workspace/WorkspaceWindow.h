#pragma once

#include "app/PlaceholderWindow.h"

namespace quarzo {

// frmMain, the image workspace.
class WorkspaceWindow : public PlaceholderWindow {
    Q_OBJECT
  public:
    explicit WorkspaceWindow(WindowRegistry& windows);

    void onLoad() override;
};

}  // namespace quarzo
