#pragma once

#include <QObject>

#include <array>
#include <optional>

class QGroupBox;
class QRadioButton;
class QWidget;

namespace quarzo {

// The measuring modes, in the order of their options.
enum class Mode { Distance, Quadrilateral, Projection, Angle, Intersection, Curve };

// The number of clicked points a mode measures.
int pointCount(Mode mode);

// Frame1 "OPZIONI" with the six mode options, and Shape1, the rounded panel behind it whose
// visibility tells the measuring state from the calibration state.
class ModePanel : public QObject {
    Q_OBJECT
  public:
    explicit ModePanel(QWidget* parent);

    std::optional<Mode> selected() const;
    // Selects a mode from code; like a click, it reports chosen().
    void select(Mode mode);

    bool isShown() const;
    void setShown(bool shown);

    QRadioButton* option(Mode mode) const { return m_options[int(mode)]; }

  Q_SIGNALS:
    // A mode was chosen by a click or by code.
    void chosen(Mode mode);

  private:
    QWidget* m_shape;
    QGroupBox* m_frame;
    std::array<QRadioButton*, 6> m_options{};
};

}  // namespace quarzo
