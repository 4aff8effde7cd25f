#include "imaging/operations/geometry/FreeRotation.h"

#include "imaging/PixelMath.h"

#include "imaging/operations/geometry/GeometryImages.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarzo::geometry {

namespace {

// Source coordinates step across a row in 32.32 fixed point: exact enough for any image side.
constexpr int kCoordinateBits = 32;

// The place in the source of the centre of each canvas pixel, one row at a time.
class InverseMapping {
  public:
    InverseMapping(QSize source, QSize canvas, double angle) {
        const double radians = radiansOf(angle);
        m_cos = std::cos(radians);
        m_sin = std::sin(radians);
        m_sourceCentre = {source.width() / 2.0 - 0.5, source.height() / 2.0 - 0.5};
        m_canvasCentre = {canvas.width() / 2.0 - 0.5, canvas.height() / 2.0 - 0.5};
        m_stepX = toFixed(m_cos);
        m_stepY = toFixed(-m_sin);
    }

    // Source place of canvas pixel (0, y), then the step from one pixel to the next.
    void rowStart(int y, qint64& sx, qint64& sy) const {
        const double dx = -m_canvasCentre.first;
        const double dy = y - m_canvasCentre.second;
        sx = toFixed(m_cos * dx + m_sin * dy + m_sourceCentre.first);
        sy = toFixed(-m_sin * dx + m_cos * dy + m_sourceCentre.second);
    }
    qint64 stepX() const { return m_stepX; }
    qint64 stepY() const { return m_stepY; }

    // The canvas pixels [begin, end) of row y whose place lies in the source area
    // [left, right) x [top, bottom), widened by `margin` pixels on both sides (narrowed when
    // negative): a margin keeps the span on the safe side of the rounding of the places.
    std::pair<int, int> rowSpan(int y, double left, double top, double right, double bottom,
                                int margin, int canvasWidth) const {
        const double dx = -m_canvasCentre.first;
        const double dy = y - m_canvasCentre.second;
        double lo = -margin;
        double hi = canvasWidth + margin;
        narrow(m_cos * dx + m_sin * dy + m_sourceCentre.first, m_cos, left, right, lo, hi);
        narrow(-m_sin * dx + m_cos * dy + m_sourceCentre.second, -m_sin, top, bottom, lo, hi);
        if (hi < lo)
            return {0, 0};
        const int begin = std::clamp(int(std::floor(lo)) - margin, 0, canvasWidth);
        return {begin, std::clamp(int(std::ceil(hi)) + margin, begin, canvasWidth)};
    }

  private:
    static qint64 toFixed(double v) { return qint64(std::llround(std::ldexp(v, kCoordinateBits))); }

    // Narrows [lo, hi) to the x for which start + step * x lies in [min, max).
    static void narrow(double start, double step, double min, double max, double& lo, double& hi) {
        if (step == 0.0) {
            if (start < min || start >= max)
                hi = lo - 1;
            return;
        }
        double a = (min - start) / step;
        double b = (max - start) / step;
        if (a > b)
            std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    }

    double m_cos = 1.0;
    double m_sin = 0.0;
    std::pair<double, double> m_sourceCentre;
    std::pair<double, double> m_canvasCentre;
    qint64 m_stepX = 0;
    qint64 m_stepY = 0;
};

// Bilinear interpolation of `channels` samples of type Sample, with fractions of
// kFractionBits: 8 bits for 8-bit samples, 16 for 16-bit ones.
template <typename Sample, int channels>
class BilinearRotation {
  public:
    static constexpr int kFractionBits = sizeof(Sample) == 1 ? 8 : 16;
    static constexpr qint64 kOne = qint64(1) << kFractionBits;
    using Sum = std::conditional_t<sizeof(Sample) == 1, quint32, quint64>;

    BilinearRotation(const QImage& source, quint64 background)
        : m_base(source.constBits()),
          m_stride(source.bytesPerLine()),
          m_width(source.width()),
          m_height(source.height()) {
        std::memcpy(m_background, &background, sizeof(m_background));
    }

    void row(const InverseMapping& mapping, int y, Sample* out, int width) const {
        // Outside the outer span every place is a pixel or more beyond the source; inside the
        // inner span all four neighbours of every place are source pixels.
        const auto [begin, end] = mapping.rowSpan(y, -1, -1, m_width, m_height, 1, width);
        auto [innerBegin, innerEnd] =
            mapping.rowSpan(y, 0, 0, m_width - 1, m_height - 1, -1, width);
        innerBegin = std::clamp(innerBegin, begin, end);
        innerEnd = std::clamp(innerEnd, innerBegin, end);
        fillBackground(out, 0, begin);
        fillBackground(out, end, width);
        qint64 sx = 0;
        qint64 sy = 0;
        mapping.rowStart(y, sx, sy);
        const qint64 dx = mapping.stepX();
        const qint64 dy = mapping.stepY();
        sx += begin * dx;
        sy += begin * dy;
        out += qsizetype(begin) * channels;
        const auto edge = [&](int from, int to) {
            for (int x = from; x < to; ++x, sx += dx, sy += dy, out += channels)
                edgePixel(sx, sy, out);
        };
        edge(begin, innerBegin);
        for (int x = innerBegin; x < innerEnd; ++x, sx += dx, sy += dy, out += channels) {
            const Sample* p = pixel(int(sx >> kCoordinateBits), int(sy >> kCoordinateBits));
            const Sample* below = p + m_stride / qsizetype(sizeof(Sample));
#if defined(__SSE2__)
            if constexpr (sizeof(Sample) == 1 && channels == 4) {
                blendInside(p, below, fraction(sx), fraction(sy), out);
                continue;
            }
#endif
            blend(p, p + channels, below, below + channels, fraction(sx), fraction(sy), out);
        }
        edge(innerEnd, end);
    }

  private:
    static Sum fraction(qint64 place) {
        return Sum((place >> (kCoordinateBits - kFractionBits)) & (kOne - 1));
    }

    // A pixel near the source's edges: neighbours beyond them are background.
    void edgePixel(qint64 sx, qint64 sy, Sample* out) const {
        const qint64 x0 = sx >> kCoordinateBits;
        const qint64 y0 = sy >> kCoordinateBits;
        if (x0 < -1 || x0 >= m_width || y0 < -1 || y0 >= m_height) {
            std::memcpy(out, m_background, sizeof(m_background));
            return;
        }
        const int ix = int(x0);
        const int iy = int(y0);
        blend(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fraction(sx),
              fraction(sy), out);
    }

    const Sample* pixel(int x, int y) const {
        return reinterpret_cast<const Sample*>(m_base + qsizetype(y) * m_stride) +
               qsizetype(x) * channels;
    }
    // A source pixel, or the background beyond the edges.
    const Sample* at(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return m_background;
        return pixel(x, y);
    }

    void fillBackground(Sample* out, int from, int to) const {
        for (int x = from; x < to; ++x)
            std::memcpy(out + qsizetype(x) * channels, m_background, sizeof(m_background));
    }

    static void blend(const Sample* p00, const Sample* p01, const Sample* p10, const Sample* p11,
                      Sum fx, Sum fy, Sample* out) {
        if constexpr (sizeof(Sample) == 1 && channels == 4) {
            quint32 q00, q01, q10, q11;
            std::memcpy(&q00, p00, 4);
            std::memcpy(&q01, p01, 4);
            std::memcpy(&q10, p10, 4);
            std::memcpy(&q11, p11, 4);
            const quint32 q = blendPacked(blendPacked(q00, q01, fx), blendPacked(q10, q11, fx), fy);
            std::memcpy(out, &q, 4);
        } else {
            const Sum gx = Sum(kOne) - fx;
            const Sum gy = Sum(kOne) - fy;
            for (int c = 0; c < channels; ++c) {
                const Sum top = p00[c] * gx + p01[c] * fx;
                const Sum bottom = p10[c] * gx + p11[c] * fx;
                out[c] = Sample((top * gy + bottom * fy + (Sum(1) << (2 * kFractionBits - 1))) >>
                                (2 * kFractionBits));
            }
        }
    }

#if defined(__SSE2__)
    // The four neighbours of a place inside the source, two adjacent pixels above and two
    // below: rows blended first, each channel of a column weighing its upper and lower
    // sample in one multiply-add, then the two columns likewise.
    static void blendInside(const Sample* above, const Sample* below, Sum fx, Sum fy, Sample* out) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi32(128);
        const __m128i rows =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(above)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(below)));
        const __m128i vertical = _mm_set1_epi32(int((256 - fy) | (fy << 16)));
        const __m128i left = _mm_srli_epi32(
            _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(rows, zero), vertical), half), 8);
        const __m128i right = _mm_srli_epi32(
            _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(rows, zero), vertical), half), 8);
        const __m128i columns = _mm_or_si128(left, _mm_slli_epi32(right, 16));
        const __m128i horizontal = _mm_set1_epi32(int((256 - fx) | (fx << 16)));
        const __m128i sums =
            _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(columns, horizontal), half), 8);
        const __m128i words = _mm_packs_epi32(sums, sums);
        const int pixel = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(out, &pixel, 4);
    }
#endif

    // a + (b - a) * f / 256 on the four bytes of two pixels at once, two bytes at a time
    // in the 16-bit halves of a word (red and blue, then alpha and green).
    static quint32 blendPacked(quint32 a, quint32 b, quint32 f) {
        constexpr quint32 kMask = 0x00FF00FF;
        constexpr quint32 kHalf = 0x00800080;
        const quint32 g = 256 - f;
        const quint32 rb = (((a & kMask) * g + (b & kMask) * f + kHalf) >> 8) & kMask;
        const quint32 ag = ((((a >> 8) & kMask) * g + ((b >> 8) & kMask) * f + kHalf) >> 8) & kMask;
        return rb | (ag << 8);
    }

    const uchar* m_base;
    qsizetype m_stride;
    int m_width;
    int m_height;
    Sample m_background[channels];
};

template <typename Sample, int channels>
bool rotateRows(const QImage& source, QImage& result, const InverseMapping& mapping,
                quint64 background, ProgressReporter& progress) {
    const BilinearRotation<Sample, channels> rotation(source, background);
    uchar* base = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const int width = result.width();
    return forEachRowBand(
        result.height(),
        [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                rotation.row(mapping, y, reinterpret_cast<Sample*>(base + y * stride), width);
        },
        &progress);
}

}  // namespace

Result<QImage> rotateFreely(const QImage& source, double angle, QSize canvas, quint64 background,
                            ProgressReporter& progress, const QString& errorSource) {
    Result<QImage> allocated =
        allocateResult(source, canvas.width(), canvas.height(), source.format(), errorSource);
    if (!allocated)
        return allocated;
    QImage result = std::move(allocated).value();
    const InverseMapping mapping(source.size(), canvas, angle);
    bool done = false;
    switch (source.format()) {
        case QImage::Format_Grayscale8:
            done = rotateRows<quint8, 1>(source, result, mapping, background, progress);
            break;
        case QImage::Format_RGB32:
            done = rotateRows<quint8, 4>(source, result, mapping, background, progress);
            break;
        case QImage::Format_Grayscale16:
            done = rotateRows<quint16, 1>(source, result, mapping, background, progress);
            break;
        case QImage::Format_RGBA64:
            done = rotateRows<quint16, 4>(source, result, mapping, background, progress);
            break;
        default:
            Q_UNREACHABLE();
    }
    if (!done)
        return cancelled(errorSource);
    return result;
}

}  // namespace quarzo::geometry
