/*
 * Converts an Image between ImageTypes by dispatching on the target type to one of three QImage
 * paths. The first is a row-by-row direct conversion through RowConverter. The second is a 1-bit
 * threshold built on a grayscale RowConverter. The third is a palette conversion that builds an
 * exact colour table with ColourIndex and falls back to Qt's Format_Indexed8 conversion past 256
 * colours. Direct and mono conversions fill a preallocated image in bands through forEachRowBand,
 * which receives the progress reporter; a false return from it becomes the cancellation error. The
 * converted pixels replace those of a copy of the input Image, so its other attributes carry over.
 */
#include "imaging/TypeConversion.h"

#include "imaging/conversion/ColourIndex.h"
#include "imaging/conversion/RowConverter.h"
#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"
#include "imaging/RowBands.h"


#include <cstring>
#include <vector>

namespace quarzo {

namespace {

const QString kSource = QStringLiteral("ConvertType");

// True as soon as one palette entry or pixel has less than full alpha; formats not listed are
// reported opaque without reading their pixels.
bool mayBeTransparent(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_Indexed8:
            for (QRgb c : image.colorTable())
                if (qAlpha(c) != 255)
                    return true;
            return false;
        case QImage::Format_ARGB32:
            for (int y = 0; y < image.height(); ++y) {
                const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(p[x]) != 255)
                        return true;
            }
            return false;
        case QImage::Format_RGBA64:
            for (int y = 0; y < image.height(); ++y) {
                const auto* p = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if (p[x].alpha() != 65535)
                        return true;
            }
            return false;
        default:
            return false;
    }
}

Error cancelledError() {
    return imagingError(imaging_errors::kCancelled, QStringLiteral("Operation cancelled"), kSource);
}

// Converts into a direct (non-palette) storage format, row by row.
Result<QImage> convertDirect(const QImage& source, QImage::Format format,
                             ProgressReporter* progress) {
    // An allocation failure is returned as its own error before any row is converted.
    Result<QImage> allocated = allocateImage(source.width(), source.height(), format,
                                             imaging_errors::kInvalidValue, kSource);
    if (!allocated)
        return allocated.error();
    QImage target = std::move(allocated).value();
    const conversion::RowConverter converter(source, format);
    // Row pointers come from bits() once: scanLine() is not safe to call from several threads.
    uchar* const base = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    const bool done = forEachRowBand(
        source.height(),
        [&](int y0, int y1) {
            // The scratch buffer lives inside the band lambda, so bands running on different
            // threads never share the working space handed to convertRow.
            std::vector<QRgba64> scratch;
            for (int y = y0; y < y1; ++y)
                converter.convertRow(y, base + y * bytesPerLine, scratch);
        },
        progress);
    if (!done)
        return cancelledError();
    return target;
}

Result<QImage> convertToMono(const QImage& source, ProgressReporter* progress) {
    Result<QImage> allocated = allocateImage(source.width(), source.height(), QImage::Format_Mono,
                                             imaging_errors::kInvalidValue, kSource);
    if (!allocated)
        return allocated.error();
    QImage target = std::move(allocated).value();
    // Index 0 is black and index 1 white, so a set bit means white.
    target.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Luma of 50 % and above, rounded to 8 bits, is white.
    const conversion::RowConverter toGray(source, QImage::Format_Grayscale8);
    const int w = source.width();
    uchar* const base = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    const bool done = forEachRowBand(
        source.height(),
        [&](int y0, int y1) {
            std::vector<QRgba64> scratch;
            std::vector<uchar> gray(static_cast<std::size_t>(w));
            for (int y = y0; y < y1; ++y) {
                toGray.convertRow(y, gray.data(), scratch);
                uchar* d = base + y * bytesPerLine;
                // Bits are only ever ORed in, so the whole line, including padding past the last
                // pixel, is zeroed first.
                std::memset(d, 0, std::size_t(bytesPerLine));
                for (int x = 0; x < w; ++x)
                    if (gray[std::size_t(x)] >= 128)
                        d[x >> 3] |= uchar(0x80 >> (x & 7));
            }
        },
        progress);
    if (!done)
        return cancelledError();
    return target;
}

// Palette image from any image: exact when it has at most 256 colours.
Result<QImage> convertToPalette(const QImage& source, bool keepAlpha, ProgressReporter* progress) {
    const int w = source.width();
    const int h = source.height();
    // Palette sources keep their indices; Mono is widened to Indexed8, and without keepAlpha each
    // table entry is forced opaque.
    if (source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono) {
        QImage target = source.format() == QImage::Format_Indexed8
                            ? source.copy()
                            : source.convertToFormat(QImage::Format_Indexed8);
        if (!keepAlpha) {
            QList<QRgb> table = target.colorTable();
            for (QRgb& c : table)
                c |= 0xFF000000u;
            target.setColorTable(table);
        }
        return target;
    }
    // First pass: the distinct colours, stopping at 257.
    const conversion::RowConverter toArgb(source, QImage::Format_ARGB32);
    // readRow fills the shared row and scratch buffers, so it is called from this thread only, one
    // row at a time.
    std::vector<QRgba64> scratch;
    std::vector<QRgb> row(static_cast<std::size_t>(w));
    const auto readRow = [&](int y) {
        toArgb.convertRow(y, reinterpret_cast<uchar*>(row.data()), scratch);
    };
    conversion::ColourIndex indexOf;
    QList<QRgb> table;
    // The row loop stops once a 257th colour has been appended; the inner break only ends the
    // current row.
    for (int y = 0; y < h && table.size() <= 256; ++y) {
        readRow(y);
        for (int x = 0; x < w; ++x) {
            QRgb c = row[std::size_t(x)];
            if (!keepAlpha)
                c |= 0xFF000000u;
            // indexOrAdd hands a new colour the next index, equal to the current table size, so
            // table and indexOf grow in step and table[i] holds the colour with index i.
            if (indexOf.indexOrAdd(c) == table.size()) {
                table.append(c);
                if (table.size() > 256)
                    break;
            }
        }
    }
    // Half of the work is reported after the counting pass, and only when a reporter was given.
    if (progress && !progress->report(50))
        return cancelledError();
    // With too many colours, the image is first made 32-bit (opaque unless keepAlpha) and then
    // quantised by Qt; progress is not passed on, so this path cannot be cancelled.
    if (table.size() > 256) {
        Result<QImage> direct = convertDirect(
            source, keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, nullptr);
        if (!direct)
            return direct.error();
        return direct->convertToFormat(QImage::Format_Indexed8);
    }
    Result<QImage> allocated =
        allocateImage(w, h, QImage::Format_Indexed8, imaging_errors::kInvalidValue, kSource);
    if (!allocated)
        return allocated.error();
    QImage target = std::move(allocated).value();
    target.setColorTable(table);
    // The second pass reads each row again, since only one row is buffered. With keepAlpha applied
    // the same way as before, every colour met here was added in the first pass.
    for (int y = 0; y < h; ++y) {
        readRow(y);
        uchar* d = target.scanLine(y);
        // Neighbours often share a colour: the last one found is tried first.
        QRgb last = 0;
        // A start value of -1 forces a lookup for the first pixel, because last = 0 could equal a
        // real colour such as transparent black.
        int lastIndex = -1;
        for (int x = 0; x < w; ++x) {
            QRgb c = row[std::size_t(x)];
            if (!keepAlpha)
                c |= 0xFF000000u;
            if (lastIndex < 0 || c != last) {
                last = c;
                lastIndex = indexOf.indexOf(c);
            }
            // The table holds at most 256 colours here, so every index fits a byte.
            d[x] = uchar(lastIndex);
        }
    }
    return target;
}

}  // namespace

Result<Image> convertImageType(const Image& image, ImageType target, ProgressReporter* progress) {
    if (image.isNull())
        return imagingError(imaging_errors::kObjectNotSet, QStringLiteral("No image"), kSource);
    // Asking for the current type returns the Image itself, sharing its pixels.
    if (image.type() == target)
        return image;

    const QImage& source = image.pixels();
    Result<QImage> converted = QImage();
    switch (target) {
        case ImageType::Mono:
            converted = convertToMono(source, progress);
            break;
        case ImageType::Colormapped:
            converted = convertToPalette(source, false, progress);
            break;
        case ImageType::ColormappedAlpha:
            converted = convertToPalette(source, true, progress);
            break;
        case ImageType::Gray16Alpha:
            converted =
                convertDirect(source, storageFormat(target, mayBeTransparent(source)), progress);
            break;
        case ImageType::Gray8:
        case ImageType::Rgb24:
        case ImageType::Rgba32:
            converted = convertDirect(source, storageFormat(target), progress);
            break;
    }
    if (!converted)
        return converted.error();

    // The copy keeps name, origin and metadata; setPixels then replaces its pixels and type.
    Image result = image;
    result.setPixels(std::move(converted).value(), target);
    return result;
}

}  // namespace quarzo
