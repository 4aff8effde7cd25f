/*
 * Drives one scanner session through a page and feeds its bytes to a ScanAssembler. For each frame
 * the reader starts the session, reads the layout, then reads blocks into a fixed buffer until end
 * of file. It starts again for each further frame until one says it is the last, then finishes the
 * page with the device's resolution. Any failure cancels the session before the error is returned.
 * Progress goes to the callback as a percentage, only when it changes.
 */
#include "platform/scanner/ScanReader.h"

#include <algorithm>

namespace quarzo {

namespace {
const QString kSource = QStringLiteral("Scanner");
constexpr std::size_t kReadSize = 256 * 1024;
}  // namespace

Error scanStatusError(ScanStatus status, const QString& deviceText) {
    QString text;
    switch (status) {
        case ScanStatus::Cancelled:
            // Cancellation carries errors::kIgnored in place of the status code, with its own
            // message.
            return Error{errors::kIgnored, QStringLiteral("Acquisizione annullata."), kSource};
        case ScanStatus::NoDocuments:
            text = QStringLiteral("Nessun documento nell'alimentatore.");
            break;
        case ScanStatus::DeviceBusy:
            text = QStringLiteral("Lo scanner è occupato.");
            break;
        case ScanStatus::Jammed:
            text = QStringLiteral("Carta inceppata nello scanner.");
            break;
        case ScanStatus::CoverOpen:
            text = QStringLiteral("Il coperchio dello scanner è aperto.");
            break;
        default:
            // For statuses without a message of their own, the device's text is used.
            text = deviceText;
            break;
    }
    return Error{int(status), text, kSource};
}

ScanReader::ScanReader(ScannerSession& session, ProgressFunction progress, CancelCheck cancelled)
    : m_session(session),
      m_progress(std::move(progress)),
      m_cancelled(std::move(cancelled)),
      m_buffer(kReadSize) {}

Error ScanReader::fail(ScanStatus status) {
    // The status text is fetched from the session before it is cancelled.
    const Error error = scanStatusError(status, m_session.statusText(status));
    m_session.cancel();
    return error;
}

void ScanReader::report(const ScanAssembler& assembler, int expectedFrames) {
    if (!m_progress)
        return;
    // Progress is averaged over the frames. For example, halfway through the second pass of three
    // gives (2 - 1 + 0.5) / 3 = 50%.
    const double done = (assembler.framesBegun() - 1 + assembler.frameProgress()) / expectedFrames;
    // The clamp keeps 0 and 100 out of the reported values, so a page in progress never shows as
    // not started or as finished.
    const int percent = std::clamp(int(done * 100), 1, 99);
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        m_progress(percent);
    }
}

Result<ScanReader::Outcome> ScanReader::readPage(bool firstPage) {
    ScanStatus status = m_session.start();
    // An empty feeder after the first page marks the end of the batch, not an error.
    if (status == ScanStatus::NoDocuments && !firstPage)
        return Outcome{{}, true};
    if (status != ScanStatus::Good)
        return fail(status);
    // This reset makes the first percentage of every page get reported.
    m_lastPercent = -1;

    ScanAssembler assembler;
    for (;;) {
        // The layout is read after the start: only now is it final.
        ScanFrame frame;
        if (status = m_session.parameters(frame); status != ScanStatus::Good)
            return fail(status);
        if (Status s = assembler.beginFrame(frame); !s) {
            m_session.cancel();
            return s.error();
        }
        const bool separate = frame.format == ScanFrame::Format::Red ||
                              frame.format == ScanFrame::Format::Green ||
                              frame.format == ScanFrame::Format::Blue;
        for (;;) {
            int length = 0;
            status = m_session.read(m_buffer.data(), int(m_buffer.size()), length);
            if (status == ScanStatus::EndOfFile)
                break;
            if (status != ScanStatus::Good)
                return fail(status);
            if (Status s = assembler.add(m_buffer.data(), std::size_t(length)); !s) {
                m_session.cancel();
                return s.error();
            }
            // A three-pass scan counts as three frames, so each pass fills a third of the bar.
            report(assembler, separate ? 3 : 1);
            if (m_cancelled && m_cancelled())
                return fail(ScanStatus::Cancelled);
        }
        assembler.endFrame();
        if (frame.lastFrame)
            break;
        // Each further frame of the same page must be started again before its layout can be read.
        if (status = m_session.start(); status != ScanStatus::Good)
            return fail(status);
    }
    Result<ScannedPage> page = assembler.finish(m_session.resolution());
    if (!page)
        return page.error();
    return Outcome{std::move(page).value(), false};
}

}  // namespace quarzo
