/*
 * Builds and runs the image workspace window. The constructor lays out a top bar of view controls,
 * the main ImageView, the thumbnail tabs and a hidden record-picture surface, creates the helper
 * objects and then builds the menus. onLoad later fills the top-bar boxes and connects them to the
 * view. Signals from the view flow back here to keep the zoom box text, the mouse-tool list's
 * enabled state and the image menus in step with what the view holds. Undo and redo, the switch to
 * full screen and the exit to the start screen pass through this window, and parameter dialogs
 * made here route their control changes to rules kept by caption.
 */
#include "workspace/WorkspaceWindow.h"

#include "acquisition/Acquisition.h"
#include "app/Application.h"
#include "app/BackgroundPanel.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "core/Numbers.h"
#include "core/Twips.h"
#include "imaging/ImagingObject.h"
#include "operations/channels/ChannelsMenu.h"
#include "operations/drawing/DrawingMenu.h"
#include "operations/drawing/ImageOverlay.h"
#include "operations/effects/EffectsMenu.h"
#include "operations/filters/FiltersMenu.h"
#include "operations/ParameterDialog.h"
#include "operations/ResizeCommand.h"
#include "platform/Prompts.h"
#include "records/data/PictureSurface.h"
#include "records/RecordCardWindow.h"
#include "records/RecordPanel.h"
#include "workspace/fullscreen/FullScreenWindow.h"
#include "workspace/menus/EditMenu.h"
#include "workspace/menus/FileMenu.h"
#include "workspace/menus/ImageMenu.h"
#include "workspace/printing/WorkspacePrinting.h"
#include "workspace/progress/ProgressWindow.h"
#include "workspace/quickactions/QuickActionPanel.h"
#include "workspace/thumbnails/ThumbnailTabs.h"
#include "workspace/view/ImageView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

namespace quarzo {

namespace {

// Pairs a caption of the mouse-tool list with the tool it selects; onLoad stores the tool as the
// entry's item data, as an int.
struct ToolItem {
    const char* caption;
    MouseTool tool;
};

// The items of the mouse-tool list, in order.
constexpr ToolItem kToolItems[] = {
    {"Manina", MouseTool::Hand},
    {"Croce", MouseTool::Crosshair},
    {"Zoom", MouseTool::Zoom},
    {"Zoom Area", MouseTool::ZoomArea},
    {"Zoom In", MouseTool::ZoomIn},
    {"Zoom Out", MouseTool::ZoomOut},
    {"Linea", MouseTool::Line},
    {"Poligono", MouseTool::Polygon},
    {"Rettangolo", MouseTool::Rectangle},
    {"Ellisse", MouseTool::Ellipse},
    {"Mano Libera", MouseTool::Freehand},
    {"Magnifier", MouseTool::Magnifier},
};

// Bounds for wheel zooming, so repeated wheel steps can never drive the zoom to zero or grow it
// without limit.
constexpr double kMinWheelZoom = 0.01;
constexpr double kMaxWheelZoom = 1000;
// Magnification handed to the view's zoom window when the Zoom Window box is ticked.
constexpr int kZoomWindowMagnification = 8;
// Side of the square main view, used at construction and again at every activation.
constexpr double kViewSideTwips = 7800;
// Entries of the zoom style box.
constexpr int kNoFit = 0;
// These indices match the zoom style box's entries added in onLoad; entries 2 and 3 are passed to
// the view unchanged as fit styles.
constexpr int kAutomaticFit = 1;

}  // namespace

// The helpers are created before buildMenus because it hands them the File menu; the view's
// signals are connected only after buildMenus, since their handlers reach m_drawing.
WorkspaceWindow::WorkspaceWindow(WindowRegistry& windows)
    : Form(windows, QStringLiteral("frmMain")),
      m_backgroundHolder(std::make_unique<ImagingObject>()),
      m_overlay(std::make_unique<ImagingObject>()),
      m_resize(std::make_unique<ResizeCommand>(*this)) {
    setWindowTitle(QStringLiteral("Elaborazione immagini"));
    // Maximised, without border or control box, not in the task bar.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    // Some window managers (and none at all) ignore the maximised state: fill the screen too.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);

    // Zero margins and spacing let the client panel fill everything below the menu bar.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    auto* client = new BackgroundPanel(BackgroundPanel::Placement::Stretched, this);
    client->setObjectName(QStringLiteral("WorkspaceClient"));
    layout->addWidget(client);

    buildTopBar(client);

    m_view = new ImageView(client);
    m_view->setObjectName(QStringLiteral("ImgView"));
    m_view->setGeometry(twipsRect(0, 360, kViewSideTwips, kViewSideTwips));

    m_thumbnails = new ThumbnailTabs(*m_view, client);
    m_thumbnails->setGeometry(twipsRect(7920, 960, 7365, 5415));

    m_recordPicture = new PictureSurface(client);
    m_recordPicture->setObjectName(QStringLiteral("Picture1"));
    // A hidden 1x1 surface: it holds the record's picture without taking room on screen.
    m_recordPicture->setGeometry(twipsRect(7920, 6480, 1, 1));
    m_recordPicture->hide();

    m_printing = new WorkspacePrinting(*this);
    m_recordPanel = new RecordPanel(*this);
    m_acquisition = new Acquisition(*this);
    m_quickActions = new QuickActionPanel(*this, client);

    buildMenus();

    connect(m_view, &ImageView::zoomChanged, this, &WorkspaceWindow::onZoomChanged);
    connect(m_view, &ImageView::mouseWheel, this, &WorkspaceWindow::onMouseWheel);
    connect(m_view, &ImageView::mouseDown, this, &WorkspaceWindow::onMouseDown);
    connect(m_view, &ImageView::mouseMoved, this, [this] { updateMouseToolEnabled(); });
    connect(m_view, &ImageView::imageChanged, this, &WorkspaceWindow::onImageChanged);
    // The engine reports a change of the list as a change of the current image.
    connect(m_view, &ImageView::currentImageChanged, this, &WorkspaceWindow::onImageChanged);
    connect(m_view, &ImageView::doubleClicked, this, &WorkspaceWindow::onViewDoubleClicked);
    // cancel is a reference, so whatever ProgressWindow sets in it goes back to the view that
    // emitted progress.
    connect(m_view, &ImageView::progress, this,
            [this](int percent, const QString& text, bool& cancel) {
                this->windows().get<ProgressWindow>().Progress(*this, percent, text, cancel);
            });
}

WorkspaceWindow::~WorkspaceWindow() = default;

void WorkspaceWindow::buildTopBar(QWidget* client) {
    auto* top = new QWidget(client);
    top->setObjectName(QStringLiteral("picTop"));
    top->setAutoFillBackground(true);
    // Starts at the client's current width; eventFilter keeps this width matching the client on
    // every resize.
    top->setGeometry(0, 0, client->width(), twipsY(375));
    m_topBar = top;
    client->installEventFilter(this);

    m_mouseTool = new QComboBox(top);
    m_mouseTool->setObjectName(QStringLiteral("cmbMouseTool"));
    m_mouseTool->setToolTip(QStringLiteral("Mouse Tool"));
    m_mouseTool->setGeometry(twipsX(120), 0, twipsX(1635), twipsY(375));
    // Watched for focus, so the list's enabled state is checked again whenever it gets focus.
    m_mouseTool->installEventFilter(this);

    m_zoom = new QComboBox(top);
    m_zoom->setObjectName(QStringLiteral("cmbZoom"));
    m_zoom->setToolTip(QStringLiteral("Zoom"));
    m_zoom->setEditable(true);
    // Typed text never becomes an entry; applyZoomBox reads it when Return is pressed.
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    m_zoom->setGeometry(twipsX(1800), 0, twipsX(1035), twipsY(375));

    m_zoomStyle = new QComboBox(top);
    m_zoomStyle->setObjectName(QStringLiteral("cmbZoomStyle"));
    m_zoomStyle->setToolTip(QStringLiteral("Autofit Zoom Style"));
    m_zoomStyle->setGeometry(twipsX(2880), 0, twipsX(2295), twipsY(375));

    m_antialias = new QCheckBox(QStringLiteral("Antialias"), top);
    m_antialias->setObjectName(QStringLiteral("chkAntialias"));
    m_antialias->move(twipsX(5280), twipsY(60));
    m_antialias->adjustSize();

    m_zoomWindow = new QCheckBox(QStringLiteral("Zoom Window"), top);
    m_zoomWindow->setObjectName(QStringLiteral("chkZoomWindow"));
    m_zoomWindow->move(twipsX(6240), twipsY(60));
    m_zoomWindow->adjustSize();
}

void WorkspaceWindow::buildMenus() {
    auto addMenu = [this](const char* name, const QString& caption) {
        QMenu* menu = m_menuBar->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    m_fileMenu = addMenu("mnuFile", QStringLiteral("&File"));
    m_file = new FileMenu(*this, *m_fileMenu);
    // The printing and acquisition entries are placed using the exit separator as reference,
    // printing first.
    m_printing->addMenuEntries(*m_fileMenu, m_file->exitSeparator());
    m_acquisition->addMenuEntries(*m_fileMenu, m_file->exitSeparator());
    connect(m_file->exitAction(), &QAction::triggered, this, &WorkspaceWindow::exitToStartScreen);
    m_edit = new EditMenu(*this, *addMenu("mnuModifica", QStringLiteral("&Modifica")));
    QMenu* image = addMenu("mnuImmagine", QStringLiteral("&Immagine"));
    m_imageMenu = new ImageMenu(*this, *image);
    QMenu* channels = addMenu("mnuCanali", QStringLiteral("&Canali"));
    new ChannelsMenu(*this, *channels);
    QMenu* drawing = addMenu("mnuDisegna", QStringLiteral("&Disegna"));
    m_drawing = new DrawingMenu(*this, *drawing);
    connect(&m_drawing->overlay(), &ImageOverlay::modeChanged, this,
            &WorkspaceWindow::updateMouseToolEnabled);
    QMenu* effects = addMenu("mnuEffetti", QStringLiteral("&Effetti"));
    new EffectsMenu(*this, *effects);
    QMenu* filters = addMenu("mnuFilters", QStringLiteral("&Filtri"));
    m_filters = new FiltersMenu(*this, *filters);
    // Six actions that updateImageMenus enables or disables together; the Modifica menu is not
    // among them and handles its own entries when it opens.
    m_imageMenus = {filters->menuAction(), effects->menuAction(),  image->menuAction(),
                    drawing->menuAction(), channels->menuAction(), m_file->saveAsAction()};
}

// Every event is passed on to Form::eventFilter, so nothing is consumed here.
bool WorkspaceWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_mouseTool && event->type() == QEvent::FocusIn)
        updateMouseToolEnabled();
    // The type first: other events also arrive while the window's children are destroyed.
    else if (event->type() == QEvent::Resize && watched == m_topBar->parent())
        m_topBar->resize(static_cast<QWidget*>(watched)->width(), m_topBar->height());
    return Form::eventFilter(watched, event);
}

void WorkspaceWindow::onLoad() {
    CreateAfile();
    setWindowIcon(windows().get<RecordCardWindow>().windowIcon());

    ImagingObject& imaging = m_view->imaging();
    imaging.setUndoLevels(3);

    m_zoom->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                      QStringLiteral("100%"), QStringLiteral("200%"), QStringLiteral("400%"),
                      QStringLiteral("800%"), QStringLiteral("1600%")});
    // No entry is selected, so the box shows the edit text alone.
    m_zoom->setCurrentIndex(-1);
    m_zoom->setEditText(QStringLiteral("100%"));
    connect(m_zoom, &QComboBox::activated, this, [this](int index) {
        // The chosen entry's text is copied into the edit field first, since applyZoomBox parses
        // currentText.
        m_zoom->setEditText(m_zoom->itemText(index));
        applyZoomBox();
    });
    connect(m_zoom->lineEdit(), &QLineEdit::returnPressed, this, &WorkspaceWindow::applyZoomBox);

    // Connected before the items are added. Adding the first item to the empty list makes it
    // current and emits currentIndexChanged, so the view already gets the Hand tool. An index of
    // -1 (no entry) is ignored.
    connect(m_mouseTool, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_view->setMouseTool(MouseTool(m_mouseTool->itemData(index).toInt()));
    });
    for (const ToolItem& item : kToolItems)
        m_mouseTool->addItem(QString::fromLatin1(item.caption), int(item.tool));
    m_mouseTool->setCurrentIndex(0);  // "Manina"

    m_zoomStyle->addItems(
        {QStringLiteral("Nessun Adattamento"), QStringLiteral("Adattamento Automatico"),
         QStringLiteral("Adattamento in Larghezza"), QStringLiteral("Adattamento in Altezza")});
    // Choosing an entry always applies it, also the one already shown.
    connect(m_zoomStyle, &QComboBox::activated, this, &WorkspaceWindow::applyZoomStyle);
    // A zoom by hand switches automatic fit off: the box says so.
    connect(m_view, &ImageView::autoFitChanged, this, [this](bool on) {
        if (!on)
            m_zoomStyle->setCurrentIndex(kNoFit);
    });
    // setCurrentIndex does not emit activated, so the style is applied directly on the next line.
    m_zoomStyle->setCurrentIndex(kAutomaticFit);
    applyZoomStyle(kAutomaticFit);

    connect(m_antialias, &QCheckBox::toggled, m_view, &ImageView::setAntialias);
    connect(m_zoomWindow, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_view->showZoomWindow(-1, -1, -1, -1, kZoomWindowMagnification);
        else
            m_view->hideZoomWindow();
    });

    // The image menus start enabled or disabled according to whether the view already holds an
    // image.
    updateImageMenus();

    m_drawing->applyStartSettings();

    m_recordPanel->onLoad();
}

// Without a current Application there is no folder to use, and nothing is made.
void WorkspaceWindow::CreateAfile() {
    const Application* app = Application::current();
    if (!app)
        return;
    // Any failure (already there, read-only medium) is silent: the workspace opens anyway.
    QDir(app->folder()).mkdir(sensorFolderName());
}

void WorkspaceWindow::onActivate() {
    m_recordPanel->onActivate();
    // The view is put back to its fixed side at each activation.
    m_view->resize(twipsSize(kViewSideTwips, kViewSideTwips));
    updateMouseToolEnabled();
    // The stored record picture is shown only while the view has nothing, so an image being worked
    // on is not replaced.
    if (m_recordPicture->hasPicture() && m_view->isEmpty())
        m_recordPanel->showStoredPicture();
}

void WorkspaceWindow::onDeactivate() {
    m_recordPanel->onDeactivate();
}

void WorkspaceWindow::onCloseBox() {
    // The workspace has no close box and is never unloaded while the application runs; a close
    // asked by the system (Alt+F4) is ignored. It is left through its menu and buttons.
}

void WorkspaceWindow::RaiseError(const Error& error) {
    if (errors::isIgnored(error))
        return;
    prompts().message(
        QStringLiteral("Error: ") + error.description + QStringLiteral("\nSource: ") + error.source,
        MessageIcon::Critical);
}

QString WorkspaceWindow::zoomText(double zoom) {
    // Multiplies by 100 before formatting: 0.25 gives the text of 25 followed by "%".
    return basicNumberText(zoom * 100) + QStringLiteral("%");
}

void WorkspaceWindow::applyZoomBox() {
    // "150%" gives 150 / 100 = 1.5. The negated test below also catches NaN, so a NaN is never
    // passed to the view.
    const double zoom = parseLeadingNumber(m_zoom->currentText()) / 100;
    if (zoom > 0)
        m_view->setZoom(zoom);
    // A zoom the view refuses (0 or less) leaves the current one, written back into the box.
    if (!(zoom > 0) || zoom == m_view->zoom())
        onZoomChanged(m_view->zoom());
}

void WorkspaceWindow::applyZoomStyle(int index) {
    // Index -1 (no entry) also counts as no fit. For 2 or 3, the fit style is set before auto fit
    // is switched on.
    if (index <= kNoFit) {
        m_view->setAutoFit(false);
    } else {
        m_view->setFitStyle(index);
        m_view->setAutoFit(true);
    }
}

void WorkspaceWindow::onZoomChanged(double zoom) {
    m_zoom->setEditText(zoomText(zoom));
}

void WorkspaceWindow::onMouseWheel(int delta) {
    // Each 3 units of delta change the zoom by 10%: delta 3 gives a factor of 1.1 and delta -3
    // gives 0.9. Delta -30 gives a factor of 0, which the bound lifts to 0.01.
    const double zoom =
        qBound(kMinWheelZoom, m_view->zoom() * (1 + delta / 3.0 * 0.1), kMaxWheelZoom);
    m_view->setZoom(zoom);
    // The box is written from the view's zoom, which may differ from the bounded request.
    onZoomChanged(m_view->zoom());
}

void WorkspaceWindow::onMouseDown(int button, int, int, int) {
    // button is a bit mask. Only the right bit with the Hand tool pops up the File menu at the
    // cursor; other tools keep the right button to themselves.
    if ((button & mouse::kRight) && m_view->mouseTool() == MouseTool::Hand)
        m_fileMenu->popup(QCursor::pos());
}

void WorkspaceWindow::onImageChanged() {
    // The image list is rebuilt first, then the menus and the tool list follow the view's new
    // state.
    m_imageMenu->rebuildImageList();
    updateImageMenus();
    updateMouseToolEnabled();
}

void WorkspaceWindow::onViewDoubleClicked() {
    // The overlay being placed is merged first, so that the full-screen view shows it.
    m_drawing->overlay().merge();
    openFullScreen();
}

void WorkspaceWindow::openFullScreen() {
    if (!m_view->isEmpty())
        windows().get<FullScreenWindow>().openFrom(*this);
}

void WorkspaceWindow::updateMouseToolEnabled() {
    // Locked while a picture is being placed over the image: the view has no tool then.
    m_mouseTool->setEnabled(!m_view->isEmpty() && !m_drawing->overlay().DragDemo());
}

void WorkspaceWindow::selectMouseToolEntry(int index) {
    // QComboBox emits currentIndexChanged only when the index actually changes; on a change the
    // tool is set twice, once through onLoad's lambda.
    m_mouseTool->setCurrentIndex(index);
    // Also when the entry was already chosen: the view may have left its tool meanwhile.
    m_view->setMouseTool(MouseTool(m_mouseTool->itemData(index).toInt()));
}

void WorkspaceWindow::updateImageMenus() {
    const bool hasImage = !m_view->isEmpty();
    for (QAction* action : m_imageMenus)
        action->setEnabled(hasImage);
}

void WorkspaceWindow::removeWorkingImage() {
    ImagingObject& imaging = m_view->imaging();
    // An empty view has no current image to remove, so nothing is done.
    if (imaging.isEmpty())
        return;
    // Removes the entry at the list's current index; a failing Status is shown through RaiseError.
    if (Status s = imaging.images().remove(imaging.images().currentIndex()); !s)
        RaiseError(s.error());
}

void WorkspaceWindow::clearRecordPictureForDisplay() {
    m_recordPicture->clearForDisplay();
}

RecordCardWindow& WorkspaceWindow::recordCard() {
    return windows().get<RecordCardWindow>();
}

bool WorkspaceWindow::openFile() {
    return m_file->open();
}

bool WorkspaceWindow::openFileOfAnyType() {
    return m_file->open(FileMenu::StartType::AllImages, FileMenu::FileDate::CardRecord);
}

void WorkspaceWindow::undoSteps(int count) {
    stepThroughHistory(count, [this] { m_view->imaging().Undo(); });
}

void WorkspaceWindow::redoSteps(int count) {
    stepThroughHistory(count, [this] { m_view->imaging().redo(); });
}

void WorkspaceWindow::stepThroughHistory(int count, const std::function<void()>& step) {
    // Redraw is held back so the steps do not each repaint; after the loop one redisplay shows the
    // final state. Auto redraw is switched on afterwards whatever it was before. A count of 0 or
    // less runs no step but still redisplays.
    m_view->setAutoRedraw(false);
    for (int i = 0; i < count; ++i)
        step();
    m_view->redisplay();
    m_view->setAutoRedraw(true);
}

std::unique_ptr<ParameterDialog> WorkspaceWindow::newParameterDialog(const QString& caption) {
    // The caller owns the dialog; m_dialog only points at it.
    auto dialog = std::make_unique<ParameterDialog>(this);
    dialog->setWindowTitle(caption);
    m_dialog = dialog.get();
    connect(dialog.get(), &ParameterDialog::ControlChanged, this, &WorkspaceWindow::ControlChanged);
    // Cleared only if the dialog being destroyed is still the held one, so a newer dialog made in
    // the meantime stays held.
    connect(dialog.get(), &QObject::destroyed, this, [this, raw = dialog.get()] {
        if (m_dialog == raw)
            m_dialog = nullptr;
    });
    return dialog;
}

void WorkspaceWindow::setDialogRule(const QString& caption, DialogRule rule) {
    // insert replaces any rule already kept under the same caption.
    m_dialogRules.insert(caption, std::move(rule));
}

void WorkspaceWindow::ControlChanged(QWidget* control, int index) {
    // m_dialogBusy stops reentry: a change the rule makes in the dialog emits ControlChanged again
    // and is dropped here.
    if (m_dialogBusy || !m_dialog)
        return;
    // The rule is found by the dialog's current window title, which is the caption given to
    // newParameterDialog unless it was changed since.
    const auto rule = m_dialogRules.constFind(m_dialog->windowTitle());
    if (rule == m_dialogRules.constEnd())
        return;
    m_dialogBusy = true;
    // The flag is reset before any error is shown, so later changes in the dialog are handled
    // again.
    const Status status = (*rule)(*m_dialog, control, index);
    m_dialogBusy = false;
    if (!status)
        RaiseError(status.error());
}

void WorkspaceWindow::exitToStartScreen() {
    // The record is stored before the workspace is hidden, then the start window is shown.
    m_recordPanel->storeOnExit();
    windows().hide(*this);
    windows().show(windows().get<StartWindow>());
}

}  // namespace quarzo
