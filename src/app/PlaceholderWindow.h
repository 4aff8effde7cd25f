#pragma once

#include "app/Form.h"

namespace quarzo {

// A main window whose contents are not built yet: it carries its name, caption and size and
// offers the way back.
class PlaceholderWindow : public Form {
    Q_OBJECT
  public:
    PlaceholderWindow(WindowRegistry& windows, const QString& objectName, const QString& caption);

  protected:
    // What the way-back button does; by default hides the window and shows the start screen.
    virtual void leave();
};

}  // namespace quarzo
