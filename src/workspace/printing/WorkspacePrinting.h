#pragma once

#include "imaging/Image.h"
#include "workspace/printing/ImagePrintJob.h"

#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QPrinter;

namespace quarzo {

class SpoolingWindow;
class WorkspaceWindow;

// Printing the images of the workspace's view: the page setup and the print dialog on the
// workspace's printer (kept for the whole run, so its settings last), and the job with its
// spooling window.
class WorkspacePrinting : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kDocumentName = "Quarzo - Stampa immagini";

    explicit WorkspacePrinting(WorkspaceWindow& workspace);
    ~WorkspacePrinting() override;

    // File > "Imposta Pagina..." and File > "Stampa" with its three placements, put before
    // `before`.
    void addMenuEntries(QMenu& fileMenu, QAction* before);

    // The page setup dialog on the workspace's printer.
    void pageSetup();
    // Prints with the placement of File > "Stampa" entry 0, 1 or 2; nothing while the view is
    // empty.
    void print(int entry);

    QPrinter& printer() { return *m_printer; }
    // The printer the jobs go to from now on (a high-resolution QPrinter of the system's
    // default printer until then; tests give one of their own).
    void usePrinter(std::unique_ptr<QPrinter> printer);
    // The spooling window of the running job (none between jobs).
    SpoolingWindow* spoolingWindow() const { return m_spooling.get(); }
    // Told each image's rectangle on its page, in device pixels (for tests).
    void setPlacedObserver(std::function<void(int page, const QRectF& target)> observer) {
        m_placed = std::move(observer);
    }

  private:
    void runJob(const QList<Image>& images, PrintPlacement placement);
    void startJob();
    bool spooling();
    void endJob();

    WorkspaceWindow& m_workspace;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<SpoolingWindow> m_spooling;
    std::function<void(int, const QRectF&)> m_placed;
};

}  // namespace quarzo
