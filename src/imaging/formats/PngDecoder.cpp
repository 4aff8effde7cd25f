/*
 * Decodes the PNG layouts it supports with libspng directly into a QImage and returns nothing for
 * the rest. It reads the header, picks a QImage format, allocates the image, then decodes one row
 * at a time. Colour bytes are reordered through a scratch row, and progress is reported every 64
 * rows. Resolution and text chunks are copied at the end. libspng failures become invalid-format
 * errors carrying libspng's message.
 */
#include "imaging/formats/PngDecoder.h"

#include "imaging/conversion/ByteOrderKernels.h"
#include "imaging/formats/CodecSupport.h"
#include "imaging/formats/ReadProgress.h"

#include <spng.h>

#include <memory>
#include <utility>
#include <vector>

namespace quarzo {

namespace {

const QString kPng = QStringLiteral("PNG");

// Lets unique_ptr free the spng context on every return path.
struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

Error pngError(int code) {
    return codec::invalid(kPng, QString::fromLatin1(spng_strerror(code)));
}

}  // namespace

std::optional<Result<QImage>> decodePngDirect(QByteArrayView data, ReadProgress* progress) {
    // If the context cannot be created, the function also returns nothing rather than an error.
    std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(0));
    if (!ctx)
        return std::nullopt;
    spng_set_png_buffer(ctx.get(), data.data(), std::size_t(data.size()));
    // Width and height are capped at kMaxImageSide, and the chunk limits are set to 1 << 24 and 1
    // << 26 bytes.
    spng_set_image_limits(ctx.get(), kMaxImageSide, kMaxImageSide);
    spng_set_chunk_limits(ctx.get(), 1 << 24, 1 << 26);
    spng_ihdr header{};
    if (int ret = spng_get_ihdr(ctx.get(), &header))
        return Result<QImage>(pngError(ret));
    spng_trns trns{};
    // spng_get_trns returns 0 only when a tRNS chunk exists. Such files, like interlaced ones, get
    // no result here.
    const bool colourKey = spng_get_trns(ctx.get(), &trns) == 0;
    if (header.interlace_method != 0 || colourKey)
        return std::nullopt;

    // Colour rows are decoded as they lie in the file (red first) into a row of scratch and
    // put into QImage's byte order on the way into the image; other rows go straight in.
    using RowKernel = void (*)(const uchar*, uchar*, qsizetype);
    QImage::Format format;
    RowKernel toImageOrder = nullptr;
    std::size_t fileBytesPerPixel = 0;
    // Only 8-bit RGB, 8-bit RGBA and 8- or 16-bit gray are handled. The colour types also need a
    // reordering kernel and a scratch row of 3 or 4 bytes per pixel.
    if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR && header.bit_depth == 8) {
        format = QImage::Format_RGB32;
        toImageOrder = conversion::rgbBytesToRgb32;
        fileBytesPerPixel = 3;
    } else if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA && header.bit_depth == 8) {
        format = QImage::Format_ARGB32;
        toImageOrder = conversion::rgbaBytesToArgb32;
        fileBytesPerPixel = 4;
    } else if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE &&
               (header.bit_depth == 8 || header.bit_depth == 16)) {
        format = header.bit_depth == 8 ? QImage::Format_Grayscale8 : QImage::Format_Grayscale16;
    } else {
        return std::nullopt;
    }
    Result<QImage> allocated = codec::allocate(kPng, header.width, header.height, format);
    if (!allocated)
        return allocated;
    QImage image = std::move(allocated).value();
    if (progress)
        progress->expect(image.sizeInBytes());

    // SPNG_FMT_PNG: the file's own layout, 16-bit samples in host byte order.
    if (int ret = spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE))
        return Result<QImage>(pngError(ret));
    // Gray rows are decoded straight into the image at width × 1 or 2 bytes; 1000 pixels of 16-bit
    // gray give 2000 bytes. This can be less than bytesPerLine, which includes padding.
    const std::size_t imageRowBytes =
        std::size_t(image.width()) * std::size_t(QImage::toPixelFormat(format).bitsPerPixel() / 8);
    std::vector<uchar> fileRow(std::size_t(image.width()) * fileBytesPerPixel);
    const std::size_t rowBytes = toImageOrder ? fileRow.size() : imageRowBytes;
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    qint64 taken = 0;
    for (quint32 y = 0; y < header.height; ++y) {
        uchar* row = bits + qsizetype(y) * bytesPerLine;
        // Colour rows land in fileRow first and are then converted into the image row.
        const int ret = spng_decode_row(ctx.get(), toImageOrder ? fileRow.data() : row, rowBytes);
        // SPNG_EOI is accepted only on the last row, where it marks the end of the image.
        if (ret != 0 && !(ret == SPNG_EOI && y + 1 == header.height))
            return Result<QImage>(pngError(ret));
        if (toImageOrder)
            toImageOrder(fileRow.data(), row, image.width());
        // The file is taken about in proportion to the rows.
        if (progress && y % 64 == 63) {
            // Progress is the share of the input that matches the rows done: with 10000 bytes and
            // 256 rows, row 63 gives 10000 * 64 / 256 = 2500. Only the difference from the
            // previous report is consumed.
            const qint64 now = data.size() * qint64(y + 1) / header.height;
            if (!progress->consume(now - taken))
                return Result<QImage>(ReadProgress::cancelledError());
            taken = now;
        }
    }

    spng_phys phys{};
    // Unit 1 means metres. Values are capped at 2^30 so they fit in an int.
    if (spng_get_phys(ctx.get(), &phys) == 0 && phys.unit_specifier == 1) {
        image.setDotsPerMeterX(int(std::min<quint32>(phys.ppu_x, 1u << 30)));
        image.setDotsPerMeterY(int(std::min<quint32>(phys.ppu_y, 1u << 30)));
    }
    quint32 texts = 0;
    // Text is read in two passes: first the count, then the entries. Counts of 4096 or more are
    // skipped, and keywords are read up to 80 bytes.
    if (spng_get_text(ctx.get(), nullptr, &texts) == 0 && texts > 0 && texts < 4096) {
        std::vector<spng_text> entries(texts);
        if (spng_get_text(ctx.get(), entries.data(), &texts) == 0)
            for (const spng_text& t : entries)
                image.setText(QString::fromLatin1(t.keyword, qstrnlen(t.keyword, 80)),
                              QString::fromUtf8(t.text, qsizetype(t.length)));
    }
    return Result<QImage>(std::move(image));
}

}  // namespace quarzo
