/*
 * Encodes an RGB32 or Grayscale8 QImage to JPEG with libjpeg and streams the compressed bytes into
 * a QIODevice. Encoder bundles three parts: the compressor, an error manager whose error_exit
 * longjmps back into compress(), and a destination manager. The destination manager writes its 256
 * KiB buffer to the device each time it fills, and once more at the end. encodeJpegDirect checks
 * the format, creates the Encoder with make_unique and runs compress. It reports failure if
 * libjpeg jumped out or any device write came up short.
 */
#include "imaging/formats/JpegEncoder.h"

#include "imaging/ImagingErrors.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace quarzo {

namespace {

// info->err points at base, which is the first member, so error_exit can cast that pointer back to
// the whole struct to reach jump.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Hands the compressed data to a device in blocks.
struct DeviceDestination {
    jpeg_destination_mgr base;
    QIODevice* device = nullptr;
    bool failed = false;
    // This 1 << 18 byte (256 KiB) staging area makes Encoder large, which is why encodeJpegDirect
    // allocates it with make_unique.
    JOCTET buffer[1 << 18];
};

void initDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<DeviceDestination*>(info->dest);
    d->base.next_output_byte = d->buffer;
    d->base.free_in_buffer = sizeof d->buffer;
}

// libjpeg calls this when the buffer is full. The whole buffer is written out, a short write only
// sets failed while compression carries on, and the buffer is reset for more output.
boolean emptyBuffer(j_compress_ptr info) {
    auto* d = reinterpret_cast<DeviceDestination*>(info->dest);
    if (d->device->write(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer) !=
        qint64(sizeof d->buffer))
        d->failed = true;
    initDestination(info);
    return TRUE;
}

void termDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<DeviceDestination*>(info->dest);
    // Only the filled part is written: the buffer size minus what is still free.
    const qint64 n = qint64(sizeof d->buffer - d->base.free_in_buffer);
    if (d->device->write(reinterpret_cast<const char*>(d->buffer), n) != n)
        d->failed = true;
}

struct Encoder {
    jpeg_compress_struct info;
    ErrorManager errors;
    DeviceDestination destination;

    explicit Encoder(QIODevice* device) {
        info.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = onError;
        jpeg_create_compress(&info);
        destination.device = device;
        destination.base.init_destination = initDestination;
        destination.base.empty_output_buffer = emptyBuffer;
        destination.base.term_destination = termDestination;
        info.dest = &destination.base;
    }
    ~Encoder() { jpeg_destroy_compress(&info); }
};

// No C++ objects in this frame: libjpeg may jump out of it.
bool compress(Encoder* e, const QImage* image, int quality) {
    // setjmp returns 0 on the first pass. A longjmp from onError returns here with 1, so any
    // libjpeg error makes compress return false.
    if (setjmp(e->errors.jump))
        return false;
    jpeg_compress_struct& info = e->info;
    info.image_width = JDIMENSION(image->width());
    info.image_height = JDIMENSION(image->height());
    const bool gray = image->format() == QImage::Format_Grayscale8;
    // On little-endian hosts, four components with JCS_EXT_BGRX match the memory layout of QImage
    // RGB32 (B, G, R, X). Rows are therefore passed without conversion, and the X byte is ignored.
    info.input_components = gray ? 1 : 4;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (image->dotsPerMeterX() > 0 && image->dotsPerMeterY() > 0) {
        info.density_unit = 1;
        // Dots per metre become dots per inch: 3780 dpm × 0.0254 = 96.01, which rounds to 96. The
        // result is clamped to 1..65535 to fit the 16-bit density field.
        info.X_density = UINT16(qBound(1, qRound(image->dotsPerMeterX() * 0.0254), 65535));
        info.Y_density = UINT16(qBound(1, qRound(image->dotsPerMeterY() * 0.0254), 65535));
    }
    jpeg_start_compress(&info, TRUE);
    JSAMPROW rows[16];
    while (info.next_scanline < info.image_height) {
        const JDIMENSION first = info.next_scanline;
        // At most 16 rows go in per call; a 40-row image is written in batches of 16, 16 and 8.
        const JDIMENSION count = std::min<JDIMENSION>(16, info.image_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(image->constScanLine(int(first + i)));
        jpeg_write_scanlines(&info, rows, count);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

std::optional<Status> encodeJpegDirect(const QImage& image, int quality, QIODevice& out) {
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_Grayscale8)
        return std::nullopt;
    auto encoder = std::make_unique<Encoder>(&out);
    if (!compress(encoder.get(), &image, quality) || encoder->destination.failed)
        return Status(imagingError(imaging_errors::kInvalidFormat,
                                   QStringLiteral("JPEG: cannot encode the image"),
                                   QStringLiteral("JPEG")));
    return Status::success();
}

}  // namespace quarzo
