#pragma once

#include "core/Error.h"
#include "operations/colour/ColourDialogWindow.h"
#include "operations/colour/ColourPreview.h"

#include <QColor>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;

namespace quarzo {

class ImagingObject;

// frmColorize: gives the working image the hue, saturation and/or luminance of a colour. The
// colour is the back colour of btnColor, set from the three bars (0..255 each) or from the colour
// chooser; the check boxes choose which of its components apply. Apply changes the working image
// as one undo step (none when no box is ticked); Cancel leaves everything as it was. Made afresh
// for every opening.
class ColorizeDialog : public ColourDialogWindow {
    Q_OBJECT
  public:
    explicit ColorizeDialog(QWidget* owner);
    ~ColorizeDialog() override;

    // Takes the imaging object of the workspace view and shows the colourised reduced copy.
    Status Setup(ImagingObject& imaging);

    // The operation that Apply runs and the preview shows.
    Status adjust(ImagingObject& imaging) const;
    QColor colour() const;

    const ColourPreview& preview() const { return m_preview; }

  protected:
    void cancel() override;

  private:
    void onBarChanged(QScrollBar* bar);
    void chooseColour();
    void refreshPreview();
    void apply();

    ImagingObject* m_imaging = nullptr;
    QCheckBox* m_hue;
    QCheckBox* m_sat;
    QCheckBox* m_lum;
    QScrollBar* m_hueBar;
    QScrollBar* m_satBar;
    QScrollBar* m_lumBar;
    QPushButton* m_colour;
    QCheckBox* m_realTime;
    QLabel* m_picture;
    QPushButton* m_apply;
    QPushButton* m_cancel;
    ColourPreview m_preview;
    CoalescedRefresh m_refresh;
};

}  // namespace quarzo
