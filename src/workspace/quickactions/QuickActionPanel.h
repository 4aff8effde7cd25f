#pragma once

#include "workspace/quickactions/QuickActions.h"

#include <QObject>

class QPushButton;
class QWidget;

namespace quarzo {

class WorkspaceWindow;

// The buttons of the quick actions: the flat panel under the main view and the older grey set
// that lies under the patient list, which covers it. Each button runs one QuickActions command.
class QuickActionPanel : public QObject {
    Q_OBJECT
  public:
    // Builds the buttons on the workspace's client area `client`.
    QuickActionPanel(WorkspaceWindow& workspace, QWidget* client);
    ~QuickActionPanel() override;

    QuickActions& actions() { return m_actions; }
    // A button of either set by its objectName (null when there is none).
    QPushButton* button(const QString& name) const;

  private:
    void buildPanel();
    void buildOlderSet();

    QWidget* m_client;
    QuickActions m_actions;
};

}  // namespace quarzo
