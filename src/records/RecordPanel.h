#pragma once

#include <QObject>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;
class QTimer;
class QWidget;

namespace quarzo {

class CursorReports;
class FlatButton;
class DataCursor;
class PictureSurface;
class WorkspaceWindow;

// The patient side of the workspace: the list of the patients found by the search, the panel
// with the current patient's data and notes, and the buttons that lead to the search, the
// record card and the start screen. It also moves the working image between the view and the
// current record: the record's image into the view when a patient is chosen, the view's image
// into the record when the user leaves.
//
// A patient is current while `Label1` and `Label2` are visible; the panel (notes, date,
// reference, ID) follows `Label2` through `Timer7`.
class RecordPanel : public QObject {
    Q_OBJECT
  public:
    explicit RecordPanel(WorkspaceWindow& workspace);
    ~RecordPanel() override;

    // The workspace's handlers.
    void onLoad();
    void onActivate();
    void onDeactivate();
    void onUnload();

    DataCursor& cursor() { return *m_data1; }
    QListWidget& list() { return *m_list1; }

    bool hasCurrentPatient() const;
    // The ID of the patient on show; empty when none is.
    QString currentPatientId() const;
    // `Label2`, the patient's name, is shown.
    bool isPatientNameShown() const;
    // Shows or hides `Label1`, `Label2` and `Tid`: whether a patient is current.
    void setPatientShown(bool shown);

    // The patient list: a line and the full ID of its record.
    void clearList();
    void addLine(const QString& line, qint64 id);

    // Puts the workspace cursor on the record with this ID.
    void seekRecord(const QString& idText);
    void moveToFirstRecord();

    // The record's stored image into the view (the view emptied when there is none).
    void ShowRecordImage();
    // The record's stored picture into the view as the working image. A stored picture that
    // cannot be decoded is never replaced by the image on show: the view is emptied (so nothing
    // can be stored over it by leaving), and the user is told once which record it is.
    void showStoredPicture();
    // The view's image into the record's picture surface; written when the cursor leaves the
    // record. An empty view stores nothing, so the record keeps its image.
    void StoreRecordImage();
    // "Salva": the view's image into the record, and the record written at once. A failure is
    // reported; the image stays on screen and pending in the record.
    void saveRecordImage();
    // File > "E&sci": stores the view's image while a patient with a surname is current.
    void storeOnExit();

    // The buttons.
    void searchPatient();  // "Cerca"
    void backToMenu();     // "Menu"
    void openCard();       // "Scheda"
    void archiveToday();   // "Archivia oggi"

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* addLabel(const char* name, const QString& text, double left, double top, double width,
                     double height);
    FlatButton* addFlatButton(const char* name, const QString& caption, double left, double top,
                              double width);
    void buildOlderButtons();
    void chooseLine(bool showPatient);
    void followLabel2();
    void leaveAfterCancelledAction();
    void reportUnreadablePicture();

    WorkspaceWindow& m_workspace;
    QWidget* m_client = nullptr;
    PictureSurface& m_picture1;
    DataCursor* m_data1 = nullptr;
    CursorReports* m_reports = nullptr;
    QListWidget* m_list1 = nullptr;
    QWidget* m_listViewport = nullptr;  // m_list1's viewport, watched for clicks
    QLineEdit* m_textId = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLineEdit* m_tid = nullptr;
    QTextEdit* m_notes = nullptr;
    QList<QWidget*> m_panel;  // follows Label2
    QTimer* m_timer7 = nullptr;
    int m_rowAtPress = -1;
    // The record whose unreadable picture the user was last told of; 0 once a readable (or
    // no) picture is shown, so that choosing that record again tells again.
    qint64 m_unreadableToldFor = 0;
};

}  // namespace quarzo
