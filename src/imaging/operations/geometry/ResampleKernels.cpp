#include "imaging/operations/geometry/ResampleKernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarzo::geometry {

namespace {

using std::numbers::pi;

double sinc(double x) {
    if (x == 0.0)
        return 1.0;
    const double a = pi * x;
    return std::sin(a) / a;
}

// Cubic of the Mitchell-Netravali family with parameters B and C (support 2): B = 0 gives the
// interpolating Keys cubics with a = -C; B = 1, C = 0 the cubic B-spline.
double bcCubic(double x, double b, double c) {
    x = std::abs(x);
    if (x < 1.0)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) /
               6;
    if (x < 2.0)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
                (8 * b + 24 * c)) /
               6;
    return 0.0;
}

double box(double x) {
    return std::abs(x) <= 0.5 ? 1.0 : 0.0;
}

double tent(double x) {
    x = std::abs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

double hermite(double x) {
    x = std::abs(x);
    return x < 1.0 ? (2 * x - 3) * x * x + 1 : 0.0;
}

double bell(double x) {
    x = std::abs(x);
    if (x < 0.5)
        return 0.75 - x * x;
    if (x < 1.5)
        return 0.5 * (x - 1.5) * (x - 1.5);
    return 0.0;
}

// Gaussian of standard deviation 1/2, cut at 3 deviations.
double gaussian(double x) {
    return std::abs(x) < 1.5 ? std::exp(-2.0 * x * x) : 0.0;
}

// Sinc with three lobes, windowed by the central lobe of a wider sinc.
double lanczos3(double x) {
    return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// Sinc with three lobes under a raised-cosine window.
double hamming(double x) {
    return std::abs(x) < 3.0 ? sinc(x) * (0.54 + 0.46 * std::cos(pi * x / 3.0)) : 0.0;
}
double hanning(double x) {
    return std::abs(x) < 3.0 ? sinc(x) * (0.5 + 0.5 * std::cos(pi * x / 3.0)) : 0.0;
}

// Sinc with four lobes under a Blackman window: the closest of the kernels to the ideal
// low-pass, at the price of the widest support.
double blackmanSinc(double x) {
    if (std::abs(x) >= 4.0)
        return 0.0;
    const double t = pi * x / 4.0;
    return sinc(x) * (0.42 + 0.5 * std::cos(t) + 0.08 * std::cos(2 * t));
}

double bicubic(double x) {  // Keys, a = -0.75: the common bicubic interpolation
    return bcCubic(x, 0.0, 0.75);
}
double cubic1(double x) {  // Keys, a = -1: sharper, with more overshoot
    return bcCubic(x, 0.0, 1.0);
}
double cubic2(double x) {  // B = 0.3782, C = 0.3109: smooth, little ringing, for reductions
    return bcCubic(x, 0.37821575509399867, 0.31089212245300067);
}
double catmullRom(double x) {  // Keys, a = -0.5
    return bcCubic(x, 0.0, 0.5);
}
double mitchell(double x) {  // B = C = 1/3
    return bcCubic(x, 1.0 / 3.0, 1.0 / 3.0);
}
double bSpline(double x) {  // B = 1, C = 0: no overshoot, blurs
    return bcCubic(x, 1.0, 0.0);
}

constexpr ResampleKernel kBilinearKernel{"bilinear", 1.0, tent};
constexpr ResampleKernel kTriangleKernel{"triangle", 1.0, tent};
constexpr ResampleKernel kBicubicKernel{"bicubic", 2.0, bicubic};
constexpr ResampleKernel kLanczos3Kernel{"lanczos3", 3.0, lanczos3};

// Indexed by method code. Codes 2, 3 and 4 hold the kernel they use on enlargement.
constexpr ResampleKernel kKernels[resize_methods::kCount] = {
    kBilinearKernel,                   // 0
    kBicubicKernel,                    // 1
    {"nearest", 0.5, box},             // 2 (picks; used only to describe it)
    kBilinearKernel,                   // 3 area averaging; bilinear on enlargement
    kBicubicKernel,                    // 4 default; Lanczos3 on reduction
    {"box", 0.5, box},                 // 5
    kTriangleKernel,                   // 6
    {"hamming", 3.0, hamming},         // 7
    kTriangleKernel,                   // 8
    {"gaussian", 1.5, gaussian},       // 9
    {"bell", 1.5, bell},               // 10
    {"b-spline", 2.0, bSpline},        // 11
    {"cubic1", 2.0, cubic1},           // 12
    {"cubic2", 2.0, cubic2},           // 13
    kTriangleKernel,                   // 14
    kLanczos3Kernel,                   // 15
    {"mitchell", 2.0, mitchell},       // 16
    {"sinc", 4.0, blackmanSinc},       // 17
    {"hermite", 1.0, hermite},         // 18
    kTriangleKernel,                   // 19
    {"hanning", 3.0, hanning},         // 20
    {"catmull-rom", 2.0, catmullRom},  // 21
};

// Weights of output pixel `x` when each source pixel counts for the part of the output pixel's
// footprint [x * scale, (x + 1) * scale) it covers.
void areaWeights(int x, double scale, int inSize, int& first, std::vector<double>& w) {
    const double start = x * scale;
    const double end = std::min(double(inSize), (x + 1) * scale);
    first = int(std::floor(start));
    const int last = std::min(inSize - 1, int(std::ceil(end)) - 1);
    w.clear();
    for (int i = first; i <= last; ++i)
        w.push_back(std::max(0.0, std::min(end, i + 1.0) - std::max(start, double(i))));
}

// Weights of output pixel `x` under a kernel widened by `widening`, edge pixels standing in
// for the pixels beyond the edges.
void kernelWeights(int x, double scale, double widening, const ResampleKernel& kernel, int inSize,
                   int& first, std::vector<double>& w) {
    const double centre = (x + 0.5) * scale;
    const double support = kernel.support * widening;
    const int lo = int(std::floor(centre - support));
    const int hi = int(std::ceil(centre + support));
    first = std::clamp(lo, 0, inSize - 1);
    const int last = std::clamp(hi, 0, inSize - 1);
    w.assign(std::size_t(last - first + 1), 0.0);
    for (int i = lo; i <= hi; ++i) {
        const double value = kernel.at((i + 0.5 - centre) / widening);
        w[std::size_t(std::clamp(i, first, last) - first)] += value;
    }
    // Trim zero weights at both ends (a kernel is zero at its support).
    std::size_t head = 0;
    while (head + 1 < w.size() && w[head] == 0.0)
        ++head;
    while (w.size() > head + 1 && w.back() == 0.0)
        w.pop_back();
    w.erase(w.begin(), w.begin() + qsizetype(head));
    first += int(head);
    double sum = 0.0;
    for (double v : w)
        sum += v;
    if (sum == 0.0) {  // no weight at all: take the pixel under the centre
        first = std::clamp(int(std::floor(centre)), 0, inSize - 1);
        w.assign(1, 1.0);
    }
}

}  // namespace

const ResampleKernel& kernelOfMethod(int method, bool reducing) {
    if (method == resize_methods::kDefault && reducing)
        return kLanczos3Kernel;
    return kKernels[std::clamp(method, 0, resize_methods::kCount - 1)];
}

AxisWeights axisWeights(int method, int inSize, int outSize) {
    const double scale = double(inSize) / outSize;
    const bool reducing = outSize < inSize;
    const bool byArea = method == resize_methods::kAreaAverage && reducing;
    const ResampleKernel& kernel = kernelOfMethod(method, reducing);
    const double widening = reducing ? scale : 1.0;

    std::vector<std::vector<double>> perPixel(static_cast<std::size_t>(outSize));
    AxisWeights result;
    result.first.resize(std::size_t(outSize));
    for (int x = 0; x < outSize; ++x) {
        std::vector<double>& w = perPixel[std::size_t(x)];
        if (byArea)
            areaWeights(x, scale, inSize, result.first[std::size_t(x)], w);
        else
            kernelWeights(x, scale, widening, kernel, inSize, result.first[std::size_t(x)], w);
        result.taps = std::max(result.taps, int(w.size()));
    }

    const std::size_t taps = std::size_t(result.taps);
    result.weights.assign(std::size_t(outSize) * taps, 0.0f);
    result.fixed.assign(std::size_t(outSize) * taps, 0);
    constexpr int one = 1 << kFixedWeightBits;
    for (std::size_t x = 0; x < std::size_t(outSize); ++x) {
        const std::vector<double>& w = perPixel[x];
        // Every output pixel reads `taps` source pixels: windows ending past the last source
        // pixel start earlier, with leading zero weights.
        const std::size_t shift = std::size_t(std::max(0, result.first[x] + result.taps - inSize));
        result.first[x] -= int(shift);
        qint16* fixed = &result.fixed[x * taps + shift];
        float* weights = &result.weights[x * taps + shift];
        double sum = 0.0;
        for (double v : w)
            sum += v;
        int fixedSum = 0;
        std::size_t largest = 0;
        for (std::size_t t = 0; t < w.size(); ++t) {
            const double normalised = w[t] / sum;
            weights[t] = float(normalised);
            fixed[t] = qint16(std::lround(normalised * one));
            fixedSum += fixed[t];
            if (std::abs(w[t]) > std::abs(w[largest]))
                largest = t;
        }
        // Rounding must not change the sum: a flat area stays exactly flat.
        fixed[largest] = qint16(fixed[largest] + one - fixedSum);
    }
    return result;
}

}  // namespace quarzo::geometry
