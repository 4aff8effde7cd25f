/*
 * Builds two sets of buttons on the client widget from static tables. Each button is bound to a
 * QuickActions member-function pointer that runs on m_actions when clicked. buildPanel places flat
 * buttons on a grid of rows and columns given in twips. buildOlderSet fills the older set's slots
 * left to right, five per row, and lowers each button under its siblings. Both sets are direct
 * children of the client, so button() finds either set by objectName. Some commands are in both
 * tables, such as gammaUp and crop, so two buttons run the same command.
 */
#include "workspace/quickactions/QuickActionPanel.h"

#include "app/FlatButton.h"
#include "core/Twips.h"
#include "workspace/WorkspaceWindow.h"

#include <QPushButton>

namespace quarzo {

namespace {

using Command = void (QuickActions::*)();

// The object name, the UTF-8 caption and the QuickActions command a button runs.
struct ButtonEntry {
    const char* name;
    const char* caption;  // UTF-8
    Command command;
};

// The flat panel: rows from the top at these twips, columns at these lefts; the last column is
// wider. "Cerca", "Scheda", "Menu" and "Archivia oggi" belong to the record panel.
constexpr double kRowTops[] = {8400, 8760, 9120, 9480};
// Column 4 starts at 4920 and, 1215 wide, ends at 6135, before column 5 at 6240. The wide column 5
// ends at 6240 + 1575 = 7815, before the older set's left edge at 7920.
constexpr double kColumnLefts[] = {120, 1320, 2520, 3720, 4920, 6240};
// Only buttons in this column get kWideWidth.
constexpr int kWideColumn = 5;
constexpr double kPanelWidth = 1215;
constexpr double kWideWidth = 1575;
// Used by "Annulla Modifiche", the longest caption in the panel.
constexpr double kSmallPointSize = 8.25;

struct PanelEntry {
    ButtonEntry button;
    int row;
    int column;
    // Entries that name no size get FlatButton's default.
    double pointSize = FlatButton::kPointSize;
};

// Row 0 uses columns 0 to 4. Rows 1 and 2 leave column 4 empty and use column 5. Row 3 holds only
// "Salva".
const PanelEntry kPanel[] = {
    {{"lvButtons_H1", "Ruota 90°", &QuickActions::rotate90}, 0, 0},
    {{"lvButtons_H2", "Ruota180°", &QuickActions::rotate180}, 0, 1},
    {{"lvButtons_H3", "Contrasto", &QuickActions::contrast}, 0, 2},
    {{"lvButtons_H5", "Annulla", &QuickActions::undo}, 0, 3},
    {{"lvButtons_H6", "Screen", &QuickActions::fullScreen}, 0, 4},
    {{"lvButtons_H7", "Flip Orizz.", &QuickActions::flipHorizontal}, 1, 0},
    {{"lvButtons_H8", "Flip Vertic.", &QuickActions::flipVertical}, 1, 1},
    {{"lvButtons_H9", "Colore", &QuickActions::colour}, 1, 2},
    {{"lvButtons_H10", "Ritaglia", &QuickActions::crop}, 1, 3},
    {{"lvButtons_H18", "Misurazioni", &QuickActions::measureReduced}, 1, 5},
    {{"lvButtons_H11", "Gamma +", &QuickActions::gammaUp}, 2, 0},
    {{"lvButtons_H12", "Gamma -", &QuickActions::gammaDown}, 2, 1},
    {{"lvButtons_H13", "Sharpen", &QuickActions::sharpen}, 2, 2},
    {{"lvButtons_H15", "Scanner", &QuickActions::scan}, 2, 3},
    {{"lvButtons_H16", "Annulla Modifiche", &QuickActions::revertToRecord}, 2, 5, kSmallPointSize},
    {{"lvButtons_H17", "Salva", &QuickActions::storeIntoRecord}, 3, 0},
};

// The older set: grey buttons in the patient list's area, laid out in rows from its corner.
constexpr double kOlderLeft = 7920;
// Slot s sits in column s % 5 and row s / 5. Example: slot 17, "lvButtons_H14", has left 7920 + 2
// × 1335 = 10590 and top 7560 + 3 × 375 = 8685.
constexpr double kOlderTop = 7560;
constexpr double kOlderWidth = 1335;
constexpr double kOlderHeight = 375;
constexpr int kOlderColumns = 5;

// The 24 entries fill four rows of five and a fifth row of four.
const ButtonEntry kOlderSet[] = {
    {"Command5", "Gamma +", &QuickActions::gammaUp},
    {"Command6", "Gamma -", &QuickActions::gammaDown},
    {"Command7", "Soften", &QuickActions::soften},
    {"Command8", "Sharpen", &QuickActions::sharpen},
    {"Command9", "Contrasto", &QuickActions::contrast},
    {"Command10", "Despeckle", &QuickActions::despeckle},
    {"Command11", "Negativo", &QuickActions::negative},
    {"Command12", "Colore", &QuickActions::colour},
    {"Command13", "Ruota 90°", &QuickActions::rotate90},
    {"Command18", "Ruota180°", &QuickActions::rotate180},
    {"Command19", "Ritaglia", &QuickActions::crop},
    {"Command20", "Flip Orizzontale", &QuickActions::flipHorizontal},
    {"Command21", "Flip Verticale", &QuickActions::flipVertical},
    {"Command22", "Annulla", &QuickActions::undo},
    {"Command23", "Stampa", &QuickActions::print},
    {"Command24", "Ingrandisci", &QuickActions::enlarge},
    {"Command25", "Resize", &QuickActions::resize},
    {"lvButtons_H14", "Misurazioni", &QuickActions::measure},
    {"Command27", "Disegno assistito", &QuickActions::assistedDrawing},
    {"Command1", "Scanner", &QuickActions::scanKeepingFileDate},
    {"Command15scan", "Importa Immag.", &QuickActions::importImage},
    {"Command14", "Tracciato", &QuickActions::cephalometricTracing},
    {"Command3Prof", "Rileva profilo", &QuickActions::detectProfile},
    {"Command4", "Delinea profilo", &QuickActions::outlineProfile},
};

}  // namespace

// The tooltips are set after both builds, because button() can only find buttons that already
// exist. Command1 and Command14 are both in kOlderSet.
QuickActionPanel::QuickActionPanel(WorkspaceWindow& workspace, QWidget* client)
    : QObject(&workspace), m_client(client), m_actions(workspace) {
    setObjectName(QStringLiteral("QuickActionPanel"));
    buildPanel();
    buildOlderSet();
    button(QStringLiteral("Command1"))
        ->setToolTip(QStringLiteral("Accesso diretto allo scanner secondo lo standard TWAIN"));
    button(QStringLiteral("Command14"))
        ->setToolTip(QStringLiteral("Avvia il Tracciato Cefalometrico"));
}

QuickActionPanel::~QuickActionPanel() = default;

// Only direct children of the client are searched; if two children share a name, one of them is
// returned.
QPushButton* QuickActionPanel::button(const QString& name) const {
    return m_client->findChild<QPushButton*>(name, Qt::FindDirectChildrenOnly);
}

// The lambda keeps the member pointer by value and calls it on m_actions, which lives as long as
// this panel.
void QuickActionPanel::buildPanel() {
    for (const PanelEntry& entry : kPanel) {
        auto* button = new FlatButton(QString::fromLatin1(entry.button.name),
                                      QString::fromUtf8(entry.button.caption), m_client);
        button->place(kColumnLefts[entry.column], kRowTops[entry.row],
                      entry.column == kWideColumn ? kWideWidth : kPanelWidth);
        button->setPointSize(entry.pointSize);
        connect(button, &QPushButton::clicked, this,
                [this, command = entry.button.command] { (m_actions.*command)(); });
    }
}

// slot counts every entry, so each button's position follows its place in the table.
void QuickActionPanel::buildOlderSet() {
    int slot = 0;
    for (const ButtonEntry& entry : kOlderSet) {
        const QString name = QString::fromLatin1(entry.name);
        const QString caption = QString::fromUtf8(entry.caption);
        // The flat buttons of this set keep their look; the others are plain grey buttons.
        QPushButton* button = name.startsWith(QLatin1String("lvButtons_H"))
                                  ? new FlatButton(name, caption, m_client)
                                  : new QPushButton(caption, m_client);
        button->setObjectName(name);
        button->setGeometry(twipsRect(kOlderLeft + (slot % kOlderColumns) * kOlderWidth,
                                      kOlderTop + (slot / kOlderColumns) * kOlderHeight,
                                      kOlderWidth, kOlderHeight));
        // Under the patient list, which covers the whole set.
        button->lower();
        ++slot;
        connect(button, &QPushButton::clicked, this,
                [this, command = entry.command] { (m_actions.*command)(); });
    }
}

}  // namespace quarzo
