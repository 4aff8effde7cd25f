#pragma once

#include "core/Error.h"
#include "imaging/Image.h"
#include "platform/scanner/Scanner.h"

#include <QImage>

#include <cstddef>

namespace quarzo {

// One scanned page as it came from the device.
struct ScannedPage {
    Image image;
    int missingLines = 0;  // announced lines that never came, filled with white
};

// Builds the image of one page from the frames a scanner sends, trusting none of the sizes
// it announces: the rows are as wide as the announced pixels that fit in a line, padding at
// the end of each line is skipped, data beyond the announced lines is ignored, lines that
// never come are white, and an unknown number of lines (-1) grows the image up to the limit.
//
// Types: 1-bit gray (1 is black) becomes type 0, 8-bit gray type 3, 16-bit gray type 4 with
// its 16 bits, colour type 5. The engine has no 48-bit colour type, so 16-bit colour is
// rounded to 8 bits per channel. Colour comes interleaved in one frame, or as separate red,
// green and blue frames (three-pass scanners) that fill the channels of one image.
class ScanAssembler {
  public:
    static constexpr qint64 kMaxPixels = qint64(1) << 28;
    static constexpr int kMaxSide = 65535;

    explicit ScanAssembler(qint64 maxPixels = kMaxPixels) : m_maxPixels(maxPixels) {}

    // Starts a frame with the layout the device gave after it started.
    Status beginFrame(const ScanFrame& frame);
    // The frame's next bytes, in any chunking. Fails only when an image of unknown height
    // outgrows the limit.
    Status add(const unsigned char* data, std::size_t length);
    // Ends the frame: announced lines that did not come are filled with white.
    void endFrame();
    // The page; `dpi` is stored as the image's resolution.
    Result<ScannedPage> finish(int dpi);

    // Share of the current frame received, 0..1 (0 while the height is unknown).
    double frameProgress() const;
    int framesBegun() const { return m_frames; }

  private:
    enum class Target { None, Mono, Gray8, Gray16, Rgb };
    using RowConverter = void (*)(const unsigned char* source, unsigned char* row, int pixels);

    Status refuse(qint64 width, qint64 height) const;
    Status reserveRows(int rows);
    void storeRow(const unsigned char* source);
    void fillWhite(int fromRow, int toRow);

    qint64 m_maxPixels;
    QImage m_pixels;
    Target m_target = Target::None;
    int m_width = 0;
    int m_frameWidth = 0;    // pixels the current frame's lines give (at most m_width)
    int m_height = 0;        // rows the page has (grows while the height is unknown)
    bool m_growing = false;  // the first frame did not know its height
    int m_frameLines = 0;    // rows this frame announced (-1 unknown)
    int m_frameRow = 0;      // rows of this frame received
    int m_missing = 0;
    int m_frames = 0;
    int m_bytesPerLine = 0;           // as sent, padding included
    int m_usableBytes = 0;            // bytes of a line that carry the row's pixels
    bool m_separateChannels = false;  // red, green and blue in frames of their own
    RowConverter m_convert = nullptr;
    QByteArray m_partial;  // a line split over reads
    int m_partialFill = 0;
};

}  // namespace quarzo
