#pragma once

#include "imaging/conversion/ConversionKernels.h"
#include "imaging/conversion/GenericRows.h"

#include <QImage>
#include <QRgba64>

#include <array>
#include <vector>

namespace quarzo::conversion {

// Converts rows of an image in any storage format into a direct format (Grayscale8,
// Grayscale16, RGBA64 as gray with alpha, RGB32, ARGB32), picking the fastest way that gives
// the generic path's bytes: a direct row kernel, a lookup of the palette entries converted
// once, or the generic path itself. Several threads may convert rows at once.
class RowConverter {
  public:
    enum class Route {
        Fastest,
        Generic,  // always the generic path, the reference of the others
    };

    RowConverter(const QImage& source, QImage::Format target, Route route = Route::Fastest);

    // Converts source row y into `out`. `scratch` belongs to the calling thread.
    void convertRow(int y, uchar* out, std::vector<QRgba64>& scratch) const;

  private:
    enum class Way { Kernel, PaletteLookup, Generic };

    void buildPaletteLookup();
    template <typename Pixel>
    void lookUpRow(const uchar* source, uchar* out) const;

    const QImage& m_source;
    const QImage::Format m_target;
    const GenericRowReader m_reader;
    Way m_way = Way::Generic;
    RowKernel m_kernel = nullptr;
    // Target pixels of the palette entries, 1 to 8 bytes each.
    alignas(8) std::array<uchar, 256 * 8> m_lookup{};
};

}  // namespace quarzo::conversion
