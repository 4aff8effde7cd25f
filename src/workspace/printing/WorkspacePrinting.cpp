/*
 * Adds the page setup and print entries to the File menu and runs print jobs on the workspace's
 * QPrinter. print asks for a page range, copies the chosen images and calls runJob. runJob
 * disables the workspace and gives ImagePrintJob::print three callbacks: startJob shows a
 * SpoolingWindow, spooling pumps events and reports whether the user cancelled, and endJob
 * destroys the window. startJob sets m_spooling and endJob clears it. While it is set, print
 * returns at once, so a click delivered by the pumped events cannot start a second job. A job that
 * fails or never starts is reported with RaiseError.
 */
#include "workspace/printing/WorkspacePrinting.h"

#include "imaging/ImagingObject.h"
#include "platform/Prompts.h"
#include "workspace/printing/SpoolingWindow.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPrinter>

#include <algorithm>

namespace quarzo {

namespace {

// One entry of the "Stampa" submenu: its Latin-1 caption and the placement number that print
// receives.
struct PrintEntry {
    const char* caption;
    int entry;
};

// The submenu shows these in table order. Each number goes into the action's object name
// "mnuFilePrint(n)" and into PrintPlacement::ofEntry.
constexpr PrintEntry kPrintEntries[] = {
    {"Sinistra\\ alto", 0},
    {"Centrato", 1},
    {"Adatta alla pagina", 2},
};

// The number of a job the printer could not start.
constexpr qint64 kPrinterError = 482;

}  // namespace

// The printer is made once and kept, so settings from the page setup carry over to every later
// job. With the workspace as QObject parent, this object is deleted along with it.
WorkspacePrinting::WorkspacePrinting(WorkspaceWindow& workspace)
    : QObject(&workspace),
      m_workspace(workspace),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

WorkspacePrinting::~WorkspacePrinting() = default;

void WorkspacePrinting::usePrinter(std::unique_ptr<QPrinter> printer) {
    m_printer = std::move(printer);
}

// The action and the submenu are parented to fileMenu, which owns them. A null `before` appends
// them at the end. Each lambda holds its own copy of the entry number.
void WorkspacePrinting::addMenuEntries(QMenu& fileMenu, QAction* before) {
    auto* setup = new QAction(QStringLiteral("Imposta Pagina..."), &fileMenu);
    setup->setObjectName(QStringLiteral("mnuFilePageSetup"));
    connect(setup, &QAction::triggered, this, &WorkspacePrinting::pageSetup);
    fileMenu.insertAction(before, setup);
    auto* print = new QMenu(QStringLiteral("Stampa"), &fileMenu);
    print->setObjectName(QStringLiteral("mnuFilePrintMenu"));
    fileMenu.insertMenu(before, print);
    for (const PrintEntry& e : kPrintEntries) {
        QAction* action = print->addAction(QString::fromLatin1(e.caption));
        action->setObjectName(QStringLiteral("mnuFilePrint(%1)").arg(e.entry));
        connect(action, &QAction::triggered, this, [this, entry = e.entry] { this->print(entry); });
    }
}

void WorkspacePrinting::pageSetup() {
    prompts().pageSetup(*m_printer);
}

// The dialog is offered pages 1 to n. Example with n = 5: pages 4 to 9 clamp to 4 to 5, which
// prints items 3 and 4. Pages 5 to 2 clamp unchanged, the loop never runs, and the empty list
// returns before any job starts.
void WorkspacePrinting::print(int entry) {
    const ImagingObject& imaging = m_workspace.view().imaging();
    const int n = imaging.images().count();
    if (n == 0 || m_spooling)
        return;
    m_printer->setDocName(QString::fromLatin1(kDocumentName));
    const PrintDialogResult chosen =
        prompts().choosePrintRange(*m_printer, PrintDialogRequest{1, n, true});
    if (!chosen.accepted)
        return;

    // Shared copies taken now: nothing done to the view while the job runs reaches it.
    QList<Image> images;
    // The menu entry's placement is used for All and Pages. Selection replaces it and prints only
    // the current image.
    PrintPlacement placement = PrintPlacement::ofEntry(entry);
    switch (chosen.range) {
        case PrintRange::Selection:
            images.append(imaging.image());
            placement = PrintPlacement::selection();
            break;
        case PrintRange::All:
            for (int i = 0; i < n; ++i)
                images.append(imaging.images().item(i));
            break;
        case PrintRange::Pages: {
            const int from = std::clamp(chosen.fromPage, 1, n);
            const int to = std::clamp(chosen.toPage, 1, n);
            for (int page = from; page <= to; ++page)
                images.append(imaging.images().item(page - 1));
            break;
        }
    }
    if (images.isEmpty())
        return;
    runJob(images, placement);
}

// The workspace stays disabled for the whole job because spooling() runs the event loop. It is
// enabled and activated again whatever the outcome. events.placed receives a copy of the test
// observer.
void WorkspacePrinting::runJob(const QList<Image>& images, PrintPlacement placement) {
    m_workspace.setEnabled(false);
    ImagePrintJob::Events events;
    events.startJob = [this] { startJob(); };
    events.spooling = [this] { return spooling(); };
    events.endJob = [this] { endJob(); };
    events.placed = m_placed;
    const ImagePrintJob::Ending ending =
        ImagePrintJob::print(*m_printer, images, placement, events);
    m_workspace.setEnabled(true);
    m_workspace.activateWindow();
    if (ending.outcome == ImagePrintJob::Outcome::NotStarted)
        WorkspaceWindow::RaiseError(Error{kPrinterError,
                                          QStringLiteral("Impossibile avviare la stampa."),
                                          QStringLiteral("Stampa")});
    else if (ending.outcome == ImagePrintJob::Outcome::Failed)
        WorkspaceWindow::RaiseError(
            Error{kPrinterError, QStringLiteral("La stampa si è interrotta. ") + ending.failure,
                  QStringLiteral("Stampa")});
}

// The repaints run at once: between spooling() calls the job holds the thread and no paint events
// are handled.
void WorkspacePrinting::startJob() {
    m_workspace.repaint();
    m_spooling = std::make_unique<SpoolingWindow>(&m_workspace);
    m_spooling->show();
    m_spooling->activateWindow();
    m_spooling->repaint();
}

// Processing events keeps the windows drawn and lets "Annulla" or Esc set Cancelled. With no
// spooling window it returns false, so the job continues.
bool WorkspacePrinting::spooling() {
    QCoreApplication::processEvents();
    return m_spooling && m_spooling->Cancelled();
}

void WorkspacePrinting::endJob() {
    m_spooling.reset();
}

}  // namespace quarzo
