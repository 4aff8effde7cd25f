/*
 * A fixed-size data-entry card for one patient record, with every widget placed in twips. On load,
 * its text boxes and notes are bound to the Data1 cursor, and Data1's failures go to a
 * CursorReports. Each of the eight drawn toolbar buttons dispatches by key to a command. Every
 * command except Menu first needs the archive to be open. Most commands check the record is
 * complete, move the cursor so the record is written, and then hand over to the workspace, search
 * or start window. Around cursor moves a command clears the last failure and holds a CommandScope.
 * When a bound control caused the failure, the command unloads the card itself.
 */
#include "records/RecordCardWindow.h"

#include "app/Application.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "core/Regional.h"
#include "core/Twips.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "records/CursorReports.h"
#include "records/data/Archive.h"
#include "records/data/DataCursor.h"
#include "records/data/DataMessages.h"
#include "records/data/PatientFields.h"
#include "records/data/RecordNavigator.h"
#include "records/RecordPanel.h"
#include "records/SearchWindow.h"
#include "workspace/WorkspaceWindow.h"

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace quarzo {

namespace {

using recordrules::CompletenessCheck;

// key is both the action's data and the key of the command map in pressToolbarButton; glyph and
// colour only draw the icon.
struct ToolSpec {
    const char* key;
    const char* tip;
    QChar glyph;
    QRgb colour;
};

// The eight buttons in order; their icons are drawn here.
const ToolSpec kTools[] = {
    {"Schermo", "Carica immagine da disco", QChar(0x25A3), qRgb(0x1F, 0x6F, 0xB5)},
    {"Camera", "Elaborazione e selezione immagine", QChar(0x25C9), qRgb(0x2E, 0x8B, 0x57)},
    {"Cancella", "Cancella", QChar(0x2716), qRgb(0xC0, 0x30, 0x30)},
    {"Cerca", "Cerca", QChar(0x2315), qRgb(0x80, 0x60, 0x20)},
    {"Elenco", "Duplica Record", QChar(0x2750), qRgb(0x6A, 0x4C, 0x9C)},
    {"Nuovo", "Aggiungi nuova immagine", QChar(0x271A), qRgb(0x20, 0x90, 0x90)},
    {"Menu", "Menu", QChar(0x2302), qRgb(0x50, 0x50, 0x50)},
    {"Stampa", "Stampa", QChar(0x2399), qRgb(0x30, 0x30, 0x80)},
};

// A 32×32 rounded square in the tool's colour, with the glyph drawn in bold white at 20 pixels,
// centred.
QIcon toolIcon(const ToolSpec& tool) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgb(tool.colour));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString(tool.glyph));
    return QIcon(pixmap);
}

// index is the box's key in m_fields and the suffix of its object name; top and width are twips;
// field is the column the box is bound to.
struct FieldRow {
    int index;
    const char* caption;
    double top;
    double width;
    const char16_t* field;
};

// Captions at 240, boxes at 1800, height 285; the binding gives each box its width limit.
const FieldRow kFields[] = {
    {0, "ID:", 960, 615, u"ID"},
    {1, "Cognome:", 1320, 3135, u"cognome"},
    {2, "Nome:", 1680, 3135, u"Nome"},
    {4, "Indirizzo e n. Tel.:", 2040, 4935, u"Indirizzo"},
    {9, "Riferimento:", 2400, 2415, u"Operatore"},
    {6, "Data di nascita:", 2760, 1455, u"Data di nascita"},
    {7, "Data Archiviazione:", 3120, 1455, u"Data RX"},
    {5, "Attributi File:", 3480, 3135, u"Teluff"},
};

// These match the index values in kFields. Index 3 is the hidden marker box, which buildFields
// adds outside the table, so it is never bound in onLoad.
constexpr int kIdBox = 0, kSurname = 1, kName = 2, kMarker = 3, kAddress = 4, kAttributes = 5,
              kBirthDate = 6, kArchiveDate = 7, kReference = 9;

// With no running application the path is empty.
QString archivePath() {
    const Application* app = Application::current();
    return app ? archive::pathIn(app->folder()) : QString();
}

}  // namespace

// Only builds the widgets; binding and opening the archive wait for onLoad.
RecordCardWindow::RecordCardWindow(WindowRegistry& windows)
    : Form(windows, QStringLiteral("frmScheda")) {
    setWindowTitle(QStringLiteral("Inserimento dati"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/quarzo/scheda.png")));
    setFixedSize(twipsSize(7545, 5415));
    centreOnScreen();
    setMouseTracking(true);

    // Data1 is created before CursorReports, which connects to its dataError signal at once.
    m_data1 = new DataCursor(this);
    m_data1->setObjectName(QStringLiteral("Data1"));
    m_reports = new CursorReports(*m_data1, this);
    // A second cursor on the same table that nothing uses; it never opens.
    m_data2 = new DataCursor(this);
    m_data2->setObjectName(QStringLiteral("Data2"));
    // After every move and before every write the pointer is the normal arrow again.
    connect(m_data1, &DataCursor::afterMove, this, [this] { unsetCursor(); });
    connect(m_data1, &DataCursor::beforeWrite, this, [this] { unsetCursor(); });

    buildToolbar();
    buildFields();
    buildStatusBar();

    // Both buttons are hidden, so they run only when clicked from code. They start the same
    // commands as the Camera and Cancella toolbar keys.
    auto* camera = new QPushButton(QStringLiteral("Elaborazione immagini"), this);
    camera->setObjectName(QStringLiteral("CommandScheda"));
    camera->hide();
    connect(camera, &QPushButton::clicked, this, &RecordCardWindow::openInWorkspace);
    auto* remove = new QPushButton(QStringLiteral("&Elimina"), this);
    remove->setObjectName(QStringLiteral("cmdDelete"));
    remove->hide();
    connect(remove, &QPushButton::clicked, this, &RecordCardWindow::deleteRecord);
}

RecordCardWindow::~RecordCardWindow() = default;

void RecordCardWindow::buildToolbar() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    // There is no layout manager, so the toolbar is placed by hand across the full width, 660
    // twips tall.
    m_toolbar->setGeometry(0, 0, width(), twipsY(660));
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setMovable(false);
    for (const ToolSpec& tool : kTools) {
        const QString key = QString::fromLatin1(tool.key);
        QAction* action = m_toolbar->addAction(toolIcon(tool), key);
        action->setObjectName(QStringLiteral("Toolbar1_") + key);
        action->setData(key);
        action->setToolTip(QString::fromUtf8(tool.tip));
        // key is captured by value, so each action passes its own key.
        connect(action, &QAction::triggered, this, [this, key] { pressToolbarButton(key); });
    }
}

void RecordCardWindow::buildFields() {
    for (const FieldRow& row : kFields) {
        auto* caption = new QLabel(QString::fromUtf8(row.caption), this);
        caption->setObjectName(QStringLiteral("lblLabels(%1)").arg(row.index));
        caption->setGeometry(twipsRect(240, row.top, 1515, 285));
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtFields(%1)").arg(row.index));
        box->setGeometry(twipsRect(1800, row.top, row.width, 285));
        // The filter lets eventFilter see each box's focus-outs and double clicks.
        box->installEventFilter(this);
        m_fields.insert(row.index, box);
    }
    // The ID box only shows the key the cursor loads; it cannot be typed into.
    m_fields.value(kIdBox)->setEnabled(false);

    // The marker is never bound or shown, and holds at most one character; its text goes only to
    // the completeness checks.
    auto* marker = new QLineEdit(this);
    marker->setObjectName(QStringLiteral("txtFields(3)"));
    marker->setMaxLength(1);
    marker->hide();
    m_fields.insert(kMarker, marker);

    auto* notesCaption = new QLabel(QStringLiteral("Note:"), this);
    notesCaption->setObjectName(QStringLiteral("Label8"));
    notesCaption->setGeometry(twipsRect(240, 3840, 1515, 285));
    m_notes = new QTextEdit(this);
    m_notes->setObjectName(QStringLiteral("RichTextBox1"));
    m_notes->setGeometry(twipsRect(1800, 3840, 5055, 855));

    auto* navigator = new RecordNavigator(*m_data1, this);
    navigator->setObjectName(QStringLiteral("Data1Navigator"));
    navigator->setGeometry(twipsRect(240, 4320, 1425, 375));
}

void RecordCardWindow::buildStatusBar() {
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("sbStatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    // The bar takes its own preferred height and sits on the bottom edge of the fixed-size window.
    const int height = m_statusBar->sizeHint().height();
    m_statusBar->setGeometry(0, this->height() - height, width(), height);
    auto* state = new QLabel(QStringLiteral("Stato"), m_statusBar);
    m_datePanel = new QLabel(m_statusBar);
    m_datePanel->setObjectName(QStringLiteral("sbStatusBarDate"));
    m_timePanel = new QLabel(m_statusBar);
    m_timePanel->setObjectName(QStringLiteral("sbStatusBarTime"));
    m_statusBar->addWidget(state, 1);
    m_statusBar->addPermanentWidget(m_datePanel);
    m_statusBar->addPermanentWidget(m_timePanel);
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &RecordCardWindow::updateClock);
    m_clockTimer->start();
    // Filled at once, so the panels are not empty for the first second.
    updateClock();
}

void RecordCardWindow::updateClock() {
    // Date and time come from one reading, so the two panels always agree.
    const QDateTime now = clock().now();
    m_datePanel->setText(shortDate(now.date()));
    m_timePanel->setText(regionalLocale().toString(now.time(), QLocale::ShortFormat));
}

WorkspaceWindow& RecordCardWindow::workspace() {
    return windows().get<WorkspaceWindow>();
}

void RecordCardWindow::onLoad() {
    // The path is set before binding, and refresh comes last, so the cursor opens with every box
    // already bound. followArchiveState then follows whether it opened.
    m_data1->setDatabaseName(archivePath());
    for (const FieldRow& row : kFields)
        m_data1->bindTextBox(m_fields.value(row.index), row.field);
    m_data1->bindNotes(m_notes, u"Diario clinico");
    m_data1->refresh();
    followArchiveState();
}

void RecordCardWindow::followArchiveState() {
    // Without an archive nothing typed here could ever be saved: the boxes take no typing.
    const bool readOnly = !m_data1->isOpen();
    for (QLineEdit* box : std::as_const(m_fields))
        box->setReadOnly(readOnly);
    m_notes->setReadOnly(readOnly);
}

// When the cursor is closed, requireUsableArchive decides from the path whether to go on. If it
// does, refresh tries to reopen, and the boxes take the new state whether or not that worked.
bool RecordCardWindow::archiveReady() {
    if (m_data1->isOpen())
        return true;
    if (!datamessages::requireUsableArchive(m_data1->databaseName()))
        return false;
    // The archive has become usable since the card last tried it.
    const bool opened = bool(m_data1->refresh());
    followArchiveState();
    return opened;
}

void RecordCardWindow::onActivate() {
    // The path is taken again without reopening; a later refresh uses it.
    m_data1->setDatabaseName(archivePath());
}

void RecordCardWindow::onUnload() {
    // Hidden first, then the clock stops, so no tick runs against a closing card.
    windows().hide(*this);
    m_clockTimer->stop();
    // The record is written before the start screen reads the table again.
    m_data1->close();
    // While the application ends the start screen is already gone.
    if (StartWindow* start = windows().loaded<StartWindow>())
        windows().show(*start);
}

void RecordCardWindow::refreshCursor() {
    m_data1->refresh();
    followArchiveState();
}

void RecordCardWindow::startNewRecord() {
    m_data1->addNew();
    followArchiveState();
}

void RecordCardWindow::disableDelete() {
    toolbarButton(QStringLiteral("Cancella"))->setEnabled(false);
}

// The primary-key index is chosen before the "=" seek, which looks up the ID text.
void RecordCardWindow::seekRecord(const QString& idText) {
    m_data1->setIndex(patients::kPrimaryKey);
    m_data1->seek(QStringLiteral("="), idText);
}

// setText would cut the text at maxLength, so the limit is raised to fit and never lowered. A
// 10-character limit and a 14-character text give a limit of 14.
void RecordCardWindow::putText(int index, const QString& text) {
    QLineEdit* box = m_fields.value(index);
    box->setMaxLength(std::max(box->maxLength(), int(text.size())));
    box->setText(text);
}

void RecordCardWindow::setArchiveDate(const QString& text) {
    putText(kArchiveDate, text);
}

// The last failure is cleared first, so a failure afterwards comes from this update, which writes
// the record.
void RecordCardWindow::archiveOn(const QString& date) {
    setArchiveDate(date);
    m_reports->clear();
    m_data1->update();
}

void RecordCardWindow::setFileAttributes(const QString& text) {
    putText(kAttributes, text);
}

void RecordCardWindow::setFileAttributesOf(const QString& idText, const QString& text) {
    // Only the record on screen is changed; an empty ID never matches.
    if (!idText.isEmpty() && m_fields.value(kIdBox)->text() == idText)
        setFileAttributes(text);
}

// Finds the action by its data key, not its text; nullptr when no action has that key.
QAction* RecordCardWindow::toolbarButton(const QString& key) const {
    for (QAction* action : m_toolbar->actions())
        if (action->data().toString() == key)
            return action;
    return nullptr;
}

void RecordCardWindow::pressToolbarButton(const QString& key) {
    using Command = void (RecordCardWindow::*)();
    // Built once, mapping each key to a member function that is called on this card.
    static const QMap<QString, Command> commands = {
        {QStringLiteral("Schermo"), &RecordCardWindow::loadImageFile},
        {QStringLiteral("Camera"), &RecordCardWindow::openInWorkspace},
        {QStringLiteral("Cancella"), &RecordCardWindow::deleteRecord},
        {QStringLiteral("Cerca"), &RecordCardWindow::searchPatient},
        {QStringLiteral("Elenco"), &RecordCardWindow::duplicateRecord},
        {QStringLiteral("Nuovo"), &RecordCardWindow::newRecord},
        {QStringLiteral("Menu"), &RecordCardWindow::backToMenu},
        {QStringLiteral("Stampa"), &RecordCardWindow::printCard},
    };
    const QAction* button = toolbarButton(key);
    const auto command = commands.constFind(key);
    // A disabled button, such as Cancella after disableDelete, is ignored just like an unknown
    // key.
    if (!button || !button->isEnabled() || command == commands.constEnd())
        return;
    // Every command but the way back to the start screen works on the archive.
    if (key != QLatin1String("Menu") && !archiveReady())
        return;
    (this->*(*command))();
}

// Field events --------------------------------------------------------------------------------

void RecordCardWindow::validateFields() {
    // A call made while validation is already running returns at once, so validateCardFields never
    // nests.
    if (m_validating)
        return;
    m_validating = true;
    recordrules::validateCardFields({m_fields.value(kSurname), m_fields.value(kName),
                                     m_fields.value(kBirthDate), m_fields.value(kArchiveDate)});
    m_validating = false;
}

// Only an empty date is filled; a typed date is kept.
void RecordCardWindow::fillArchiveDate() {
    QLineEdit* archiveDate = m_fields.value(kArchiveDate);
    if (archiveDate->text().isEmpty())
        archiveDate->setText(shortDate(clock().today()));
}

void RecordCardWindow::mousePressEvent(QMouseEvent* event) {
    validateFields();
    Form::mousePressEvent(event);
}

void RecordCardWindow::mouseMoveEvent(QMouseEvent* event) {
    // Every mouse move over the card fills an empty archive date and validates.
    fillArchiveDate();
    validateFields();
    Form::mouseMoveEvent(event);
}

bool RecordCardWindow::eventFilter(QObject* watched, QEvent* event) {
    if (qobject_cast<QLineEdit*>(watched)) {
        if (event->type() == QEvent::FocusOut) {
            // Switching to another window is no leaving of the box.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost to another window or to a popup does not validate; only leaving for
            // another control does.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                validateFields();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            fillArchiveDate();
        }
    }
    return Form::eventFilter(watched, event);
}

// Commands ------------------------------------------------------------------------------------

bool RecordCardWindow::isReservedRecord() {
    if (!patients::isReservedIdText(m_fields.value(kIdBox)->text()))
        return false;
    // The message is shown, and true tells the command to stop.
    prompts().message(QStringLiteral(" Il record ID n. 1  è stato disabilitato."));
    return true;
}

bool RecordCardWindow::requireComplete(CompletenessCheck check) {
    return recordrules::requireComplete(
        check, {m_fields.value(kSurname)->text(), m_fields.value(kName)->text(),
                m_fields.value(kBirthDate)->text(), m_fields.value(kArchiveDate)->text(),
                m_fields.value(kReference)->text(), m_fields.value(kMarker)->text()});
}

// The ID is read before moving. moveNext leaves the edited record and so writes it, and the seek
// then finds it again by that ID. The first failing step's status is returned.
Status RecordCardWindow::commitAndReselect() {
    const QString id = m_fields.value(kIdBox)->text();
    if (Status s = m_data1->moveNext(); !s)
        return s;
    if (Status s = m_data1->setIndex(patients::kPrimaryKey); !s)
        return s;
    return m_data1->seek(QStringLiteral("="), id);
}

void RecordCardWindow::loadImageFile() {
    if (isReservedRecord())
        return;
    // Failures of these two steps do not stop the loading of the file.
    commitAndReselect();
    workspace().recordPanel().seekRecord(m_fields.value(kIdBox)->text());
    // The open routine writes the file's date into the attributes box; the workspace stays
    // hidden and the card on screen. The dialog starts on "All Images", so that no image
    // looks missing because of the type chosen last.
    workspace().openFileOfAnyType();
}

void RecordCardWindow::openInWorkspace() {
    if (isReservedRecord())
        return;
    // The working image is removed before the completeness check, so it is gone even when the
    // command stops there.
    WorkspaceWindow& space = workspace();
    space.removeWorkingImage();
    if (!requireComplete(CompletenessCheck::FourFields))
        return;
    RecordPanel& panel = space.recordPanel();
    panel.clearList();
    // The list is already cleared when the write fails, and the card stays on screen.
    if (!commitAndReselect())
        return;
    panel.seekRecord(m_fields.value(kIdBox)->text());
    // The workspace is shown before the card hides, so a window is always on screen.
    windows().show(space);
    panel.setPatientShown(true);
    windows().hide(*this);
}

void RecordCardWindow::deleteRecord() {
    if (prompts().message(QStringLiteral("Cancellare tutti i dati in questa scheda?"),
                          MessageIcon::None, MessageButtons::YesNo,
                          QStringLiteral("Attenzione!")) != Answer::Yes)
        return;
    // The reserved record only gets a warning; the deletion goes ahead.
    if (patients::isReservedIdText(m_fields.value(kIdBox)->text()))
        prompts().message(QStringLiteral(
            "L'eliminazione di questo record del database potrebbe generare un errore: "
            "cancellare manualmente i campi eventualmente riempiti."));
    if (!m_data1->deleteRecord())
        return;
    // After the deletion the cursor goes to the last record. If that leaves it at EOF, it steps
    // back once. Landing at BOF means no record is left, and the empty-table message is shown.
    if (!m_data1->moveLast())
        return;
    if (m_data1->isEof() && !m_data1->movePrevious())
        return;
    if (m_data1->isBof())
        prompts().message(QStringLiteral(" La tabella è vuota."), MessageIcon::Information,
                          MessageButtons::Ok, QStringLiteral("Tabella vuota"));
}

void RecordCardWindow::searchPatient() {
    WorkspaceWindow& space = workspace();
    space.removeWorkingImage();
    if (!requireComplete(CompletenessCheck::FourFields))
        return;
    windows().show(space);
    windows().hide(*this);
    windows().showModal(windows().get<SearchWindow>(), this);
}

void RecordCardWindow::duplicateRecord() {
    workspace().removeWorkingImage();
    disableDelete();
    // The five texts are read before the cursor moves off the record; they are put back into the
    // new record once addNew succeeds.
    const int kept[] = {kSurname, kName, kAddress, kAttributes, kBirthDate};
    QMap<int, QString> texts;
    for (int index : kept)
        texts.insert(index, m_fields.value(index)->text());
    if (!requireComplete(CompletenessCheck::TwoFields))
        return;
    // The clear and the scope bracket the moves. A failure is then judged only by this command,
    // and CursorReports does not show it a second time.
    m_reports->clear();
    const CursorReports::CommandScope command(*m_reports);
    if (!m_data1->moveFirst() || !m_data1->addNew()) {
        // The card is unloaded only when a bound control caused the failure; other failures just
        // end the command.
        if (m_reports->cancelledByBoundControl())
            unloadAfterCancelledAction(true);
        return;
    }
    for (int index : kept)
        putText(index, texts.value(index));
}

void RecordCardWindow::newRecord() {
    workspace().removeWorkingImage();
    disableDelete();
    if (!requireComplete(CompletenessCheck::FourFields))
        return;
    m_reports->clear();
    const CursorReports::CommandScope command(*m_reports);
    if (!m_data1->moveFirst() || !m_data1->addNew()) {
        if (m_reports->cancelledByBoundControl())
            unloadAfterCancelledAction(true);
        return;
    }
    m_fields.value(kSurname)->setFocus();
}

void RecordCardWindow::backToMenu() {
    // Without an archive there is no record to complete: the way back stays open.
    if (m_data1->isOpen() && !requireComplete(CompletenessCheck::FourFields))
        return;
    m_reports->clear();
    const CursorReports::CommandScope command(*m_reports);
    // The start screen's activation refreshes this card's cursor, which writes the record.
    windows().hide(*this);
    windows().show(windows().get<StartWindow>());
    // Checked after the start screen is shown, because the write happens during its activation.
    if (m_reports->cancelledByBoundControl())
        unloadAfterCancelledAction(true);
}

// The cancelled-action message comes first, then the card unloads. The extended check runs on the
// copied texts, when asked for.
void RecordCardWindow::unloadAfterCancelledAction(bool thenExtendedCheck) {
    datamessages::showCancelledAction();
    // Read the texts before the card is gone.
    const recordrules::CardTexts texts{
        m_fields.value(kSurname)->text(),   m_fields.value(kName)->text(),
        m_fields.value(kBirthDate)->text(), m_fields.value(kArchiveDate)->text(),
        m_fields.value(kReference)->text(), m_fields.value(kMarker)->text()};
    windows().unload(*this);
    if (thenExtendedCheck)
        recordrules::requireComplete(CompletenessCheck::Extended, texts);
}

void RecordCardWindow::printCard() {
    QPrinter printer(QPrinter::HighResolution);
    if (!prompts().choosePrinter(printer))
        return;
    // The window is captured before printing starts, so the page shows the card as it is on
    // screen.
    const QPixmap shown = grab();
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // The window at its size on screen.
    const double scale = double(printer.resolution()) / logicalDpiX();
    painter.scale(scale, scale);
    painter.drawPixmap(0, 0, shown);
    painter.end();
}

}  // namespace quarzo
