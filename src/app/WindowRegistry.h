#pragma once

#include "app/Form.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <typeindex>
#include <utility>
#include <vector>

namespace quarzo {

// Every window of the application exists at most once. Using a window (get) loads it on
// first use; hiding keeps its whole state; unloading runs its unload handler and discards it,
// so that a later use loads it afresh. The registry also decides what counts as a window's
// activation: only another of the application's own windows becoming active; message boxes and
// standard dialogs do not.
class WindowRegistry : public QObject {
    Q_OBJECT
  public:
    WindowRegistry();
    ~WindowRegistry() override;

    // The window of type F, loaded on first use: F(WindowRegistry&) builds its controls, then
    // its load handler runs.
    template <typename F>
    F& get() {
        if (F* existing = loaded<F>())
            return *existing;
        F* form = new F(*this);
        adopt(std::type_index(typeid(F)), form);
        form->onLoad();
        return *form;
    }

    template <typename F>
    F* loaded() const {
        return static_cast<F*>(find(std::type_index(typeid(F))));
    }

    // Makes the window visible and active.
    void show(Form& form);
    void hide(Form& form);
    // Shows the window over its owner and blocks input to every other window; returns when
    // the window is hidden or unloaded.
    void showModal(Form& form, Form* owner);
    // Runs the unload handler, lets bound data cursors write, then discards the window.
    void unload(Form& form);
    // Unloads every loaded window in the order in which they were loaded, then leaves the
    // event loop.
    void endApplication();

    QList<Form*> loadOrder() const;
    Form* activeForm() const { return m_active; }
    bool exitRequested() const { return m_exitRequested; }

  Q_SIGNALS:
    void formLoaded(const QString& objectName);
    void formShown(const QString& objectName);
    // A window's unload begins (its unload handler runs next).
    void formUnloading(const QString& objectName);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        std::type_index type;
        QPointer<Form> form;
    };

    Form* find(std::type_index type) const;
    void adopt(std::type_index type, Form* form);
    void noteActivated(Form* form);
    // Before a window is deleted: hidden, and its controls' signals no longer reach it.
    static void detach(Form& form);
    void followPlatformActivation();

    std::vector<Entry> m_entries;  // in load order
    QPointer<Form> m_active;
    bool m_ending = false;
    bool m_exitRequested = false;
    bool m_activationCheckPending = false;
};

}  // namespace quarzo
