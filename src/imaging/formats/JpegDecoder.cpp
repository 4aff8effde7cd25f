/*
 * Decodes grayscale, YCbCr and RGB JPEG through libjpeg straight into a QImage from
 * codec::allocate. Other colour spaces give no result, so the caller falls back to another reader.
 * libjpeg's fatal errors become a longjmp back to the setjmp in readHeader or in decodeRows, and
 * its end-of-data warning is recorded as truncation. Progress is told the image's byte size, then
 * fed the input consumed every 256 rows, and a cancel stops the decode.
 */
#include "imaging/formats/JpegDecoder.h"

#include "imaging/formats/CodecSupport.h"
#include "imaging/formats/ReadProgress.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

namespace quarzo {

namespace {

const QString kJpeg = QStringLiteral("JPEG");

// base must stay the first member: libjpeg keeps a pointer to it, and the handlers cast that
// pointer back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool truncated = false;
    char message[JMSG_LENGTH_MAX] = {};
};

// Replaces libjpeg's default error_exit, which ends the program. The message is formatted before
// the jump leaves libjpeg.
void onError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are mostly harmless (extraneous bytes); a premature end of data is not.
void onMessage(j_common_ptr info, int level) {
    // Level -1 is a warning. Trace messages and all other warnings are ignored.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(info->err)->truncated = true;
}

struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager errors;

    Decoder() {
        // err must be set before jpeg_create_decompress, which already reports through it.
        info.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = onError;
        errors.base.emit_message = onMessage;
        jpeg_create_decompress(&info);
    }
    ~Decoder() { jpeg_destroy_decompress(&info); }
};

// The two phases run in functions of their own whose frames hold no C++ objects, so that
// a jump out of libjpeg skips no destructor.
bool readHeader(Decoder* d, const unsigned char* data, unsigned long size) {
    // setjmp returns nonzero when onError jumps back here, which makes this call return false.
    if (setjmp(d->errors.jump))
        return false;
    jpeg_mem_src(&d->info, data, size);
    jpeg_read_header(&d->info, TRUE);
    return true;
}

// Stops early, leaving `*cancelled` set, when `progress` reports a cancel.
bool decodeRows(Decoder* d, const unsigned char* data, unsigned char* bits, qsizetype bytesPerLine,
                ReadProgress* progress, qint64* taken, bool* cancelled) {
    if (setjmp(d->errors.jump))
        return false;
    jpeg_start_decompress(&d->info);
    // Up to 16 rows per call, each pointing into the image at the image's bytesPerLine stride.
    JSAMPROW rows[16];
    while (d->info.output_scanline < d->info.output_height) {
        const JDIMENSION first = d->info.output_scanline;
        const JDIMENSION count =
            std::min<JDIMENSION>(16, d->info.output_height - d->info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + qsizetype(first + i) * bytesPerLine;
        jpeg_read_scanlines(&d->info, rows, count);
        // Checked after each batch, because libjpeg fills the rows after the end of the data
        // without raising an error.
        if (d->errors.truncated)
            return false;
        // jpeg_read_scanlines may return fewer rows than asked: report on each 256 rows crossed.
        if (progress && first / 256 != d->info.output_scanline / 256) {
            // What the source has handed to the decoder so far.
            const qint64 now = d->info.src->next_input_byte - data;
            // For example, first 250 and a scanline of 266 after the call cross a multiple of 256
            // and report; only the bytes consumed since the last report are passed.
            if (!progress->consume(now - *taken)) {
                *cancelled = true;
                return false;
            }
            *taken = now;
        }
    }
    jpeg_finish_decompress(&d->info);
    // jpeg_finish_decompress can also raise the end-of-data warning, so truncation is checked
    // again here.
    return !d->errors.truncated;
}

}  // namespace

std::optional<Result<QImage>> decodeJpegDirect(QByteArrayView data, ReadProgress* progress) {
    auto decoder = std::make_unique<Decoder>();
    if (!readHeader(decoder.get(), reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<unsigned long>(data.size())))
        return Result<QImage>(codec::invalid(kJpeg, QString::fromLatin1(decoder->errors.message)));
    jpeg_decompress_struct& info = decoder->info;
    QImage::Format format;
    if (info.jpeg_color_space == JCS_GRAYSCALE) {
        info.out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
    } else if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB) {
        // BGRX matches Format_RGB32's byte order in memory on little-endian machines.
        info.out_color_space = JCS_EXT_BGRX;
        format = QImage::Format_RGB32;
    } else {
        // Other colour spaces, such as CMYK, are left to another reader.
        return std::nullopt;
    }
    Result<QImage> allocated = codec::allocate(kJpeg, info.image_width, info.image_height, format);
    if (!allocated)
        return allocated;
    QImage image = std::move(allocated).value();
    if (progress)
        progress->expect(image.sizeInBytes());
    bool cancelled = false;
    qint64 taken = 0;
    if (!decodeRows(decoder.get(), reinterpret_cast<const unsigned char*>(data.data()),
                    image.bits(), image.bytesPerLine(), progress, &taken, &cancelled)) {
        if (cancelled)
            return Result<QImage>(ReadProgress::cancelledError());
        if (decoder->errors.truncated)
            return Result<QImage>(codec::truncated(kJpeg));
        return Result<QImage>(codec::invalid(kJpeg, QString::fromLatin1(decoder->errors.message)));
    }
    if (info.density_unit == 1 && info.X_density > 0) {  // dots per inch
        // 72 dpi gives 72 / 0.0254 ≈ 2834.6, rounded to 2835 dots per metre.
        image.setDotsPerMeterX(qRound(info.X_density / 0.0254));
        image.setDotsPerMeterY(qRound(info.Y_density / 0.0254));
    } else if (info.density_unit == 2 && info.X_density > 0) {  // dots per centimetre
        image.setDotsPerMeterX(info.X_density * 100);
        image.setDotsPerMeterY(info.Y_density * 100);
    }
    return Result<QImage>(std::move(image));
}

}  // namespace quarzo
