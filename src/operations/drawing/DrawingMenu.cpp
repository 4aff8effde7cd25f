/*
 * Adds the drawing submenus and entries to a given menu. Setup submenus of exclusive checkable
 * choices write their settings into the drawing settings of the view's imaging object; thickness,
 * line style and fill also go to the view's on-screen rubber-band settings. Other entries pick a
 * mouse tool from the workspace's list, start placing a picture through the overlay, or open the
 * text window. applyStartSettings copies the checked start entries into the settings. Entry
 * indices map to values through the static helpers and the thickness table.
 */
#include "operations/drawing/DrawingMenu.h"

#include "core/Numbers.h"
#include "imaging/ImagingObject.h"
#include "operations/drawing/ImageOverlay.h"
#include "operations/drawing/TextWindow.h"
#include "platform/Prompts.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QActionGroup>
#include <QMenu>

#include <cmath>

namespace quarzo {

namespace {

// Entries checked at start.
constexpr int kStartAntialias = 1;  // "Poco (1)"
// Index into thicknesses(), which gives a thickness of 7.
constexpr int kStartThickness = 6;  // "7"
constexpr int kStartLineStyle = 0;  // "Pieno"
constexpr int kStartFill = 0;       // "Nulla"
// Index 5 of the opacity list that runs from 100% down to 10%.
constexpr int kStartOpacity = 5;    // "50%", shown only: no alpha is set until one is chosen

// Entries of the workspace's mouse-tool list.
constexpr int kPolygonEntry = 7;
// Indices into the workspace's mouse-tool list, passed to selectMouseToolEntry.
constexpr int kRectangleEntry = 8;
constexpr int kEllipseEntry = 9;
constexpr int kFreehandEntry = 10;
constexpr int kMagnifierEntry = 11;

}  // namespace

const QList<int>& DrawingMenu::thicknesses() {
    // Entry i of the Spessore menu uses value i: 14 entries, from 1 to 50.
    static const QList<int> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 30, 50};
    return values;
}

int DrawingMenu::antialiasOfEntry(int index) {
    // Gives 10^index / 10 rounded half to even: entries 0..3 become 0 (from 0.1), 1, 10 and 100,
    // matching the captions.
    return int(roundHalfEven(std::pow(10.0, index) / 10));
}

int DrawingMenu::alphaOfOpacityEntry(int index) {
    // Entry 0 (100%) gives 255; entry 5 (50%) gives 127.5, rounded half to even to 128; entry 9
    // (10%) gives 25.5, rounded to 26.
    return int(roundHalfEven((100 - 10 * index) * 255 / 100.0));
}

DrawingMenu::DrawingMenu(WorkspaceWindow& workspace, QMenu& menu)
    : QObject(&menu), m_workspace(workspace) {
    m_overlay = new ImageOverlay(workspace);

    QMenu* setup = menu.addMenu(QStringLiteral("Setup"));
    setup->setObjectName(QStringLiteral("mnuSetup"));
    QAction* color = setup->addAction(QStringLiteral("Colore..."));
    color->setObjectName(QStringLiteral("mnuColore"));
    connect(color, &QAction::triggered, this, &DrawingMenu::chooseColor);

    addChoices(*setup, QStringLiteral("Antialias"), QStringLiteral("mnuAntialias"),
               {QStringLiteral("Nulla (0)"), QStringLiteral("Poco (1)"),
                QStringLiteral("Medio (10)"), QStringLiteral("Molto (100)")},
               kStartAntialias, &DrawingMenu::setAntialias);
    QStringList thicknessCaptions;
    for (int value : thicknesses())
        thicknessCaptions << QString::number(value);
    addChoices(*setup, QStringLiteral("Spessore"), QStringLiteral("mnuSpessore"), thicknessCaptions,
               kStartThickness, &DrawingMenu::setThickness);
    // Kept so that setThickness can enable and disable the line-style submenu.
    m_stroke = addChoices(
        *setup, QStringLiteral("Tratto"), QStringLiteral("mnuTratto"),
        {QStringLiteral("Pieno"), QStringLiteral("tratteggiato"), QStringLiteral("Punteggiato"),
         QStringLiteral("Punto e linea"), QStringLiteral("Linea punto punto")},
        kStartLineStyle, &DrawingMenu::setLineStyle);
    addChoices(
        *setup, QStringLiteral("Riempimento"), QStringLiteral("mnuRiempimento"),
        {QStringLiteral("Nulla"), QStringLiteral("Orizzontale"), QStringLiteral("Verticale"),
         QStringLiteral(" Diagonali \\\\\\"), QStringLiteral("Diagonal i///"),
         QStringLiteral("Croce"), QStringLiteral("Diagonale Croce"), QStringLiteral("Pieno")},
        kStartFill, &DrawingMenu::setFillStyle);
    QStringList opacityCaptions;
    // Ten captions, from "100%" down to "10%", so entry i stands for 100 - 10·i percent.
    for (int percent = 100; percent >= 10; percent -= 10)
        opacityCaptions << QString::number(percent) + u'%';
    addChoices(*setup, QStringLiteral("Opacità"), QStringLiteral("mnuOpacita"), opacityCaptions,
               kStartOpacity, &DrawingMenu::setOpacity);

    addToolEntry(menu, QStringLiteral("Magnifier"), kMagnifierEntry);
    addToolEntry(menu, QStringLiteral("Poligono"), kPolygonEntry);
    addToolEntry(menu, QStringLiteral("Ellisse"), kEllipseEntry);
    addToolEntry(menu, QStringLiteral("Rettangolo"), kRectangleEntry);
    addToolEntry(menu, QStringLiteral("Mano Libera"), kFreehandEntry);

    QAction* image = menu.addAction(QStringLiteral("Immagine..."));
    image->setObjectName(QStringLiteral("mnuImmagine"));
    // The overlay itself handles picture placement.
    connect(image, &QAction::triggered, m_overlay, &ImageOverlay::place);
    QAction* text = menu.addAction(QStringLiteral("Testo..."));
    text->setObjectName(QStringLiteral("mnuTesto"));
    connect(text, &QAction::triggered, this, &DrawingMenu::showTextWindow);
}

QMenu* DrawingMenu::addChoices(QMenu& parent, const QString& caption, const QString& name,
                               const QStringList& captions, int checked,
                               void (DrawingMenu::*choose)(int index)) {
    QMenu* menu = parent.addMenu(caption);
    menu->setObjectName(name);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (int i = 0; i < captions.size(); ++i) {
        QAction* action = menu->addAction(captions.at(i));
        // Each action is named after its submenu and index, for example "mnuSpessore(6)".
        action->setObjectName(name + QStringLiteral("(%1)").arg(i));
        action->setCheckable(true);
        // Only the start entry is checked; the exclusive group keeps it at one checked entry after
        // that.
        action->setChecked(i == checked);
        group->addAction(action);
        // Each action calls the given member with its own index, so one setter serves the whole
        // submenu.
        connect(action, &QAction::triggered, this, [this, choose, i] { (this->*choose)(i); });
    }
    return menu;
}

void DrawingMenu::addToolEntry(QMenu& menu, const QString& caption, int toolEntry) {
    QAction* action = menu.addAction(caption);
    action->setObjectName(QStringLiteral("mnuTool(%1)").arg(toolEntry));
    connect(action, &QAction::triggered, this, [this, toolEntry] {
        // The tool box is locked while a picture is being placed.
        if (!m_overlay->DragDemo())
            m_workspace.selectMouseToolEntry(toolEntry);
    });
}

void DrawingMenu::applyStartSettings() {
    DrawSettings& drawing = m_workspace.view().imaging().draw().settings();
    DrawSettings& rubberBand = m_workspace.view().screenDrawing();
    // Only the image settings get the antialias here, and it is copied to the rubber band after
    // the loop; opacity is not applied until an entry is chosen.
    drawing.antialias = antialiasOfEntry(kStartAntialias);
    for (DrawSettings* settings : {&drawing, &rubberBand}) {
        settings->thickness = thicknesses().at(kStartThickness);
        settings->lineStyle = kStartLineStyle;
    }
    rubberBand.antialias = drawing.antialias;
}

void DrawingMenu::chooseColor() {
    DrawSettings& drawing = m_workspace.view().imaging().draw().settings();
    // Opens on the current drawing colour; a cancel leaves it as it is.
    if (const std::optional<QColor> chosen = prompts().chooseColor(drawing.color))
        drawing.color = QColor(chosen->red(), chosen->green(), chosen->blue());
}

void DrawingMenu::setAntialias(int index) {
    m_workspace.view().imaging().draw().settings().antialias = antialiasOfEntry(index);
}

void DrawingMenu::setThickness(int index) {
    const int thickness = thicknesses().at(index);
    m_workspace.view().imaging().draw().settings().thickness = thickness;
    m_workspace.view().screenDrawing().thickness = thickness;
    // Line styles apply to thin lines only.
    m_stroke->menuAction()->setEnabled(thickness == 1);
}

void DrawingMenu::setLineStyle(int index) {
    m_workspace.view().imaging().draw().settings().lineStyle = index;
    m_workspace.view().screenDrawing().lineStyle = index;
}

void DrawingMenu::setFillStyle(int index) {
    // Entry 0 ("Nulla") is stored as -1, so entry 7 ("Pieno") becomes 6.
    m_workspace.view().imaging().draw().settings().fillStyle = index - 1;
    m_workspace.view().screenDrawing().fillStyle = index - 1;
}

void DrawingMenu::setOpacity(int index) {
    m_workspace.view().imaging().draw().settings().alpha = alphaOfOpacityEntry(index);
}

void DrawingMenu::showTextWindow() {
    TextWindow window(m_workspace);
    // Points to the stack window only while it is open and is cleared after exec returns.
    m_textWindow = &window;
    window.exec();
    m_textWindow = nullptr;
    // Repaints the view after the window closes.
    m_workspace.view().viewport()->update();  // the preview goes with the window
}

}  // namespace quarzo
