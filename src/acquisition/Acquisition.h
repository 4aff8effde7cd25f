#pragma once

#include "core/Error.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/scanner/ScanAssembler.h"
#include "platform/scanner/Scanner.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace quarzo {

class ScanJob;
class ScreenSelection;
class WorkspaceWindow;

// The workspace's image sources: the scanner and the screen. It owns the scanner and the
// screen-capture objects for the workspace's whole life, and adds what they give to the
// working image's list: each image at the end, the added image shown.
class Acquisition : public QObject {
    Q_OBJECT
  public:
    explicit Acquisition(WorkspaceWindow& workspace);
    ~Acquisition() override;

    // The "&Importa..." submenu of the File menu, placed before `before`.
    void addMenuEntries(QMenu& fileMenu, QAction* before);

    // "Seleziona origine Twain...": lists the scanners and keeps the one chosen for the run.
    void selectSource();
    // Whether a successful scan empties the record card's file date (a scan has none).
    enum class FileDate { Clear, Keep };
    // Scans from the chosen scanner (or the only one, or one the user picks) with the settings
    // of the "Acquisizione" dialog. The scan runs on its own thread; this returns once it
    // has started.
    void acquire(FileDate fileDate);
    bool isScanning() const { return m_job != nullptr; }
    // From the start of acquire() (its dialogs included) to the end of the scan: the dialogs and
    // the progress window take the focus meanwhile, and only the scan's own end may change the
    // record card.
    bool isAcquiring() const { return m_choosing || m_job != nullptr; }
    // The device name chosen for this run; empty when none was chosen.
    const QString& selectedDevice() const { return m_selected; }

    // "Ritaglia": the user drags a rectangle over the screen and its pixels become an image.
    void startScreenSelection();

    void setScanner(std::unique_ptr<Scanner> scanner) { m_scanner = std::move(scanner); }
    void setScreenCapture(std::unique_ptr<ScreenCapture> capture) {
        m_capture = std::move(capture);
    }

  Q_SIGNALS:
    // A scan ended (after its last page, a failure or a cancel).
    void scanEnded();
    // A screen selection ended, whatever came of it.
    void captureEnded();

  private:
    // Runs `work` on another thread while the window keeps painting.
    static void runOffUiThread(const std::function<void()>& work);
    QList<ScannerDevice> findDevices();
    // The device to scan from: chosen, only, or asked; empty when there is none.
    QString deviceToScan();
    void onPage(const ScannedPage& page);
    void onScanEnded(bool failed, const Error& error);
    void captureArea(const QRect& area);
    void addImage(const class Image& image, const QString& undoText);
    void clearCardFileDate();

    WorkspaceWindow& m_workspace;
    std::unique_ptr<Scanner> m_scanner;
    std::unique_ptr<ScreenCapture> m_capture;
    QString m_selected;
    ScanJob* m_job = nullptr;
    bool m_choosing = false;  // acquire() is asking for the device or the settings
    bool m_batch = false;
    int m_pagesAdded = 0;
    int m_missingLines = 0;
    FileDate m_fileDate = FileDate::Keep;
    QPointer<ScreenSelection> m_selection;
};

}  // namespace quarzo
