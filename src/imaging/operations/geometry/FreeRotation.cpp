#include "imaging/operations/geometry/FreeRotation.h"

#include "imaging/operations/geometry/GeometryImages.h"
#include "imaging/RowBands.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace quarzo::geometry {

namespace {

// Source coordinates step across a row in 32.32 fixed point: exact enough for any image side.
constexpr int kCoordinateBits = 32;

// The place in the source of the centre of each canvas pixel, one row at a time.
class InverseMapping {
  public:
    InverseMapping(QSize source, QSize canvas, double angle) {
        const double radians = angle * std::numbers::pi / 180.0;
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

  private:
    static qint64 toFixed(double v) { return qint64(std::llround(std::ldexp(v, kCoordinateBits))); }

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
        qint64 sx = 0;
        qint64 sy = 0;
        mapping.rowStart(y, sx, sy);
        const qint64 dx = mapping.stepX();
        const qint64 dy = mapping.stepY();
        for (int x = 0; x < width; ++x, sx += dx, sy += dy, out += channels) {
            const qint64 x0 = sx >> kCoordinateBits;
            const qint64 y0 = sy >> kCoordinateBits;
            const Sum fx = Sum((sx >> (kCoordinateBits - kFractionBits)) & (kOne - 1));
            const Sum fy = Sum((sy >> (kCoordinateBits - kFractionBits)) & (kOne - 1));
            if (quint64(x0) < quint64(m_width - 1) && quint64(y0) < quint64(m_height - 1)) {
                const Sample* p = pixel(int(x0), int(y0));
                const Sample* below = p + m_stride / qsizetype(sizeof(Sample));
                blend(p, p + channels, below, below + channels, fx, fy, out);
            } else if (x0 < -1 || x0 >= m_width || y0 < -1 || y0 >= m_height) {
                std::memcpy(out, m_background, sizeof(m_background));
            } else {
                const int ix = int(x0);
                const int iy = int(y0);
                blend(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy, out);
            }
        }
    }

  private:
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

    static void blend(const Sample* p00, const Sample* p01, const Sample* p10, const Sample* p11,
                      Sum fx, Sum fy, Sample* out) {
        const Sum gx = Sum(kOne) - fx;
        const Sum gy = Sum(kOne) - fy;
        for (int c = 0; c < channels; ++c) {
            const Sum top = p00[c] * gx + p01[c] * fx;
            const Sum bottom = p10[c] * gx + p11[c] * fx;
            out[c] = Sample((top * gy + bottom * fy + (Sum(1) << (2 * kFractionBits - 1))) >>
                            (2 * kFractionBits));
        }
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
