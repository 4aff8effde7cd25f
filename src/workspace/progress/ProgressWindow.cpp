/*
 * A progress window driven entirely by Progress calls. At 0 it empties the bar, disables the owner
 * and shows itself over it. Each call in between processes events, widens the inner strip to the
 * percentage and checks whether "&Annulla" was pressed. At 100, or once cancelled, giveBack hides
 * the window through the registry and hands focus back to the owner. The bar is the white
 * picProgress, holding the coloured picInner whose width shows the fraction done.
 */
#include "workspace/progress/ProgressWindow.h"

#include "app/WindowRegistry.h"
#include "core/Colors.h"
#include "core/Twips.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace quarzo {

ProgressWindow::ProgressWindow(WindowRegistry& windows)
    : Form(windows, QStringLiteral("frmProgress")) {
    // A fixed tool window without control box, not in the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twipsSize(4350, 1185));
    setWindowTitle(QStringLiteral("Avanzamento"));
    // Showing the progress leaves the focus where it is.
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("picProgress"));
    m_bar->setGeometry(twipsRect(90, 420, 4155, 135));
    m_bar->setAutoFillBackground(true);
    QPalette barPalette = m_bar->palette();
    barPalette.setColor(QPalette::Window, Qt::white);
    m_bar->setPalette(barPalette);

    m_inner = new QWidget(m_bar);
    m_inner->setObjectName(QStringLiteral("picInner"));
    // The strip starts 1 px wide at the bar's full height; only its width changes later.
    m_inner->setGeometry(0, 0, 1, m_bar->height());
    m_inner->setAutoFillBackground(true);
    QPalette innerPalette = m_inner->palette();
    // kBarColor is in BGR order and goes through colorFromBgr before use.
    innerPalette.setColor(QPalette::Window, colorFromBgr(kBarColor));
    m_inner->setPalette(innerPalette);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lblProgressText"));
    m_text->setGeometry(twipsRect(24, 72, 4296, 228));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->hide();

    m_cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setGeometry(twipsRect(1325, 720, 1695, 375));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        Q_EMIT cancelPressed();
    });
}

// Percent 0 also clears m_cancelled, so a cancel from an earlier run does not end the new one.
// Other values scale the strip to the bar. Example: a 277 px bar at 40 % gives qRound(110.8) = 111
// px.
void ProgressWindow::Progress(Form& owner, int percent, const QString& text, bool& cancel) {
    if (percent == 0) {
        m_inner->resize(1, m_inner->height());
        setWindowTitle(QStringLiteral("Progress"));
        m_text->setText(text);
        m_cancelled = false;
        owner.setEnabled(false);
        showOver(owner);
        repaint();
        return;
    }
    if (percent == 100) {
        m_inner->resize(m_bar->width(), m_inner->height());
        setWindowTitle(QStringLiteral("Progress 100%"));
        giveBack(owner);
        return;
    }
    // Lets "&Annulla" be pressed while the operation runs.
    QCoreApplication::processEvents();
    m_inner->resize(qRound(m_bar->width() * percent / 100.0), m_inner->height());
    setWindowTitle(QStringLiteral("Progress %1%").arg(percent));
    // `cancel` is only ever set to true here, never cleared; resetting it is up to the caller.
    if (m_cancelled) {
        giveBack(owner);
        cancel = true;
    }
}

// winId() creates native windows for both widgets, so windowHandle() is non-null for
// setTransientParent. The window is then centred on the owner's frame.
void ProgressWindow::showOver(Form& owner) {
    winId();
    owner.winId();
    windowHandle()->setTransientParent(owner.windowHandle());
    move(owner.frameGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
}

// The owner is re-enabled and activated so the focus goes back to it.
void ProgressWindow::giveBack(Form& owner) {
    windows().hide(*this);
    owner.setEnabled(true);
    owner.activateWindow();
    owner.setFocus();
}

}  // namespace quarzo
