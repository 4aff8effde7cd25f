#include "imaging/formats/PngDecoder.h"

#include "imaging/formats/CodecSupport.h"
#include "imaging/formats/ReadProgress.h"

#include <spng.h>

#include <memory>
#include <utility>
#include <vector>

namespace quarzo {

namespace {

const QString kPng = QStringLiteral("PNG");

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

Error pngError(int code) {
    return codec::invalid(kPng, QString::fromLatin1(spng_strerror(code)));
}

}  // namespace

std::optional<Result<QImage>> decodePngDirect(QByteArrayView data, ReadProgress* progress) {
    std::unique_ptr<spng_ctx, ContextDeleter> ctx(spng_ctx_new(0));
    if (!ctx)
        return std::nullopt;
    spng_set_png_buffer(ctx.get(), data.data(), std::size_t(data.size()));
    spng_set_image_limits(ctx.get(), kMaxImageSide, kMaxImageSide);
    spng_set_chunk_limits(ctx.get(), 1 << 24, 1 << 26);
    spng_ihdr header{};
    if (int ret = spng_get_ihdr(ctx.get(), &header))
        return Result<QImage>(pngError(ret));
    spng_trns trns{};
    const bool colourKey = spng_get_trns(ctx.get(), &trns) == 0;
    if (header.interlace_method != 0 || colourKey)
        return std::nullopt;

    QImage::Format format;
    int decodeFormat;
    if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR && header.bit_depth == 8) {
        format = QImage::Format_RGB32;
        decodeFormat = SPNG_FMT_RGBA8;
    } else if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA && header.bit_depth == 8) {
        format = QImage::Format_ARGB32;
        decodeFormat = SPNG_FMT_RGBA8;
    } else if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE && header.bit_depth == 8) {
        format = QImage::Format_Grayscale8;
        decodeFormat = SPNG_FMT_G8;
    } else if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE && header.bit_depth == 16) {
        format = QImage::Format_Grayscale16;
        decodeFormat = SPNG_FMT_PNG;  // host byte order
    } else {
        return std::nullopt;
    }
    Result<QImage> allocated = codec::allocate(kPng, header.width, header.height, format);
    if (!allocated)
        return allocated;
    QImage image = std::move(allocated).value();
    if (progress)
        progress->expect(image.sizeInBytes());

    if (int ret = spng_decode_image(ctx.get(), nullptr, 0, decodeFormat, SPNG_DECODE_PROGRESSIVE))
        return Result<QImage>(pngError(ret));
    const std::size_t rowBytes =
        std::size_t(image.width()) * std::size_t(QImage::toPixelFormat(format).bitsPerPixel() / 8);
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    qint64 taken = 0;
    for (quint32 y = 0; y < header.height; ++y) {
        uchar* row = bits + qsizetype(y) * bytesPerLine;
        const int ret = spng_decode_row(ctx.get(), row, rowBytes);
        if (ret != 0 && !(ret == SPNG_EOI && y + 1 == header.height))
            return Result<QImage>(pngError(ret));
        if (decodeFormat == SPNG_FMT_RGBA8) {
            // RGBA bytes to QImage's B, G, R, A order.
            for (int x = 0; x < image.width(); ++x)
                std::swap(row[4 * x], row[4 * x + 2]);
        }
        // The file is taken about in proportion to the rows.
        if (progress && y % 64 == 63) {
            const qint64 now = data.size() * qint64(y + 1) / header.height;
            if (!progress->consume(now - taken))
                return Result<QImage>(ReadProgress::cancelledError());
            taken = now;
        }
    }

    spng_phys phys{};
    if (spng_get_phys(ctx.get(), &phys) == 0 && phys.unit_specifier == 1) {
        image.setDotsPerMeterX(int(std::min<quint32>(phys.ppu_x, 1u << 30)));
        image.setDotsPerMeterY(int(std::min<quint32>(phys.ppu_y, 1u << 30)));
    }
    quint32 texts = 0;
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
