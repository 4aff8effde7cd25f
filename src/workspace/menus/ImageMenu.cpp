/*
 * Builds the workspace's Immagine menu and keeps it current. The constructor adds an image-list
 * submenu holding one disabled placeholder, the next, previous and remove entries, a type submenu
 * with one checkable entry per type code, and the add and background entries. refresh runs each
 * time the menu is about to show. rebuildImageList and markCurrentImage are public so that callers
 * can refresh the list, which reuses the placeholder as its first entry. Adding an image and
 * selecting a background borrow the File menu's dialog request, so they share its filter index and
 * last file with File > open.
 */
#include "workspace/menus/ImageMenu.h"

#include "core/Numbers.h"
#include "imaging/ImagingObject.h"
#include "platform/Prompts.h"
#include "workspace/menus/FileMenu.h"
#include "workspace/menus/ImageFileTypes.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QActionGroup>
#include <QMenu>

namespace quarzo {

namespace {

// The type entries, by type code.
const QStringList& typeEntries() {
    static const QStringList entries = {
        QStringLiteral("1-bit (2 colori)"),           QStringLiteral("8-bit Colormapped"),
        QStringLiteral("8-bit Colormapped w/ Alpha"), QStringLiteral("8-bit Grayscale"),
        QStringLiteral("16-bit Grayscale w/ Alpha"),  QStringLiteral("24-bit RGB"),
        QStringLiteral("32-bit RGB w/ Alpha")};
    return entries;
}

}  // namespace

ImageMenu::ImageMenu(WorkspaceWindow& workspace, QMenu& menu)
    : QObject(&menu), m_workspace(workspace) {
    m_list = menu.addMenu(QStringLiteral("&Immagine"));
    m_list->setObjectName(QStringLiteral("mnuImageList"));
    // The placeholder keeps the list from being empty; rebuildImageList always keeps this first
    // action and deletes the rest.
    m_list->addAction(QStringLiteral("Nessuna Immagine"))->setEnabled(false);

    m_next = menu.addAction(QStringLiteral("Immagine Successiva"));
    m_next->setObjectName(QStringLiteral("mnuNextImage"));
    m_previous = menu.addAction(QStringLiteral("Immagine Precedente"));
    m_previous->setObjectName(QStringLiteral("mnuPreviousImage"));
    menu.addSeparator();
    QAction* add = menu.addAction(QStringLiteral("Aggiungi Immagine..."));
    add->setObjectName(QStringLiteral("mnuAddImage"));
    m_remove = menu.addAction(QStringLiteral("Elimina Immagine"));
    m_remove->setObjectName(QStringLiteral("mnuRemoveImage"));
    menu.addSeparator();
    m_types = menu.addMenu(QStringLiteral("&Tipo di Immagine"));
    m_types->setObjectName(QStringLiteral("mnuImageType"));
    // Each entry's position equals the type code it converts to, and refresh relies on this to
    // place the check mark.
    for (int code = 0; code < typeEntries().size(); ++code) {
        QAction* entry = m_types->addAction(typeEntries()[code]);
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, code] {
            if (Status s = m_workspace.view().imaging().convertType(code); !s)
                WorkspaceWindow::RaiseError(s.error());
        });
    }
    menu.addSeparator();
    QAction* background = menu.addAction(QStringLiteral("Seleziona Immagine Background..."));
    background->setObjectName(QStringLiteral("mnuSelectBackground"));
    QAction* noBackground = menu.addAction(QStringLiteral("Elimina Immagine Background"));
    noBackground->setObjectName(QStringLiteral("mnuRemoveBackground"));

    // The lambdas below hold, by reference, the Images object reached here at construction.
    Images& images = m_workspace.view().imaging().images();
    auto report = [](const Status& s) {
        if (!s)
            WorkspaceWindow::RaiseError(s.error());
    };
    // An index past either end goes to setCurrent unchanged and any error is raised; refresh
    // disables these entries at the ends.
    connect(m_next, &QAction::triggered, this,
            [&images, report] { report(images.setCurrent(images.currentIndex() + 1)); });
    connect(m_previous, &QAction::triggered, this,
            [&images, report] { report(images.setCurrent(images.currentIndex() - 1)); });
    connect(m_remove, &QAction::triggered, this,
            [&images, report] { report(images.remove(images.currentIndex())); });
    connect(add, &QAction::triggered, this, &ImageMenu::addImage);
    connect(background, &QAction::triggered, this, &ImageMenu::selectBackground);
    connect(noBackground, &QAction::triggered, this, &ImageMenu::removeBackground);
    connect(&menu, &QMenu::aboutToShow, this, &ImageMenu::refresh);
}

void ImageMenu::refresh() {
    const Images& images = m_workspace.view().imaging().images();
    const int n = images.count();
    const int c = images.currentIndex();
    // With 3 images and the second current (c = 1), next and previous are both enabled; with c = 2
    // only previous is.
    m_next->setEnabled(n > 0 && c + 1 < n);
    m_previous->setEnabled(n > 0 && c > 0);
    m_remove->setEnabled(n > 0);
    m_types->setEnabled(n > 0);
    if (n > 0) {
        // Each entry is checked when its position equals the current image's type code.
        const int type = images.item(c).typeCode();
        const QList<QAction*> entries = m_types->actions();
        for (int t = 0; t < entries.size(); ++t)
            entries[t]->setChecked(t == type);
    }
}

QString ImageMenu::entryText(int k, const Image& image) {
    // The list is numbered from 1: for k = 0 and a 640 by 480 image the text starts "1: 640 x 480
    // x".
    QString text = QStringLiteral("%1: %2 x %3 x %4 Colors (%5bpp)  %6")
                       .arg(k + 1)
                       .arg(image.width())
                       .arg(image.height())
                       .arg(image.colorCount())
                       .arg(image.bitsPerPixel())
                       .arg(imageTypeName(image.type()));
    if (image.isChanged())
        text += QStringLiteral("  (Changed)");
    return text;
}

void ImageMenu::rebuildImageList() {
    QList<QAction*> entries = m_list->actions();
    // The loop starts at 1 so the first action survives; deleting an action also drops its
    // connections.
    for (int i = 1; i < entries.size(); ++i)
        delete entries[i];
    QAction* first = entries.constFirst();
    // The first action's old handler is dropped, so reconnecting below never leaves it with two
    // handlers that select different images.
    first->disconnect(this);
    first->setText(QStringLiteral("No Images"));
    first->setCheckable(false);
    first->setChecked(false);
    const Images& images = m_workspace.view().imaging().images();
    // With no images the loop does not run, and the first entry stays a disabled "No Images".
    first->setEnabled(images.count() > 0);
    for (int k = 0; k < images.count(); ++k) {
        QAction* entry = k == 0 ? first : m_list->addAction(QString());
        entry->setText(entryText(k, images.item(k)));
        entry->setCheckable(true);
        // k is captured by value, so each entry selects the image it was built for until the next
        // rebuild.
        connect(entry, &QAction::triggered, this, [this, k] {
            if (Status s = m_workspace.view().imaging().images().setCurrent(k); !s)
                WorkspaceWindow::RaiseError(s.error());
        });
    }
    markCurrentImage();
}

void ImageMenu::markCurrentImage() {
    const Images& images = m_workspace.view().imaging().images();
    const QList<QAction*> entries = m_list->actions();
    // Bounded by both counts, since the list keeps its placeholder when there are no images.
    for (int k = 0; k < entries.size() && k < images.count(); ++k)
        entries[k]->setChecked(k == images.currentIndex());
}

void ImageMenu::addImage() {
    FileDialogRequest& dialog = m_workspace.fileMenu().dialog();
    // The filter is not set here, so the dialog opens with whatever the last use of the shared
    // request left.
    const FileDialogResult chosen = prompts().openFile(dialog);
    dialog.filterIndex = chosen.filterIndex;
    if (chosen.cancelled)
        return;
    ImagingObject loaded(ImagingOptions{0, false});
    if (Status s = loaded.importer().FromFile(chosen.fileName, 0, QStringLiteral("no undo")); !s) {
        WorkspaceWindow::RaiseError(s.error());
        return;
    }
    const std::optional<QString> answer =
        prompts().input(QStringLiteral("Scrivi il numero progressivo {0 = Ultima immagine}"),
                        applicationTitle(), QStringLiteral("0"));
    if (!answer)
        return;  // cancelled: nothing is added
    // An empty or non-numeric answer, or a place beyond the list, adds at the end.
    Images& images = m_workspace.view().imaging().images();
    const Result<int> place = toInteger(parseLeadingNumber(*answer));
    // With 4 images, "2" gives position 2, while "0", "7" or "abc" give 0, the end.
    const int position = place && *place >= 1 && *place <= images.count() ? *place : 0;
    // Only the first image of the loaded file is added.
    if (Status s = images.add(loaded.images().item(0), position); !s)
        WorkspaceWindow::RaiseError(s.error());
}

void ImageMenu::selectBackground() {
    FileDialogRequest& dialog = m_workspace.fileMenu().dialog();
    dialog.filter = imagefiles::openFilter();
    const FileDialogResult chosen = prompts().openFile(dialog);
    dialog.filterIndex = chosen.filterIndex;
    ImageView& view = m_workspace.view();
    if (!chosen.cancelled) {
        ImagingObject& holder = m_workspace.backgroundHolder();
        if (Status s = holder.importer().FromFile(chosen.fileName, 1); !s)
            WorkspaceWindow::RaiseError(s.error());
        else
            view.setBackgroundImage(holder.image().pixels());
    }
    // The viewport repaints also when the dialog was cancelled or the load failed.
    view.viewport()->update();
}

void ImageMenu::removeBackground() {
    // The view drops the background before the holder's images are cleared, so a failed clear is
    // raised after the view has already lost it.
    m_workspace.view().clearBackgroundImage();
    if (Status s = m_workspace.backgroundHolder().images().clear(); !s)
        WorkspaceWindow::RaiseError(s.error());
}

}  // namespace quarzo
