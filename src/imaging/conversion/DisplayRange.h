#pragma once

#include <QImage>
#include <QtGlobal>

namespace quarzo {

// The samples of a 16-bit gray image that the screen shows as black and as white: `low` and
// below become 0, `high` and above 255, and the samples between are spread linearly. Dental
// sensors write 10 to 14 bits of data into 16-bit files; shown through the full 16-bit scale
// such a radiograph is black, shown through its own range it is a radiograph. The range is for
// display only: the samples themselves never change.
struct DisplayRange {
    quint16 low = 0;
    quint16 high = 65535;

    bool isFull() const { return low == 0 && high == 65535; }
    // The 8-bit gray that a sample is shown as.
    quint8 shownGray(quint16 sample) const;

    friend bool operator==(const DisplayRange&, const DisplayRange&) = default;
};

namespace display {

// True for the pixels that are shown through a range: 16-bit gray, opaque (Grayscale16) or with
// alpha (RGBA64, which the engine uses for nothing else).
bool usesRange(const QImage& pixels);

// The image's own range, worked out from the histogram of its gray samples; the full range for
// pixels that use none. One value alone is shown as it is (the full range), never divided by an
// empty range.
DisplayRange rangeOf(const QImage& pixels);

// The pixels as the screen shows them, 8 bits per sample: opaque RGB32, or premultiplied ARGB32
// where there is alpha. 16-bit gray goes through `range`; other pixels are converted as they
// are (an opaque or premultiplied 32-bit image is shared, not copied).
QImage shown(const QImage& pixels, DisplayRange range);
// The same through the image's own range.
QImage shown(const QImage& pixels);

// 16-bit gray through its range as 8-bit gray (Grayscale8, alpha dropped), for printing: a third
// of the bytes of RGB32 on the page. Other pixels are returned as they are.
QImage shownGray(const QImage& pixels, DisplayRange range);

}  // namespace display
}  // namespace quarzo
