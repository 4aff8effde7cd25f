#pragma once

#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/ToneMaps.h"
#include "imaging/operations/filters/VectorClones.h"
#include "imaging/TypeConversion.h"

#include <QList>
#include <QRgb>

namespace quarzo {

// Runs a colour function `map(QRgb) -> QRgb` (which must keep the alpha byte) over every pixel
// of an RGB or RGBA image, or over the palette of a palette image (indices kept). A gray image
// is first converted to RGB (RGBA when it has alpha): callers only pass gray images when the
// result is meant to have colour. `map` is inlined into the row loop.
template <typename Map>
Result<Image> mapColourPixels(const Image& image, const Map& map, ProgressReporter& progress,
                              const QString& source) {
    using namespace filter_pixels;
    switch (image.type()) {
        case ImageType::Mono:
        case ImageType::Colormapped:
        case ImageType::ColormappedAlpha: {
            QList<QRgb> palette = image.pixels().colorTable();
            for (QRgb& entry : palette)
                entry = map(entry);
            QImage target = image.pixels().copy();
            if (target.isNull())
                return outOfMemoryError(source);
            target.setColorTable(palette);
            return withPixels(image, std::move(target), image.type());
        }
        case ImageType::Gray8:
        case ImageType::Gray16Alpha: {
            Result<Image> colour =
                convertImageType(image, image.hasAlpha() ? ImageType::Rgba32 : ImageType::Rgb24);
            if (!colour)
                return colour.error();
            return mapColourPixels(*colour, map, progress, source);
        }
        case ImageType::Rgb24:
        case ImageType::Rgba32:
            break;
    }
    const qsizetype width = image.width();
    return mapRows(
        image, createLike(image.pixels()), image.type(),
        [&map, width](const uchar* from, uchar* to) {
            const auto* in = reinterpret_cast<const QRgb*>(from);
            auto* out = reinterpret_cast<QRgb*>(to);
            for (qsizetype x = 0; x < width; ++x)
                out[x] = map(in[x]);
        },
        progress, source);
}

}  // namespace quarzo
