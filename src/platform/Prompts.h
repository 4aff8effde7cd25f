#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace quarzo {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Answer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// The first button of a set: what Enter chooses and what an unscripted test double answers.
Answer firstAnswer(MessageButtons buttons);

// The title of every message box that names no title of its own.
inline QString applicationTitle() {
    return QStringLiteral("Quarzo");
}

struct MessageRequest {
    QString text;
    QString title = applicationTitle();
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// Flags of the file dialogs, with the classic common-dialog values.
namespace fileflags {
constexpr int kReadOnly = 0x1;
constexpr int kOverwritePrompt = 0x2;
constexpr int kHideReadOnly = 0x4;
constexpr int kNoChangeDir = 0x8;
constexpr int kPathMustExist = 0x800;
constexpr int kFileMustExist = 0x1000;
constexpr int kExplorer = 0x80000;
}  // namespace fileflags

// A file dialog as the application asks for it. `filter` is a list of description|pattern
// pairs separated by "|" (patterns of one entry separated by ";"); `filterIndex` counts from 1.
struct FileDialogRequest {
    QString title;
    QString filter;
    int filterIndex = 1;
    int flags = 0;
    QString defaultExtension;  // without the dot; appended when the typed name has none
    QString initialFolder;
    QString fileName;
    // Called when the user picks another file type (filter index from 1); returns the default
    // extension that follows it.
    std::function<QString(int filterIndex)> typeChanged;
};

// The print dialog of a document of numbered pages: the page range offered and whether the
// user may print the selection instead.
struct PrintDialogRequest {
    int minPage = 1;
    int maxPage = 1;
    bool selectionEnabled = false;
};

// What the user asked to print: everything, the selection, or pages fromPage..toPage. The
// pages are the dialog's own report: they may be 0 when the range is not Pages.
enum class PrintRange { All, Selection, Pages };
struct PrintDialogResult {
    bool accepted = false;
    PrintRange range = PrintRange::All;
    int fromPage = 0;
    int toPage = 0;
};

struct FileDialogResult {
    bool cancelled = true;
    QString fileName;
    int filterIndex = 1;  // the file type the user chose, counting from 1
};

// Every modal exchange with the user. The application uses QtPrompts; tests install a
// ScriptedPrompts that answers from a script and records what was shown.
class Prompts {
  public:
    virtual ~Prompts() = default;

    virtual Answer message(const MessageRequest& request) = 0;
    // An input box; nothing when the user cancels.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& defaultText) = 0;
    virtual FileDialogResult openFile(const FileDialogRequest& request) = 0;
    virtual FileDialogResult saveFile(const FileDialogRequest& request) = 0;
    // The colour chooser; nothing when the user cancels.
    virtual std::optional<QColor> chooseColor(const QColor& initial) = 0;
    // Lets the user choose and set up a printer; false when cancelled.
    virtual bool choosePrinter(QPrinter& printer) = 0;
    // The print dialog with a page range and, when enabled, the selection option: the printer
    // is set up as chosen; the range chosen comes back.
    virtual PrintDialogResult choosePrintRange(QPrinter& printer,
                                               const PrintDialogRequest& request) = 0;
    // The page setup dialog (paper, orientation, margins) on a printer; false when cancelled.
    virtual bool pageSetup(QPrinter& printer) = 0;

    Answer message(const QString& text, MessageIcon icon = MessageIcon::None,
                   MessageButtons buttons = MessageButtons::Ok,
                   const QString& title = applicationTitle()) {
        return message(MessageRequest{text, title, icon, buttons});
    }
};

// The prompts of this run.
Prompts& prompts();
// Installs the prompts of this run (the application installs QtPrompts at start).
void installPrompts(Prompts* prompts);

}  // namespace quarzo
