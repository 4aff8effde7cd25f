/*
 * Implements Prompts with Qt's standard dialogs, each parented through dialogParent: the modal
 * widget in front first, then the window named by the static owner lookup that setOwnerLookup
 * stores. Message boxes map each button set to QMessageBox standard buttons and back, and fall
 * back to escapeAnswer when no listed button was clicked. File dialogs translate the
 * "description|patterns" filter through qtNameFilters and report the chosen type by its 1-based
 * position. Print dialogs set up the caller's printer and read the chosen range back from it.
 */
#include "platform/QtPrompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace quarzo {

namespace {

// A function-local static, so the lookup exists on first use whatever the order of static
// initialisation; setOwnerLookup writes it and dialogParent reads it.
std::function<QWidget*()>& ownerLookup() {
    static std::function<QWidget*()> lookup;
    return lookup;
}

// The window a box or dialog belongs to: the modal window in front, if any, else the window of
// the application that asked. Never "whatever is active": once a file dialog closes nothing is,
// and a box without an owner would be a window of its own.
QWidget* dialogParent() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (const auto& lookup = ownerLookup()) {
        QWidget* owner = lookup();
        // A null or hidden owner gives nullptr, so the box is created without a parent.
        if (owner && owner->isVisible())
            return owner;
    }
    return nullptr;
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    Answer answer;
};

// The first pair of each list becomes the default button in message and gives the same answer as
// firstAnswer.
QList<ButtonAnswer> buttonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return {{QMessageBox::Ok, Answer::Ok}};
        case MessageButtons::OkCancel:
            return {{QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
        case MessageButtons::AbortRetryIgnore:
            return {{QMessageBox::Abort, Answer::Abort},
                    {QMessageBox::Retry, Answer::Retry},
                    {QMessageBox::Ignore, Answer::Ignore}};
        case MessageButtons::YesNoCancel:
            return {{QMessageBox::Yes, Answer::Yes},
                    {QMessageBox::No, Answer::No},
                    {QMessageBox::Cancel, Answer::Cancel}};
        case MessageButtons::YesNo:
            return {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}};
        case MessageButtons::RetryCancel:
            return {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}};
    }
    return {{QMessageBox::Ok, Answer::Ok}};
}

// The answer of the close box or Esc: Cancel where there is one, else the only sensible one.
Answer escapeAnswer(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel:
        case MessageButtons::YesNoCancel:
        case MessageButtons::RetryCancel:
            return Answer::Cancel;
        case MessageButtons::YesNo:
            return Answer::No;
        case MessageButtons::AbortRetryIgnore:
            return Answer::Abort;
        case MessageButtons::Ok:
            break;
    }
    return Answer::Ok;
}

// `save` chooses between a save dialog that accepts any name and an open dialog that needs an
// existing file.
FileDialogResult runFileDialog(const FileDialogRequest& request, bool save) {
    QFileDialog dialog(dialogParent(), request.title, request.initialFolder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt asks before overwriting unless told not to, so the prompt is switched off unless the
    // request sets kOverwritePrompt; open dialogs never need it.
    if (!(request.flags & fileflags::kOverwritePrompt) && save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // Clamps the 1-based index into the list: with three filters, 0 becomes 1 and 5 becomes 3,
        // then filters[index - 1] is selected.
        const int index = qBound(1, request.filterIndex, int(filters.size()));
        dialog.selectNameFilter(filters[index - 1]);
    }
    // The dialog may rewrite the names it shows; the chosen file type is known by its place.
    const auto indexOfFilter = [&filters](const QString& shown) {
        // Both sides are compared with blanks collapsed; 0 means the shown name matched no filter.
        const QString wanted = shown.simplified();
        for (qsizetype i = 0; i < filters.size(); ++i)
            if (filters[i].simplified() == wanted)
                return int(i) + 1;
        return 0;
    };
    if (!request.defaultExtension.isEmpty())
        dialog.setDefaultSuffix(request.defaultExtension);
    if (request.typeChanged) {
        // The lambda refers to the local dialog and request; it uses the dialog as its context
        // object, so the connection ends when the dialog is destroyed on return.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&](const QString& chosen) {
                             if (const int index = indexOfFilter(chosen); index > 0)
                                 dialog.setDefaultSuffix(request.typeChanged(index));
                         });
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    FileDialogResult result;
    // Starts cancelled, the FileDialogResult default, with the requested type; a rejected dialog
    // returns it unchanged.
    result.filterIndex = request.filterIndex;
    // A dialog accepted with no selected file also counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return result;
    result.cancelled = false;
    result.fileName = dialog.selectedFiles().constFirst();
    // When the shown filter matches none in the list, the requested index is kept.
    if (const int chosen = indexOfFilter(dialog.selectedNameFilter()); chosen > 0)
        result.filterIndex = chosen;
    return result;
}

}  // namespace

// Reads the filter as alternating description and pattern parts; the i + 1 bound drops a trailing
// description that has no pattern part. Example: "Text files (*.txt)|*.txt;*.log|All|*.*" gives
// "Text files (*.txt *.log)" and "All (*.*)".
QStringList qtNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const qsizetype open = description.lastIndexOf(u'(');
        // A description that already names its patterns in parentheses loses them, so they are not
        // shown twice; open > 0 keeps a description that starts with the parenthesis.
        if (open > 0 && description.endsWith(u')'))
            description = description.left(open).trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        // Qt's dialog shows every name with its blanks collapsed; give it the names it keeps.
        result.append(QString(description + QStringLiteral(" (") + patterns + u')').simplified());
    }
    return result;
}

// The box starts with no buttons and gets the set's standard buttons in order, the first as
// default; the clicked button is then mapped back to its Answer.
Answer QtPrompts::message(const MessageRequest& request) {
    QMessageBox box(qtIcon(request.icon), request.title, request.text, QMessageBox::NoButton,
                    dialogParent());
    const QList<ButtonAnswer> buttons = buttonsOf(request.buttons);
    for (const ButtonAnswer& b : buttons)
        box.addButton(b.button);
    box.setDefaultButton(buttons.constFirst().button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonAnswer& b : buttons)
        if (b.button == clicked)
            return b.answer;
    // Reached when the clicked button matches none of the set.
    return escapeAnswer(request.buttons);
}

std::optional<QString> QtPrompts::input(const QString& prompt, const QString& title,
                                        const QString& defaultText) {
    // getText leaves ok false on cancel; an accepted empty text comes back as an empty string, not
    // nullopt.
    bool ok = false;
    const QString text =
        QInputDialog::getText(dialogParent(), title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

FileDialogResult QtPrompts::openFile(const FileDialogRequest& request) {
    return runFileDialog(request, false);
}

FileDialogResult QtPrompts::saveFile(const FileDialogRequest& request) {
    return runFileDialog(request, true);
}

std::optional<QColor> QtPrompts::chooseColor(const QColor& initial) {
    // getColor returns an invalid colour when cancelled, which becomes nullopt.
    const QColor chosen = QColorDialog::getColor(initial, dialogParent());
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

void QtPrompts::setOwnerLookup(std::function<QWidget*()> lookup) {
    ownerLookup() = std::move(lookup);
}

bool QtPrompts::choosePrinter(QPrinter& printer) {
    QPrintDialog dialog(&printer, dialogParent());
    return dialog.exec() == QDialog::Accepted;
}

PrintDialogResult QtPrompts::choosePrintRange(QPrinter& printer,
                                              const PrintDialogRequest& request) {
    QPrintDialog dialog(&printer, dialogParent());
    dialog.setMinMax(request.minPage, request.maxPage);
    // Presets the printer's from/to pages to the document's full range before the dialog opens.
    printer.setFromTo(request.minPage, request.maxPage);
    QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
    options |= QAbstractPrintDialog::PrintPageRange;
    // Turns the selection option on or off as the request says, whatever the dialog's options held
    // before.
    options.setFlag(QAbstractPrintDialog::PrintSelection, request.selectionEnabled);
    dialog.setOptions(options);
    PrintDialogResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    if (!result.accepted)
        return result;
    switch (printer.printRange()) {
        case QPrinter::Selection:
            result.range = PrintRange::Selection;
            break;
        case QPrinter::PageRange:
            result.range = PrintRange::Pages;
            break;
        case QPrinter::AllPages:
        // A current-page choice is reported as All. fromPage and toPage are read from the printer
        // for every range, as the dialog left them.
        case QPrinter::CurrentPage:
            result.range = PrintRange::All;
            break;
    }
    result.fromPage = printer.fromPage();
    result.toPage = printer.toPage();
    return result;
}

bool QtPrompts::pageSetup(QPrinter& printer) {
    QPageSetupDialog dialog(&printer, dialogParent());
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace quarzo
