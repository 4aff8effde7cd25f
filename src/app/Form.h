#pragma once

#include <QWidget>

namespace quarzo {

class WindowRegistry;

// A window of the application. It is created, shown, hidden and unloaded only through the
// WindowRegistry, which runs its handlers: load (construction), activation and deactivation
// (another of the application's windows becoming active), and unload.
class Form : public QWidget {
    Q_OBJECT
  public:
    Form(WindowRegistry& windows, const QString& objectName, QWidget* parent = nullptr);

    WindowRegistry& windows() const { return m_windows; }
    bool isUnloading() const { return m_unloading; }

    // Handlers, run by the registry.
    // Runs once the window is registered as loaded (so windows it loads come after it).
    virtual void onLoad() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    // Runs first when the window unloads; the window is hidden and discarded afterwards.
    virtual void onUnload() {}
    // The close box of the title bar; unloads the window unless a window says otherwise.
    virtual void onCloseBox();

  Q_SIGNALS:
    // After onUnload: bound data cursors write their pending changes here.
    void unloading();
    // The window was hidden or unloaded (ends a modal show).
    void dismissed();

  protected:
    // Places the window in the middle of the primary screen's free area.
    void centreOnScreen();

    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    friend class WindowRegistry;
    WindowRegistry& m_windows;
    bool m_unloading = false;
};

}  // namespace quarzo
