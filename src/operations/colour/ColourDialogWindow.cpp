#include "operations/colour/ColourDialogWindow.h"

#include "core/Twips.h"

#include <QCloseEvent>

namespace quarzo {

namespace {
// The frame of a fixed tool window around its client area: thin borders and a small caption.
constexpr double kFrameWidthTwips = 120;
constexpr double kFrameHeightTwips = 420;
}  // namespace

ColourDialogWindow::ColourDialogWindow(const QString& name, const QString& caption,
                                       double outerWidthTwips, double outerHeightTwips,
                                       QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    setFixedSize(
        twipsSize(outerWidthTwips - kFrameWidthTwips, outerHeightTwips - kFrameHeightTwips));
}

void ColourDialogWindow::showModal() {
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    exec();
}

void ColourDialogWindow::reject() {
    cancel();
}

void ColourDialogWindow::closeEvent(QCloseEvent* event) {
    // A window-manager close acts as Cancel; the window itself decides whether it unloads.
    event->ignore();
    cancel();
}

}  // namespace quarzo
