/*
 * Implements ScriptedPrompts: each prompt first records its request, then dequeues the next
 * scripted answer of its kind, or answers the first button or cancels when the queue is empty.
 * File answers can replay a change of file type through the request's typeChanged callback.
 * Printer answers write their PDF target into the printer they are given.
 */
#include "platform/ScriptedPrompts.h"

#include <QFileInfo>
#include <QPrinter>

namespace quarzo {

Answer ScriptedPrompts::message(const MessageRequest& request) {
    m_messages.append(request);
    if (!m_messageHooks.isEmpty())
        m_messageHooks.dequeue()(request);
    return m_answers.isEmpty() ? firstAnswer(request.buttons) : m_answers.dequeue();
}

std::optional<QString> ScriptedPrompts::input(const QString& prompt, const QString&,
                                              const QString&) {
    m_inputPrompts.append(prompt);
    return m_inputs.isEmpty() ? std::nullopt : m_inputs.dequeue();
}

FileDialogResult ScriptedPrompts::nextFile(bool save, const FileDialogRequest& request) {
    // finalDefaultExtension starts as the requested one and changes only when a scripted type
    // change calls typeChanged.
    FileCall call{save, request, request.defaultExtension};
    if (m_files.isEmpty()) {
        m_fileCalls.append(call);
        return FileDialogResult{true, QString(), request.filterIndex};
    }
    FileDialogResult result = m_files.dequeue();
    // Example: a request opened at type 1 and answered at type 2 calls typeChanged(2); if that
    // returns "pdf", an accepted "report" becomes "report.pdf", while "report.txt" keeps its
    // suffix.
    if (result.filterIndex != request.filterIndex && request.typeChanged)
        call.finalDefaultExtension = request.typeChanged(result.filterIndex);
    if (!result.cancelled && !call.finalDefaultExtension.isEmpty() &&
        QFileInfo(result.fileName).suffix().isEmpty())
        result.fileName += u'.' + call.finalDefaultExtension;
    m_fileCalls.append(call);
    return result;
}

FileDialogResult ScriptedPrompts::openFile(const FileDialogRequest& request) {
    return nextFile(false, request);
}

FileDialogResult ScriptedPrompts::saveFile(const FileDialogRequest& request) {
    return nextFile(true, request);
}

std::optional<QColor> ScriptedPrompts::chooseColor(const QColor&) {
    ++m_colorCalls;
    return m_colors.isEmpty() ? std::nullopt : m_colors.dequeue();
}

ScriptedPrompts::PrinterAnswer ScriptedPrompts::nextPrinter(QPrinter& printer) {
    ++m_printerCalls;
    const PrinterAnswer answer = m_printers.isEmpty() ? PrinterAnswer{} : m_printers.dequeue();
    if (!answer.pdfFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(answer.pdfFileName);
    }
    return answer;
}

bool ScriptedPrompts::choosePrinter(QPrinter& printer) {
    // A printer answer without a PDF name counts as cancelled; its range and pages are ignored
    // here.
    return !nextPrinter(printer).pdfFileName.isEmpty();
}

PrintDialogResult ScriptedPrompts::choosePrintRange(QPrinter& printer,
                                                    const PrintDialogRequest& request) {
    m_printRangeCalls.append(request);
    const PrinterAnswer answer = nextPrinter(printer);
    if (answer.pdfFileName.isEmpty())
        return PrintDialogResult{};
    return PrintDialogResult{true, answer.range, answer.fromPage, answer.toPage};
}

bool ScriptedPrompts::pageSetup(QPrinter& printer) {
    ++m_pageSetupCalls;
    const std::optional<QPageLayout> layout =
        m_pageSetups.isEmpty() ? std::nullopt : m_pageSetups.dequeue();
    if (!layout)
        return false;
    printer.setPageLayout(*layout);
    return true;
}

QList<QString> ScriptedPrompts::messageTexts() const {
    QList<QString> texts;
    for (const MessageRequest& m : m_messages)
        texts.append(m.text);
    return texts;
}

// Clears only what was recorded; scripted answers still queued stay for later prompts.
void ScriptedPrompts::clearRecord() {
    m_messages.clear();
    m_inputPrompts.clear();
    m_fileCalls.clear();
    m_colorCalls = 0;
    m_printerCalls = 0;
    m_printRangeCalls.clear();
    m_pageSetupCalls = 0;
}

}  // namespace quarzo
