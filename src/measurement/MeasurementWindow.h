#pragma once

#include "app/Form.h"
#include "core/Error.h"
#include "measurement/Geometry.h"
#include "measurement/ModePanel.h"
#include "measurement/PointStore.h"

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quarzo {

class MeasuringSurface;
class ResultBoard;

// frmGoniom, the measurement window. It shows a copy of an image on the measuring surface and
// turns clicked points into real millimetres and degrees. Every activation puts it into the
// calibration state, where eight clicks along a reference object of known length set the
// conversion coefficient; then it is in the measuring state, with the mode panel shown.
class MeasurementWindow : public Form {
    Q_OBJECT
  public:
    enum class Pointer { Arrow, Cross, Target };

    explicit MeasurementWindow(WindowRegistry& windows);
    ~MeasurementWindow() override;

    void onActivate() override;
    void onDeactivate() override;
    void onCloseBox() override;

    // Places a copy of an image on the measuring surface; the window never writes it back.
    void showPicture(const QImage& picture);
    MeasuringSurface& surface() { return *m_surface; }

    Pointer pointer() const { return m_pointer; }
    void setPointer(Pointer pointer);

    // True in the measuring state, false in the calibration state.
    bool isMeasuring() const;

  private:
    void buildMenus(QVBoxLayout* layout);
    void buildPanel(QWidget* client);

    // Commands.
    void exitToWorkspace();
    void reset();
    void loadPicture();
    void clearPicture();
    void print();
    void showHelp();
    void validateReference();

    // Calibration state and the requests for the reference.
    void enterCalibration();
    std::optional<double> reference() const;
    std::optional<double> coefficient() const;
    // Real millimetres per surface millimetre: the coefficient, or 1 without one.
    double lengthScale() const;
    // The note on uncalibrated lengths shows while measuring without a coefficient.
    void updateUncalibratedNote();

    // The click pipeline on the surface.
    void onPress(Qt::MouseButton button, geometry::Point at);
    void onClick();
    void divideReference();
    Status evaluate(Mode mode);
    Status runAngleStep();
    void report(const Error& error);

    MeasuringSurface* m_surface = nullptr;
    QLineEdit* m_reference = nullptr;
    std::unique_ptr<ResultBoard> m_board;
    ModePanel* m_modes = nullptr;
    std::unique_ptr<PointStore> m_points;
    QLabel* m_coefficient = nullptr;
    QLabel* m_coefficientCaption = nullptr;
    QLabel* m_uncalibrated = nullptr;
    QLineEdit* m_measuredText = nullptr;
    QLineEdit* m_coefficientText = nullptr;
    QPushButton* m_angleStep = nullptr;
    QList<QPushButton*> m_commandButtons;
    Pointer m_pointer = Pointer::Cross;
};

}  // namespace quarzo
