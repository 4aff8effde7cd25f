/*
 * The workspace's patient side: the patient list, a hidden ID box, the name labels, a data panel
 * and the buttons are built on the parent widget of the workspace's record picture, and bound to
 * the panel's own cursor `Data1` at load. Choosing a list line copies the line's full ID into
 * `TextID` and seeks the cursor to it under a CursorReports command scope; a bound control that
 * cancels that seek unloads the workspace back to the start screen. Whether a patient is current
 * lives only in the visibility of `Label1`, `Label2` and `Tid`, and `Timer7` makes the rest of the
 * panel follow `Label2`. Images move between the view and `Picture1`: ShowRecordImage on list
 * clicks and key releases, StoreRecordImage before the "Cerca", "Menu" and "Scheda" buttons leave
 * and on deactivation.
 */
#include "records/RecordPanel.h"

#include "acquisition/Acquisition.h"
#include "app/Application.h"
#include "app/FlatButton.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "core/Colors.h"
#include "core/Regional.h"
#include "core/Twips.h"
#include "imaging/ImagingObject.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "records/CursorReports.h"
#include "records/data/Archive.h"
#include "records/data/DataCursor.h"
#include "records/data/DataMessages.h"
#include "records/data/PatientFields.h"
#include "records/data/PatientListLine.h"
#include "records/data/PictureSurface.h"
#include "records/RecordCardWindow.h"
#include "records/SearchWindow.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace quarzo {

namespace {

// Period of `Timer7`: followLabel2 runs this often, so the panel trails a change of `Label2` by at
// most this long.
constexpr int kPanelInterval = 100;  // ms
const quint32 kPanelText = 0x00C00000;
const quint32 kIdBack = 0x00E0E0E0;

// A font by family name with a fractional point size, such as 9.75.
QFont fontOf(const char* family, double pointSize) {
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(pointSize);
    return font;
}

// The archive inside the running application's folder; with no current Application the cursor is
// given an empty database name.
QString archivePath() {
    const Application* app = Application::current();
    return app ? archive::pathIn(app->folder()) : QString();
}

}  // namespace

// Parented to the workspace, so the panel and its cursor go when the workspace does; every widget
// is a child of `m_client`.
RecordPanel::RecordPanel(WorkspaceWindow& workspace)
    : QObject(&workspace),
      m_workspace(workspace),
      m_client(workspace.recordPicture().parentWidget()),
      m_picture1(workspace.recordPicture()) {
    setObjectName(QStringLiteral("RecordPanel"));
    m_data1 = new DataCursor(this);
    m_data1->setObjectName(QStringLiteral("Data1"));
    // The reports watch `Data1`, so chooseLine can tell afterwards whether a bound control
    // cancelled its seek.
    m_reports = new CursorReports(*m_data1, this);

    // The older plain buttons lie under the list, which covers them.
    buildOlderButtons();

    m_list1 = new QListWidget(m_client);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setGeometry(twipsRect(7920, 7560, 7365, 2220));
    m_list1->setFont(fontOf("MS Sans Serif", 9.75));
    m_list1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Filtered twice: key releases reach the list itself, while mouse presses, releases and
    // double-clicks reach its viewport.
    m_list1->installEventFilter(this);
    m_listViewport = m_list1->viewport();
    m_listViewport->installEventFilter(this);
    // A change that leaves an empty selection, as clearList does, chooses nothing and so asks for
    // no line.
    connect(m_list1, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_list1->selectedItems().isEmpty())
            chooseLine(true);
    });

    // Never shown: it holds the chosen ID between chooseLine and seekRecord.
    m_textId = new QLineEdit(m_client);
    m_textId->setObjectName(QStringLiteral("TextID"));
    m_textId->hide();

    m_label2 = addLabel("Label2", QString(), 8160, 480, 1815, 255);
    m_label1 = addLabel("Label1", QString(), 10080, 480, 1815, 255);

    m_tid = new QLineEdit(m_client);
    m_tid->setObjectName(QStringLiteral("Tid"));
    m_tid->setGeometry(twipsRect(13440, 480, 735, 375));
    m_tid->setAlignment(Qt::AlignCenter);
    m_tid->setFont(fontOf("MS Sans Serif", 12));
    // `Tid` shows the ID without taking typing; the disabled group needs the same background, or
    // the disabled look would replace it.
    m_tid->setEnabled(false);
    QPalette idPalette = m_tid->palette();
    idPalette.setColor(QPalette::Base, colorFromBgr(kIdBack));
    idPalette.setColor(QPalette::Disabled, QPalette::Base, colorFromBgr(kIdBack));
    m_tid->setPalette(idPalette);

    m_notes = new QTextEdit(m_client);
    m_notes->setObjectName(QStringLiteral("RichTextBox1"));
    m_notes->setGeometry(twipsRect(7920, 6480, 4575, 855));

    QLabel* label8 = addLabel("Label8", QStringLiteral("Note:"), 8040, 7320, 735, 255);
    QLabel* label6 = addLabel("Label6", QStringLiteral("Data:"), 12600, 6600, 615, 255);
    QLabel* label4 = addLabel("Label4", QString(), 13200, 6600, 1935, 255);
    label4->setAlignment(Qt::AlignCenter);
    label4->setFont(fontOf("Comic Sans MS", 8.25));
    QLabel* label7 = addLabel("Label7", QStringLiteral("Riferim.:"), 12600, 7080, 735, 255);
    QLabel* label5 = addLabel("Label5", QString(), 13320, 6960, 1935, 375);
    label5->setAlignment(Qt::AlignCenter);
    label5->setFont(fontOf("Comic Sans MS", 14.25));
    for (QLabel* shown : {label4, label5}) {
        QPalette palette = shown->palette();
        palette.setColor(QPalette::WindowText, colorFromBgr(kPanelText));
        shown->setPalette(palette);
    }
    // The widgets followLabel2 shows and hides; `Tid` is also one of the three that
    // setPatientShown sets.
    m_panel = {m_notes, label4, label5, label6, label7, label8, m_tid};

    // No patient is current until one is chosen or handed over by the card.
    setPatientShown(false);
    // Run once here so the panel is hidden at once, because `Timer7` starts only in onLoad.
    followLabel2();

    FlatButton* search = addFlatButton("lvButtons_H4", QStringLiteral("Cerca"), 6240, 8400, 1575);
    FlatButton* card = addFlatButton("lvButtons_H21", QStringLiteral("Scheda"), 4920, 8760, 1215);
    FlatButton* menu = addFlatButton("lvButtons_H19", QStringLiteral("Menu"), 4920, 9120, 1215);
    FlatButton* today =
        addFlatButton("lvButtons_H24", QStringLiteral("Archivia oggi"), 1320, 9480, 1215);
    today->setPointSize(8.25);
    connect(search, &QPushButton::clicked, this, &RecordPanel::searchPatient);
    connect(card, &QPushButton::clicked, this, &RecordPanel::openCard);
    connect(menu, &QPushButton::clicked, this, &RecordPanel::backToMenu);
    connect(today, &QPushButton::clicked, this, &RecordPanel::archiveToday);

    m_timer7 = new QTimer(this);
    m_timer7->setObjectName(QStringLiteral("Timer7"));
    m_timer7->setInterval(kPanelInterval);
    connect(m_timer7, &QTimer::timeout, this, &RecordPanel::followLabel2);

    // The cursor writes the record it holds when the workspace unloads.
    connect(&workspace, &Form::unloading, this, &RecordPanel::onUnload);
}

RecordPanel::~RecordPanel() = default;

// Geometry is given in twips and turned into pixels by twipsRect.
QLabel* RecordPanel::addLabel(const char* name, const QString& text, double left, double top,
                              double width, double height) {
    auto* label = new QLabel(text, m_client);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(twipsRect(left, top, width, height));
    return label;
}

FlatButton* RecordPanel::addFlatButton(const char* name, const QString& caption, double left,
                                       double top, double width) {
    auto* button = new FlatButton(QString::fromLatin1(name), caption, m_client);
    button->place(left, top, width);
    return button;
}

// All three buttons share the left edge 8040 and the size 1215 × 375 twips and differ only by
// their top; the action is any callable that connect accepts.
void RecordPanel::buildOlderButtons() {
    const auto add = [this](const char* name, const char* caption, double top, auto action) {
        auto* button = new QPushButton(QString::fromLatin1(caption), m_client);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(twipsRect(8040, top, 1215, 375));
        connect(button, &QPushButton::clicked, this, action);
    };
    WindowRegistry& windows = m_workspace.windows();
    // "Menu" and "Scheda" store nothing; "Archivia" does what "Archivia oggi" does.
    add("cmdMenu", "Menu", 7680, [this, &windows] {
        windows.hide(m_workspace);
        windows.show(windows.get<StartWindow>());
    });
    add("cmdScheda", "Scheda", 8160, [this, &windows] {
        windows.hide(m_workspace);
        windows.show(windows.get<RecordCardWindow>());
    });
    add("cmdArchivia", "Archivia", 8640, [this] { archiveToday(); });
}

// The bindings come before refresh so that the first record already fills the labels, the ID, the
// notes and the picture; `Label4` and `Label5` are found by object name, because the constructor
// kept no member for them.
void RecordPanel::onLoad() {
    m_data1->setDatabaseName(archivePath());
    m_data1->bindLabel(m_label2, u"Nome");
    m_data1->bindLabel(m_label1, u"Cognome");
    m_data1->bindTextBox(m_tid, u"ID");
    m_data1->bindNotes(m_notes, u"Diario clinico");
    m_data1->bindLabel(m_client->findChild<QLabel*>(QStringLiteral("Label4")), u"Data RX");
    m_data1->bindLabel(m_client->findChild<QLabel*>(QStringLiteral("Label5")), u"Operatore");
    m_data1->bindPicture(&m_picture1, u"TeleRX");
    m_data1->refresh();
    m_timer7->start();
}

// The database name is set on each activation, so the cursor follows the folder of whichever
// Application is current.
void RecordPanel::onActivate() {
    m_data1->setDatabaseName(archivePath());
}

// The view's image goes into the record only while the patient's name is shown, so leaving the
// workspace with no patient stores nothing. `loaded` creates no card: with the card not loaded
// there is nothing to clear.
void RecordPanel::onDeactivate() {
    if (!m_label2->isHidden())
        StoreRecordImage();
    // A scan's dialogs and progress window take the focus while it runs: the scan alone decides,
    // at its end, whether the card's date changes (for the workspace's patient, and only when an
    // image was added).
    if (!m_picture1.hasPicture() && !m_workspace.acquisition().isAcquiring())
        if (RecordCardWindow* card = m_workspace.windows().loaded<RecordCardWindow>())
            card->clearFileAttributes();
}

// `Timer7` stops before the cursor closes.
void RecordPanel::onUnload() {
    m_timer7->stop();
    m_data1->close();
}

// Both labels must be visible, whereas currentPatientId and isPatientNameShown look at `Label2`
// alone.
bool RecordPanel::hasCurrentPatient() const {
    return !m_label1->isHidden() && !m_label2->isHidden();
}

QString RecordPanel::currentPatientId() const {
    return isPatientNameShown() ? m_tid->text() : QString();
}

bool RecordPanel::isPatientNameShown() const {
    return !m_label2->isHidden();
}

void RecordPanel::setPatientShown(bool shown) {
    m_label1->setVisible(shown);
    m_label2->setVisible(shown);
    m_tid->setVisible(shown);
}

// Polled, not signalled: any code that hides or shows `Label2` has the panel follow within
// kPanelInterval.
void RecordPanel::followLabel2() {
    const bool shown = !m_label2->isHidden();
    for (QWidget* widget : m_panel)
        widget->setVisible(shown);
}

void RecordPanel::clearList() {
    m_list1->clear();
}

// The full ID rides on the item, so chooseLine does not depend on the shortened ID in the line's
// text.
void RecordPanel::addLine(const QString& line, qint64 id) {
    auto* item = new QListWidgetItem(line, m_list1);
    item->setData(Qt::UserRole, id);
}

// The primary-key index is set before each seek, so the seek matches on the ID whatever index the
// cursor used before.
void RecordPanel::seekRecord(const QString& idText) {
    m_data1->setIndex(patients::kPrimaryKey);
    m_data1->seek(QStringLiteral("="), idText);
}

void RecordPanel::moveToFirstRecord() {
    m_data1->moveFirst();
}

void RecordPanel::chooseLine(bool showPatient) {
    const QList<QListWidgetItem*> selected = m_list1->selectedItems();
    if (selected.isEmpty()) {
        prompts().message(QStringLiteral(" E' necessario prima selezionare un paziente. "),
                          MessageIcon::Exclamation, MessageButtons::Ok,
                          QStringLiteral(" Richiesta dati"));
        return;
    }
    // The line ends with the last five characters of the ID; the item carries the whole ID, so
    // that a longer ID never opens another patient.
    const QListWidgetItem* item = selected.first();
    const QVariant id = item->data(Qt::UserRole);
    // An item with no stored ID falls back to the ID read from its text by patientlist::idTextOf;
    // an item carrying 123456 gives "123456".
    m_textId->setText(id.isValid() ? QString::number(id.toLongLong())
                                   : patientlist::idTextOf(item->text()));

    // Cleared first so cancelledByBoundControl speaks only of this seek; the scope ends at the
    // brace, before the check.
    m_reports->clear();
    {
        const CursorReports::CommandScope command(*m_reports);
        seekRecord(m_textId->text());
    }
    if (m_reports->cancelledByBoundControl()) {
        leaveAfterCancelledAction();
        return;
    }
    m_workspace.windows().show(m_workspace);
    if (showPatient)
        setPatientShown(true);
}

// The message comes first; unloading the workspace then runs onUnload through its unloading
// signal, which closes this cursor, and the start screen is shown.
void RecordPanel::leaveAfterCancelledAction() {
    datamessages::showCancelledAction();
    WindowRegistry& windows = m_workspace.windows();
    windows.unload(m_workspace);
    windows.show(windows.get<StartWindow>());
}

// With no stored picture the view is emptied instead of keeping the last patient's image.
void RecordPanel::ShowRecordImage() {
    if (!m_picture1.hasPicture()) {
        m_unreadableToldFor = 0;
        m_workspace.removeWorkingImage();
        return;
    }
    showStoredPicture();
}

void RecordPanel::showStoredPicture() {
    const QImage stored = m_picture1.picture();
    // A null image means the record holds picture data that could not be decoded.
    if (stored.isNull()) {
        m_workspace.removeWorkingImage();
        reportUnreadablePicture();
        return;
    }
    m_unreadableToldFor = 0;
    // An import failure is raised through the workspace, and the working image stays as the
    // importer left it.
    if (Status s = m_workspace.view().imaging().importer().fromPicture(stored); !s)
        WorkspaceWindow::RaiseError(s.error());
}

// The record's ID decides whether to tell again: record 42 unreadable sets 42, a later key release
// on 42 stays silent, a readable record resets to 0, and choosing 42 again tells again.
void RecordPanel::reportUnreadablePicture() {
    const qint64 id = m_data1->currentId();
    if (id == m_unreadableToldFor)
        return;
    m_unreadableToldFor = id;
    // Trimmed so that an empty name or surname leaves no stray space.
    const QString patient =
        QString(m_data1->value(u"Cognome").toString() + u' ' + m_data1->value(u"Nome").toString())
            .trimmed();
    prompts().message(
        QStringLiteral("L'immagine archiviata nel record di %1 (ID n. %2) non può essere letta: "
                       "i dati sono danneggiati o in un formato sconosciuto.\n\nL'immagine resta "
                       "nell'archivio così com'è; la vista è stata svuotata.")
            .arg(patient)
            .arg(id),
        MessageIcon::Exclamation);
}

void RecordPanel::StoreRecordImage() {
    const QImage picture = m_workspace.view().picture();
    if (!picture.isNull())
        m_picture1.setPicture(picture);
}

// update writes the record at once, instead of waiting for the cursor to leave it.
void RecordPanel::saveRecordImage() {
    StoreRecordImage();
    m_reports->clear();
    m_data1->update();
}

void RecordPanel::storeOnExit() {
    // Only the patient on show: after "Elaborazione immagini" the cursor still rests on the
    // last patient, whose record must not receive an image opened for nobody.
    if (hasCurrentPatient() && !m_label1->text().isEmpty())
        StoreRecordImage();
}

// The image is stored before removeWorkingImage empties the view, which would leave nothing to
// store; hiding the patient before the modal search opens makes onDeactivate store nothing more.
void RecordPanel::searchPatient() {
    if (!m_label1->isHidden())
        StoreRecordImage();
    m_workspace.removeWorkingImage();
    setPatientShown(false);
    m_workspace.windows().showModal(m_workspace.windows().get<SearchWindow>(), &m_workspace);
}

void RecordPanel::backToMenu() {
    if (!m_label1->isHidden())
        StoreRecordImage();
    m_workspace.windows().hide(m_workspace);
    m_workspace.windows().show(m_workspace.windows().get<StartWindow>());
}

// The image is stored before the check, so the view's image goes into the record even when the
// name is hidden; the card seeks to `Tid`'s ID before it is shown, so it opens on the same
// patient.
void RecordPanel::openCard() {
    if (!m_label1->isHidden())
        StoreRecordImage();
    if (m_label2->isHidden())
        return;
    WindowRegistry& windows = m_workspace.windows();
    RecordCardWindow& card = windows.get<RecordCardWindow>();
    card.seekRecord(m_tid->text());
    windows.show(card);
    windows.hide(m_workspace);
}

// The date goes in the regional short form; no image is stored on this path, and the card is shown
// after the workspace is hidden.
void RecordPanel::archiveToday() {
    WindowRegistry& windows = m_workspace.windows();
    RecordCardWindow& card = windows.get<RecordCardWindow>();
    card.archiveOn(shortDate(clock().today()));
    windows.hide(m_workspace);
    windows.show(card);
}

// The press is filtered before the viewport handles it, so `m_rowAtPress` is the row selected
// before the click. With row 2 selected, clicking row 2 gives 2 at press and at release and
// chooses here; clicking row 5 changes the selection, whose signal has already chosen, and 5 ≠ 2
// chooses no second time.
bool RecordPanel::eventFilter(QObject* watched, QEvent* event) {
    // Compared by address only: events also arrive while the list is being destroyed.
    if (watched == m_listViewport) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_rowAtPress = m_list1->selectedItems().isEmpty()
                               ? -1
                               : m_list1->row(m_list1->selectedItems().first());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // A double-click chooses without calling setPatientShown.
            chooseLine(false);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const int row = m_list1->selectedItems().isEmpty()
                                ? -1
                                : m_list1->row(m_list1->selectedItems().first());
            // A click that changed no selection still chooses (or asks for a line).
            if (row == m_rowAtPress)
                chooseLine(true);
            // Called on every release, after any choosing, so the view shows the chosen record's
            // picture.
            ShowRecordImage();
        }
    } else if (watched == m_list1 && event->type() == QEvent::KeyRelease) {
        // A key that moves the selection has already chosen through the selection signal; the
        // image follows here.
        ShowRecordImage();
    }
    // The base filter returns false, so the list still handles every event itself.
    return QObject::eventFilter(watched, event);
}

}  // namespace quarzo
