#include "records/SearchWindow.h"

#include "app/WindowRegistry.h"
#include "core/Twips.h"

namespace quarzo {

SearchWindow::SearchWindow(WindowRegistry& windows)
    : PlaceholderWindow(windows, QStringLiteral("frmCerca"), QStringLiteral("Cerca paziente")) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twipsSize(2865, 2760));
    centreOnScreen();
}

void SearchWindow::leave() {
    windows().hide(*this);
}

}  // namespace quarzo
