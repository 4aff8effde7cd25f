#pragma once

#include "app/Form.h"
#include "core/Error.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace quarzo {

class ImageView;
class ImagingObject;

// frmAdjustRGB: adds signed amounts to red, green, blue and alpha (RGBA mode) or to hue,
// saturation and luminance (HSL mode), exactly or in percent, previewed on a reduced copy in
// its own view and applied to the working image as one step. One instance for the whole run,
// only hidden between uses, so the amounts, the list entry and the check box carry over.
class AdjustRgbWindow : public Form {
    Q_OBJECT
  public:
    static constexpr int kRows = 4;
    static constexpr int kLimit = 255;
    enum List { Exactly = 0, InPercent = 1 };

    explicit AdjustRgbWindow(WindowRegistry& windows);

    // The mode: true for HSL, false for RGBA; captions and the alpha bar follow it.
    void setHSL(bool hsl);
    bool isHSL() const { return m_hsl; }
    // Takes the working image's imaging object and prepares the preview; call after setHSL and
    // before showing.
    void Setup(ImagingObject& working);

    // Row values, -255..255 (row 0 red or hue ... row 3 alpha).
    int value(int row) const { return m_values[size_t(row)]; }

    // The operation of the current mode and list entry with the current values.
    Status applyTo(ImagingObject& imaging) const;

    ImageView& previewView() const { return *m_preview; }
    // Redraws the preview from the values (always when forced, else unless it is delayed).
    void refresh(bool force);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildRow(int row, const char* name, double labelLeft, double labelTop, double boxTop,
                  double barLeft, double barTop);
    void confirmBox(int row);
    void onBarMoved(int row, int value);
    void apply();
    void cancel();

    ImagingObject* m_working = nullptr;
    std::array<int, kRows> m_values{};
    bool m_hsl = false;
    bool m_refreshing = false;

    QCheckBox* m_delayed = nullptr;
    QPushButton* m_previewButton = nullptr;
    std::array<QLabel*, kRows> m_labels{};
    std::array<QLineEdit*, kRows> m_boxes{};
    std::array<QScrollBar*, kRows> m_bars{};
    ImageView* m_preview = nullptr;
    QComboBox* m_adjustType = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace quarzo
