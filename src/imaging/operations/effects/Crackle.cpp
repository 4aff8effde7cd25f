#include "imaging/operations/effects/EffectImages.h"
#include "imaging/operations/effects/EffectPixels.h"
#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>

namespace quarzo {

using namespace effect_pixels;

namespace {

constexpr quint32 kSeed = 0x43524B4C;  // fixed: the same cracks at every run
constexpr int kCellSizes[5] = {12, 20, 32, 48, 72};
constexpr double kCrackWidth = 1.2;  // pixels, between the two nearest cell centres

// The cells: one centre per square of the grid, placed by the hash inside its square. A pixel
// lies on a crack where its two nearest centres are about as near as each other.
class CrackPattern {
  public:
    explicit CrackPattern(int cellSize) : m_cell(cellSize) {}

    // 1 on a crack's centre line, fading to 0 at kCrackWidth from it.
    double crackAt(int x, int y) const {
        const int cx = floorDiv(x, m_cell);
        const int cy = floorDiv(y, m_cell);
        double nearest = 1e30;
        double second = 1e30;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const auto [px, py] = centre(cx + dx, cy + dy);
                const double d = std::hypot(px - (x + 0.5), py - (y + 0.5));
                if (d < nearest) {
                    second = nearest;
                    nearest = d;
                } else if (d < second) {
                    second = d;
                }
            }
        // Half the difference of the distances is about the distance to the cells' border.
        const double gap = (second - nearest) / 2;
        return gap >= kCrackWidth ? 0.0 : 1.0 - gap / kCrackWidth;
    }

  private:
    static int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

    std::pair<double, double> centre(int cx, int cy) const {
        const quint32 h = pixelHash(quint32(cx), quint32(cy), kSeed);
        const double jx = (h & 0xFFFF) / 65536.0;
        const double jy = (h >> 16) / 65536.0;
        return {(cx + 0.15 + 0.7 * jx) * m_cell, (cy + 0.15 + 0.7 * jy) * m_cell};
    }

    int m_cell;
};

}  // namespace

Result<Image> crackleImage(const Image& image, int depth, int mode, ProgressReporter& progress) {
    const QString source = QStringLiteral("Effects.Crackle");
    Result<Image> working = workingImage(image, source);
    if (!working)
        return working;
    const double strength = std::clamp(depth, 0, 100) / 100.0;
    if (strength == 0)
        return *working;
    const CrackPattern pattern(kCellSizes[std::clamp(mode, 0, 4)]);
    const QImage& pixels = working->pixels();
    const ChannelOrder order = channelOrder(pixels.format());
    Result<QImage> allocated = allocateLike(pixels, source);
    if (!allocated)
        return allocated.error();
    QImage result = std::move(allocated).value();
    uchar* bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const int width = pixels.width();

    const bool done = withSampleType(order, [&](auto sample) {
        using T = decltype(sample);
        return forEachRowBand(
            pixels.height(),
            [&](int first, int end) {
                for (int y = first; y < end; ++y) {
                    const T* in = reinterpret_cast<const T*>(pixels.constScanLine(y));
                    T* out = reinterpret_cast<T*>(bits + stride * y);
                    std::copy(in, in + qsizetype(width) * order.step, out);
                    for (int x = 0; x < width; ++x) {
                        const double crack = pattern.crackAt(x, y);
                        if (crack == 0)
                            continue;
                        const double keep = 1.0 - strength * crack;
                        T* p = out + qsizetype(x) * order.step;
                        for (int c = 0; c < order.colours; ++c) {
                            T& v = p[order.rgb[size_t(c)]];
                            v = T(std::lround(v * keep));
                        }
                    }
                }
            },
            &progress);
    });
    if (!done)
        return cancelled(source);
    return withPixels(*working, std::move(result));
}

}  // namespace quarzo
