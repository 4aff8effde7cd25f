#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quarzo {

// frmSpooling: shown while a print job spools, with "Annulla" (and Esc) to abandon it. A fresh
// window is made for each job, so `Cancelled` starts false every time.
class SpoolingWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SpoolingWindow(QWidget* owner);

    bool Cancelled() const { return m_cancelled; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelled = false;
};

}  // namespace quarzo
