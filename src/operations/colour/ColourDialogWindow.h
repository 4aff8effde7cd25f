#pragma once

#include <QDialog>

class QCloseEvent;

namespace quarzo {

// The frame shared by the colour dialogs: a fixed tool window without close, minimise or
// maximise buttons, out of the task bar, centred on its owner and shown modally. Its outer size
// is given in twips. A close asked by the window manager (Alt+F4) counts as Cancel.
class ColourDialogWindow : public QDialog {
    Q_OBJECT
  public:
    ColourDialogWindow(const QString& name, const QString& caption, double outerWidthTwips,
                       double outerHeightTwips, QWidget* owner);

    // Shows the window modally over its owner, centred; returns when it is hidden.
    void showModal();

  public Q_SLOTS:
    // Esc and the window manager's close end here: the dialog's Cancel.
    void reject() override;

  protected:
    // What Cancel does (hide, and possibly more).
    virtual void cancel() = 0;
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace quarzo
