#pragma once

#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/ToneMaps.h"
#include "imaging/operations/filters/VectorClones.h"
#include "imaging/TypeConversion.h"

#include <QList>
#include <QRgb>

namespace quarzo {

// Runs a row function `mapRow(const QRgb* in, QRgb* out, qsizetype count)` (which must keep
// the alpha byte) over every row of an RGB or RGBA image, or over the palette of a palette
// image (indices kept). A gray image is first converted to RGB (RGBA when it has alpha):
// callers only pass gray images when the result is meant to have colour.
template <typename MapRow>
Result<Image> mapColourRows(const Image& image, const MapRow& mapRow, ProgressReporter& progress,
                            const QString& source) {
    using namespace filter_pixels;
    switch (image.type()) {
        case ImageType::Mono:
        case ImageType::Colormapped:
        case ImageType::ColormappedAlpha: {
            const QList<QRgb> palette = image.pixels().colorTable();
            QList<QRgb> mapped(palette.size());
            mapRow(palette.constData(), mapped.data(), palette.size());
            QImage target = image.pixels().copy();
            if (target.isNull())
                return outOfMemoryError(source);
            target.setColorTable(mapped);
            return withPixels(image, std::move(target), image.type());
        }
        case ImageType::Gray8:
        case ImageType::Gray16Alpha: {
            Result<Image> colour =
                convertImageType(image, image.hasAlpha() ? ImageType::Rgba32 : ImageType::Rgb24);
            if (!colour)
                return colour.error();
            return mapColourRows(*colour, mapRow, progress, source);
        }
        case ImageType::Rgb24:
        case ImageType::Rgba32:
            break;
    }
    const qsizetype width = image.width();
    return mapRows(
        image, createLike(image.pixels()), image.type(),
        [&mapRow, width](const uchar* from, uchar* to) {
            mapRow(reinterpret_cast<const QRgb*>(from), reinterpret_cast<QRgb*>(to), width);
        },
        progress, source);
}

}  // namespace quarzo
