#pragma once

#include "app/PlaceholderWindow.h"

namespace quarzo {

// frmCerca, the patient search, always shown modally over the workspace.
class SearchWindow : public PlaceholderWindow {
    Q_OBJECT
  public:
    explicit SearchWindow(WindowRegistry& windows);

  protected:
    // "Nascondi": puts the search away and leaves the user in the workspace.
    void leave() override;
};

}  // namespace quarzo
