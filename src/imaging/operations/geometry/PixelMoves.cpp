#include "imaging/operations/geometry/PixelMoves.h"

#include "imaging/operations/geometry/GeometryImages.h"
#include "imaging/operations/geometry/PixelAccess.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarzo::geometry {

namespace {

// Square tiles keep both the rows read and the rows written of a quarter turn in cache.
constexpr int kTile = 64;
// Quarter turns in register blocks read a band of 64 result rows as 256 bytes of each
// source row at most; wide tiles keep the rows written long.
constexpr int kBlockTile = 1024;

#if defined(__SSE2__)
// A square block of kSize rows of kSize pixels of `bytes` bytes, a row in the low end of each
// register, and its transposition: afterwards register j holds column j.
template <int bytes>
struct RegisterBlock;

template <>
struct RegisterBlock<4> {
    static constexpr int kSize = 4;
    static __m128i load(const uchar* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void store(uchar* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void transpose(__m128i (&r)[kSize]) {
        const __m128i a = _mm_unpacklo_epi32(r[0], r[1]);
        const __m128i b = _mm_unpacklo_epi32(r[2], r[3]);
        const __m128i c = _mm_unpackhi_epi32(r[0], r[1]);
        const __m128i d = _mm_unpackhi_epi32(r[2], r[3]);
        r[0] = _mm_unpacklo_epi64(a, b);
        r[1] = _mm_unpackhi_epi64(a, b);
        r[2] = _mm_unpacklo_epi64(c, d);
        r[3] = _mm_unpackhi_epi64(c, d);
    }
};

template <>
struct RegisterBlock<2> {
    static constexpr int kSize = 8;
    static __m128i load(const uchar* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void store(uchar* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void transpose(__m128i (&r)[8]) {
        __m128i a[8];
        __m128i b[8];
        for (int i = 0; i < 8; i += 2) {
            a[i] = _mm_unpacklo_epi16(r[i], r[i + 1]);
            a[i + 1] = _mm_unpackhi_epi16(r[i], r[i + 1]);
        }
        for (int i = 0; i < 8; i += 4) {
            b[i] = _mm_unpacklo_epi32(a[i], a[i + 2]);
            b[i + 1] = _mm_unpackhi_epi32(a[i], a[i + 2]);
            b[i + 2] = _mm_unpacklo_epi32(a[i + 1], a[i + 3]);
            b[i + 3] = _mm_unpackhi_epi32(a[i + 1], a[i + 3]);
        }
        for (int i = 0; i < 4; ++i) {
            r[2 * i] = _mm_unpacklo_epi64(b[i], b[i + 4]);
            r[2 * i + 1] = _mm_unpackhi_epi64(b[i], b[i + 4]);
        }
    }
};

template <>
struct RegisterBlock<1> {
    static constexpr int kSize = 4;
    static __m128i load(const uchar* p) {
        int v = 0;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    }
    static void store(uchar* p, __m128i v) {
        const int bytes = _mm_cvtsi128_si32(v);
        std::memcpy(p, &bytes, 4);
    }
    static void transpose(__m128i (&r)[kSize]) {
        const __m128i a = _mm_unpacklo_epi8(r[0], r[1]);
        const __m128i b = _mm_unpacklo_epi8(r[2], r[3]);
        const __m128i all = _mm_unpacklo_epi16(a, b);
        r[0] = all;
        r[1] = _mm_srli_si128(all, 4);
        r[2] = _mm_srli_si128(all, 8);
        r[3] = _mm_srli_si128(all, 12);
    }
};
#endif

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
                turnRows<Pixels>(
                    y0, y1,
                    [this](int x, int y) {
                        return std::pair{y, m_height - 1 - x};
                    },
                    true);
                break;
            case PixelMove::ThreeQuarterTurn:
                // Row y of the result is column width-1-y of the source read top to bottom.
                turnRows<Pixels>(
                    y0, y1,
                    [this](int x, int y) {
                        return std::pair{m_width - 1 - y, x};
                    },
                    false);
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
    void turnRows(int y0, int y1, SourceOf sourceOf, bool clockwise) const {
#if defined(__SSE2__)
        if constexpr (!std::is_same_v<Pixels, BitPixels> &&
                      !std::is_same_v<Pixels, WordPixels<quint64>>) {
            turnRowsInBlocks<Pixels>(y0, y1, sourceOf, clockwise);
            return;
        }
#endif
        turnArea<Pixels>(y0, y1, 0, m_height, sourceOf);
    }

    template <typename Pixels, typename SourceOf>
    void turnArea(int y0, int y1, int x0, int x1, SourceOf sourceOf) const {
        for (int tx = x0; tx < x1; tx += kTile) {
            const int tx1 = std::min(x1, tx + kTile);
            for (int y = y0; y < y1; ++y) {
                uchar* d = dstRow(y);
                for (int x = tx; x < tx1; ++x) {
                    const auto [sx, sy] = sourceOf(x, y);
                    Pixels::put(d, x, Pixels::get(srcRow(sy), sx));
                }
            }
        }
    }

#if defined(__SSE2__)
    // Pixels of 8, 16 or 32 bits in square blocks (four or eight pixels on a side): a block of
    // result rows and columns comes from as many source rows, transposed in registers.
    template <typename Pixels, typename SourceOf>
    void turnRowsInBlocks(int y0, int y1, SourceOf sourceOf, bool clockwise) const {
        constexpr int n = RegisterBlock<sizeof(Pixels::get(nullptr, 0))>::kSize;
        const int resultWidth = m_height;
        const int blockRows = y0 + (y1 - y0) / n * n;
        const int blockColumns = resultWidth / n * n;
        for (int tx = 0; tx < blockColumns; tx += kBlockTile) {
            const int tx1 = std::min(blockColumns, tx + kBlockTile);
            for (int y = y0; y < blockRows; y += n)
                for (int x = tx; x < tx1; x += n)
                    turnBlock<Pixels>(x, y, clockwise);
        }
        turnArea<Pixels>(y0, blockRows, blockColumns, resultWidth, sourceOf);
        turnArea<Pixels>(blockRows, y1, 0, resultWidth, sourceOf);
    }

    template <typename Pixels>
    void turnBlock(int x, int y, bool clockwise) const {
        constexpr qsizetype size = sizeof(Pixels::get(nullptr, 0));
        using Block = RegisterBlock<size>;
        constexpr int n = Block::kSize;
        __m128i r[n];
        if (clockwise) {
            // Result column x + i is source row height-1-x-i, read from column y on.
            for (int i = 0; i < n; ++i)
                r[i] = Block::load(srcRow(m_height - 1 - x - i) + y * size);
            Block::transpose(r);
            for (int j = 0; j < n; ++j)
                Block::store(dstRow(y + j) + x * size, r[j]);
        } else {
            // Result column x + i is source row x + i read right to left from column
            // width-1-y: the n pixels from width-n-y hold result rows y+n-1 down to y.
            for (int i = 0; i < n; ++i)
                r[i] = Block::load(srcRow(x + i) + (m_width - n - y) * size);
            Block::transpose(r);
            for (int e = 0; e < n; ++e)
                Block::store(dstRow(y + n - 1 - e) + x * size, r[e]);
        }
    }
#endif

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
