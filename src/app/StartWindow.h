#pragma once

#include "app/Form.h"

#include <array>

class QFrame;
class QLabel;

namespace quarzo {

class ChoiceLabel;

// frmInizio, the hub: four label-buttons lead to a new record, to the image workspace, to
// the patient search over the workspace, or end the application.
class StartWindow : public Form {
    Q_OBJECT
  public:
    explicit StartWindow(WindowRegistry& windows);

    // Colours of the choices.
    static QColor restingText();   // teal
    static QColor dimmedText();    // dark teal
    static QColor hoveredText();   // cyan
    static QColor activeBack();    // black
    static QColor pressedBack();   // white
    static QColor inactiveBack();  // the system's button face

    void onLoad() override;
    void onActivate() override;
    void onDeactivate() override;
    void onUnload() override;

    void chooseNewRecord();
    void chooseWorkspace();
    void chooseSearch();
    void chooseClose();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void hoverChoice(ChoiceLabel* choice);
    void pressChoice(ChoiceLabel* choice);
    void clickChoice(ChoiceLabel* choice);
    void removeBorders();
    void restTexts();

    std::array<ChoiceLabel*, 4> m_choices{};
    QFrame* m_frame = nullptr;
    QLabel* m_logo = nullptr;
    QPixmap m_background;
};

}  // namespace quarzo
