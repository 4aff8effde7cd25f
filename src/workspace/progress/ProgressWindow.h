#pragma once

#include "app/Form.h"

class QLabel;
class QPushButton;

namespace quarzo {

// frmProgress: the progress of a long operation of the workspace's view, with a bar and a
// button to cancel it. It is driven by the view's progress reports: shown over its owner at
// 0 %, which is disabled meanwhile, hidden at 100 % or when the user cancelled.
class ProgressWindow : public Form {
    Q_OBJECT
  public:
    static constexpr quint32 kBarColor = 0x00800000;

    explicit ProgressWindow(WindowRegistry& windows);

    // Set by "&Annulla"; read at the next progress report.
    bool Cancelled() const { return m_cancelled; }

    // A progress report of the owner's view: `percent` 0 starts a run, 100 ends it. Sets
    // `cancel` when the user pressed "&Annulla" since the last report.
    void Progress(Form& owner, int percent, const QString& text, bool& cancel);

  Q_SIGNALS:
    // "&Annulla" was pressed: work that runs apart from the reports can stop at once.
    void cancelPressed();

  private:
    void showOver(Form& owner);
    void giveBack(Form& owner);

    QWidget* m_bar = nullptr;    // picProgress
    QWidget* m_inner = nullptr;  // picInner
    QLabel* m_text = nullptr;    // lblProgressText
    QPushButton* m_cancel = nullptr;
    bool m_cancelled = false;
};

}  // namespace quarzo
