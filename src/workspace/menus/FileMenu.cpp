/*
 * Runs the workspace's File menu. The constructor adds the open, new, save-as and exit entries and
 * connects the first three to open, newImage and saveAs; the exit entry gets no connection here.
 * One FileDialogRequest, m_dialog, carries the filter, chosen index, flags and last file name from
 * one dialog to the next, and ImageMenu borrows it through dialog(). open reads into a separate
 * ImagingObject and then copies the images into the view's list. newImage runs changePrompt before
 * asking for the image's parameters.
 */
#include "workspace/menus/FileMenu.h"

#include "app/WindowRegistry.h"
#include "core/Numbers.h"
#include "core/Regional.h"
#include "imaging/ImagingObject.h"
#include "operations/ParameterDialog.h"
#include "records/RecordCardWindow.h"
#include "records/RecordPanel.h"
#include "workspace/menus/ImageFileTypes.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMenu>

namespace quarzo {

namespace {

// The image types as the new-image list names them, by type code.
const QStringList& newImageTypes() {
    static const QStringList types = {QStringLiteral("1-bit"),
                                      QStringLiteral("8-bit Colormapped"),
                                      QStringLiteral("8-bit Colormapped w/ Alpha"),
                                      QStringLiteral("8-bit Grayscale"),
                                      QStringLiteral("16-bit Grayscale w/ Alpha"),
                                      QStringLiteral("24-bit RGB"),
                                      QStringLiteral("32-bit RGB w/ Alpha")};
    return types;
}

constexpr int kNewImageDefaultType = 5;  // "24-bit RGB"

}  // namespace

FileMenu::FileMenu(WorkspaceWindow& workspace, QMenu& menu)
    : QObject(&menu), m_workspace(workspace) {
    QAction* open = menu.addAction(QStringLiteral("&Apri..."));
    open->setObjectName(QStringLiteral("mnuFileOpen"));
    // A lambda is used so that open runs with its default arguments instead of receiving the
    // triggered signal's checked flag.
    connect(open, &QAction::triggered, this, [this] { this->open(); });
    QAction* create = menu.addAction(QStringLiteral("&Nuovo..."));
    create->setObjectName(QStringLiteral("mnuFileNew"));
    connect(create, &QAction::triggered, this, &FileMenu::newImage);
    m_saveAs = menu.addAction(QStringLiteral("Salva &con nome..."));
    m_saveAs->setObjectName(QStringLiteral("mnuFileSaveAs"));
    connect(m_saveAs, &QAction::triggered, this, [this] { saveAs(); });
    m_exitSeparator = menu.addSeparator();
    m_exit = menu.addAction(QStringLiteral("E&sci"));
    m_exit->setObjectName(QStringLiteral("mnuFileExit"));
}

void FileMenu::showError(const Error& error) {
    // Errors that errors::isIgnored accepts show nothing at all.
    if (errors::isIgnored(error))
        return;
    prompts().message(error.source + u'\n' + error.description, MessageIcon::Critical);
}

bool FileMenu::open(StartType start, FileDate date) {
    m_dialog.filter = imagefiles::openFilter();
    // The index counts from 1 within openFilter, so 1 is its first entry, All Images; with
    // LastChosen the index left by the previous dialog stays.
    if (start == StartType::AllImages)
        m_dialog.filterIndex = 1;
    m_dialog.flags = imagefiles::kOpenFlags;
    m_dialog.typeChanged = nullptr;
    const FileDialogResult chosen = prompts().openFile(m_dialog);
    // The index is kept even on cancel, so the next dialog opens on the same type.
    m_dialog.filterIndex = chosen.filterIndex;
    if (chosen.cancelled)
        return false;
    m_dialog.fileName = chosen.fileName;

    // The file is read whole first, so that a file that cannot be read (or whose long read
    // the user cancels in the view's progress window) leaves the working image, its list and
    // its undo history as they were.
    ImagingObject& imaging = m_workspace.view().imaging();
    ImagingObject loaded(ImagingOptions{0, true});
    // The temporary object uses the view's progress callback, so the read reports in the same
    // progress window.
    loaded.setProgressCallback(imaging.progressCallback());
    if (Status s = loaded.importer().FromFile(chosen.fileName, 0, QStringLiteral("no undo")); !s) {
        // An error numbered errors::kObjectNotSet ends the open without being raised; any other
        // error is raised through the workspace.
        if (s.error().number != errors::kObjectNotSet)
            WorkspaceWindow::RaiseError(s.error());
        return false;
    }
    // The undo point is set before the list is cleared, and the clear and the adds pass "no undo",
    // so the whole replacement undoes as one step.
    imaging.setUndoPoint(QStringLiteral("Load ") + chosen.fileName);
    const QString noUndo = QStringLiteral("no undo");
    imaging.images().clear(noUndo);
    // Position 0 adds at the end, so the images keep the file's order; the first of them is then
    // made current.
    for (int i = 0; i < loaded.images().count(); ++i)
        imaging.images().add(loaded.images().item(i), 0, noUndo);
    imaging.images().setCurrent(0);

    if (date == FileDate::Skip)
        return true;
    // Nothing is written when no record card window is loaded.
    if (RecordCardWindow* card = m_workspace.windows().loaded<RecordCardWindow>()) {
        const QString text = QStringLiteral("Ultima modifica: ") +
                             dateTimeText(QFileInfo(chosen.fileName).lastModified());
        // From the workspace, only its own patient gets the date, and only when the card
        // holds that record.
        if (date == FileDate::CardRecord)
            card->setFileAttributes(text);
        else
            card->setFileAttributesOf(m_workspace.recordPanel().currentPatientId(), text);
    }
    return true;
}

bool FileMenu::changePrompt() {
    ImageView& view = m_workspace.view();
    if (!view.isChanged())
        return true;
    // When the image has no name, the prefix kept from an earlier prompt is used.
    if (const QString name = view.imaging().image().name(); !name.isEmpty())
        m_promptPrefix = name;
    const Answer answer = prompts().message(
        m_promptPrefix + QStringLiteral("Sono state apportate modifiche!\n\nVuoi salvare?"),
        MessageIcon::None, MessageButtons::YesNoCancel);
    if (answer == Answer::Cancel)
        return false;
    // Both Yes and No return true, whatever saveAs reports, so the caller goes on.
    if (answer == Answer::Yes)
        saveAs();
    return true;
}

void FileMenu::newImage() {
    if (!changePrompt())
        return;
    // Controls are addressed in the order they are added: 0 width, 1 height, 2 colour, 3 alpha, 4
    // type list.
    std::unique_ptr<ParameterDialog> dialog =
        m_workspace.newParameterDialog(QStringLiteral("Nuova immagine"));
    dialog->AddControl(QStringLiteral("Larghezza:"), 640, ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Altezza:"), 480, ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Colore di Background :"), 0x00FFFFFFu,
                       ParameterDialog::ColorButton);
    dialog->AddControl(QStringLiteral("Alpha:"), 255, ParameterDialog::Text);
    dialog->AddControl(QStringLiteral("Tipo:"), QVariant(), ParameterDialog::List);
    dialog->cmbCombo(4)->addItems(newImageTypes());
    // kNewImageDefaultType indexes newImageTypes, whose positions are the type codes that
    // listIndex(4) passes to FromNew.
    dialog->cmbCombo(4)->setCurrentIndex(kNewImageDefaultType);
    dialog->showModal();
    if (dialog->Cancelled())
        return;

    const Result<int> width = toInteger(parseLeadingNumber(dialog->text(0)));
    const Result<int> height = toInteger(parseLeadingNumber(dialog->text(1)));
    const Result<quint8> alpha = toByte(parseLeadingNumber(dialog->text(3)));
    // Checked in the order width, height, alpha: the first failure is shown and nothing is
    // created.
    for (const Error* error : {width ? nullptr : &width.error(), height ? nullptr : &height.error(),
                               alpha ? nullptr : &alpha.error()}) {
        if (error) {
            showError(*error);
            return;
        }
    }
    const QColor background = dialog->color(2);
    // The colour button gives red, green and blue; alpha comes from its own text field.
    const Color fill{background.red(), background.green(), background.blue(), *alpha, -1};
    if (Status s = m_workspace.view().imaging().importer().FromNew(*width, *height, fill,
                                                                   dialog->listIndex(4));
        !s)
        showError(s.error());
}

bool FileMenu::saveAs() {
    ImagingObject& imaging = m_workspace.view().imaging();
    m_dialog.filter = imagefiles::saveFilter();
    // saveFilterIndexOf gives 0 for a format without a save entry, and this leaves the index as it
    // was; format code 9, for example, selects entry 3, Photoshop.
    if (const int index = imagefiles::saveFilterIndexOf(imaging.image().fileFormat()); index > 0)
        m_dialog.filterIndex = index;
    // Any index outside 1..10 gives an empty default extension.
    m_dialog.defaultExtension = imagefiles::extensionOfSaveFilter(m_dialog.filterIndex);
    m_dialog.flags = imagefiles::kSaveFlags;
    // While the dialog is open, each change of file type refreshes the default extension. The
    // callback is cleared afterwards, so the stored request no longer holds it.
    m_dialog.typeChanged = [this](int filterIndex) {
        m_dialog.defaultExtension = imagefiles::extensionOfSaveFilter(filterIndex);
        return m_dialog.defaultExtension;
    };
    const FileDialogResult chosen = prompts().saveFile(m_dialog);
    m_dialog.typeChanged = nullptr;
    m_dialog.filterIndex = chosen.filterIndex;
    if (chosen.cancelled)
        return false;
    m_dialog.fileName = chosen.fileName;
    // The format follows the file type chosen in the dialog, not the typed extension.
    const int code = imagefiles::formatCodeOfSaveFilter(chosen.filterIndex);
    if (Status s = imaging.exporter().toFile(chosen.fileName, code, 0, true); !s) {
        showError(s.error());
        return false;
    }
    return true;
}

}  // namespace quarzo
