/*
 * Builds the Filtri menu and its submenus in display order and wires each entry to a command. An
 * entry either calls FilterCommands directly, opens a colour dialog, or goes through runPreset,
 * which returns early when the view holds no image and otherwise hands the filter to
 * FilterCommands::run. addEntry, addSubmenu and addSeparator name each new action arrayName(i),
 * where i is the number of actions already in that menu. Names therefore follow position, and
 * inserting an item renames every later one.
 */
#include "operations/filters/FiltersMenu.h"

#include "imaging/ImagingObject.h"
#include "operations/colour/ColourDialogs.h"
#include "operations/colour/NegativeColorDialog.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QMenu>

namespace quarzo {

namespace {

// Array name for the top-level entries; entries inside a submenu use that submenu's name.
const QString kFilters = QStringLiteral("mnuFilters");

struct Preset {
    // Decoded with QString::fromUtf8 when its entry is made.
    const char* caption;  // UTF-8
    // Stored as a double so the gamma presets keep their fractions; the integer filters truncate
    // it with int(v).
    double value;
};

const Preset kPercentPresets[] = {{"25%", 25}, {"50%", 50}, {"75%", 75}, {"100%", 100}};
const Preset kGammaPresets[] = {{"Decremento Lieve", 0.75},
                                {"Decremento  Elevato", 0.5},
                                {"Incremento Lieve", 1.25},
                                {"Incremento Elevato", 1.5}};
const Preset kIntensityPresets[] = {{"Aumenta di 25", 25}, {"Aumenta 50", 50},
                                    {"Aumenta 100", 100},  {"Abbassa 25", -25},
                                    {"Abbassa50", -50},    {"Abbassa100", -100}};
constexpr int kSharpenSize = 3;

}  // namespace

FiltersMenu::FiltersMenu(WorkspaceWindow& workspace, QMenu& menu)
    : QObject(&menu), m_workspace(workspace), m_commands(workspace) {
    addEntry(menu, kFilters, QStringLiteral("Automatico"), [this] { m_commands.autoBrightness(); });
    // In a Qt menu caption, && shows a literal ampersand instead of marking a mnemonic.
    addEntry(menu, kFilters, QStringLiteral("Luminosità && Contrasto..."),
             [this] { openBrightContrast(); });
    addEntry(menu, kFilters, QStringLiteral("Colore..."), [this] { openColorize(); });
    // Despeckle and Solarizzazione call m_commands.run directly, so they skip runPreset's
    // empty-view check.
    addEntry(menu, kFilters, QStringLiteral("Despeckle"),
             [this] { m_commands.run([](Filters& f) { return f.despeckle(); }); });

    // Submenus of presets: the value of an entry is its only argument unless stated.
    auto addPresets = [this](QMenu* submenu, const QString& name, const auto& presets,
                             auto filterOf) {
        // The value and filterOf are copied into each entry's lambda, so neither the presets array
        // nor this builder lambda has to outlive the constructor.
        for (const Preset& preset : presets) {
            const double value = preset.value;
            addEntry(*submenu, name, QString::fromUtf8(preset.caption),
                     [this, value, filterOf] { runPreset(filterOf(value)); });
        }
    };
    // The submenu is created first, so its menu action takes the next index (mnuFilters(4) after
    // the four plain entries), and its own entries start again at mnuEdgeDetection(0).
    addPresets(addSubmenu(menu, kFilters, QStringLiteral("Delinea margini"),
                          QStringLiteral("mnuEdgeDetection")),
               QStringLiteral("mnuEdgeDetection"), kPercentPresets,
               [](double v) { return [v](Filters& f) { return f.EdgeDetection(int(v)); }; });
    addEntry(menu, kFilters, QStringLiteral("Goffratura..."), [this] { m_commands.emboss(); });
    addPresets(addSubmenu(menu, kFilters, QStringLiteral("Gamma"), QStringLiteral("mnuGamma")),
               QStringLiteral("mnuGamma"), kGammaPresets,
               [](double v) { return [v](Filters& f) { return f.gamma(v); }; });
    // int(v) keeps the sign of negative presets, so Abbassa 25 passes -25.
    addPresets(
        addSubmenu(menu, kFilters, QStringLiteral("Intensità"), QStringLiteral("mnuIntensity")),
        QStringLiteral("mnuIntensity"), kIntensityPresets,
        [](double v) { return [v](Filters& f) { return f.intensity(int(v)); }; });
    addEntry(menu, kFilters, QStringLiteral("Mosaico"), [this] { m_commands.mosaic(); });

    const QString negative = QStringLiteral("mnuNegative");
    QMenu* negatives = addSubmenu(menu, kFilters, QStringLiteral("Negativo"), negative);
    addEntry(*negatives, negative, QStringLiteral("Bianco"),
             [this] { runPreset([](Filters& f) { return f.Negative(); }); });
    // Positions in this submenu: Bianco 0, separator 1, the three colours 2 to 4, separator 5,
    // Seleziona 6.
    addSeparator(*negatives, negative);
    const struct {
        const char* caption;
        quint32 colour;  // &H00BBGGRR
    } kNegativeColours[] = {{"Rosso", 0x0000FF}, {"Verde", 0x00FF00}, {"Blue", 0xFF0000}};
    for (const auto& entry : kNegativeColours) {
        // Copied so each entry's lambda keeps its own colour after the loop ends.
        const quint32 packed = entry.colour;
        addEntry(*negatives, negative, QString::fromLatin1(entry.caption), [this, packed] {
            runPreset([this, packed](Filters& f) {
                // The colour is converted through the current image's support object each time the
                // entry runs.
                return f.Negative(m_workspace.view().imaging().support().Color(packed, 255));
            });
        });
    }
    addSeparator(*negatives, negative);
    addEntry(*negatives, negative, QStringLiteral("Seleziona  Colore..."),
             [this] { openNegativeColor(); });

    addPresets(addSubmenu(menu, kFilters, QStringLiteral("Sharpen (Acuisci)"),
                          QStringLiteral("mnuSharpen")),
               QStringLiteral("mnuSharpen"), kPercentPresets, [](double v) {
                   return [v](Filters& f) { return f.sharpen(int(v), kSharpenSize, true); };
               });
    addPresets(
        addSubmenu(menu, kFilters, QStringLiteral("Soften (Attenua)"), QStringLiteral("mnuSoften")),
        QStringLiteral("mnuSoften"), kPercentPresets,
        [](double v) { return [v](Filters& f) { return f.soften(int(v)); }; });
    addPresets(
        addSubmenu(menu, kFilters, QStringLiteral("Vibrato"), QStringLiteral("mnuVibration")),
        QStringLiteral("mnuVibration"), kPercentPresets,
        [](double v) { return [v](Filters& f) { return f.vibration(int(v)); }; });
    addSeparator(menu, kFilters);
    addEntry(menu, kFilters, QStringLiteral("Bitonale"), [this] { m_commands.twoTone(); });
    addEntry(menu, kFilters, QStringLiteral("Mezzotono"), [this] { m_commands.halftone(); });
    addEntry(menu, kFilters, QStringLiteral("Solarizzazione"),
             [this] { m_commands.run([](Filters& f) { return f.solarize(0); }); });
    addEntry(menu, kFilters, QStringLiteral("Tinta"), [this] { m_commands.tint(); });
    addEntry(menu, kFilters, QStringLiteral("Saturazione"), [this] { m_commands.saturation(); });
}

// Defined here, where NegativeColorDialog is a complete type, so the unique_ptr can delete it.
FiltersMenu::~FiltersMenu() = default;

QAction* FiltersMenu::addEntry(QMenu& menu, const QString& arrayName, const QString& caption,
                               const std::function<void()>& command) {
    // Counted before adding, so the first action gets index 0, and separators and submenus also
    // advance the count.
    const qsizetype index = menu.actions().size();
    QAction* action = menu.addAction(caption);
    action->setObjectName(arrayName + QStringLiteral("(%1)").arg(index));
    // With this as the context object, the connection ends when the FiltersMenu is destroyed.
    connect(action, &QAction::triggered, this, command);
    return action;
}

QMenu* FiltersMenu::addSubmenu(QMenu& menu, const QString& arrayName, const QString& caption,
                               const QString& submenuName) {
    const qsizetype index = menu.actions().size();
    QMenu* submenu = menu.addMenu(caption);
    submenu->setObjectName(submenuName);
    // The submenu itself is named submenuName, while its action in the parent menu carries the
    // indexed array name.
    submenu->menuAction()->setObjectName(arrayName + QStringLiteral("(%1)").arg(index));
    return submenu;
}

void FiltersMenu::addSeparator(QMenu& menu, const QString& arrayName) {
    const qsizetype index = menu.actions().size();
    menu.addSeparator()->setObjectName(arrayName + QStringLiteral("(%1)").arg(index));
}

void FiltersMenu::runPreset(const std::function<Status(Filters&)>& filter) {
    // A preset acts only on an image (the menu is disabled without one).
    if (m_workspace.view().isEmpty())
        return;
    m_commands.run(filter);
}

void FiltersMenu::openBrightContrast() {
    colour_dialogs::openBrightContrast(m_workspace.view().imaging(), &m_workspace);
}

void FiltersMenu::openColorize() {
    colour_dialogs::openColorize(m_workspace.view().imaging(), &m_workspace);
}

void FiltersMenu::openNegativeColor() {
    // Created on first use with the workspace as parent, then kept in m_negativeColor for later
    // openings.
    if (!m_negativeColor)
        m_negativeColor = std::make_unique<NegativeColorDialog>(&m_workspace);
    colour_dialogs::openNegativeColor(*m_negativeColor, m_workspace.view().imaging());
}

}  // namespace quarzo
