#include "workspace/printing/SpoolingWindow.h"

#include "core/Twips.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace quarzo {

SpoolingWindow::SpoolingWindow(QWidget* owner) {
    // Kept above its owner without being its child: the owner is disabled while a job runs, and
    // a child window would be disabled with it.
    if (owner) {
        winId();
        windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    setObjectName(QStringLiteral("frmSpooling"));
    // A fixed tool window without minimise or maximise buttons, not in the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Spooling..."));
    setFixedSize(twipsSize(3510, 615));

    m_label = new QLabel(QStringLiteral("Spooling Print Job ..."), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(twipsRect(120, 180, 2040, 255));

    m_cancel = new QPushButton(QStringLiteral("Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setGeometry(twipsRect(2280, 120, 1095, 375));
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void SpoolingWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_cancelled = true;
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quarzo
