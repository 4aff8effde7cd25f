/*
 * Draws a blurred shadow of the image's outline behind it, moved by an offset, and can enlarge the
 * canvas to hold the whole shadow. A blur level of 0..255 maps to a Gaussian sigma of 0..8, and
 * the blur reaches ceil(3 sigma) pixels past the outline. The image first gains an alpha channel:
 * RGBA64 for the Gray16Alpha type and RGBA for every other type. The shadow's opacity over the
 * canvas is then built in one of two ways. An opaque image uses two blurred 1-D steps; any other
 * image uses the blurred alpha plane. Finally each canvas pixel lays the image over its shadow.
 * The result takes the alpha-bearing image's type.
 */
#include "imaging/ImageLimits.h"
#include "imaging/ImagingErrors.h"
#include "imaging/operations/effects/EffectImages.h"
#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/operations/effects/GaussianPlane.h"
#include "imaging/PixelMath.h"
#include "imaging/RowBands.h"
#include "imaging/TypeConversion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarzo {

using namespace effect_pixels;

namespace {

// Used when no colour is given; its alpha field sets the shadow's opacity.
const Color kDefaultShadow{0, 0, 0, 128, -1};
// The sigma reached at blur level 255.
constexpr double kMaxSigma = 8.0;

// The image with an alpha channel, as the shadow needs one: 16-bit gray keeps its depth
// (RGBA64 with red = green = blue), every other type becomes RGBA.
Result<Image> withAlphaChannel(const Image& image, const QString& source) {
    // An image of this type that is already RGBA64 is returned as it is; otherwise it is converted
    // and keeps its type.
    if (image.type() == ImageType::Gray16Alpha) {
        if (image.pixels().format() == QImage::Format_RGBA64)
            return image;
        Image converted = image;
        converted.setPixels(image.pixels().convertToFormat(QImage::Format_RGBA64),
                            ImageType::Gray16Alpha);
        // convertToFormat returns a null image when it fails, which is reported as out of memory.
        if (converted.pixels().isNull())
            return imagingError(imaging_errors::kOutOfMemory, QStringLiteral("Out of memory"),
                                source);
        return converted;
    }
    Result<Image> converted = convertImageType(image, ImageType::Rgba32);
    if (!converted)
        return imagingError(converted.error().number, converted.error().description, source);
    return converted;
}

// The image's coverage (0..1) at canvas pixel (x, y) when it is placed at (left, top).
template <typename T>
float coverage(const QImage& pixels, const ChannelOrder& order, int x, int y) {
    const T* row = reinterpret_cast<const T*>(pixels.constScanLine(y));
    // The alpha sample divided by the format's maximum gives coverage from 0 to 1.
    return row[qsizetype(x) * order.step + order.alpha] / float(order.maxValue());
}

}  // namespace

Result<Image> dropShadowImage(const Image& image, int offsetX, int offsetY,
                              const std::optional<Color>& colour, double blurLevel, bool enlarge,
                              ProgressReporter& progress) {
    const QString source = QStringLiteral("Effects.DropShadow");
    if (std::isnan(blurLevel))
        return invalidValue(QStringLiteral("Invalid blur level"), source);
    // A blur level of 127.5 gives sigma 4, and the margin is then 12.
    const double sigma = std::clamp(blurLevel, 0.0, 255.0) / 255.0 * kMaxSigma;
    const int margin = int(std::ceil(3 * sigma));
    const qint64 width = image.width();
    const qint64 height = image.height();
    // The canvas holds the image at (left, top) and, when enlarged, the whole blurred shadow.
    qint64 x0 = 0, y0 = 0, x1 = width, y1 = height;
    if (enlarge) {
        // With a 100x50 image, offset (10, -5) and margin 3, the bounds are x0 0, y0 -8, x1 113
        // and y1 53. The canvas is then 113x61, with the image at left 0 and top 8.
        x0 = std::min<qint64>(0, qint64(offsetX) - margin);
        y0 = std::min<qint64>(0, qint64(offsetY) - margin);
        x1 = std::max<qint64>(width, qint64(offsetX) + width + margin);
        y1 = std::max<qint64>(height, qint64(offsetY) + height + margin);
    }
    const qint64 canvasWidth = x1 - x0;
    const qint64 canvasHeight = y1 - y0;
    // The canvas size is checked before any conversion or plane allocation.
    if (Status s = checkResultSize(canvasWidth, canvasHeight, source); !s)
        return s.error();
    const int left = int(-x0);
    const int top = int(-y0);

    Result<Image> working = workingImage(image, source);
    if (!working)
        return working;
    // This is read before the conversion, because afterwards every image has an alpha channel.
    const bool hadAlpha = working->hasAlpha();
    Result<Image> withAlpha = withAlphaChannel(*working, source);
    if (!withAlpha)
        return withAlpha;
    const QImage& pixels = withAlpha->pixels();
    const ChannelOrder order = channelOrder(pixels.format());
    const Color shadowColour = colour.value_or(kDefaultShadow);
    const std::array<quint32, 4> shadow = colourSamples(shadowColour, order);
    const float shadowOpacity = shadowColour.alpha / 255.0f;
    const int cw = int(canvasWidth);
    const int ch = int(canvasHeight);
    // The shadow's place: the image's outline moved by the offset.
    const int sx = left + offsetX;
    const int sy = top + offsetY;

    // The shadow's opacity over the canvas. An opaque image's outline is its rectangle, whose
    // blur is the product of two blurred steps; otherwise the alpha plane is blurred.
    std::vector<float> columns, rows, plane;
    const auto inRange = [](qint64 v, qint64 from, qint64 to) { return v >= from && v < to; };
    // A Gaussian blur of a rectangle is the product of its blurred column and row steps, so no
    // full plane is needed.
    if (!hadAlpha) {
        columns.assign(size_t(cw), 0.0f);
        rows.assign(size_t(ch), 0.0f);
        // Columns the moved outline covers get 1, and the rest stay 0.
        for (qint64 x = std::max<qint64>(0, sx); x < std::min<qint64>(cw, qint64(sx) + width); ++x)
            columns[size_t(x)] = 1.0f;
        for (qint64 y = std::max<qint64>(0, sy); y < std::min<qint64>(ch, qint64(sy) + height); ++y)
            rows[size_t(y)] = 1.0f;
        gaussianBlurLine(columns, sigma);
        gaussianBlurLine(rows, sigma);
    } else {
        // The plane of a canvas enlarged for a far shadow can be large: an allocation that
        // fails is reported, not an exception that ends the program.
        Result<std::vector<float>> allocated = allocatePlane(qint64(cw) * ch, source);
        if (!allocated)
            return allocated.error();
        plane = std::move(allocated).value();
        // This pass is given no progress reporter, and its lambda simply returns true.
        withSampleType(order, [&](auto sample) {
            using T = decltype(sample);
            forEachRowBand(ch, [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    if (!inRange(qint64(y) - sy, 0, height))
                        continue;
                    // Columns are clipped to the canvas, and x - sx is the column within the
                    // image.
                    for (int x = std::max(0, sx); x < std::min<qint64>(cw, sx + width); ++x)
                        plane[size_t(y) * cw + size_t(x)] =
                            coverage<T>(pixels, order, x - sx, y - sy);
                }
            });
            return true;
        });
        // The plane is blurred in place before compositing reads it.
        gaussianBlurPlane(plane, cw, ch, sigma);
    }

    Result<QImage> allocated =
        allocateImage(cw, ch, pixels.format(), imaging_errors::kInvalidValue, source);
    if (!allocated)
        return allocated.error();
    QImage canvas = std::move(allocated).value();
    canvas.setDotsPerMeterX(pixels.dotsPerMeterX());
    canvas.setDotsPerMeterY(pixels.dotsPerMeterY());
    uchar* bits = canvas.bits();
    const qsizetype stride = canvas.bytesPerLine();

    const bool done = withSampleType(order, [&](auto sample) {
        using T = decltype(sample);
        const float maxValue = float(order.maxValue());
        return forEachRowBand(
            ch,
            [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    T* out = reinterpret_cast<T*>(bits + stride * y);
                    // Only rows between top and top + height hold image pixels.
                    const bool imageRow = inRange(qint64(y) - top, 0, height);
                    const T* in = imageRow
                                      ? reinterpret_cast<const T*>(pixels.constScanLine(y - top))
                                      : nullptr;
                    const auto shadowAt = [&](int x) {
                        // An empty plane means the opaque path, where the opacity is the column
                        // value times the row value.
                        return shadowOpacity * (plane.empty() ? columns[size_t(x)] * rows[size_t(y)]
                                                              : plane[size_t(y) * cw + size_t(x)]);
                    };
                    // Shadow alone: its colour at its opacity.
                    const auto shadowOnly = [&](int from, int to) {
                        for (int x = from; x < to; ++x) {
                            T* q = out + qsizetype(x) * 4;
                            for (int c = 0; c < 3; ++c)
                                q[order.rgb[size_t(c)]] = T(shadow[size_t(c)]);
                            // Colour samples carry the shadow colour unscaled, and only alpha
                            // holds the shadow's opacity.
                            q[order.alpha] = T(std::lround(shadowAt(x) * maxValue));
                        }
                    };
                    if (!imageRow) {
                        shadowOnly(0, cw);
                        continue;
                    }
                    // The image's columns end at the canvas edge.
                    const int imageEnd = int(std::min<qint64>(cw, left + width));
                    shadowOnly(0, left);
                    shadowOnly(imageEnd, cw);
                    for (int x = left; x < imageEnd; ++x) {
                        const T* p = in + qsizetype(x - left) * 4;
                        T* q = out + qsizetype(x) * 4;
                        // A fully opaque pixel hides the shadow, so it is copied as it is.
                        if (p[order.alpha] == T(order.maxValue())) {
                            std::copy(p, p + 4, q);  // opaque: the shadow is hidden
                            continue;
                        }
                        // The image over its shadow.
                        const float a = p[order.alpha] / maxValue;
                        const float sh = shadowAt(x);
                        // This is "over" for alpha: with a = 0.5 and sh = 0.4, outA = 0.5 + 0.4 x
                        // 0.5 = 0.7.
                        const float outA = a + sh * (1 - a);
                        for (int c = 0; c < 3; ++c) {
                            const int at = order.rgb[size_t(c)];
                            // The colours are weighted by their contributions and divided by outA:
                            // (p x 0.5 + s x 0.2) / 0.7 in the example above.
                            const float value =
                                outA > 0
                                    ? (float(p[at]) * a + float(shadow[size_t(c)]) * sh * (1 - a)) /
                                          outA
                                    : 0.0f;
                            // The value is rounded, then clamped to the format's range.
                            q[at] = T(std::clamp(std::lround(value), 0l, long(order.maxValue())));
                        }
                        q[order.alpha] = T(std::lround(outA * maxValue));
                    }
                }
            },
            &progress);
    });
    // A false result from the row bands means the run was cancelled.
    if (!done)
        return cancelled(source);
    return withPixels(*withAlpha, std::move(canvas));
}

}  // namespace quarzo
