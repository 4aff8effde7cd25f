#include "records/RecordCardWindow.h"

#include "core/Twips.h"

#include <QIcon>

namespace quarzo {

RecordCardWindow::RecordCardWindow(WindowRegistry& windows)
    : PlaceholderWindow(windows, QStringLiteral("frmScheda"), QStringLiteral("Inserimento dati")) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/quarzo/scheda.png")));
    setFixedSize(twipsSize(7545, 5415));
    centreOnScreen();
}

void RecordCardWindow::refreshCursor() {
    // The card has no data cursor until the archive is attached to it.
}

}  // namespace quarzo
