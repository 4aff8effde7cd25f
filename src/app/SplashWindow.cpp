/*
 * Builds the frameless splash screen and retires it on the first of three triggers: the
 * single-shot timer, any key press, or a button release on the frame's bare surface. Every trigger
 * ends in closeSplash, which unloads this window through the registry and then shows the start
 * screen. The unload runs onUnload, which sets m_closed and stops the timer, so a trigger arriving
 * afterwards returns at once.
 */
#include "app/SplashWindow.h"

#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "core/Colors.h"
#include "core/Twips.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace quarzo {

namespace {

// Delay before the splash gives way on its own if nothing else has closed it.
constexpr int kSplashMilliseconds = 5000;

// Places a child label at a position in the units the twips helpers take and leaves its size to
// the caller, either adjustSize or resize.
QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, double left,
                 double top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(twipsX(left), twipsY(top));
    return label;
}

QFont arial825() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    return font;
}

}  // namespace

QString SplashWindow::versionText() {
    return QStringLiteral("Versione %1.%2.%3")
        .arg(QUARZO_VERSION_MAJOR)
        .arg(QUARZO_VERSION_MINOR)
        .arg(QUARZO_VERSION_PATCH);
}

// The size is fixed before centreOnScreen, which places the window by its size; centring first
// would use the default size.
SplashWindow::SplashWindow(WindowRegistry& windows) : Form(windows, QStringLiteral("frmSplash")) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    setFixedSize(twipsSize(8115, 5730));
    centreOnScreen();

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFrameShape(QFrame::Box);
    m_frame->setFrameShadow(QFrame::Sunken);
    m_frame->setGeometry(twipsRect(240, 240, 7560, 5370));
    // Lets this window's eventFilter see the frame's own mouse releases.
    m_frame->installEventFilter(this);

    QLabel* product = addLabel(m_frame, QStringLiteral("lblProductName"),
                               QStringLiteral("Quarzo  -  www.quarzo.example"), 120, 240);
    QFont productFont(QStringLiteral("Times New Roman"));
    productFont.setPointSize(24);
    productFont.setBold(true);
    productFont.setItalic(true);
    product->setFont(productFont);
    QPalette productPalette = product->palette();
    productPalette.setColor(QPalette::WindowText, colorFromBgr(0x00FF0000));
    product->setPalette(productPalette);
    // Grows the label to fit the large bold italic text; without it the label keeps its default
    // size and clips the name.
    product->adjustSize();

    QLabel* subtitle = addLabel(
        m_frame, QStringLiteral("Label1"),
        QStringLiteral("Software per elaborazione ed archiviazione immagini."), 1200, 1080);
    subtitle->resize(twipsSize(5415, 375));

    QLabel* version = addLabel(m_frame, QStringLiteral("lblVersion"), versionText(), 5520, 1920);
    version->setFont(arial825());
    version->setAlignment(Qt::AlignRight | Qt::AlignTop);
    version->adjustSize();

    auto* logo = new QLabel(m_frame);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setGeometry(twipsRect(360, 1560, 3015, 2835));
    logo->setScaledContents(true);
    logo->setPixmap(QPixmap(QStringLiteral(":/quarzo/logo.png")));

    QLabel* notice1 =
        addLabel(m_frame, QStringLiteral("lblLegal1"),
                 QStringLiteral("Copyright \u00A9 2026 Progetto Quarzo."), 3840, 3120);
    QLabel* notice2 = addLabel(m_frame, QStringLiteral("lblLegal2"),
                               QStringLiteral("Tutti i diritti riservati."), 3840, 3480);
    for (QLabel* notice : {notice1, notice2}) {
        notice->setFont(arial825());
        notice->adjustSize();
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // The timeout fires only once, and m_closed still guards closeSplash if a key or click has
    // already closed the splash.
    m_timer->setSingleShot(true);
    m_timer->setInterval(kSplashMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &SplashWindow::closeSplash);
    m_timer->start();

    // The splash sees every key before its controls do.
    setFocusPolicy(Qt::StrongFocus);
}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event) {
    // A click on the frame's own surface closes the splash; the labels and the logo keep theirs.
    if (watched == m_frame && event->type() == QEvent::MouseButtonRelease) {
        // A release over a label or the logo reaches the frame here only when the child ignores
        // it, with the position mapped to the frame. childAt then finds the child, and the splash
        // stays. The rect test drops releases that end outside the frame after a drag. Every frame
        // release is consumed either way.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (m_frame->rect().contains(at) && !m_frame->childAt(at))
            closeSplash();
        return true;
    }
    return Form::eventFilter(watched, event);
}

// Any key ends the splash, and the event is not passed on.
void SplashWindow::keyPressEvent(QKeyEvent*) {
    closeSplash();
}

// Runs first inside the registry's unload, before the window is hidden and discarded.
void SplashWindow::onUnload() {
    m_closed = true;
    m_timer->stop();
}

// Unloading first clears the registry's active window when it is the splash. The following show
// then activates the start screen without a deactivation handler running on a window that is going
// away.
void SplashWindow::closeSplash() {
    if (m_closed)
        return;
    WindowRegistry& registry = windows();
    registry.unload(*this);
    registry.show(registry.get<StartWindow>());
}

}  // namespace quarzo
