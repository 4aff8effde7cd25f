#pragma once

#include "app/Form.h"
#include "core/Error.h"

#include <QHash>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QMenu;
class QMenuBar;
class QWidget;

namespace quarzo {

class Acquisition;
class ImageView;
class ImagingObject;
class DrawingMenu;
class EditMenu;
class FileMenu;
class FiltersMenu;
class ImageMenu;
class ParameterDialog;
class ResizeCommand;
class PictureSurface;
class QuickActionPanel;
class RecordPanel;
class ThumbnailTabs;
class WorkspacePrinting;

// frmMain, the image workspace: the main image view with its top bar of view controls, the
// menus of the image commands, and the places of the thumbnails, the record panel and the
// quick actions.
class WorkspaceWindow : public Form {
    Q_OBJECT
  public:
    explicit WorkspaceWindow(WindowRegistry& windows);
    ~WorkspaceWindow() override;

    void onLoad() override;
    void onActivate() override;
    void onDeactivate() override;
    void onCloseBox() override;

    ImageView& view() { return *m_view; }
    // The hidden surface bound to the record's image.
    PictureSurface& recordPicture() { return *m_recordPicture; }
    // The patient list, the current patient's panel and its buttons.
    RecordPanel& recordPanel() { return *m_recordPanel; }
    // The quick-action buttons under the view and their older set under the patient list.
    QuickActionPanel& quickActions() { return *m_quickActions; }
    // Page setup and printing of the view's images.
    WorkspacePrinting& printing() { return *m_printing; }
    // The scanner and the screen capture, and the images they bring.
    Acquisition& acquisition() { return *m_acquisition; }
    // The one "Resize" command, reached from the effects menu and the quick actions.
    ResizeCommand& resizeCommand() { return *m_resize; }
    // SSTab1, the thumbnail slots.
    ThumbnailTabs& thumbnails() { return *m_thumbnails; }
    // The holder of the view's background image and the overlay image.
    ImagingObject& backgroundHolder() { return *m_backgroundHolder; }
    ImagingObject& overlayImage() { return *m_overlay; }

    // Shows an image error: critical icon, "Error: " with the description, then the source.
    // The error of a cancelled operation is no error.
    static void RaiseError(const Error& error);

    // Removes the working image, one undo step, leaving the view empty.
    void removeWorkingImage();
    // Empties the record-picture surface for display only: no record changes.
    void clearRecordPictureForDisplay();

    // The folder of the intra-oral sensor's images, made when the workspace loads.
    static QString sensorFolderName() { return QStringLiteral("Immagini Sensore"); }
    void CreateAfile();

    // A fresh parameter dialog for a command, owned by the workspace and held as frmDlg until
    // it is destroyed; its ControlChanged reaches the workspace's dialog rules.
    std::unique_ptr<ParameterDialog> newParameterDialog(const QString& caption);
    ParameterDialog* frmDlg() const { return m_dialog; }
    // A rule run on every change in the open parameter dialog with this caption. Changes the
    // rule makes in the dialog are not handled again.
    using DialogRule = std::function<Status(ParameterDialog&, QWidget* control, int index)>;
    void setDialogRule(const QString& caption, DialogRule rule);
    void ControlChanged(QWidget* control, int index);

    class RecordCardWindow& recordCard();

    // The File menu's open routine: true when the user chose a file and it was loaded.
    bool openFile();
    // The same for the record card's own record, with the dialog starting on "All Images"
    // whatever type was chosen last.
    bool openFileOfAnyType();
    FileMenu& fileMenu() { return *m_file; }
    ImageMenu& imageMenu() { return *m_imageMenu; }
    EditMenu& editMenu() { return *m_edit; }
    DrawingMenu& drawingMenu() { return *m_drawing; }
    // Chooses entry `index` of the mouse-tool list, as the user would.
    void selectMouseToolEntry(int index);
    FiltersMenu& filtersMenu() { return *m_filters; }
    // Undoes (redoes) `count` steps with the redraw held back, then shows the result once.
    void undoSteps(int count);
    void redoSteps(int count);

    // Shows the working image in the full-screen view FrmGiga and hides the workspace; nothing
    // happens while the view is empty.
    void openFullScreen();

    // The zoom box's text for a zoom factor (1.5 -> " 150%").
    static QString zoomText(double zoom);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildMenus();
    void buildTopBar(QWidget* client);
    void applyZoomBox();
    void applyZoomStyle(int index);
    void onZoomChanged(double zoom);
    void onMouseWheel(int delta);
    void onMouseDown(int button, int shift, int x, int y);
    void onImageChanged();
    void onViewDoubleClicked();
    void updateMouseToolEnabled();
    void updateImageMenus();
    void exitToStartScreen();
    void stepThroughHistory(int count, const std::function<void()>& step);

    QMenuBar* m_menuBar = nullptr;
    QMenu* m_fileMenu = nullptr;
    FileMenu* m_file = nullptr;
    EditMenu* m_edit = nullptr;
    ImageMenu* m_imageMenu = nullptr;
    DrawingMenu* m_drawing = nullptr;
    FiltersMenu* m_filters = nullptr;
    QList<QAction*> m_imageMenus;  // enabled exactly when the view holds an image
    QWidget* m_topBar = nullptr;
    QComboBox* m_mouseTool = nullptr;
    QComboBox* m_zoom = nullptr;
    QComboBox* m_zoomStyle = nullptr;
    QCheckBox* m_antialias = nullptr;
    QCheckBox* m_zoomWindow = nullptr;
    ImageView* m_view = nullptr;
    PictureSurface* m_recordPicture = nullptr;
    RecordPanel* m_recordPanel = nullptr;
    QuickActionPanel* m_quickActions = nullptr;
    WorkspacePrinting* m_printing = nullptr;
    ThumbnailTabs* m_thumbnails = nullptr;
    Acquisition* m_acquisition = nullptr;
    ParameterDialog* m_dialog = nullptr;
    QHash<QString, DialogRule> m_dialogRules;
    bool m_dialogBusy = false;
    std::unique_ptr<ImagingObject> m_backgroundHolder;
    std::unique_ptr<ImagingObject> m_overlay;
    // Last: it registers its dialog rule with the members above.
    std::unique_ptr<ResizeCommand> m_resize;
};

}  // namespace quarzo
