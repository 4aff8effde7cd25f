/*
 * Writes RGB32, ARGB32, Grayscale8 and Grayscale16 QImages as PNG through libpng on little-endian
 * hosts, streaming the output to a QIODevice. encodePngFast collects pointers to the image's scan
 * lines, creates the libpng structures and calls writeRows. writeRows sets the write callback,
 * fast compression and pixel transforms inside a setjmp frame. A libpng error or a short device
 * write gives an invalid-format status; other formats or hosts give nothing.
 */
#include "imaging/formats/PngEncoder.h"

#include "imaging/ImagingErrors.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <vector>

namespace quarzo {

namespace {

void writeData(png_structp png, png_bytep data, png_size_t length) {
    // A short write raises png_error, which longjmps back into writeRows and makes it return
    // false.
    auto* out = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (out->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
        png_error(png, "write failed");
}

// Does nothing, so libpng's flush calls leave the device alone.
void flushNothing(png_structp) {}

// The frame holds no C++ objects, so libpng's jump out on error skips no destructor.
bool writeRows(png_structp png, png_infop info, QIODevice* out, const QImage* image,
               png_bytepp rows) {
    // A libpng error returns here with a nonzero value, and the function reports false.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, writeData, flushNothing);
    // Compression level 1 with the Z_RLE strategy and the Sub filter on every row trades file size
    // for speed.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    switch (image->format()) {
        case QImage::Format_ARGB32:
            colourType = PNG_COLOR_TYPE_RGB_ALPHA;
            break;
        case QImage::Format_Grayscale8:
            colourType = PNG_COLOR_TYPE_GRAY;
            break;
        case QImage::Format_Grayscale16:
            colourType = PNG_COLOR_TYPE_GRAY;
            depth = 16;
            break;
        default:
            break;
    }
    png_set_IHDR(png, info, png_uint_32(image->width()), png_uint_32(image->height()), depth,
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (image->dotsPerMeterX() > 0 && image->dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image->dotsPerMeterX()),
                     png_uint_32(image->dotsPerMeterY()), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    if (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32) {
        // QImage keeps 0xAARRGGBB words: B, G, R, A in memory on little-endian machines.
        png_set_bgr(png);
        if (image->format() == QImage::Format_RGB32)
            png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    // PNG stores 16-bit samples big-endian, so QImage's host-order words are byte-swapped.
    if (depth == 16 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        png_set_swap(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::optional<Status> encodePngFast(const QImage& image, QIODevice& out) {
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN ||
        (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
         image.format() != QImage::Format_Grayscale8 &&
         image.format() != QImage::Format_Grayscale16))
        return std::nullopt;
    // The row pointers are built here, outside writeRows, whose frame must hold no C++ objects.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(image.constScanLine(y));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // If either libpng structure cannot be created, out of memory is reported.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return Status(imagingError(imaging_errors::kOutOfMemory, QStringLiteral("Out of memory"),
                                   QStringLiteral("PNG")));
    }
    const bool written = writeRows(png, info, &out, &image, rows.data());
    // The libpng structures are freed whether or not writing succeeded.
    png_destroy_write_struct(&png, &info);
    if (!written)
        return Status(imagingError(imaging_errors::kInvalidFormat,
                                   QStringLiteral("PNG: cannot encode the image"),
                                   QStringLiteral("PNG")));
    return Status::success();
}

}  // namespace quarzo
