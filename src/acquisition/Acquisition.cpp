/*
 * Brings images into the workspace from a scanner or from a rectangle of the screen, and adds the
 * menu items that start both. Slow scanner calls (listing devices, opening a session, closing one)
 * run on a worker thread while a local event loop keeps the windows painting. A scan runs as a
 * ScanJob: its pages reach onPage and are added to the workspace's image list, its progress drives
 * the shared ProgressWindow, and onScanEnded disposes of the job and reports problems. A screen
 * capture shows a ScreenSelection over a grab of the desktop, then grabs the chosen area again
 * once the windows under it have repainted.
 */
#include "acquisition/Acquisition.h"

#include "acquisition/capture/ScreenSelection.h"
#include "acquisition/scanning/ScanJob.h"
#include "acquisition/scanning/ScanSettingsDialog.h"
#include "acquisition/scanning/SourceDialog.h"
#include "app/WindowRegistry.h"
#include "imaging/ImagingObject.h"
#include "platform/Prompts.h"
#include "platform/scanner/SaneScanner.h"
#include "records/RecordCardWindow.h"
#include "records/RecordPanel.h"
#include "workspace/progress/ProgressWindow.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

namespace quarzo {

namespace {
const QString kScanUndoText = QStringLiteral("Scansione");
const QString kNoUndo = QStringLiteral("no undo");
// Time for the windows under the selection to repaint once it is hidden.
constexpr int kRepaintDelayMs = 80;
}  // namespace

// Parented to the workspace window, so Qt destroys it along with that window.
Acquisition::Acquisition(WorkspaceWindow& workspace)
    : QObject(&workspace),
      m_workspace(workspace),
      m_scanner(std::make_unique<SaneScanner>()),
      m_capture(std::make_unique<QtScreenCapture>()) {
    setObjectName(QStringLiteral("Acquisition"));
}

Acquisition::~Acquisition() {
    // onScanEnded sets m_job to null, so this only deletes a job that is still running.
    delete m_job;  // cancels and waits
}

// The submenu goes in front of `before`. The object names carry the indices 0, 1, 2 and 4, with 2
// on the separator.
void Acquisition::addMenuEntries(QMenu& fileMenu, QAction* before) {
    QMenu* import = new QMenu(QStringLiteral("&Importa..."), &fileMenu);
    import->setObjectName(QStringLiteral("mnuFileImportMenu"));
    fileMenu.insertMenu(before, import);
    auto entry = [&](int index, const QString& caption, void (Acquisition::*command)()) {
        QAction* action = import->addAction(caption);
        action->setObjectName(QStringLiteral("mnuFileImport(%1)").arg(index));
        connect(action, &QAction::triggered, this, command);
    };
    entry(0, QStringLiteral("Seleziona origine Twain..."), &Acquisition::selectSource);
    QAction* acquire = import->addAction(QStringLiteral("Acquisisci immagine Twain..."));
    acquire->setObjectName(QStringLiteral("mnuFileImport(1)"));
    // A lambda is needed because acquire takes an argument; this menu entry always scans with
    // FileDate::Clear.
    connect(acquire, &QAction::triggered, this, [this] { this->acquire(FileDate::Clear); });
    import->addSeparator()->setObjectName(QStringLiteral("mnuFileImport(2)"));
    entry(4, QStringLiteral("Ritaglia"), &Acquisition::startScreenSelection);
}

// Blocks the caller until the work returns, so the work may capture the caller's locals by
// reference. wait() runs after the loop quits so that the thread has fully stopped before the
// unique_ptr deletes it.
void Acquisition::runOffUiThread(const std::function<void()>& work) {
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    thread->start();
    // Windows keep painting; the user's clicks wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    QApplication::restoreOverrideCursor();
}

QList<ScannerDevice> Acquisition::findDevices() {
    QList<ScannerDevice> devices;
    Scanner* scanner = m_scanner.get();
    // Copying the scanner pointer keeps `this` out of the worker thread.
    runOffUiThread([&devices, scanner] { devices = scanner->devices(); });
    return devices;
}

void Acquisition::selectSource() {
    const QList<ScannerDevice> devices = findDevices();
    if (devices.isEmpty()) {
        prompts().message(QStringLiteral("Nessuno scanner trovato."), MessageIcon::Exclamation);
        return;
    }
    SourceDialog dialog(devices, m_selected, &m_workspace);
    // A cancelled dialog, or an accepted one with no name, keeps the previous choice.
    if (dialog.exec() == QDialog::Accepted && !dialog.chosenName().isEmpty())
        m_selected = dialog.chosenName();
}

// Returns the remembered device, or the only device found (which is not remembered), or the one
// the user picks (which is remembered). An empty result means there is nothing to scan, because
// the user has already been told or has cancelled.
QString Acquisition::deviceToScan() {
    if (!m_selected.isEmpty())
        return m_selected;
    const QList<ScannerDevice> devices = findDevices();
    if (devices.isEmpty()) {
        prompts().message(QStringLiteral("Nessuno scanner trovato."), MessageIcon::Exclamation);
        return {};
    }
    if (devices.size() == 1)
        return devices.first().name;
    SourceDialog dialog(devices, QString(), &m_workspace);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    m_selected = dialog.chosenName();
    return m_selected;
}

void Acquisition::acquire(FileDate fileDate) {
    // Refuses to start while a scan runs or while the dialogs of a previous call are still open;
    // the scope guard clears m_choosing on every return.
    if (m_job || m_choosing)
        return;
    m_choosing = true;
    const auto chosen = qScopeGuard([this] { m_choosing = false; });
    const QString name = deviceToScan();
    if (name.isEmpty())
        return;

    std::unique_ptr<ScannerSession> session;
    Error openError;
    ScanChoices choices;
    Scanner* scanner = m_scanner.get();
    runOffUiThread([&] {
        Result<std::unique_ptr<ScannerSession>> opened = scanner->open(name);
        if (!opened) {
            openError = opened.error();
            return;
        }
        session = std::move(opened).value();
        choices = session->choices();
    });
    // A null session means open() failed; errors that errors::isIgnored accepts end the call
    // without a message.
    if (!session) {
        if (!errors::isIgnored(openError))
            prompts().message(openError.description, MessageIcon::Critical);
        return;
    }

    ScanSettingsDialog dialog(choices, &m_workspace);
    if (dialog.exec() != QDialog::Accepted) {
        // The session is closed on the worker thread, as closing goes to the device.
        ScannerSession* closing = session.release();
        runOffUiThread([closing] { delete closing; });
        return;
    }
    const ScanSettings settings = dialog.settings();

    // Per-scan state that onPage and onScanEnded read; it is reset before the job can deliver
    // anything.
    m_batch = settings.source == ScanSource::Feeder;
    m_pagesAdded = 0;
    m_missingLines = 0;
    m_fileDate = fileDate;
    m_job = new ScanJob(std::move(session), settings);
    ProgressWindow& progress = m_workspace.windows().get<ProgressWindow>();
    connect(m_job, &ScanJob::pageScanned, this, &Acquisition::onPage);
    connect(m_job, &ScanJob::ended, this, &Acquisition::onScanEnded);
    // A cancel that the progress window reports stops the job, unless the scan has already ended.
    connect(m_job, &ScanJob::progressed, this, [this, &progress](int percent) {
        bool cancel = false;
        progress.Progress(m_workspace, percent, kScanUndoText, cancel);
        if (cancel && m_job)
            m_job->cancel();
    });
    // DirectConnection calls cancel at once, in the thread that emits cancelPressed.
    connect(&progress, &ProgressWindow::cancelPressed, m_job, &ScanJob::cancel,
            Qt::DirectConnection);
    bool ignored = false;
    progress.Progress(m_workspace, 0, kScanUndoText, ignored);
    m_job->start();
}

void Acquisition::onPage(const ScannedPage& page) {
    // A feeder's batch is one step of the history; a single page is its own step.
    if (m_batch && m_pagesAdded == 0)
        m_workspace.view().imaging().setUndoPoint(kScanUndoText);
    addImage(page.image, m_batch ? kNoUndo : QString());
    ++m_pagesAdded;
    m_missingLines += page.missingLines;
}

void Acquisition::addImage(const Image& image, const QString& undoText) {
    // A failed add is raised as an error, but onPage still counts the page.
    if (Status s = m_workspace.view().imaging().images().add(image, 0, undoText); !s)
        WorkspaceWindow::RaiseError(s.error());
}

void Acquisition::onScanEnded(bool failed, const Error& error) {
    // m_job is cleared first, so acquire can run again and the progress handler stops cancelling.
    // The job is deleted later because this slot runs from its own signal.
    ScanJob* job = m_job;
    m_job = nullptr;
    job->wait();
    job->deleteLater();
    bool ignored = false;
    m_workspace.windows().get<ProgressWindow>().Progress(m_workspace, 100, kScanUndoText, ignored);

    if (failed && !errors::isIgnored(error))
        prompts().message(error.description, MessageIcon::Critical);
    if (m_missingLines > 0)
        prompts().message(QStringLiteral("Lo scanner ha inviato meno dati del previsto: %1 righe "
                                         "mancanti sono state riempite di bianco.")
                              .arg(m_missingLines),
                          MessageIcon::Exclamation);
    // A scanned image has no file date. A scan that added nothing changes no record; a feeder
    // batch that jammed or was cancelled part way keeps the pages it brought, so the card's
    // date follows the rule for an added image.
    if (m_pagesAdded > 0 && m_fileDate == FileDate::Clear)
        clearCardFileDate();
    Q_EMIT scanEnded();
}

void Acquisition::clearCardFileDate() {
    // Only a card window that is already loaded is updated, with an empty attribute value for the
    // current patient.
    if (RecordCardWindow* card = m_workspace.windows().loaded<RecordCardWindow>())
        card->setFileAttributesOf(m_workspace.recordPanel().currentPatientId(), QString());
}

void Acquisition::startScreenSelection() {
    // Only one selection at a time; the desktop is grabbed before the selection window opens, so
    // the selection shows a still picture.
    if (m_selection)
        return;
    const QRect desktop = ScreenSelection::desktopArea();
    m_selection = new ScreenSelection(m_capture->grab(desktop));
    connect(m_selection, &ScreenSelection::finished, this, &Acquisition::captureArea);
    connect(m_selection, &ScreenSelection::cancelled, this, &Acquisition::captureEnded);
    m_selection->show();
    m_selection->raise();
    m_selection->activateWindow();
}

void Acquisition::captureArea(const QRect& area) {
    // An empty area ends the capture just as a cancel does.
    if (area.isEmpty()) {
        Q_EMIT captureEnded();
        return;
    }
    // The selection is hidden: the windows under it repaint before the screen is read.
    QCoreApplication::processEvents();
    m_workspace.repaint();
    // The area is grabbed after kRepaintDelayMs (80 ms), so the picture holds the repainted
    // windows rather than the selection overlay.
    QTimer::singleShot(kRepaintDelayMs, this, [this, area] {
        const QImage pixels = m_capture->grab(area);
        if (pixels.isNull())
            prompts().message(QStringLiteral("Cattura dello schermo non disponibile."),
                              MessageIcon::Exclamation);
        else
            addImage(Image::fromQImage(pixels), QString());
        Q_EMIT captureEnded();
    });
}

}  // namespace quarzo
