#include "imaging/operations/geometry/PixelMoves.h"

#include "imaging/operations/geometry/GeometryImages.h"
#include "imaging/operations/geometry/PixelAccess.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cstring>

namespace quarzo::geometry {

namespace {

// Square tiles keep both the rows read and the rows written of a quarter turn in cache.
constexpr int kTile = 64;

class Mover {
  public:
    Mover(const QImage& from, QImage& to)
        : m_src(from.constBits()),
          m_srcStride(from.bytesPerLine()),
          m_dst(to.bits()),
          m_dstStride(to.bytesPerLine()),
          m_width(from.width()),
          m_height(from.height()),
          m_rowBytes(std::min(from.bytesPerLine(), to.bytesPerLine())) {}

    template <typename Pixels>
    void run(PixelMove move, int y0, int y1) const {
        switch (move) {
            case PixelMove::MirrorLeftRight:
                for (int y = y0; y < y1; ++y)
                    Pixels::reverseRow(srcRow(y), dstRow(y), m_width);
                break;
            case PixelMove::MirrorTopBottom:
                for (int y = y0; y < y1; ++y)
                    std::memcpy(dstRow(y), srcRow(m_height - 1 - y), std::size_t(m_rowBytes));
                break;
            case PixelMove::HalfTurn:
                for (int y = y0; y < y1; ++y)
                    Pixels::reverseRow(srcRow(m_height - 1 - y), dstRow(y), m_width);
                break;
            case PixelMove::QuarterTurn:
                // Row y of the result is column y of the source read bottom to top.
                turnRows<Pixels>(y0, y1, [this](int x, int y) {
                    return std::pair{y, m_height - 1 - x};
                });
                break;
            case PixelMove::ThreeQuarterTurn:
                // Row y of the result is column width-1-y of the source read top to bottom.
                turnRows<Pixels>(y0, y1, [this](int x, int y) {
                    return std::pair{m_width - 1 - y, x};
                });
                break;
        }
    }

    // Clears rows of the result before 1-bit pixels are set in them, so that the bits past the
    // last pixel of a row are 0 rather than whatever the buffer held.
    void clearRows(int y0, int y1) const {
        for (int y = y0; y < y1; ++y)
            std::memset(dstRow(y), 0, std::size_t(m_dstStride));
    }

  private:
    const uchar* srcRow(int y) const { return m_src + qsizetype(y) * m_srcStride; }
    uchar* dstRow(int y) const { return m_dst + qsizetype(y) * m_dstStride; }

    // Rows y0..y1 of a turned result (m_height pixels wide), tile by tile; `sourceOf` maps a
    // result pixel to its source pixel.
    template <typename Pixels, typename SourceOf>
    void turnRows(int y0, int y1, SourceOf sourceOf) const {
        const int resultWidth = m_height;
        for (int tx = 0; tx < resultWidth; tx += kTile) {
            const int tx1 = std::min(resultWidth, tx + kTile);
            for (int y = y0; y < y1; ++y) {
                uchar* d = dstRow(y);
                for (int x = tx; x < tx1; ++x) {
                    const auto [sx, sy] = sourceOf(x, y);
                    Pixels::put(d, x, Pixels::get(srcRow(sy), sx));
                }
            }
        }
    }

    const uchar* m_src;
    qsizetype m_srcStride;
    uchar* m_dst;
    qsizetype m_dstStride;
    int m_width;
    int m_height;
    qsizetype m_rowBytes;
};

bool swapsAxes(PixelMove move) {
    return move == PixelMove::QuarterTurn || move == PixelMove::ThreeQuarterTurn;
}

}  // namespace

Result<QImage> movePixels(const QImage& image, PixelMove move, ProgressReporter& progress,
                          const QString& source) {
    const bool swap = swapsAxes(move);
    const int width = swap ? image.height() : image.width();
    const int height = swap ? image.width() : image.height();
    Result<QImage> allocated = allocateResult(image, width, height, image.format(), source, swap);
    if (!allocated)
        return allocated;
    QImage result = std::move(allocated).value();
    const Mover mover(image, result);
    const int depth = image.depth();
    const bool done = forEachRowBand(
        height,
        [&](int y0, int y1) {
            if (depth == 1)
                mover.clearRows(y0, y1);
            withPixelAccess(depth, [&]<typename Pixels>() { mover.run<Pixels>(move, y0, y1); });
        },
        &progress);
    if (!done)
        return cancelled(source);
    return result;
}

}  // namespace quarzo::geometry
