/*
 * Plays back the shared Script as an opened scanner, for tests. start() steps to the next frame of
 * the current page or to the next page. It returns NoDocuments once the pages run out, or the
 * page's own startStatus when that is not Good. read() hands out the current frame's bytes in
 * pieces and then the frame's endStatus. The scanner and each session it opens share one Script
 * through a shared_ptr, so a test sees the recorded names, settings and cancels. cancel() may set
 * the atomic flag from another thread, and a held read polls that flag.
 */
#include "platform/scanner/ScriptedScanner.h"

#include "platform/scanner/ScanReader.h"

#include <QThread>

#include <algorithm>
#include <cstring>

namespace quarzo {

namespace {

class ScriptedSession : public ScannerSession {
  public:
    explicit ScriptedSession(std::shared_ptr<ScriptedScanner::Script> script)
        : m_script(std::move(script)) {}

    ScanChoices choices() override { return m_script->choices; }
    Status apply(const ScanSettings& settings) override {
        m_script->applied.append(settings);
        return {};
    }
    ScanStatus start() override {
        // A cancel left over from the previous scan is cleared, so that this frame's reads deliver
        // data again.
        m_script->cancelled = false;
        // m_frame starts at -1, so the first start takes the else branch and moves m_page from -1
        // to 0. For a page of three frames, the later starts give frames 1 and 2, and the start
        // after that moves on to page 1.
        if (m_frame >= 0 && m_page < m_script->pages.size() &&
            m_frame + 1 < m_script->pages[m_page].frames.size()) {
            ++m_frame;  // the next frame of the same page
        } else {
            ++m_page;
            m_frame = 0;
            if (m_page >= m_script->pages.size())
                return ScanStatus::NoDocuments;
            // m_page has already advanced, so a failing page (Jammed, say) is passed over by the
            // next start.
            if (m_script->pages[m_page].startStatus != ScanStatus::Good)
                return m_script->pages[m_page].startStatus;
        }
        m_offset = 0;
        return ScanStatus::Good;
    }
    ScanStatus parameters(ScanFrame& frame) override {
        frame = current().layout;
        return ScanStatus::Good;
    }
    ScanStatus read(unsigned char* data, int capacity, int& length) override {
        length = 0;
        if (m_script->cancelled)
            return ScanStatus::Cancelled;
        const ScriptedScanner::Frame& f = current();
        if (m_offset < f.data.size()) {
            // The smallest of the caller's room, the script's chunk and the bytes left. With
            // capacity 32768, chunk 4096 and 10000 bytes, the reads return 4096, 4096 and 1808,
            // and the next read returns endStatus.
            length = int(std::min<qsizetype>(
                {qsizetype(capacity), qsizetype(m_script->chunk), f.data.size() - m_offset}));
            std::memcpy(data, f.data.constData() + m_offset, size_t(length));
            m_offset += length;
            return ScanStatus::Good;
        }
        // A held read parks until another thread calls cancel(), checking every millisecond.
        // waiting lets the test know the read is parked before it cancels.
        if (m_script->holdReads) {
            m_script->waiting = true;
            while (!m_script->cancelled)
                QThread::msleep(1);
            return ScanStatus::Cancelled;
        }
        return f.endStatus;
    }
    void cancel() override {
        ++m_script->cancels;
        m_script->cancelled = true;
    }
    QString statusText(ScanStatus status) const override {
        return QStringLiteral("stato %1").arg(int(status));
    }
    int resolution() override { return m_script->resolution; }

  private:
    const ScriptedScanner::Frame& current() const {
        return m_script->pages[m_page].frames[m_frame];
    }

    std::shared_ptr<ScriptedScanner::Script> m_script;
    int m_page = -1;
    int m_frame = -1;
    qsizetype m_offset = 0;
};

}  // namespace

// The name is recorded before the status is checked, so a failed open also shows in opened.
Result<std::unique_ptr<ScannerSession>> ScriptedScanner::open(const QString& name) {
    m_script->opened.append(name);
    if (m_script->openStatus != ScanStatus::Good)
        return scanStatusError(m_script->openStatus, QStringLiteral("stato"));
    return std::unique_ptr<ScannerSession>(std::make_unique<ScriptedSession>(m_script));
}

// One byte per pixel, so bytesPerLine equals width. With width 300, pixel (0, 1) is 300 % 256 =
// 44.
ScriptedScanner::Frame ScriptedScanner::grayRamp(int width, int height) {
    Frame frame;
    frame.layout = ScanFrame{ScanFrame::Format::Gray, true, width, width, height, 8};
    frame.data.resize(qsizetype(width) * height);
    for (int i = 0; i < frame.data.size(); ++i)
        frame.data[i] = char(i % 256);
    return frame;
}

}  // namespace quarzo
