/*
 * A patient search dialog: typing at least three characters, or pressing "Cerca", points its own
 * cursor at a query on the surname or the first name and fills the workspace RecordPanel's list
 * with one line and the full ID for each matching record. Failures come through CursorReports: an
 * unavailable archive is told at refresh, and a failed move ends the listing with the lines
 * already added and one message. "Nascondi" hides this window and the start screen, and leaves the
 * workspace shown with no patient and an empty view.
 */
#include "records/SearchWindow.h"

#include "app/Application.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "core/Twips.h"
#include "platform/Prompts.h"
#include "records/CursorReports.h"
#include "records/data/Archive.h"
#include "records/data/DataCursor.h"
#include "records/data/DataMessages.h"
#include "records/data/PatientListLine.h"
#include "records/data/RecordSource.h"
#include "records/RecordPanel.h"
#include "workspace/WorkspaceWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace quarzo {

namespace {

// "Ro" searches nothing and "Ros" does; the "Cerca" button searches at any length, an empty text
// included.
constexpr int kSearchFrom = 3;  // characters typed before the search runs

QString archivePath() {
    const Application* app = Application::current();
    return app ? archive::pathIn(app->folder()) : QString();
}

}  // namespace

// A fixed-size dialog with a title bar and no system buttons, sized in twips.
SearchWindow::SearchWindow(WindowRegistry& windows) : Form(windows, QStringLiteral("frmCerca")) {
    setWindowTitle(QStringLiteral("Cerca paziente"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twipsSize(2865, 2760));
    centreOnScreen();

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(twipsRect(0, 0, 2895, 2775));

    m_optionCogno = new QRadioButton(QStringLiteral("Cognome"), frame);
    m_optionCogno->setObjectName(QStringLiteral("OptionCogno"));
    m_optionCogno->setGeometry(twipsRect(120, 360, 1455, 255));
    m_optionNome = new QRadioButton(QStringLiteral("Nome"), frame);
    m_optionNome->setObjectName(QStringLiteral("OptionNome"));
    m_optionNome->setGeometry(twipsRect(1920, 360, 735, 255));

    m_comboCerca = new QComboBox(frame);
    m_comboCerca->setObjectName(QStringLiteral("ComboCerca"));
    m_comboCerca->setGeometry(twipsRect(120, 785, 2625, 315));
    m_comboCerca->setEditable(true);
    // The history grows only by searches, and typing is never completed from it.
    m_comboCerca->setInsertPolicy(QComboBox::NoInsert);
    m_comboCerca->setCompleter(nullptr);
    // Typing and deleting search; choosing an earlier text from the list does not.
    connect(m_comboCerca->lineEdit(), &QLineEdit::textEdited, this, &SearchWindow::textEdited);

    QPushButton* search = addBigButton("CandyHCommand2", QStringLiteral("Cerca"), 1270);
    QPushButton* hide = addBigButton("CandyHCommand1", QStringLiteral("Nascondi"), 1920);
    connect(search, &QPushButton::clicked, this, &SearchWindow::runPatientSearch);
    connect(hide, &QPushButton::clicked, this, &SearchWindow::hideSearch);

    m_data1 = new DataCursor(this);
    m_data1->setObjectName(QStringLiteral("Data1"));
    m_reports = new CursorReports(*m_data1, this);
}

QPushButton* SearchWindow::addBigButton(const char* name, const QString& caption, double top) {
    // The buttons go on `Frame1`, found by name, so it has to exist before the first call.
    auto* button = new QPushButton(caption, findChild<QFrame*>(QStringLiteral("Frame1")));
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(twipsRect(120, top, 2625, 480));
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setPointSizeF(18);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; border-radius: 8px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5aa0e0, stop:1 #1f5fa0); }"
        "QPushButton:pressed { background: #1f5fa0; }"));
    return button;
}

void SearchWindow::onLoad() {
    m_data1->setDatabaseName(archivePath());
    // The surname search is chosen when the window loads.
    m_optionCogno->setChecked(true);
}

void SearchWindow::onActivate() {
    m_data1->setDatabaseName(archivePath());
    // Each opening starts with an empty patient list in the workspace.
    windows().get<WorkspaceWindow>().recordPanel().clearList();
    m_comboCerca->setFocus();
}

// The start screen is shown again only if it is loaded.
void SearchWindow::onUnload() {
    windows().hide(*this);
    if (StartWindow* start = windows().loaded<StartWindow>())
        windows().show(*start);
    m_data1->close();
}

void SearchWindow::textEdited(const QString& text) {
    if (text.size() >= kSearchFrom)
        runPatientSearch();
}

void SearchWindow::runPatientSearch() {
    const QString typed = m_comboCerca->currentText();
    // Every search goes to the end of the history, also a text already there.
    {
        const QSignalBlocker quiet(m_comboCerca);
        // addItem can change the edit text; putting back the text and the cursor position leaves
        // typing where it was, with the cursor still after "Ros".
        const int cursorAt = m_comboCerca->lineEdit()->cursorPosition();
        m_comboCerca->addItem(typed);
        m_comboCerca->setEditText(typed);
        m_comboCerca->lineEdit()->setCursorPosition(cursorAt);
    }
    RecordPanel& panel = windows().get<WorkspaceWindow>().recordPanel();
    panel.clearList();

    // The choice sets both the query and the field that decides below which records are listed.
    const bool bySurname = m_optionCogno->isChecked();
    m_data1->setRecordSource(bySurname ? patientsearch::surnameContains(typed)
                                       : patientsearch::nameContains(typed));
    const QStringView field = bySurname ? QStringView(u"Cognome") : QStringView(u"Nome");
    // An engine failure has been reported by the cursor; there is nothing to list. Without
    // an archive (which the cursor leaves to its commands) say so, not "no match".
    m_reports->clear();
    if (!m_data1->refresh()) {
        if (const auto& failure = m_reports->lastFailure();
            failure && datamessages::isArchiveUnavailable(*failure))
            datamessages::showArchiveUnavailable(*failure);
        return;
    }
    // A failed move ends the listing: the cursor stays on its row, so going on would list that
    // row again and again. The lines listed so far stay; the user hears of it once.
    int added = 0;
    {
        // Silenced so that a failed move is not told as it happens; it is read afterwards from
        // lastFailure.
        const CursorReports::Silence quiet(*m_reports);
        for (; !m_data1->isEof();) {
            // A record whose searched field is empty is neither listed nor counted, so a search
            // matching only such records ends in the "no match" message.
            if (!m_data1->value(field).toString().isEmpty()) {
                panel.addLine(patientlist::lineOf(*m_data1), m_data1->currentId());
                ++added;
            }
            if (!m_data1->moveNext())
                break;
        }
    }
    if (const auto& failure = m_reports->lastFailure()) {
        prompts().message(datamessages::searchInterruptedText(*failure, added),
                          MessageIcon::Critical);
        return;
    }
    if (added == 0)
        prompts().message(bySurname ? QStringLiteral("Nessun cognome inizia in questo modo! ")
                                    : QStringLiteral("Nessun nome inizia in questo modo!  "),
                          MessageIcon::Exclamation, MessageButtons::Ok,
                          QStringLiteral(" Nessuna corrispondenza!"));
}

// The window and the start screen are hidden and the workspace shown before the patient is reset;
// the cursor rests on the first record, but with the labels hidden no image is stored into it by
// leaving.
void SearchWindow::hideSearch() {
    windows().hide(*this);
    if (StartWindow* start = windows().loaded<StartWindow>())
        windows().hide(*start);
    WorkspaceWindow& workspace = windows().get<WorkspaceWindow>();
    windows().show(workspace);
    RecordPanel& panel = workspace.recordPanel();
    panel.setPatientShown(false);
    panel.moveToFirstRecord();
    workspace.clearRecordPictureForDisplay();
    workspace.removeWorkingImage();
}

}  // namespace quarzo
