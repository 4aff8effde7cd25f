#pragma once

#include "app/Form.h"
#include "core/Error.h"
#include "records/data/RecordRules.h"

#include <QMap>

class QAction;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTextEdit;
class QTimer;
class QToolBar;

namespace quarzo {

class CursorReports;
class DataCursor;
class WorkspaceWindow;

// frmScheda, the record card: a patient record is created, edited, duplicated, deleted and
// printed here, and handed to the workspace. Records are written by the write-on-leave rule of
// the card's cursor `Data1`, and at once by the workspace's "Archivia oggi".
class RecordCardWindow : public Form {
    Q_OBJECT
  public:
    explicit RecordCardWindow(WindowRegistry& windows);
    ~RecordCardWindow() override;

    void onLoad() override;
    void onActivate() override;
    void onUnload() override;

    DataCursor& cursor() { return *m_data1; }
    QLineEdit* field(int index) const { return m_fields.value(index); }

    // Used by the other windows.
    // Writes the pending changes of the card's record, reads the patient table again and
    // goes to its first record (the start screen's activation).
    void refreshCursor();
    // "Aggiungi  immagine" on the start screen.
    void startNewRecord();
    void disableDelete();
    // The record with this ID becomes the card's record.
    void seekRecord(const QString& idText);
    void setArchiveDate(const QString& text);
    // The workspace's "Archivia oggi": the date into the archiving-date box and the card's
    // record written at once; a failure is reported and the date stays pending in the box.
    void archiveOn(const QString& date);
    // The attributes box `txtFields(5)`: "Ultima modifica: " and the image file's date, or empty.
    void setFileAttributes(const QString& text);
    void clearFileAttributes() { setFileAttributes(QString()); }
    // The same, only while the card holds the record with this ID (never another record; an
    // empty ID matches none).
    void setFileAttributesOf(const QString& idText, const QString& text);

    // The toolbar, dispatched by the buttons' keys; a key of no button does nothing.
    QAction* toolbarButton(const QString& key) const;
    void pressToolbarButton(const QString& key);

    // The commands of the toolbar.
    void loadImageFile();    // "Schermo"
    void openInWorkspace();  // "Camera"
    void deleteRecord();     // "Cancella"
    void searchPatient();    // "Cerca"
    void duplicateRecord();  // "Elenco"
    void newRecord();        // "Nuovo"
    void backToMenu();       // "Menu"
    void printCard();        // "Stampa"

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void buildToolbar();
    void buildFields();
    void buildStatusBar();
    void updateClock();
    // Puts a text into a box whole, also beyond the width the box accepts from typing.
    void putText(int index, const QString& text);
    bool isReservedRecord();
    void validateFields();
    void fillArchiveDate();
    bool requireComplete(recordrules::CompletenessCheck check);
    // CommitAndReselect: writes the record by leaving it, then finds it again by its ID.
    Status commitAndReselect();
    // A command whose database action a bound control cancelled: the card unloads.
    void unloadAfterCancelledAction(bool thenExtendedCheck);
    WorkspaceWindow& workspace();
    // The boxes take typing only while the cursor has the archive open.
    void followArchiveState();
    // True when the archive can be used, opening the cursor if the archive has become usable;
    // otherwise the user is told why, once.
    bool archiveReady();

    QToolBar* m_toolbar = nullptr;
    QMap<int, QLineEdit*> m_fields;
    QTextEdit* m_notes = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_datePanel = nullptr;
    QLabel* m_timePanel = nullptr;
    QTimer* m_clockTimer = nullptr;
    DataCursor* m_data1 = nullptr;
    DataCursor* m_data2 = nullptr;
    CursorReports* m_reports = nullptr;
    bool m_validating = false;
};

}  // namespace quarzo
