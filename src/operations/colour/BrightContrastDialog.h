#pragma once

#include "core/Error.h"
#include "operations/colour/ColourDialogWindow.h"
#include "operations/colour/ColourPreview.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;

namespace quarzo {

class ImagingObject;

// frmBrightContrast: brightness and contrast of the working image, each -100..100, with a
// preview that follows the bars while they are dragged ("Real-Time Preview") or only when they
// are released ("Preview Differito"). Apply changes the working image as one undo step (none
// when both values are 0); Cancel leaves everything as it was. Made afresh for every opening.
class BrightContrastDialog : public ColourDialogWindow {
    Q_OBJECT
  public:
    explicit BrightContrastDialog(QWidget* owner);
    ~BrightContrastDialog() override;

    // Takes the imaging object of the workspace view and shows the reduced copy unchanged.
    Status Setup(ImagingObject& imaging);

    // The operation that Apply runs and the preview shows.
    Status adjust(ImagingObject& imaging) const;

    const ColourPreview& preview() const { return m_preview; }
    bool applied() const { return m_applied; }

  protected:
    void cancel() override;

  private:
    void onBarChanged(QScrollBar* bar);
    void onCheckClicked(QCheckBox* clicked, QCheckBox* other);
    void updateLabelOf(QScrollBar* bar);
    void refreshPreview();
    void apply();

    ImagingObject* m_imaging = nullptr;
    QScrollBar* m_brightness;
    QScrollBar* m_contrast;
    QLabel* m_brightnessLabel;
    QLabel* m_contrastLabel;
    QLabel* m_picture;
    QCheckBox* m_realTime;
    QCheckBox* m_delayed;
    QPushButton* m_apply;
    QPushButton* m_cancel;
    ColourPreview m_preview;
    CoalescedRefresh m_refresh;
    bool m_applied = false;
};

}  // namespace quarzo
