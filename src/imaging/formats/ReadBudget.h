#pragma once

#include "core/Error.h"
#include "imaging/ImageLimits.h"

#include <QString>

namespace quarzo {

// The most pages (TIFF pages, GIF frames, icon entries) one file may bring.
constexpr int kMaxPagesPerFile = 1000;

// What one read of a file may decode: at most kMaxPagesPerFile pages and, over all of them,
// at most the engine's limit of pixel bytes. Pages are admitted from their headers before
// they are decoded, so a file past either limit is refused before its pixels take memory.
class ReadBudget {
  public:
    explicit ReadBudget(QString fileName, qint64 maxBytes = kMaxImageBytes,
                        int maxPages = kMaxPagesPerFile);

    // The pixel bytes of an image of this size and depth, rows padded to 32 bits.
    static qint64 bytesFor(qint64 width, qint64 height, int bitsPerPixel);

    // Refuses a file that holds more pages than one read may bring.
    Status checkPageCount(qint64 pages) const;
    // Counts a page of `bytes` decoded bytes; an error once the pages admitted so far would
    // exceed the limit.
    Status admit(qint64 bytes);
    // Accounts for a decoded page that turned out larger than the `announced` bytes its header
    // gave.
    Status settle(qint64 announced, qint64 decoded);

    qint64 used() const { return m_used; }

  private:
    Error tooLarge() const;

    QString m_fileName;
    qint64 m_maxBytes;
    int m_maxPages;
    qint64 m_used = 0;
};

}  // namespace quarzo
