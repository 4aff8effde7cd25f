#pragma once

#include "app/Form.h"

class QFrame;
class QLabel;
class QTimer;

namespace quarzo {

// frmSplash: product name, version and logo; gives way to the start screen after 5000 ms,
// on a click on its frame or on any key, whichever comes first.
class SplashWindow : public Form {
    Q_OBJECT
  public:
    explicit SplashWindow(WindowRegistry& windows);

    static QString versionText();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void onUnload() override;

  private:
    void closeSplash();

    QFrame* m_frame = nullptr;
    QTimer* m_timer = nullptr;
    bool m_closed = false;
};

}  // namespace quarzo
