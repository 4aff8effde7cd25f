/*
 * Opens the colour dialogs through one template: Setup on the imaging object, then a modal show.
 * When Setup fails, its error goes to the workspace and the dialog is not shown. The brightness
 * and colorize dialogs live on the stack and are destroyed when their open call returns.
 */
#include "operations/colour/ColourDialogs.h"

#include "operations/colour/BrightContrastDialog.h"
#include "operations/colour/ColorizeDialog.h"
#include "operations/colour/NegativeColorDialog.h"
#include "workspace/WorkspaceWindow.h"

namespace quarzo::colour_dialogs {

namespace {
template <typename Dialog>
void setupAndShow(Dialog& dialog, ImagingObject& imaging) {
    if (Status s = dialog.Setup(imaging); !s) {
        WorkspaceWindow::RaiseError(s.error());
        return;
    }
    dialog.showModal();
}
}  // namespace

void openBrightContrast(ImagingObject& imaging, QWidget* owner) {
    BrightContrastDialog dialog(owner);
    setupAndShow(dialog, imaging);
}

void openColorize(ImagingObject& imaging, QWidget* owner) {
    ColorizeDialog dialog(owner);
    setupAndShow(dialog, imaging);
}

void openNegativeColor(NegativeColorDialog& dialog, ImagingObject& imaging) {
    setupAndShow(dialog, imaging);
}

}  // namespace quarzo::colour_dialogs
