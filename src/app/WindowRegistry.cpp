#include "app/WindowRegistry.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace quarzo {

WindowRegistry::WindowRegistry() {
    qApp->installEventFilter(this);
}

WindowRegistry::~WindowRegistry() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    for (Entry& entry : m_entries) {
        if (Form* form = entry.form.data()) {
            detach(*form);
            delete form;
        }
    }
}

void WindowRegistry::detach(Form& form) {
    // Hidden while whole: hiding moves the focus, and a control losing it reports to the
    // window (an editable combo box reports a choice), which must not reach a window whose
    // own part is already destroyed. Then nothing of its controls reaches it any more.
    form.hide();
    for (QObject* child : form.findChildren<QObject*>())
        QObject::disconnect(child, nullptr, &form, nullptr);
}

Form* WindowRegistry::find(std::type_index type) const {
    for (const Entry& entry : m_entries)
        if (entry.type == type && entry.form && !entry.form->m_unloading)
            return entry.form;
    return nullptr;
}

void WindowRegistry::adopt(std::type_index type, Form* form) {
    m_entries.push_back(Entry{type, form});
    Q_EMIT formLoaded(form->objectName());
}

QList<Form*> WindowRegistry::loadOrder() const {
    QList<Form*> forms;
    for (const Entry& entry : m_entries)
        if (entry.form && !entry.form->m_unloading)
            forms.append(entry.form);
    return forms;
}

void WindowRegistry::show(Form& form) {
    form.show();
    form.raise();
    form.activateWindow();
    Q_EMIT formShown(form.objectName());
    noteActivated(&form);
}

void WindowRegistry::hide(Form& form) {
    form.hide();
}

void WindowRegistry::showModal(Form& form, Form* owner) {
    QPointer<Form> guard(&form);
    form.setWindowModality(Qt::ApplicationModal);
    if (owner) {
        form.winId();
        owner->winId();
        form.windowHandle()->setTransientParent(owner->windowHandle());
    }
    QEventLoop loop;
    connect(&form, &Form::dismissed, &loop, &QEventLoop::quit);
    connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
    show(form);
    if (form.isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard)
        guard->setWindowModality(Qt::NonModal);
}

void WindowRegistry::unload(Form& form) {
    if (form.m_unloading)
        return;
    form.m_unloading = true;
    Q_EMIT formUnloading(form.objectName());
    form.onUnload();
    Q_EMIT form.unloading();
    form.hide();
    Q_EMIT form.dismissed();
    if (m_active == &form)
        m_active = nullptr;
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&form](const Entry& e) { return e.form == &form; }),
                    m_entries.end());
    detach(form);
    form.deleteLater();
}

void WindowRegistry::endApplication() {
    if (m_ending)
        return;
    m_ending = true;
    for (Form* form : loadOrder())
        unload(*form);
    m_exitRequested = true;
    QCoreApplication::exit(0);
}

void WindowRegistry::noteActivated(Form* form) {
    if (form == m_active || form->m_unloading)
        return;
    QPointer<Form> previous = m_active;
    m_active = form;
    if (previous)
        previous->onDeactivate();
    if (m_active == form)
        form->onActivate();
}

bool WindowRegistry::eventFilter(QObject* watched, QEvent* event) {
    // The platform reports activations late and sometimes in bursts (a window shown a moment
    // ago, then the one shown after it). Look once the burst is over at which window is
    // really active; only a switch to another of our own windows counts.
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType() &&
        !m_activationCheckPending) {
        m_activationCheckPending = true;
        QTimer::singleShot(0, this, &WindowRegistry::followPlatformActivation);
    }
    return QObject::eventFilter(watched, event);
}

void WindowRegistry::followPlatformActivation() {
    m_activationCheckPending = false;
    auto* form = qobject_cast<Form*>(QApplication::activeWindow());
    if (form && form->isVisible() && find(std::type_index(typeid(*form))) == form)
        noteActivated(form);
}

}  // namespace quarzo
