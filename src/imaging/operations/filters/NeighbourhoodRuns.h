#pragma once

#include "imaging/operations/filters/FilterPixels.h"
#include "imaging/operations/filters/SampleRows.h"
#include "imaging/RowBands.h"
#include "imaging/TypeConversion.h"

namespace quarzo {

// Runs `band(rows, first, end)` over the rows of the image in the sample type of its storage.
// `band` is a generic callable, instantiated for 8-bit and 16-bit samples.
template <typename Band>
Result<Image> runOnSamples(const Image& image, const Band& band, ProgressReporter& progress,
                           const QString& source) {
    using namespace filter_pixels;
    Image working = image;
    const ImageType type = neighbourhoodType(image);
    if (type != image.type()) {
        Result<Image> converted = convertImageType(image, type);
        if (!converted)
            return converted.error();
        working = std::move(converted).value();
    }
    const QImage& pixels = working.pixels();
    QImage target = createLike(pixels);
    if (target.isNull())
        return outOfMemoryError(source);
    const SampleLayout layout = sampleLayout(pixels.format());
    const bool done = forEachRowBand(
        pixels.height(),
        [&](int first, int end) {
            if (layout.wordSamples)
                band(SampleRows<quint16>(pixels, target, layout), first, end);
            else
                band(SampleRows<quint8>(pixels, target, layout), first, end);
        },
        &progress);
    if (!done)
        return cancelledError(source);
    return withPixels(working, std::move(target), type);
}

}  // namespace quarzo
