#pragma once

#include "core/Error.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <memory>

namespace quarzo {

// A scanner the system offers.
struct ScannerDevice {
    QString name;  // what opens it ("test:0", "genesys:libusb:001:004")
    QString vendor;
    QString model;

    // How the source list shows it: "vendor model — name".
    QString label() const;
    friend bool operator==(const ScannerDevice&, const ScannerDevice&) = default;
};

enum class ScanMode { Color, Gray, LineArt };
enum class ScanSource { Flatbed, Feeder };

// What a device offers for the few settings the acquisition dialog shows, and its defaults.
struct ScanChoices {
    QList<ScanMode> modes;
    QList<int> resolutions;  // dpi, ascending
    QList<ScanSource> sources;
    QList<int> depths;  // bits per sample, among 8 and 16
    ScanMode defaultMode = ScanMode::Gray;
    int defaultResolution = 0;
    ScanSource defaultSource = ScanSource::Flatbed;
    int defaultDepth = 8;
};

struct ScanSettings {
    ScanMode mode = ScanMode::Gray;
    int resolution = 0;  // 0: leave the device's
    ScanSource source = ScanSource::Flatbed;
    int depth = 8;
};

// The layout of one frame as the device describes it. Nothing here is trusted: the reader
// checks every size against what actually arrives.
struct ScanFrame {
    enum class Format { Gray, Rgb, Red, Green, Blue, Other };
    Format format = Format::Gray;
    bool lastFrame = true;
    int bytesPerLine = 0;
    int pixelsPerLine = 0;
    int lines = 0;  // -1: unknown until the device stops (hand scanners)
    int depth = 8;
};

// The outcomes of device calls, as the SANE standard numbers them.
enum class ScanStatus {
    Good = 0,
    Unsupported,
    Cancelled,
    DeviceBusy,
    Invalid,
    EndOfFile,
    Jammed,
    NoDocuments,
    CoverOpen,
    IoError,
    NoMemory,
    AccessDenied,
};

// An opened scanner. Every call but cancel() runs on one thread at a time (the scanning
// thread); cancel() may come from any thread while a scan runs.
class ScannerSession {
  public:
    virtual ~ScannerSession() = default;

    virtual ScanChoices choices() = 0;
    virtual Status apply(const ScanSettings& settings) = 0;
    // Starts the next frame (or page); the frame's layout is read after it.
    virtual ScanStatus start() = 0;
    virtual ScanStatus parameters(ScanFrame& frame) = 0;
    // Up to `capacity` bytes into `data`; `length` gets the count. EndOfFile ends the frame.
    virtual ScanStatus read(unsigned char* data, int capacity, int& length) = 0;
    virtual void cancel() = 0;
    // The device's own text for a status.
    virtual QString statusText(ScanStatus status) const = 0;
    // The resolution the device scans at, for the image's dpi.
    virtual int resolution() = 0;
};

// The scanner seam: lists the devices and opens one. Listing may take seconds (network
// backends): callers keep it off the user-interface thread.
class Scanner {
  public:
    virtual ~Scanner() = default;
    virtual QList<ScannerDevice> devices() = 0;
    virtual Result<std::unique_ptr<ScannerSession>> open(const QString& name) = 0;
};

}  // namespace quarzo
