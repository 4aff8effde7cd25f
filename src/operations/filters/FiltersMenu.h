#pragma once

#include "operations/filters/FilterCommands.h"

#include <QObject>

#include <memory>

class QAction;
class QMenu;

namespace quarzo {

class NegativeColorDialog;
class WorkspaceWindow;

// The workspace's "&Filtri" menu: entries that act at once, submenus of preset strengths,
// parameter dialogs and the colour dialogs. The entries of the menu are named mnuFilters(i) by
// their display index (separators count), those of a submenu after it (mnuGamma(i) ...).
class FiltersMenu : public QObject {
    Q_OBJECT
  public:
    FiltersMenu(WorkspaceWindow& workspace, QMenu& menu);
    ~FiltersMenu() override;

    FilterCommands& commands() { return m_commands; }
    // frmNegativeColor, made on first use and then kept (null before).
    NegativeColorDialog* negativeColorDialog() const { return m_negativeColor.get(); }

    void openBrightContrast();
    void openColorize();
    void openNegativeColor();

  private:
    QAction* addEntry(QMenu& menu, const QString& arrayName, const QString& caption,
                      const std::function<void()>& command);
    QMenu* addSubmenu(QMenu& menu, const QString& arrayName, const QString& caption,
                      const QString& submenuName);
    void addSeparator(QMenu& menu, const QString& arrayName);
    void runPreset(const std::function<Status(Filters&)>& filter);

    WorkspaceWindow& m_workspace;
    FilterCommands m_commands;
    std::unique_ptr<NegativeColorDialog> m_negativeColor;
};

}  // namespace quarzo
