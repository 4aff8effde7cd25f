/*
 * The one-click commands behind the workspace buttons. Filter and effect commands go through
 * apply, which skips an empty view and shows a failed Status with RaiseError. The other commands
 * check hasImage themselves where they need to, then hand over to an object of the workspace: the
 * resize command, the record panel, the acquisition, the file menu, the printing, the colour
 * dialogs or the measurement window. undo, scan, scanKeepingFileDate, importImage,
 * storeIntoRecord, print and the three measurement commands make no empty-view check here. The
 * constants fix the parameters each button passes.
 */
#include "workspace/quickactions/QuickActions.h"

#include "acquisition/Acquisition.h"
#include "imaging/ImagingObject.h"
#include "measurement/MeasurementEntry.h"
#include "operations/colour/ColourDialogs.h"
#include "operations/filters/FilterCommands.h"
#include "operations/ResizeCommand.h"
#include "platform/Prompts.h"
#include "records/data/DataCursor.h"
#include "records/data/PictureSurface.h"
#include "records/RecordPanel.h"
#include "workspace/menus/FileMenu.h"
#include "workspace/printing/WorkspacePrinting.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

namespace quarzo {

namespace {
constexpr double kGammaUp = 1.1;
constexpr double kGammaDown = 0.9;
constexpr int kSharpenAmount = 25;
constexpr int kSharpenSize = 3;
constexpr int kSoftenAmount = 50;
// Mode numbers handed as they stand to the effects' flip and rotate calls.
constexpr int kFlipHorizontal = 0;
constexpr int kFlipVertical = 1;
constexpr int kRotateMode = 0;
// Width and height both grow by 20, so the aspect ratio is not kept: 400×300 becomes 420×320.
constexpr int kEnlargeBy = 20;
constexpr int kEnlargeMethod = 4;
// The same number as the third entry of File > "Stampa".
constexpr int kPrintFitted = 2;  // File > "Stampa" > "Adatta alla pagina"
// Either side over this limit is refused: 530×400 passes, 531×10 does not.
constexpr int kTracingMaxSide = 530;
constexpr int kOutlineAmount = 20;
}  // namespace

QuickActions::QuickActions(WorkspaceWindow& workspace) : m_workspace(workspace) {}

bool QuickActions::hasImage() const {
    return !m_workspace.view().isEmpty();
}

// A successful Status does nothing more. A failed one goes to RaiseError with its error.
void QuickActions::apply(const std::function<Status(ImagingObject&)>& operation) {
    if (!hasImage())
        return;
    if (Status s = operation(m_workspace.view().imaging()); !s)
        WorkspaceWindow::RaiseError(s.error());
}

void QuickActions::gammaUp() {
    apply([](ImagingObject& imaging) { return imaging.filters().gamma(kGammaUp); });
}

void QuickActions::gammaDown() {
    apply([](ImagingObject& imaging) { return imaging.filters().gamma(kGammaDown); });
}

void QuickActions::sharpen() {
    apply([](ImagingObject& imaging) {
        return imaging.filters().sharpen(kSharpenAmount, kSharpenSize, true);
    });
}

void QuickActions::soften() {
    apply([](ImagingObject& imaging) { return imaging.filters().soften(kSoftenAmount); });
}

void QuickActions::despeckle() {
    apply([](ImagingObject& imaging) { return imaging.filters().despeckle(); });
}

void QuickActions::negative() {
    apply([](ImagingObject& imaging) { return imaging.filters().Negative(); });
}

void QuickActions::rotate90() {
    apply([](ImagingObject& imaging) {
        return imaging.effects().rotate(90, std::nullopt, kRotateMode);
    });
}

void QuickActions::rotate180() {
    apply([](ImagingObject& imaging) {
        return imaging.effects().rotate(180, std::nullopt, kRotateMode);
    });
}

void QuickActions::flipHorizontal() {
    apply([](ImagingObject& imaging) { return imaging.effects().flip(kFlipHorizontal); });
}

void QuickActions::flipVertical() {
    apply([](ImagingObject& imaging) { return imaging.effects().flip(kFlipVertical); });
}

void QuickActions::enlarge() {
    apply([](ImagingObject& imaging) {
        // The new size is read from `image` before Resize runs; the reference is not used after
        // the call.
        const quarzo::Image& image = imaging.image();
        return imaging.effects().Resize(image.width() + kEnlargeBy, image.height() + kEnlargeBy,
                                        kEnlargeMethod);
    });
}

// The command runs through a FilterCommands object made for this one press.
void QuickActions::detectProfile() {
    if (hasImage())
        FilterCommands(m_workspace).oilPainting();
}

void QuickActions::outlineProfile() {
    apply([](ImagingObject& imaging) { return imaging.filters().EdgeDetection(kOutlineAmount); });
}

void QuickActions::resize() {
    if (hasImage())
        m_workspace.resizeCommand().run();
}

// This runs even on an empty view; undoSteps gets a count of one step.
void QuickActions::undo() {
    m_workspace.undoSteps(1);
}

void QuickActions::fullScreen() {
    if (hasImage())
        m_workspace.openFullScreen();
}

// When no patient name is shown, the button does nothing and says nothing.
void QuickActions::storeIntoRecord() {
    if (m_workspace.recordPanel().isPatientNameShown())
        m_workspace.recordPanel().saveRecordImage();
}

// Both a stored record picture and an image in the view are needed; otherwise nothing happens.
void QuickActions::revertToRecord() {
    PictureSurface& picture = m_workspace.recordPicture();
    if (!picture.hasPicture() || !hasImage())
        return;
    // The record's surface holds the picture last stored with "Salva", or the archived one.
    // The record's other pending edits (notes typed, a picture stored and not yet written) stay
    // pending: they are still written when the cursor leaves the record.
    m_workspace.recordPanel().showStoredPicture();
}

// These three commands pass only the entry mode; there is no empty-view check here.
void QuickActions::measure() {
    openMeasurementWindow(m_workspace, MeasurementEntry::CopyAsIs);
}

void QuickActions::measureReduced() {
    openMeasurementWindow(m_workspace, MeasurementEntry::Reduced500);
}

void QuickActions::assistedDrawing() {
    openMeasurementWindow(m_workspace, MeasurementEntry::AssistedDrawing);
}

// The dialogs, the screen-area selection, the scanner and printing are windows and objects
// of their own; each button's command is the one place where its window is opened.
void QuickActions::contrast() {
    if (hasImage())
        colour_dialogs::openBrightContrast(m_workspace.view().imaging(), &m_workspace);
}

void QuickActions::colour() {
    if (hasImage())
        colour_dialogs::openColorize(m_workspace.view().imaging(), &m_workspace);
}

void QuickActions::crop() {
    if (hasImage())
        m_workspace.acquisition().startScreenSelection();
}

void QuickActions::scan() {
    m_workspace.acquisition().acquire(Acquisition::FileDate::Clear);
}

void QuickActions::scanKeepingFileDate() {
    m_workspace.acquisition().acquire(Acquisition::FileDate::Keep);
}

void QuickActions::importImage() {
    m_workspace.fileMenu().open(FileMenu::StartType::LastChosen, FileMenu::FileDate::Skip);
}

void QuickActions::cephalometricTracing() {
    if (!hasImage())
        return;
    // The size is checked against the working image of the view.
    const quarzo::Image& image = m_workspace.view().imaging().image();
    if (image.width() > kTracingMaxSide || image.height() > kTracingMaxSide)
        prompts().message(QString::fromUtf8(
            "L'immagine è troppo grande per essere utilizzata per eseguire l'analisi "
            "cefalometrica. Utilizzare la 'Manina' per posizionare l'immagine nella posizione "
            "voluta e successivamente la funzione 'Ritaglia' per selezionare la porzione che si "
            "desidera visualizzare col tracciato."));
}

// An empty view is handled by WorkspacePrinting::print, which returns when there are no images.
void QuickActions::print() {
    m_workspace.printing().print(kPrintFitted);
}

}  // namespace quarzo
