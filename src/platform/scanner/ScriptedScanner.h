#pragma once

#include "platform/scanner/Scanner.h"

#include <QByteArray>

#include <atomic>
#include <memory>

namespace quarzo {

// A scanner for tests: devices and pages come from a script, and what the program asked of
// it is recorded. Pages are sent in order; once they run out, the feeder is empty.
class ScriptedScanner : public Scanner {
  public:
    struct Frame {
        ScanFrame layout;
        QByteArray data;
        ScanStatus endStatus = ScanStatus::EndOfFile;  // what the read after the data says
    };
    struct Page {
        QList<Frame> frames;
        ScanStatus startStatus = ScanStatus::Good;
    };
    struct Script {
        QList<ScannerDevice> devices;
        ScanChoices choices;
        QList<Page> pages;
        ScanStatus openStatus = ScanStatus::Good;  // what opening the device says
        int resolution = 100;
        int chunk = 4096;        // bytes per read
        bool holdReads = false;  // reads wait for a cancel once the data is sent
        // Recorded.
        QList<QString> opened;
        QList<ScanSettings> applied;
        std::atomic<int> cancels{0};
        std::atomic<bool> cancelled{false};
        std::atomic<bool> waiting{false};  // a held read is waiting
    };

    ScriptedScanner() : m_script(std::make_shared<Script>()) {}

    Script& script() { return *m_script; }

    QList<ScannerDevice> devices() override { return m_script->devices; }
    Result<std::unique_ptr<ScannerSession>> open(const QString& name) override;

    // A frame of an 8-bit gray page whose pixel (x, y) is (x + y * width) % 256.
    static Frame grayRamp(int width, int height);

  private:
    std::shared_ptr<Script> m_script;
};

}  // namespace quarzo
