/*
 * Builds the start screen and drives its four choice labels by hand. One event filter, installed
 * on the frame, the logo and each label, turns mouse moves into hover colours and borders and
 * presses into the pressed look. A release inside a label becomes one of the choose methods. The
 * registry's activation handlers switch the choices' back colour between black and the system
 * button face. Each choice loads its target window through the registry on first use and hides or
 * keeps this one. Unloading this window ends the whole application.
 */
#include "app/StartWindow.h"

#include "app/ChoiceLabel.h"
#include "app/WindowRegistry.h"
#include "core/Colors.h"
#include "core/Twips.h"
#include "records/RecordCardWindow.h"
#include "records/RecordPanel.h"
#include "records/SearchWindow.h"
#include "workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>

namespace quarzo {

QColor StartWindow::restingText() {
    return colorFromBgr(0x00808000);
}
QColor StartWindow::dimmedText() {
    return colorFromBgr(0x00404000);
}
QColor StartWindow::hoveredText() {
    return colorFromBgr(0x00FFFF00);
}
QColor StartWindow::activeBack() {
    return Qt::black;
}
QColor StartWindow::pressedBack() {
    return Qt::white;
}
// Read on every call, so it follows the application palette as it stands at that moment.
QColor StartWindow::inactiveBack() {
    return QApplication::palette().color(QPalette::Button);
}

StartWindow::StartWindow(WindowRegistry& windows) : Form(windows, QStringLiteral("frmInizio")) {
    setWindowTitle(QStringLiteral("Quarzo"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The size is fixed before centreOnScreen so the window is centred at its final size.
    setFixedSize(twipsSize(8220, 5325));
    centreOnScreen();
    // Mouse tracking here and on the frame, logo and labels delivers moves with no button held,
    // which the hover effects depend on.
    setMouseTracking(true);
    m_background = QPixmap(QStringLiteral(":/quarzo/background.png"));

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("Frame2"));
    m_frame->setFrameShape(QFrame::Box);
    m_frame->setFrameShadow(QFrame::Sunken);
    m_frame->setGeometry(twipsRect(480, 840, 7335, 3495));
    m_frame->setMouseTracking(true);
    m_frame->installEventFilter(this);

    m_logo = new QLabel(m_frame);
    m_logo->setObjectName(QStringLiteral("Image1"));
    m_logo->setGeometry(twipsRect(120, 240, 3255, 3135));
    m_logo->setScaledContents(true);
    m_logo->setPixmap(QPixmap(QStringLiteral(":/quarzo/logo.png")));
    m_logo->setMouseTracking(true);
    m_logo->installEventFilter(this);

    struct ChoiceSpec {
        const char* name;
        const char* text;
        double top;
    };
    // The table's order becomes m_choices' order, which clickChoice dispatches on: index 0 new
    // record, 1 workspace, 2 search, anything else close.
    static constexpr ChoiceSpec kChoices[] = {{"lblNuovo", "Aggiungi  immagine", 240},
                                              {"lblElenco", "Elaborazione immagini", 1080},
                                              {"lblCerca", "Cerca immagine", 1920},
                                              {"Label2", "Chiudi", 2760}};
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setPointSizeF(15.75);
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        auto* choice = new ChoiceLabel(QString::fromLatin1(kChoices[i].name),
                                       QString::fromUtf8(kChoices[i].text), m_frame);
        choice->setGeometry(twipsRect(3480, kChoices[i].top, 3735, 615));
        choice->setFont(font);
        choice->setForeColor(restingText());
        // Choices start on the inactive back; onActivate turns it black once the registry reports
        // this window active.
        choice->setBackColor(inactiveBack());
        choice->installEventFilter(this);
        m_choices[i] = choice;
    }
}

void StartWindow::onLoad() {
    // The start screen wears the record card's icon; this loads the card, hidden.
    setWindowIcon(windows().get<RecordCardWindow>().windowIcon());
}

// Runs on each switch to this window from another of the application's own windows. get reloads
// the record card if it has been unloaded.
void StartWindow::onActivate() {
    windows().get<RecordCardWindow>().refreshCursor();
    for (ChoiceLabel* choice : m_choices) {
        choice->setForeColor(restingText());
        choice->setBackColor(activeBack());
    }
}

void StartWindow::onDeactivate() {
    for (ChoiceLabel* choice : m_choices)
        choice->setBackColor(inactiveBack());
}

// If this unload starts elsewhere, the window is already flagged as unloading, so loadOrder leaves
// it out and endApplication unloads only the others. If endApplication is the caller, its m_ending
// guard returns at once.
void StartWindow::onUnload() {
    windows().endApplication();
}

// The hovered label gets the bright text and a border, and every other label gets the dim text.
// Borders are cleared only by removeBorders.
void StartWindow::hoverChoice(ChoiceLabel* hovered) {
    for (ChoiceLabel* choice : m_choices) {
        choice->setForeColor(choice == hovered ? hoveredText() : dimmedText());
        choice->setBackColor(activeBack());
    }
    hovered->setBordered(true);
}

// Only colours change on a press; the action waits for the release.
void StartWindow::pressChoice(ChoiceLabel* choice) {
    choice->setBackColor(pressedBack());
    choice->setForeColor(dimmedText());
}

void StartWindow::removeBorders() {
    for (ChoiceLabel* choice : m_choices)
        choice->setBordered(false);
}

// Called for moves over the logo and over the window outside the frame. Borders and back colours
// are left as they are.
void StartWindow::restTexts() {
    for (ChoiceLabel* choice : m_choices)
        choice->setForeColor(restingText());
}

void StartWindow::clickChoice(ChoiceLabel* choice) {
    if (choice == m_choices[0])
        chooseNewRecord();
    else if (choice == m_choices[1])
        chooseWorkspace();
    else if (choice == m_choices[2])
        chooseSearch();
    else
        chooseClose();
}

void StartWindow::chooseNewRecord() {
    RecordCardWindow& card = windows().get<RecordCardWindow>();
    card.disableDelete();
    card.startNewRecord();
    windows().show(card);
    windows().hide(*this);
}

// The workspace is shown before this window hides, so the registry moves activation to it and runs
// this window's onDeactivate.
void StartWindow::chooseWorkspace() {
    WorkspaceWindow& workspace = windows().get<WorkspaceWindow>();
    windows().show(workspace);
    windows().hide(*this);
    workspace.recordPanel().setPatientShown(false);
    workspace.clearRecordPictureForDisplay();
    workspace.removeWorkingImage();
}

void StartWindow::chooseSearch() {
    WorkspaceWindow& workspace = windows().get<WorkspaceWindow>();
    windows().show(workspace);
    workspace.removeWorkingImage();
    workspace.recordPanel().setPatientShown(false);
    windows().hide(*this);
    // Blocks in a nested event loop until the search window is hidden or unloaded. Passing this
    // hidden window as owner makes it the search window's transient parent.
    windows().showModal(windows().get<SearchWindow>(), this);
}

// Unloads every window in load order, this one included; its onUnload then finds endApplication
// already running.
void StartWindow::chooseClose() {
    windows().endApplication();
}

bool StartWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* choice = qobject_cast<ChoiceLabel*>(watched);
    switch (event->type()) {
        case QEvent::MouseMove:
            if (choice)
                hoverChoice(choice);
            else if (watched == m_frame)
                removeBorders();
            else if (watched == m_logo)
                restTexts();
            // Moves over the frame, the logo or a label are consumed. Anything else goes on to
            // Form's filter.
            return watched == m_frame || watched == m_logo || choice;
        case QEvent::MouseButtonPress:
            if (choice) {
                pressChoice(choice);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (choice) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // A release counts as a click only inside the pressed label, so dragging off it
                // before releasing does nothing.
                if (choice->rect().contains(mouse->position().toPoint()))
                    clickChoice(choice);
                return true;
            }
            break;
        default:
            break;
    }
    return Form::eventFilter(watched, event);
}

// Moves reach here only over the window outside the frame, because the filter consumes moves over
// the frame and its children.
void StartWindow::mouseMoveEvent(QMouseEvent* event) {
    restTexts();
    Form::mouseMoveEvent(event);
}

// A background that failed to load is a null pixmap, and then only the base painting happens.
void StartWindow::paintEvent(QPaintEvent* event) {
    if (!m_background.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(rect(), m_background);
    }
    Form::paintEvent(event);
}

}  // namespace quarzo
