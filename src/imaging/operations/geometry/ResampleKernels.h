#pragma once

#include <QtGlobal>

#include <vector>

namespace quarzo::geometry {

// The resize method codes.
namespace resize_methods {
constexpr int kBilinear = 0;
constexpr int kBicubic = 1;
constexpr int kNearest = 2;
constexpr int kAreaAverage = 3;
constexpr int kDefault = 4;
constexpr int kBox = 5;
constexpr int kTriangle = 6;
constexpr int kHamming = 7;
constexpr int kTriangle2 = 8;
constexpr int kGaussian = 9;
constexpr int kBell = 10;
constexpr int kBSpline = 11;
constexpr int kCubic1 = 12;
constexpr int kCubic2 = 13;
constexpr int kTriangle3 = 14;
constexpr int kLanczos3 = 15;
constexpr int kMitchell = 16;
constexpr int kSinc = 17;
constexpr int kHermite = 18;
constexpr int kTriangle4 = 19;
constexpr int kHanning = 20;
constexpr int kCatmullRom = 21;
constexpr int kCount = 22;
}  // namespace resize_methods

// A resampling kernel: its value at a distance from the output pixel's centre, measured in
// source pixels (in output pixels once widened on reduction), and the distance beyond which
// it is 0.
struct ResampleKernel {
    const char* name;
    double support;
    double (*at)(double distance);
};

// The kernels of the method codes (see ResampleKernels.cpp for each one's definition). Codes
// 2 (nearest) and 3 (area averaging) only use a kernel where they do not pick or average.
const ResampleKernel& kernelOfMethod(int method, bool reducing);

// How the source pixels of one axis make each output pixel.
struct AxisWeights {
    int taps = 0;                // weights per output pixel (the widest of them)
    std::vector<int> first;      // first source pixel of each output pixel
    std::vector<float> weights;  // taps per output pixel, summing to 1, 0 past the last one
    std::vector<qint16> fixed;   // the same in 14-bit fixed point, summing to exactly 1 << 14
};

constexpr int kFixedWeightBits = 14;

// The weights of resizing `inSize` source pixels to `outSize` with a method code (other than
// nearest). On reduction the kernel is widened by the scale, so that it filters out what the
// smaller grid cannot hold; area averaging weighs each source pixel by the part of the output
// pixel it covers. Source pixels beyond the edges count as the edge pixel.
AxisWeights axisWeights(int method, int inSize, int outSize);

}  // namespace quarzo::geometry
