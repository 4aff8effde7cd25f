#pragma once

class QWidget;

namespace quarzo {

class ImagingObject;
class NegativeColorDialog;

// Opening the colour dialogs on the imaging object of the workspace view: Setup, then a modal
// show owned by `owner`. A failure of Setup is shown with the workspace's error report and
// the dialog is not shown.
namespace colour_dialogs {

// frmBrightContrast and frmColorize are made for this opening and unloaded when it ends.
void openBrightContrast(ImagingObject& imaging, QWidget* owner);
void openColorize(ImagingObject& imaging, QWidget* owner);
// frmNegativeColor is kept by the caller between openings.
void openNegativeColor(NegativeColorDialog& dialog, ImagingObject& imaging);

}  // namespace colour_dialogs
}  // namespace quarzo
