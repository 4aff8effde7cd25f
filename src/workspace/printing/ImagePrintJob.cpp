#include "workspace/printing/ImagePrintJob.h"

#include "imaging/conversion/DisplayRange.h"
#include "imaging/ImageType.h"
#include "imaging/ImagingErrors.h"
#include "imaging/operations/geometry/Resample.h"
#include "imaging/operations/geometry/ResampleKernels.h"
#include "imaging/Progress.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace quarzo {

namespace {

// 8 bits per sample, as the print engines take them: 16-bit gray through the image's display
// range (the paper shows what the screen shows), the 64-bit formats converted, the rest drawn
// as they are.
QImage paintable(const QImage& pixels, DisplayRange range) {
    switch (pixels.format()) {
        case QImage::Format_Grayscale16:
            return display::shownGray(pixels, range);
        case QImage::Format_RGBA64:
            return display::shown(pixels, range);
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64_Premultiplied:
            return pixels.convertToFormat(pixels.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                   : QImage::Format_RGB32);
        default:
            return pixels;
    }
}

// Radiographs and other gray pictures go onto the page as they are: a PDF would otherwise
// hold them JPEG-compressed, with its blocks and ringing on fine structures.
bool printedLosslessly(const Image& image) {
    return image.type() == ImageType::Gray8 || image.type() == ImageType::Gray16Alpha;
}

// Draws `pixels` into `target` in bands of source rows, with a spooling step before each band.
// Each band reaches one source row into the next, so no seam shows between bands however
// the target rows fall. False when cancelled.
bool drawInBands(QPainter& painter, const QImage& pixels, const QRectF& target,
                 const std::function<bool()>& spooling) {
    const double rowHeight = target.height() / pixels.height();
    const int bandRows = std::max(1, int(ImagePrintJob::kBandRows / std::max(rowHeight, 1e-9)));
    for (int y = 0; y < pixels.height(); y += bandRows) {
        if (spooling())
            return false;
        const int rows = std::min(bandRows + 1, pixels.height() - y);
        const QRectF source(0, y, pixels.width(), rows);
        const QRectF band(target.left(), target.top() + y * rowHeight, target.width(),
                          rows * rowHeight);
        painter.drawImage(band, pixels, source);
    }
    return true;
}

}  // namespace

Result<QImage> ImagePrintJob::pixelsForTarget(const Image& image, QSize size,
                                              const std::function<bool()>& spooling) {
    // The range of the whole image, also when a reduction of it goes onto the page.
    const DisplayRange range = display::rangeOf(image.pixels());
    if (size.width() >= image.width() && size.height() >= image.height())
        return paintable(image.pixels(), range);
    // Area averaging: every source pixel counts once, in one pass per axis.
    ProgressReporter progress(
        [&spooling](int, const QString&, bool& cancel) {
            if (spooling())
                cancel = true;
        },
        QString());
    Result<Image> reduced = resizeImage(image, std::min(size.width(), image.width()),
                                        std::min(size.height(), image.height()),
                                        geometry::resize_methods::kAreaAverage, progress);
    if (!reduced) {
        if (reduced.error().number == imaging_errors::kCancelled)
            return QImage();
        return reduced.error();
    }
    return paintable(reduced->pixels(), range);
}

ImagePrintJob::Ending ImagePrintJob::print(QPrinter& printer, const QList<Image>& images,
                                           PrintPlacement placement, const Events& events) {
    QPainter painter;
    if (!painter.begin(&printer))
        return {Outcome::NotStarted, {}};
    if (events.startJob)
        events.startJob();
    const QSizeF deviceDpi(printer.logicalDpiX(), printer.logicalDpiY());
    const QSizeF area = printer.pageRect(QPrinter::DevicePixel).size();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    Ending ending;
    for (int page = 0; page < images.size() && ending.outcome == Outcome::Printed; ++page) {
        if (events.spooling()) {
            ending.outcome = Outcome::Cancelled;
            break;
        }
        if (page > 0 && !printer.newPage()) {
            ending = {Outcome::Failed,
                      QStringLiteral("La pagina %1 non può essere iniziata.").arg(page + 1)};
            break;
        }
        const Image& image = images[page];
        painter.setRenderHint(QPainter::LosslessImageRendering, printedLosslessly(image));
        const QRectF target = printlayout::placeOnPage(
            printlayout::naturalSize(image.pixels(), deviceDpi), area, placement);
        if (events.placed)
            events.placed(page, target);
        const Result<QImage> pixels = pixelsForTarget(
            image, QSize(int(target.width()), int(target.height())), events.spooling);
        if (!pixels)
            ending = {Outcome::Failed,
                      QStringLiteral("L'immagine della pagina %1 non può essere ridotta per la "
                                     "stampa: %2")
                          .arg(page + 1)
                          .arg(pixels.error().description)};
        else if (pixels->isNull() || !drawInBands(painter, *pixels, target, events.spooling))
            ending.outcome = Outcome::Cancelled;
    }
    const bool stopped = ending.outcome != Outcome::Printed;
    if (stopped)
        printer.abort();
    painter.end();
    if (stopped && printer.outputFormat() == QPrinter::PdfFormat)
        QFile::remove(printer.outputFileName());
    if (events.endJob)
        events.endJob();
    return ending;
}

}  // namespace quarzo
