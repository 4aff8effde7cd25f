#pragma once

#include <QObject>

class QMenu;

namespace quarzo {

class WorkspaceWindow;

// The workspace's "&Canali" menu: the RGBA and HSL adjustments in frmAdjustRGB and the
// inversion of the alpha channel.
class ChannelsMenu : public QObject {
    Q_OBJECT
  public:
    ChannelsMenu(WorkspaceWindow& workspace, QMenu& menu);

    // Opens frmAdjustRGB modally over the workspace, in HSL mode or RGBA mode.
    void adjust(bool hsl);
    // Inverts the working image's alpha channel as one step; an image without one is left
    // alone with a message.
    void invertAlpha();

  private:
    WorkspaceWindow& m_workspace;
};

}  // namespace quarzo
