#include "imaging/operations/channels/HslRows.h"

#include "imaging/operations/channels/HslFloatKernel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quarzo::hsl_rows {

namespace {

constexpr int kChunk = 64;

// ---------------------------------------------------------------------------------------------
// The change in doubles, for whole rows. Every operation on doubles is the one of the
// colour-by-colour change, in the same order, so the bytes are identical; it is written
// without calls or branches so that the compiler vectorises it. floor() and lround() are done
// by adding and removing a large constant, which needs the hue turn well inside 2^51.

// Every comparison is made before any selection, so none is conditional and the compiler can
// turn the selections into blends.
inline double clampUnit(double v) {
    const bool below = v < 0.0, above = 1.0 < v;
    return below ? 0.0 : (above ? 1.0 : v);
}

inline double hueChannelSelect(double p, double q, double t) {
    const bool negative = t < 0;
    const double raised = t + 1;
    t = negative ? raised : t;
    const bool beyond = t > 1;
    const double lowered = t - 1;
    t = beyond ? lowered : t;
    const double rising = p + (q - p) * 6 * t;
    const double falling = p + (q - p) * (2.0 / 3 - t) * 6;
    const bool first = t < 1.0 / 6, second = t < 0.5, third = t < 2.0 / 3;
    return first ? rising : (second ? q : (third ? falling : p));
}

// Adding and removing 1.5 * 2^52 rounds a double of magnitude below 2^51 to the nearest integer
// (ties to even) in plain arithmetic the vectoriser handles.
constexpr double kRoundingMagic = 6755399441055744.0;

// std::lround() of a value of magnitude below 2^51, as a double.
inline double roundHalfAway(double v) {
    const double nearest = (v + kRoundingMagic) - kRoundingMagic;
    const double rest = v - nearest;
    const bool up = (rest == 0.5) & (v > 0), down = (rest == -0.5) & (v < 0);
    const double upper = nearest + 1, lower = nearest - 1;
    return up ? upper : (down ? lower : nearest);
}

// std::floor() of a value of magnitude below 2^51.
inline double floorSmall(double v) {
    const double nearest = (v + kRoundingMagic) - kRoundingMagic;
    const bool above = nearest > v;
    const double lower = nearest - 1;
    return above ? lower : nearest;
}

// One chunk of pixels whose channels are already doubles 0..1; the results are 0..255 doubles.
template <bool percent>
[[gnu::always_inline]] inline void exactChunk(const double* __restrict red,
                                              const double* __restrict green,
                                              const double* __restrict blue,
                                              double* __restrict outRed,
                                              double* __restrict outGreen,
                                              double* __restrict outBlue, int count,
                                              const Parameters& k) {
    const double hueShift = k.hue;
    const double sAdd = k.saturationAdd, sScale = k.saturationScale;
    const double lAdd = k.luminanceAdd, lScale = k.luminanceScale;
    for (int x = 0; x < count; ++x) {
        const double r = red[x], g = green[x], b = blue[x];
        const bool greenOverRed = r < g;
        const double highRG = greenOverRed ? g : r, lowRG = greenOverRed ? r : g;
        const bool blueOver = highRG < b, blueUnder = b < lowRG;
        const double high = blueOver ? b : highRG;
        const double low = blueUnder ? b : lowRG;
        double l = (high + low) / 2;
        const bool achromatic = high == low;
        const double d = high - low;
        const bool upperHalf = l > 0.5;
        const double fromWhite = 2 - high - low, fromBlack = high + low;
        const double denominator = upperHalf ? fromWhite : fromBlack;
        // Both divisions run for every pixel (a gray's give NaN and are not used): that keeps
        // the loop free of branches.
        const double chroma = d / denominator;
        double s = achromatic ? 0.0 : chroma;
        const bool redHigh = high == r, greenHigh = high == g;
        const double gb = g - b, br = b - r, rg = r - g;
        const double numerator = redHigh ? gb : (greenHigh ? br : rg);
        const bool wraps = g < b;
        const double sector = redHigh ? (wraps ? 6.0 : 0.0) : (greenHigh ? 2.0 : 4.0);
        const double hue = (numerator / d + sector) / 6;
        double h = achromatic ? 0.0 : hue;
        h = h + hueShift;
        h -= floorSmall(h);
        const double scaledS = s * sScale, shiftedS = s + sAdd;
        const double movedS = clampUnit(percent ? scaledS : shiftedS);
        s = achromatic ? s : movedS;
        const double scaledL = l * lScale, shiftedL = l + lAdd;
        l = clampUnit(percent ? scaledL : shiftedL);
        const bool darkHalf = l < 0.5;
        const double darkQ = l * (1 + s), lightQ = l + s - l * s;
        const double q = darkHalf ? darkQ : lightQ;
        const double p = 2 * l - q;
        const bool gray = s == 0;
        const double hueR = hueChannelSelect(p, q, h + 1.0 / 3);
        const double hueG = hueChannelSelect(p, q, h);
        const double hueB = hueChannelSelect(p, q, h - 1.0 / 3);
        outRed[x] = roundHalfAway((gray ? l : hueR) * 255);
        outGreen[x] = roundHalfAway((gray ? l : hueG) * 255);
        outBlue[x] = roundHalfAway((gray ? l : hueB) * 255);
    }
}

[[gnu::always_inline]] inline void exactRowKernel(const QRgb* in, QRgb* out, int width,
                                                  const Parameters& k) {
    alignas(32) double red[kChunk], green[kChunk], blue[kChunk];
    alignas(32) double outRed[kChunk], outGreen[kChunk], outBlue[kChunk];
    for (int start = 0; start < width; start += kChunk) {
        const int count = std::min(kChunk, width - start);
        const QRgb* from = in + start;
        for (int x = 0; x < count; ++x) {
            red[x] = double(int((from[x] >> 16) & 0xFF)) / 255.0;
            green[x] = double(int((from[x] >> 8) & 0xFF)) / 255.0;
            blue[x] = double(int(from[x] & 0xFF)) / 255.0;
        }
        if (k.percent)
            exactChunk<true>(red, green, blue, outRed, outGreen, outBlue, count, k);
        else
            exactChunk<false>(red, green, blue, outRed, outGreen, outBlue, count, k);
        QRgb* to = out + start;
        for (int x = 0; x < count; ++x)
            to[x] = (from[x] & 0xFF000000u) | ((quint32(int(outRed[x])) & 0xFF) << 16) |
                    ((quint32(int(outGreen[x])) & 0xFF) << 8) | (quint32(int(outBlue[x])) & 0xFF);
    }
}

void exactRowPlain(const QRgb* in, QRgb* out, int width, const Parameters& k) {
    exactRowKernel(in, out, width, k);
}

#if defined(__x86_64__) && defined(__GNUC__)
// AVX2 without FMA: contracted multiply-adds would round differently.
[[gnu::target("avx2")]] void exactRowAvx2(const QRgb* in, QRgb* out, int width,
                                          const Parameters& k) {
    exactRowKernel(in, out, width, k);
}
#endif

using ExactRow = void (*)(const QRgb*, QRgb*, int, const Parameters&);

ExactRow exactRowFunction() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2"))
        return exactRowAvx2;
#endif
    return exactRowPlain;
}

// The float pass runs over longer stretches than the double one: fewer calls. The pixels it
// leaves unsure are gathered, up to a batch, for one call of the double change, whose vector
// loop then has whole vectors to work on.
constexpr int kFloatChunk = 1024;
constexpr int kDoubtBatch = 2048;
static_assert(kFloatChunk % kUnsureGroup == 0);

// Pixels the float pass could not settle, waiting for the double change.
class DoubtBatch {
  public:
    DoubtBatch(const QRgb* in, QRgb* out, const Parameters& k, ExactRow exact)
        : m_in(in), m_out(out), m_k(k), m_exact(exact) {}

    // Adds the pixels at `start` + positions[0..count) (at most a chunk's worth).
    void add(int start, const int* positions, int count) {
        if (m_count + count > kDoubtBatch)
            flush();
        for (int i = 0; i < count; ++i) {
            m_positions[size_t(m_count + i)] = start + positions[i];
            m_colours[size_t(m_count + i)] = m_in[start + positions[i]];
        }
        m_count += count;
    }

    void flush() {
        if (m_count == 0)
            return;
        m_exact(m_colours.data(), m_results.data(), m_count, m_k);
        for (int i = 0; i < m_count; ++i)
            m_out[m_positions[size_t(i)]] = m_results[size_t(i)];
        m_count = 0;
    }

  private:
    const QRgb* m_in;
    QRgb* m_out;
    const Parameters& m_k;
    ExactRow m_exact;
    int m_count = 0;
    std::array<QRgb, kDoubtBatch> m_colours, m_results;
    std::array<int, kDoubtBatch> m_positions;
};

// The change in floats; the pixels it leaves unsure are changed again in doubles.
void floatRows(const QRgb* in, QRgb* out, int width, const Parameters& k, ExactRow exact) {
    const FloatParameters f = floatParameters(k);
    std::array<quint32, kFloatChunk> unsure;
    std::array<int, kFloatChunk> positions;
    DoubtBatch doubts(in, out, k, exact);
    for (int start = 0; start < width; start += kFloatChunk) {
        const int count = std::min(kFloatChunk, width - start);
        if (!floatChunk(in + start, out + start, count, f, unsure.data()))
            continue;
        const int whole = (count + kUnsureGroup - 1) / kUnsureGroup * kUnsureGroup;
        std::fill(unsure.begin() + count, unsure.begin() + whole, 0u);
        doubts.add(start, positions.data(), unsurePositions(unsure.data(), count, positions.data()));
    }
    doubts.flush();
}

}  // namespace

bool suits(const Parameters& parameters) {
    return std::abs(parameters.hue) < 1e6;
}

void rows(const QRgb* in, QRgb* out, int width, const Parameters& parameters) {
    static const ExactRow exact = exactRowFunction();
    if (floatSuits(parameters))
        floatRows(in, out, width, parameters, exact);
    else
        exact(in, out, width, parameters);
}

}  // namespace quarzo::hsl_rows
