#pragma once

#include "imaging/Image.h"
#include "workspace/printing/PrintLayout.h"

#include <QList>

#include <functional>

class QPainter;
class QPrinter;

namespace quarzo {

// One print job of a list of images, one page per image, on a printer already set up.
//
// Large images are resampled to the printer's resolution at their printed size before they are
// drawn (the spool never holds more pixels than the page shows), and 16-bit images are turned
// into 8 bits for painting only. Each image is drawn in bands; the job reports a spooling step
// before each page and each band, so a cancel is taken within a fraction of a second.
class ImagePrintJob {
  public:
    struct Events {
        std::function<void()> startJob;
        // A spooling step; returns true when the job is to be abandoned.
        std::function<bool()> spooling;
        std::function<void()> endJob;
        // Each image's rectangle on its page, in the printer's device pixels (for tests).
        std::function<void(int page, const QRectF& target)> placed;
    };

    enum class Outcome { Printed, Cancelled, NotStarted, Failed };
    struct Ending {
        Outcome outcome = Outcome::Printed;
        // With Failed: what went wrong, for the user.
        QString failure;
    };

    // Device rows per band.
    static constexpr int kBandRows = 256;

    // Prints `images` (none of them null). endJob is reported on every path once startJob was.
    // A job that is cancelled or fails (a page that cannot be begun, an image that cannot be
    // reduced) stops there, and when it writes a PDF file it leaves no file behind.
    static Ending print(QPrinter& printer, const QList<Image>& images, PrintPlacement placement,
                        const Events& events);

    // The pixels to draw for a target of `size` device pixels: the image reduced to that size
    // when it is larger, in a format the printer paints (8 bits per sample). A null image when
    // cancelled through `spooling` while reducing; an error when the reduction failed.
    static Result<QImage> pixelsForTarget(const Image& image, QSize size,
                                          const std::function<bool()>& spooling);
};

}  // namespace quarzo
