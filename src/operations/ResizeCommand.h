#pragma once

#include "core/Error.h"

#include <QStringList>

class QWidget;

namespace quarzo {

class ParameterDialog;
class WorkspaceWindow;

// The "Resize" command of the workspace: asks for the new width and height, the resampling
// method and whether the proportions are kept, then resamples the working image as one undo
// step. While its dialog is open, editing one size recomputes the other from the image's
// proportions when "Rispetta le proporzioni:" is ticked.
class ResizeCommand {
  public:
    // Rows of the dialog.
    enum Row { WidthRow = 0, HeightRow = 1, MethodRow = 2, ProportionsRow = 3 };
    static constexpr int kDefaultMethod = 3;  // "Decimate"

    // Registers the proportions rule with the workspace's dialog handling.
    explicit ResizeCommand(WorkspaceWindow& workspace);

    static QString caption() { return QStringLiteral("Resize"); }
    // The resampling methods; an entry's position is its method code.
    static QStringList methodNames();

    // Shows the dialog over the workspace; a confirmed dialog resizes the working image, a
    // cancelled one changes nothing. Failures are shown with RaiseError.
    void run();

    // The rule run on every change in the open dialog (`row` is the changed row).
    Status keepProportions(ParameterDialog& dialog, int row) const;

  private:
    WorkspaceWindow& m_workspace;
};

}  // namespace quarzo
