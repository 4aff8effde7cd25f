/*
 * Builds a window holding only a centred note and a way-back button. The button's click goes
 * through the virtual leave, so a subclass can choose another destination.
 */
#include "app/PlaceholderWindow.h"

#include "app/StartWindow.h"
#include "app/WindowRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarzo {

PlaceholderWindow::PlaceholderWindow(WindowRegistry& windows, const QString& objectName,
                                     const QString& caption)
    : Form(windows, objectName) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("Finestra in preparazione."), this);
    note->setAlignment(Qt::AlignCenter);
    auto* back = new QPushButton(QStringLiteral("Torna al menu"), this);
    back->setObjectName(QStringLiteral("cmdPlaceholderBack"));
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    layout->addWidget(note);
    layout->addWidget(back, 0, Qt::AlignCenter);
}

// Goes through the registry, so get<StartWindow> loads the start screen afresh, load handler
// included, if it has been unloaded.
void PlaceholderWindow::leave() {
    windows().hide(*this);
    windows().show(windows().get<StartWindow>());
}

}  // namespace quarzo
