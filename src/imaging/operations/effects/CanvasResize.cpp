/*
 * Places the image on a new canvas of the requested size at an offset and fills the uncovered
 * pixels with a fill colour. The canvas keeps the working pixel format and resolution. Offsets may
 * be negative or run past the canvas: the covered range of columns and rows is clamped, so any
 * part of the image outside the canvas is cropped. Each row is filled on the left, copied in the
 * middle with memcpy, and filled on the right, with rows spread over forEachRowBand.
 */
#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"
#include "imaging/operations/effects/EffectImages.h"
#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cstring>

namespace quarzo {

using namespace effect_pixels;

namespace {

// The fill colour as one raw pixel of the working format.
template <typename T>
void fillPixel(const Color& fill, const ChannelOrder& order, T* pixel) {
    // colourSamples gives the fill colour's samples in the value range of this format.
    const std::array<quint32, 4> samples = colourSamples(fill, order);
    // Single-channel formats take only the first sample.
    if (order.step == 1) {
        pixel[0] = T(samples[0]);
        return;
    }
    for (int c = 0; c < 3; ++c)
        pixel[order.rgb[size_t(c)]] = T(samples[size_t(c)]);
    // RGB32's fourth byte stays 255; images with alpha take the colour's.
    pixel[3] = order.alpha < 0 ? T(order.maxValue()) : T(samples[3]);
}

}  // namespace

Result<Image> canvasResizeImage(const Image& image, int width, int height, const Color& fill,
                                int offsetX, int offsetY, ProgressReporter& progress) {
    const QString source = QStringLiteral("Effects.CanvasResize");
    // The requested size is checked before any conversion or allocation.
    if (Status s = checkResultSize(width, height, source); !s)
        return s.error();
    Result<Image> working = workingImage(image, source);
    if (!working)
        return working;
    const QImage& pixels = working->pixels();
    const ChannelOrder order = channelOrder(pixels.format());
    Result<QImage> allocated =
        allocateImage(width, height, pixels.format(), imaging_errors::kInvalidValue, source);
    if (!allocated)
        return allocated.error();
    QImage canvas = std::move(allocated).value();
    canvas.setDotsPerMeterX(pixels.dotsPerMeterX());
    canvas.setDotsPerMeterY(pixels.dotsPerMeterY());

    // The columns and rows of the canvas that the image covers, in 64 bits against overflow.
    const qint64 left = std::clamp<qint64>(offsetX, 0, width);
    // With a canvas 100 wide and an image 60 wide, offsetX -20 gives left 0 and right 40, while
    // offsetX 120 gives left 100 and right 100, an empty span.
    const qint64 right = std::clamp<qint64>(qint64(offsetX) + pixels.width(), left, width);
    const qint64 top = std::clamp<qint64>(offsetY, 0, height);
    const qint64 bottom = std::clamp<qint64>(qint64(offsetY) + pixels.height(), top, height);
    // Copies and fills work in whole bytes per pixel of the working format.
    const int bytesPerPixel = pixels.depth() / 8;
    uchar* bits = canvas.bits();
    const qsizetype stride = canvas.bytesPerLine();

    const bool done = withSampleType(order, [&](auto sample) {
        using T = decltype(sample);
        T pixel[4] = {};
        fillPixel<T>(fill, order, pixel);
        const auto fillSpan = [&](uchar* row, qint64 from, qint64 to) {
            T* out = reinterpret_cast<T*>(row) + from * order.step;
            // Single-byte, single-channel pixels can be filled with memset.
            if (order.step == 1 && sizeof(T) == 1) {
                std::memset(out, pixel[0], size_t(to - from));
                return;
            }
            // Every other format copies the prepared pixel once per column.
            for (qint64 x = from; x < to; ++x, out += order.step)
                std::memcpy(out, pixel, size_t(bytesPerPixel));
        };
        return forEachRowBand(
            height,
            [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    uchar* row = bits + stride * y;
                    // Rows outside the image, or an empty column span, are filled from edge to
                    // edge.
                    if (y < top || y >= bottom || left == right) {
                        fillSpan(row, 0, width);
                        continue;
                    }
                    fillSpan(row, 0, left);
                    // The source column is left - offsetX: with offsetX -20, canvas column 0 takes
                    // source column 20.
                    std::memcpy(
                        row + left * bytesPerPixel,
                        pixels.constScanLine(int(y - offsetY)) + (left - offsetX) * bytesPerPixel,
                        size_t((right - left) * bytesPerPixel));
                    fillSpan(row, right, width);
                }
            },
            &progress);
    });
    if (!done)
        return cancelled(source);
    return withPixels(*working, std::move(canvas));
}

}  // namespace quarzo
