#include "measurement/MeasurementEntry.h"

#include "app/WindowRegistry.h"
#include "measurement/MeasurementWindow.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

namespace quarzo {

namespace {

constexpr int kReducedWidth = 500;
constexpr int kAreaAveraging = 3;

// The working image resized to 500 pixels wide with proportional height. The resize runs on a
// copy of the view's images, so that the workspace's own undo and redo steps stay untouched.
QImage reducedCopy(ImageView& view) {
    if (view.isEmpty())
        return view.picture();
    ImagingObject copy(ImagingOptions::preview());
    if (!copy.importer().FromObject(view.imaging(), QStringLiteral("no undo")))
        return view.picture();
    const Status resized = copy.effects().Resize(kReducedWidth, 0, kAreaAveraging);
    if (!resized) {
        WorkspaceWindow::RaiseError(resized.error());
        return view.picture();
    }
    return copy.image().pixels();
}

}  // namespace

void openMeasurementWindow(WorkspaceWindow& workspace, MeasurementEntry entry) {
    WindowRegistry& windows = workspace.windows();
    const bool reduced = entry == MeasurementEntry::Reduced500;
    const QImage picture = reduced ? reducedCopy(workspace.view()) : workspace.view().picture();
    MeasurementWindow& window = windows.get<MeasurementWindow>();
    windows.hide(workspace);
    windows.show(window);
    window.showPicture(picture);
    if (reduced)
        window.setPointer(MeasurementWindow::Pointer::Arrow);
}

}  // namespace quarzo
