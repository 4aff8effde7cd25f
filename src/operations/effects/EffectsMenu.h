#pragma once

#include "core/Error.h"

#include <QObject>

#include <functional>
#include <memory>

class QMenu;

namespace quarzo {

class ImagingObject;
class ParameterDialog;
class WorkspaceWindow;

// The workspace's "&Effetti" menu: flips, resize, rotation, colour replacement, border, bevel,
// crackle, drop shadow presets, motion blur and stipple presets on the working image, each as
// one undo step. Parameters are asked for in a fresh parameter dialog; failures are shown with
// RaiseError.
class EffectsMenu : public QObject {
    Q_OBJECT
  public:
    EffectsMenu(WorkspaceWindow& workspace, QMenu& menu);

    // The commands of the dialog entries, as the menu runs them.
    void rotate();
    void replaceColor();
    void addBorder();
    void bevel();
    void crackle();
    void motionBlur();
    void resize();

  private:
    using Rows = std::function<void(ParameterDialog&)>;
    using Apply = std::function<Status(ParameterDialog&, ImagingObject&)>;
    // Asks for the rows and, when confirmed, reads them and applies the operation; the dialog
    // is discarded when the command ends, also when it failed.
    void runDialog(const QString& caption, const Rows& rows, const Apply& apply);
    // Runs one operation on the working image, a failure shown with RaiseError.
    void applyNow(const std::function<Status(ImagingObject&)>& operation);

    void buildFlip(QMenu& menu);
    void buildDropShadow(QMenu& menu);
    void buildStipple(QMenu& menu);

    WorkspaceWindow& m_workspace;
};

}  // namespace quarzo
