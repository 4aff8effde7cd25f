#pragma once

#include "core/Error.h"
#include "operations/colour/ColourDialogWindow.h"
#include "operations/colour/ColourPreview.h"

#include <QColor>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace quarzo {

class ImagingObject;

// frmNegativeColor: the negative of the working image taken against a chosen colour. The
// colour is set by its red, green and blue (bars or boxes), by its hue, saturation and
// luminance (boxes) or by the colour chooser; the preview follows every change, or only the
// Preview button in the delayed mode. The window is made once and only hidden, so the colour
// and the delayed mode carry over to the next opening.
class NegativeColorDialog : public ColourDialogWindow {
    Q_OBJECT
  public:
    explicit NegativeColorDialog(QWidget* owner);
    ~NegativeColorDialog() override;

    // Takes the imaging object of the workspace view, rebuilds the preview from its current
    // image and refreshes.
    Status Setup(ImagingObject& imaging);

    // The operation that Apply runs and the preview shows.
    Status adjust(ImagingObject& imaging) const;
    QColor colour() const { return m_colour; }

    const ColourPreview& preview() const { return m_preview; }

  protected:
    void cancel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void showAdjusted();
    void onBarChanged();
    void confirmRgbBox(QLineEdit* box);
    void confirmHslBox(QLineEdit* box);
    void confirmBox(QLineEdit* box);
    void chooseColour();
    void apply();

    ImagingObject* m_imaging = nullptr;
    QColor m_colour{255, 0, 128};
    bool m_refreshing = false;

    QLabel* m_selectLabel;
    QPushButton* m_colourButton;
    QCheckBox* m_delayed;
    QLineEdit* m_hue;
    QLineEdit* m_sat;
    QLineEdit* m_lum;
    QLineEdit* m_red;
    QLineEdit* m_green;
    QLineEdit* m_blue;
    QScrollBar* m_redBar;
    QScrollBar* m_greenBar;
    QScrollBar* m_blueBar;
    QLabel* m_picture;
    QPushButton* m_apply;
    QPushButton* m_cancel;
    QPushButton* m_previewButton;
    ColourPreview m_preview;
};

}  // namespace quarzo
