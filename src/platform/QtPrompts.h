#pragma once

#include "platform/Prompts.h"

namespace quarzo {

// The prompts of the desktop: Qt's message box, input box and standard dialogs, each owned by
// the modal window in front or else by the window the owner lookup names.
class QtPrompts : public Prompts {
  public:
    // Names the window that asks (the application's current window); without a lookup, or
    // when it names a hidden window, a box has no owner.
    static void setOwnerLookup(std::function<QWidget*()> lookup);

    Answer message(const MessageRequest& request) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText) override;
    FileDialogResult openFile(const FileDialogRequest& request) override;
    FileDialogResult saveFile(const FileDialogRequest& request) override;
    std::optional<QColor> chooseColor(const QColor& initial) override;
    bool choosePrinter(QPrinter& printer) override;
    PrintDialogResult choosePrintRange(QPrinter& printer,
                                       const PrintDialogRequest& request) override;
    bool pageSetup(QPrinter& printer) override;
    using Prompts::message;
};

// Turns a "description|patterns|..." filter into Qt's name filters, one per file type.
QStringList qtNameFilters(const QString& filter);

}  // namespace quarzo
