/*
 * Builds the measuring window and runs its two states. Activation clears everything and enters
 * calibration: curve mode with the mode panel hidden, where eight presses divide a reference of
 * known length. divideReference turns that division into the conversion coefficient, kept in a
 * hidden label, and shows the mode panel; from then on that panel's visibility means measuring.
 * While measuring, onPress stores points and onClick passes them to evaluate, which calls the
 * chosen mode's measurement with lengths scaled by the coefficient. report turns the errors into
 * messages.
 */
#include "measurement/MeasurementWindow.h"

#include "app/BackgroundPanel.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "core/Colors.h"
#include "core/Twips.h"
#include "imaging/ImagingObject.h"
#include "measurement/CurveMeasurement.h"
#include "measurement/MeasuringSurface.h"
#include "measurement/PointMeasurements.h"
#include "measurement/ResultBoard.h"
#include "measurement/ValueFormats.h"
#include "measurement/WindowPrintout.h"
#include "platform/Prompts.h"
#include "workspace/WorkspaceWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarzo {

namespace {

namespace vf = valueformats;

const QString kAskReference = QStringLiteral(
    "Devi impostare il valore del repere espresso in millimetri e successivamente suddividere "
    "il repere stesso in sette segmenti con 8 click.");
const QString kAskDivision =
    QStringLiteral("Devi suddividere il repere con 8 click in sette segmenti.");
const QString kDivisionDone = QStringLiteral(
    " Su questa immagine possono essere eseguite tutte le misurazioni che si desidera.");
const QString kChooseOption = QStringLiteral(" Selezionare l'opzione desiderata.");
const QString kReferenceMeasuredZero = QStringLiteral(
    "La suddivisione del repere misura zero: devi suddividere il repere con 8 "
    "click su punti distinti.");
const QString kUncalibrated = QStringLiteral("Immagine non calibrata: misure in mm dello schermo");
const QString kInvalidCharacters = QStringLiteral("I caratteri immessi non sono validi!");
const QString kClearPicture = QStringLiteral("Cancellare l'immagine?");
const QString kPictureFilter = QStringLiteral("Bitmap|*.BMP|JPG|*.JPG|Tutti i file|*.*");
// report drops errors with this number without a message.
constexpr int kListIndexOutOfRange = 381;

QString divisorMessage() {
    return QStringLiteral(
        "Nell'eseguire i calcoli Ambra ha incontrato un divisore pari a zero: è necessario "
        "pertanto ripetere la localizzazione dei punti!");
}

QString helpText() {
    return QStringLiteral(
        "Se l'opzione scelta è 'Angolo' cliccare successivamente con uno dei pulsanti del mouse "
        "individuando i tre punti che definiscono un angolo, Il primo punto è il vertice "
        "dell'angolo, il secondo definisce il primo lato, il terzo il secondo lato. (Per "
        "convenzione gli angoli si intendono orientati in senso antiorario). Per ottenere la "
        "misura di una distanza fare click sui due punti che la individuano. Se l'opzione è "
        "'Intersezione' vanno individuate due coppie di punti che definiscono le due rette di "
        "cui si cerca l'intersezione, se l'opzione scelta è 'Proiezione' i primi due punti "
        "individuano una retta , il terzo il punto che si vuole proiettare sulla retta "
        "medesima. ");
}

// Both mean a zero divisor in the measuring arithmetic, which reports 0/0 as an overflow, and both
// get divisorMessage().
bool isDivisorError(const Error& error) {
    return error.number == errors::kOverflow || error.number == errors::kDivisionByZero;
}

// The window's own pointer: a target.
QCursor targetCursor() {
    // Coordinates at x.5 make the one-pixel lines of the cross cover whole pixels of row and
    // column 15, which is the hot spot.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawEllipse(QPointF(15.5, 15.5), 10, 10);
    painter.drawEllipse(QPointF(15.5, 15.5), 4, 4);
    painter.drawLine(QPointF(15.5, 1), QPointF(15.5, 30));
    painter.drawLine(QPointF(1, 15.5), QPointF(30, 15.5));
    painter.end();
    return QCursor(pixmap, 15, 15);
}

// Created hidden at a fixed column of the panel; only the top varies. print hides and restores
// them through m_commandButtons.
QPushButton* commandButton(QWidget* panel, const char* name, const QString& caption, double top) {
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(twipsRect(3240, top, 1095, 855));
    button->hide();
    return button;
}

// The note telling that lengths are in millimetres of the screen, above the results.
QLabel* uncalibratedNote(QWidget* panel) {
    auto* note = new QLabel(kUncalibrated, panel);
    note->setObjectName(QStringLiteral("lblNonCalibrata"));
    note->setGeometry(twipsRect(240, 240, 4335, 840));
    note->setWordWrap(true);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(12);
    font.setBold(true);
    note->setFont(font);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, MeasuringSurface::foreColor());
    note->setPalette(palette);
    note->hide();
    return note;
}

// Invisible fields that hold the measured-length and coefficient texts between steps.
QLineEdit* hiddenField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->hide();
    return field;
}

}  // namespace

MeasurementWindow::MeasurementWindow(WindowRegistry& windows)
    : Form(windows, QStringLiteral("frmGoniom")) {
    setWindowTitle(QStringLiteral("Quarzo"));
    // The hints list no maximise button, and the window opens maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowState(Qt::WindowMaximized);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenus(layout);
    auto* client = new BackgroundPanel(BackgroundPanel::Placement::TopLeftOnWhite, this);
    client->setObjectName(QStringLiteral("frmGoniomClient"));
    layout->addWidget(client);
    // Large enough for the surface and the panel where the window cannot be maximised.
    client->setMinimumSize(twipsSize(12855, 8295));

    m_surface = new MeasuringSurface(client);
    m_surface->setGeometry(twipsRect(120, 0, 7755, 7755));
    // pressed feeds onPress, which stores points; clicked feeds onClick, which evaluates them.
    connect(m_surface, &MeasuringSurface::pressed, this, &MeasurementWindow::onPress);
    connect(m_surface, &MeasuringSurface::clicked, this, &MeasurementWindow::onClick);

    // The field is a child of the surface, so its twips rectangle is measured from the surface's
    // corner and lies near its top right.
    m_reference = new QLineEdit(m_surface);
    m_reference->setObjectName(QStringLiteral("REP"));
    m_reference->setGeometry(twipsRect(6840, 120, 855, 375));
    m_reference->setAlignment(Qt::AlignCenter);
    QFont referenceFont(QStringLiteral("Comic Sans MS"));
    referenceFont.setPointSizeF(14.25);
    m_reference->setFont(referenceFont);
    QPalette referencePalette = m_reference->palette();
    referencePalette.setColor(QPalette::Base, colorFromBgr(0x0080FFFF));
    m_reference->setPalette(referencePalette);
    m_reference->setCursor(Qt::IBeamCursor);
    // Every edit is checked. validateReference clears bad text, and the textChanged that the
    // clearing causes finds an empty field and returns.
    connect(m_reference, &QLineEdit::textChanged, this, &MeasurementWindow::validateReference);

    buildPanel(client);
    m_points = std::make_unique<PointStore>(client);
    setPointer(Pointer::Cross);
}

MeasurementWindow::~MeasurementWindow() = default;

void MeasurementWindow::buildMenus(QVBoxLayout* layout) {
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    // The handler may be a member pointer or a lambda; connect takes either, with this as context.
    auto addAction = [this](QMenu* menu, const char* name, const QString& text, auto handler) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    addAction(file, "mnuesci", QStringLiteral("&Esci"), &MeasurementWindow::exitToWorkspace);
    addAction(file, "mnuStampa", QStringLiteral("&Stampa"), &MeasurementWindow::print);
    QMenu* pointer = file->addMenu(QStringLiteral("&Puntatore mouse"));
    pointer->setObjectName(QStringLiteral("mnuPuntatore"));
    addAction(pointer, "mnutar", QStringLiteral("&Target"),
              [this] { setPointer(Pointer::Target); });
    addAction(pointer, "mnucross", QStringLiteral("&Cross"),
              [this] { setPointer(Pointer::Cross); });
    QAction* help = bar->addAction(QStringLiteral("&?"));
    help->setObjectName(QStringLiteral("mnuinf"));
    connect(help, &QAction::triggered, this, &MeasurementWindow::showHelp);
}

void MeasurementWindow::buildPanel(QWidget* client) {
    auto* panel = new QWidget(client);
    panel->setObjectName(QStringLiteral("PicturePlant"));
    panel->setGeometry(twipsRect(7920, 0, 4815, 8295));
    panel->setCursor(Qt::ArrowCursor);

    m_modes = new ModePanel(panel);
    // Choosing a mode clears the drawing, points and values, so no set of points spans two modes.
    connect(m_modes, &ModePanel::chosen, this, &MeasurementWindow::reset);
    m_board = std::make_unique<ResultBoard>(panel);

    // Its text is the live coefficient that coefficient() reads; the label stays hidden.
    m_coefficient = new QLabel(panel);
    m_coefficient->setObjectName(QStringLiteral("Label25"));
    m_coefficient->hide();
    m_coefficientCaption = new QLabel(QStringLiteral("Coefficiente di conversione:"), panel);
    m_coefficientCaption->setObjectName(QStringLiteral("Label26"));
    m_coefficientCaption->setGeometry(twipsRect(240, 7680, 2775, 345));
    m_uncalibrated = uncalibratedNote(panel);
    m_measuredText = hiddenField(panel, "TextRepere");
    m_coefficientText = hiddenField(panel, "TextCOE");

    m_angleStep = new QPushButton(QStringLiteral("Calcola &angolo"), panel);
    m_angleStep->setObjectName(QStringLiteral("cmdCalcolaAngolo"));
    m_angleStep->hide();
    // The hidden button reruns the angle step on the first three stored points.
    connect(m_angleStep, &QPushButton::clicked, this, [this] { runAngleStep(); });

    auto* erase = commandButton(panel, "Command1", QStringLiteral("Cancella"), 5400);
    auto* load = commandButton(panel, "Command16", QStringLiteral("Load picture"), 4800);
    auto* clear = commandButton(panel, "Command17", QStringLiteral("Cancella immagine"), 6240);
    connect(erase, &QPushButton::clicked, this, &MeasurementWindow::reset);
    connect(load, &QPushButton::clicked, this, &MeasurementWindow::loadPicture);
    connect(clear, &QPushButton::clicked, this, &MeasurementWindow::clearPicture);
    // Listed so print can hide them while grabbing the window.
    m_commandButtons = {erase, load, clear};
}

// States -------------------------------------------------------------------------------------

void MeasurementWindow::onActivate() {
    // Every activation starts over in calibration, whatever was measured before.
    m_board->hideValues();
    m_coefficientCaption->hide();
    m_points->clear();
    reset();
    enterCalibration();
}

void MeasurementWindow::onDeactivate() {
    // The next activation then finds the field empty and asks for the reference length first.
    m_reference->clear();
}

void MeasurementWindow::enterCalibration() {
    // Curve mode with the panel hidden: isMeasuring() is false, so eight presses divide the
    // reference.
    m_modes->select(Mode::Curve);
    m_modes->setShown(false);
    updateUncalibratedNote();
    // A reference still in the field only needs a new division, and the first value field is
    // hidden.
    if (!m_reference->text().isEmpty()) {
        prompts().message(kAskDivision);
        m_board->hideValue(ResultRow::First);
    } else {
        prompts().message(kAskReference);
        m_reference->setFocus();
    }
}

// The mode panel is shown only after a division succeeds, so its visibility is the calibrated
// state.
bool MeasurementWindow::isMeasuring() const {
    return m_modes->isShown();
}

std::optional<double> MeasurementWindow::reference() const {
    return vf::readNumber(m_reference->text());
}

std::optional<double> MeasurementWindow::coefficient() const {
    return vf::readNumber(m_coefficient->text());
}

double MeasurementWindow::lengthScale() const {
    // Without a coefficient ("Load picture" empties it) lengths stay in millimetres of the
    // screen, the picture being shown at natural size.
    return coefficient().value_or(1.0);
}

// Shown only while measuring without a coefficient, which is the state that Load picture leaves
// behind.
void MeasurementWindow::updateUncalibratedNote() {
    m_uncalibrated->setVisible(isMeasuring() && !coefficient());
}

// Closing unloads the window and returns to the start window. Esci (exitToWorkspace) only hides it
// and returns to the workspace.
void MeasurementWindow::onCloseBox() {
    windows().unload(*this);
    windows().show(windows().get<StartWindow>());
}

// Commands -----------------------------------------------------------------------------------

void MeasurementWindow::showPicture(const QImage& picture) {
    m_surface->setPicture(picture);
}

void MeasurementWindow::setPointer(Pointer pointer) {
    m_pointer = pointer;
    switch (pointer) {
        case Pointer::Arrow:
            setCursor(Qt::ArrowCursor);
            break;
        case Pointer::Cross:
            setCursor(Qt::CrossCursor);
            break;
        case Pointer::Target:
            setCursor(targetCursor());
            break;
    }
}

void MeasurementWindow::exitToWorkspace() {
    m_points->clear();
    windows().hide(*this);
    windows().show(windows().get<WorkspaceWindow>());
}

// Only the drawing, points, values and captions go; the coefficient, the reference and the
// selected mode stay.
void MeasurementWindow::reset() {
    m_surface->clearDrawing();
    m_points->clear();
    m_board->emptyValues();
    m_board->hideCaptions();
}

void MeasurementWindow::loadPicture() {
    // The coefficient is dropped before the dialog opens, so even a cancelled or failed load
    // leaves lengths in screen millimetres.
    m_coefficient->clear();
    m_coefficientCaption->hide();
    updateUncalibratedNote();
    FileDialogRequest request;
    request.filter = kPictureFilter;
    const FileDialogResult chosen = prompts().openFile(request);
    if (chosen.cancelled)
        return;
    ImagingObject reader(ImagingOptions::preview());
    // A file that cannot be read leaves the current picture on the surface.
    if (!reader.importer().FromFile(chosen.fileName, 0, QStringLiteral("no undo")))
        return;
    m_surface->setPicture(reader.image().pixels());
}

void MeasurementWindow::clearPicture() {
    if (prompts().message(kClearPicture, MessageIcon::None, MessageButtons::YesNo,
                          QStringLiteral("Attenzione!")) == Answer::Yes)
        m_surface->clearPicture();
}

void MeasurementWindow::print() {
    // Nothing is printed when the printer choice is cancelled.
    QPrinter printer(QPrinter::HighResolution);
    if (!prompts().choosePrinter(printer))
        return;
    for (QPushButton* button : m_commandButtons)
        button->hide();
    // The grab is taken with the command buttons hidden, so they are not in the printout; the
    // screen's logical resolution goes with it.
    printout::printPicture(grab(), QSizeF(logicalDpiX(), logicalDpiY()), printer);
    for (QPushButton* button : m_commandButtons)
        button->show();
}

void MeasurementWindow::showHelp() {
    prompts().message(helpText());
}

void MeasurementWindow::validateReference() {
    const QString text = m_reference->text();
    // An empty field is allowed, so the user can delete the value and type a new one.
    if (text.isEmpty() || reference())
        return;
    prompts().message(kInvalidCharacters);
    m_reference->clear();
}

// Click pipeline -----------------------------------------------------------------------------

void MeasurementWindow::onPress(Qt::MouseButton button, geometry::Point at) {
    // Only left presses leave a dot and a point, but any button still reaches the count checks.
    if (button == Qt::LeftButton) {
        m_surface->drawDot(at);
        m_points->append(at);
    }
    // A ninth point resets the store, so the eighth-point check below fails and the next press
    // starts a new set.
    if (m_points->count() == 9)
        reset();
    // Eight points end a division whether the window is calibrating or measuring.
    if (m_points->count() == 8)
        divideReference();
}

// Example: with a reference of 10 mm and a division measuring 50.0 surface mm, the coefficient is
// 10 / 50.0 = 0.2, so a curve later measuring 30 surface mm reads 6 mm.
void MeasurementWindow::divideReference() {
    const bool calibrating = !isMeasuring();
    const std::optional<double> known = reference();
    // A division without a reference length cannot calibrate: the click that follows asks for
    // the length and discards the points.
    if (calibrating && !known)
        return;
    // A reference of zero or less would turn every length into zero or a negative value: ask
    // for the reference again and repeat the division.
    if (calibrating && *known <= 0) {
        prompts().message(kAskReference);
        reset();
        m_reference->setFocus();
        return;
    }
    const Points points = m_points->points(8);
    curve::draw(points, *m_surface);
    const QString measured = curve::measuredText(curve::length(points));
    // While measuring with a reference, the coefficient text is recomputed for the hidden field;
    // with no reference the result is an empty, successful one.
    const Result<QString> coefficient =
        known ? curve::coefficientText(measured, *known) : Result<QString>(QString());
    if (calibrating && !coefficient) {
        // Eight clicks on one spot measure nothing: repeat the division.
        prompts().message(kReferenceMeasuredZero, MessageIcon::Exclamation);
        reset();
        return;
    }
    // The division's dots are cleared, and Distance becomes the mode for the first measurement.
    if (calibrating) {
        prompts().message(kDivisionDone);
        m_modes->select(Mode::Distance);
        m_surface->clearDrawing();
        m_points->clear();
    }
    // The live coefficient is replaced only when calibrating. An eight-point curve while measuring
    // refreshes the hidden texts but keeps the calibration.
    m_measuredText->setText(measured);
    if (known && coefficient)
        m_coefficientText->setText(*coefficient);
    if (calibrating)
        m_coefficient->setText(m_coefficientText->text());
    // From here on isMeasuring() is true, and the note shows whether a coefficient exists.
    m_board->showAll();
    m_modes->setShown(true);
    updateUncalibratedNote();
}

void MeasurementWindow::onClick() {
    // With no reference, every click discards the points and asks for one; this is how a division
    // pressed before a reference was typed ends.
    if (m_reference->text().isEmpty()) {
        prompts().message(kAskReference);
        m_reference->setFocus();
        m_surface->clearDrawing();
        m_points->clear();
        return;
    }
    const std::optional<Mode> mode = m_modes->selected();
    if (!mode) {
        // Before calibration an empty selection is ignored; while measuring, it clears the points
        // and asks for a mode.
        if (isMeasuring()) {
            reset();
            prompts().message(kChooseOption);
        }
        return;
    }
    // A set that is already complete is cleared first, and evaluation waits until
    // PointStore::holds reports n - 1.
    const int n = pointCount(*mode);
    if (m_points->holds(n))
        reset();
    if (!m_points->holds(n - 1))
        return;
    const Status evaluated = evaluate(*mode);
    if (!evaluated)
        report(evaluated.error());
}

Status MeasurementWindow::evaluate(Mode mode) {
    const Points points = m_points->points(pointCount(mode));
    MeasurementSheet sheet{*m_surface, *m_board, lengthScale()};
    switch (mode) {
        case Mode::Distance:
            return measurements::distance(points, sheet);
        case Mode::Quadrilateral:
            return measurements::quadrilateral(points, sheet);
        case Mode::Projection:
            return measurements::projection(points, sheet);
        // Angle shows its three captions here and goes through runAngleStep, which handles divisor
        // errors itself.
        case Mode::Angle:
            for (ResultRow row : {ResultRow::Angle, ResultRow::Second, ResultRow::First})
                m_board->showCaption(row);
            return runAngleStep();
        case Mode::Intersection:
            return measurements::intersection(points, sheet);
        case Mode::Curve:
            return curve::measure(points, sheet);
    }
    // Reached only for values outside the enumeration.
    return {};
}

// Also run by the hidden Calcola angolo button. A divisor error is reported and the points are
// reset here, and success is returned so onClick does not report it a second time.
Status MeasurementWindow::runAngleStep() {
    MeasurementSheet sheet{*m_surface, *m_board, lengthScale()};
    const Status measured = measurements::angle(m_points->points(3), sheet);
    if (measured || !isDivisorError(measured.error()))
        return measured;
    report(measured.error());
    reset();
    return {};
}

void MeasurementWindow::report(const Error& error) {
    // Errors numbered 381 end silently, divisor errors get divisorMessage(), and any other error
    // shows its own description.
    if (error.number == kListIndexOutOfRange)
        return;
    if (isDivisorError(error))
        prompts().message(divisorMessage(), MessageIcon::Critical);
    else
        prompts().message(error.description, MessageIcon::Critical);
}

}  // namespace quarzo
