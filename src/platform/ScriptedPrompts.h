#pragma once

#include "platform/Prompts.h"

#include <QList>
#include <QPageLayout>
#include <QQueue>

#include <functional>

namespace quarzo {

// A stand-in for the user in tests: each kind of prompt answers from its own queue, in order,
// and every prompt shown is recorded. An unscripted message box answers its first button, an
// unscripted input box, file dialog, colour chooser or printer choice is cancelled.
// A scripted file answer whose file type differs from the one the dialog opened with acts as a
// change of file type; a name typed without extension then takes the default extension.
class ScriptedPrompts : public Prompts {
  public:
    struct FileCall {
        bool save = false;
        FileDialogRequest request;
        // The default extension when the dialog closed, after the scripted type change.
        QString finalDefaultExtension;
    };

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

    // Script.
    void answerNext(Answer answer) { m_answers.enqueue(answer); }
    void inputNext(std::optional<QString> text) { m_inputs.enqueue(std::move(text)); }
    void fileNext(FileDialogResult result) { m_files.enqueue(std::move(result)); }
    void fileNext(const QString& fileName, int filterIndex = 1) {
        m_files.enqueue(FileDialogResult{false, fileName, filterIndex});
    }
    void colorNext(std::optional<QColor> color) { m_colors.enqueue(std::move(color)); }
    // The next printer choice prints into this PDF file (an empty name cancels it).
    // A print dialog with a range answers with that range and those pages as the dialog reports
    // them (a plain printer choice ignores them).
    void printerNext(const QString& pdfFileName, PrintRange range = PrintRange::All,
                     int fromPage = 0, int toPage = 0) {
        m_printers.enqueue(PrinterAnswer{pdfFileName, range, fromPage, toPage});
    }
    // The next page setup is confirmed with this layout (nothing: cancelled).
    void pageSetupNext(std::optional<QPageLayout> layout) {
        m_pageSetups.enqueue(std::move(layout));
    }
    // Runs while the next message box is "open", before it answers (to look at the screen).
    void onNextMessage(std::function<void(const MessageRequest&)> hook) {
        m_messageHooks.enqueue(std::move(hook));
    }

    // Record.
    const QList<MessageRequest>& messages() const { return m_messages; }
    QList<QString> messageTexts() const;
    const QList<QString>& inputPrompts() const { return m_inputPrompts; }
    const QList<FileCall>& fileCalls() const { return m_fileCalls; }
    int colorCalls() const { return m_colorCalls; }
    int printerCalls() const { return m_printerCalls; }
    // The print dialogs with a range, as they were asked for.
    const QList<PrintDialogRequest>& printRangeCalls() const { return m_printRangeCalls; }
    int pageSetupCalls() const { return m_pageSetupCalls; }
    void clearRecord();

  private:
    struct PrinterAnswer {
        QString pdfFileName;
        PrintRange range = PrintRange::All;
        int fromPage = 0;
        int toPage = 0;
    };
    // The next scripted printer answer; empty (cancelled) when none is left.
    PrinterAnswer nextPrinter(QPrinter& printer);
    FileDialogResult nextFile(bool save, const FileDialogRequest& request);

    QQueue<Answer> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<FileDialogResult> m_files;
    QQueue<std::optional<QColor>> m_colors;
    QQueue<PrinterAnswer> m_printers;
    QQueue<std::optional<QPageLayout>> m_pageSetups;
    QQueue<std::function<void(const MessageRequest&)>> m_messageHooks;

    QList<MessageRequest> m_messages;
    QList<QString> m_inputPrompts;
    QList<FileCall> m_fileCalls;
    int m_colorCalls = 0;
    int m_printerCalls = 0;
    QList<PrintDialogRequest> m_printRangeCalls;
    int m_pageSetupCalls = 0;
};

}  // namespace quarzo
