// Benchmarks of the filters on a 24-megapixel RGB image (6000 x 4000) and a 6-megapixel 16-bit
// gray image (3000 x 2000), with 1 and 2 threads, next to OpenCV and ImageMagick doing the same
// work in process (when they were found at configuration) and a memcpy of the image buffer.
//
//   cmake -B build -DQUARZO_BUILD_BENCH=ON && ninja -C build bench_filters
//   build/bin/bench_filters --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true   (one command line)
//
// Arguments of every benchmark: operation (0 gamma 1.1, 1 negative, 2 sharpen 25/3/true,
// 3 soften 50, 4 despeckle), image (0 RGB, 1 gray 16, 2 for OpenCV: our RGB32 buffer as
// BGRA), threads.
//
// Like with like: every library writes into a buffer it reuses (OpenCV's result Mat, our
// PixelMemory cache), except ImageMagick, which copies its pixel cache when an image changes.
// OpenCV works on its usual 3-byte BGR layout (72 MB, our RGB32 buffer is 96 MB)
// and 16-bit single-channel mats; gamma is cv::LUT for 8 bits and a float pow for 16 bits (it
// has no 16-bit table); sharpen and soften are one filter2D with the combined 3x3 kernel
// (GaussianBlur 3x3 alone is listed too); despeckle is medianBlur 3. ImageMagick (Q16) runs
// gamma, negate, sharpen(1, 0.85), blur(1, 0.85) blended 50 % and despeckle on its own image.

#include "imaging/operations/filters/FilterImages.h"
#include "imaging/PixelMemory.h"
#include "imaging/TypeConversion.h"

#include <benchmark/benchmark.h>

#include <QThreadPool>

#include <cstring>

#ifdef QUARZO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef QUARZO_BENCH_MAGICK
#include <Magick++.h>
#endif

#include "SideBySide.h"  // after the libraries' headers

using namespace quarzo;

namespace {

enum Operation { kGamma, kNegative, kSharpen, kSoften, kDespeckle };
// kRgbSameBuffer: our RGB32 buffer itself, seen by OpenCV as 4-channel BGRA (same bytes).
enum Picture { kRgb = bench::kRgbPicture, kGray16 = bench::kGray16Picture, kRgbSameBuffer };

const char* const kOperationNames[] = {"gamma", "negative", "sharpen", "soften", "despeckle"};

constexpr double kGammaValue = 1.1;
constexpr int kSharpenAmount = 25;
constexpr int kSoftenAmount = 50;

const Image& picture(Picture which) {
    return bench::standardPicture(which == kGray16 ? bench::kGray16Picture : bench::kRgbPicture);
}

void label(benchmark::State& state) {
    const Image& image = picture(state.range(1) == kGray16 ? kGray16 : kRgb);
    const char* const names[] = {" rgb", " gray16", " rgb-as-bgra"};
    state.SetLabel(std::string(kOperationNames[state.range(0)]) + names[state.range(1)] + " t" +
                   std::to_string(state.range(2)));
    state.counters["MPix/s"] = benchmark::Counter(double(image.width()) * image.height() / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Quarzo(benchmark::State& state) {
    const Operation op = Operation(state.range(0));
    const Image& image = picture(Picture(state.range(1)));
    bench::useThreads(int(state.range(2)));
    auto run = [&]() -> Result<Image> {
        ProgressReporter progress({}, QString());
        switch (op) {
            case kGamma:
                return gammaImage(image, kGammaValue, progress);
            case kNegative:
                return negativeImage(image, std::nullopt, progress);
            case kSharpen:
                return sharpenImage(image, kSharpenAmount, 3, true, progress);
            case kSoften:
                return softenImage(image, kSoftenAmount, progress);
            case kDespeckle:
                return despeckleImage(image, progress);
        }
        return Error{};
    };
    run();  // the first result maps its buffer; later ones reuse it, as in the application
    for (auto _ : state) {
        Result<Image> result = run();
        if (!result)
            state.SkipWithError("operation failed");
        benchmark::DoNotOptimize(result);
    }
    label(state);
}

// The CPU column is the whole process's (all threads): on a loaded machine it is steadier than
// the wall-clock time.
void allOperations(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{kGamma, kNegative, kSharpen, kSoften, kDespeckle}, {kRgb, kGray16}, {1, 2}})
        ->ArgNames({"op", "image", "threads"})
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}
BENCHMARK(BM_Quarzo)->Apply(allOperations);

// The fixed cost of a 16-bit gamma: its table of 65536 values (on a 1-pixel image).
void BM_QuarzoGammaTable16(benchmark::State& state) {
    const Image tiny(QImage(1, 1, QImage::Format_Grayscale16), ImageType::Gray16Alpha);
    bench::useThreads(int(state.range(0)));
    for (auto _ : state) {
        ProgressReporter progress({}, QString());
        benchmark::DoNotOptimize(gammaImage(tiny, kGammaValue, progress));
    }
}
BENCHMARK(BM_QuarzoGammaTable16)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond);

// memcpy of the image buffer (96 MB RGB32, 12 MB gray 16), one thread.
#ifdef QUARZO_BENCH_OPENCV
const cv::Mat& cvPicture(Picture which) {
    static const cv::Mat rgb = [] {
        const QImage& pixels = picture(kRgb).pixels();
        cv::Mat bgra(pixels.height(), pixels.width(), CV_8UC4, const_cast<uchar*>(pixels.bits()),
                     size_t(pixels.bytesPerLine()));
        cv::Mat bgr;
        cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
        return bgr;
    }();
    static const cv::Mat gray16 = [] {
        const QImage& pixels = picture(kGray16).pixels();
        return cv::Mat(pixels.height(), pixels.width(), CV_16UC1, const_cast<uchar*>(pixels.bits()),
                       size_t(pixels.bytesPerLine()))
            .clone();
    }();
    static const cv::Mat same = [] {
        const QImage& pixels = picture(kRgb).pixels();
        return cv::Mat(pixels.height(), pixels.width(), CV_8UC4, const_cast<uchar*>(pixels.bits()),
                       size_t(pixels.bytesPerLine()));
    }();
    return which == kRgb ? rgb : which == kGray16 ? gray16 : same;
}

// 3x3 kernel of v + a * (blur - v) with the 1 2 1 blur.
cv::Mat blendKernel(double a) {
    cv::Mat kernel(3, 3, CV_32F);
    const float w[3] = {1, 2, 1};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            kernel.at<float>(y, x) = float(a * w[y] * w[x] / 16.0);
    kernel.at<float>(1, 1) += float(1 - a);
    return kernel;
}

void BM_OpenCV(benchmark::State& state) {
    const Operation op = Operation(state.range(0));
    const cv::Mat& image = cvPicture(Picture(state.range(1)));
    bench::useThreads(int(state.range(2)));
    cv::Mat table(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v)
        table.at<uchar>(v) = cv::saturate_cast<uchar>(255 * std::pow(v / 255.0, 1 / kGammaValue));
    const cv::Mat sharpenKernel = blendKernel(-kSharpenAmount / 100.0);
    const cv::Mat softenKernel = blendKernel(kSoftenAmount / 100.0);
    cv::Mat result;  // reused: OpenCV writes into it without allocating again
    cv::Mat scaled;
    auto run = [&] {
        switch (op) {
            case kGamma:
                if (image.depth() == CV_8U) {
                    cv::LUT(image, table, result);
                } else {
                    image.convertTo(scaled, CV_32F, 1.0 / 65535);
                    cv::pow(scaled, 1 / kGammaValue, scaled);
                    scaled.convertTo(result, CV_16U, 65535);
                }
                break;
            case kNegative:
                cv::bitwise_not(image, result);
                break;
            case kSharpen:
                cv::filter2D(image, result, -1, sharpenKernel);
                break;
            case kSoften:
                cv::filter2D(image, result, -1, softenKernel);
                break;
            case kDespeckle:
                cv::medianBlur(image, result, 3);
                break;
        }
    };
    run();
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(result.data);
    }
    label(state);
}
BENCHMARK(BM_OpenCV)->Apply(allOperations);
// On our own 96 MB buffer, for the same bytes as ours.
BENCHMARK(BM_OpenCV)
    ->ArgsProduct({{kGamma, kNegative, kSharpen, kSoften, kDespeckle}, {kRgbSameBuffer}, {1, 2}})
    ->ArgNames({"op", "image", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OpenCVGaussianBlur3(benchmark::State& state) {
    const cv::Mat& image = cvPicture(Picture(state.range(0)));
    bench::useThreads(int(state.range(1)));
    cv::Mat result;
    cv::GaussianBlur(image, result, cv::Size(3, 3), 0);
    for (auto _ : state) {
        cv::GaussianBlur(image, result, cv::Size(3, 3), 0);
        benchmark::DoNotOptimize(result.data);
    }
}
BENCHMARK(BM_OpenCVGaussianBlur3)
    ->ArgsProduct({{kRgb, kGray16}, {1, 2}})
    ->ArgNames({"image", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

#ifdef QUARZO_BENCH_MAGICK
const Magick::Image& magickPicture(Picture which) {
    static const Magick::Image rgb = [] {
        const QImage& pixels = picture(kRgb).pixels();
        return Magick::Image(size_t(pixels.width()), size_t(pixels.height()), "BGRA",
                             Magick::CharPixel, pixels.constBits());
    }();
    static const Magick::Image gray16 = [] {
        const QImage& pixels = picture(kGray16).pixels();
        Magick::Image image(size_t(pixels.width()), size_t(pixels.height()), "I",
                            Magick::ShortPixel, pixels.constBits());
        image.type(Magick::GrayscaleType);
        return image;
    }();
    return which == kRgb ? rgb : gray16;
}

void BM_Magick(benchmark::State& state) {
    const Operation op = Operation(state.range(0));
    const Magick::Image& image = magickPicture(Picture(state.range(1)));
    bench::useThreads(int(state.range(2)));
    for (auto _ : state) {
        Magick::Image result = image;
        switch (op) {
            case kGamma:
                result.gamma(kGammaValue);
                break;
            case kNegative:
                result.negate();
                break;
            case kSharpen:
                result.sharpen(1, 0.85);
                break;
            case kSoften: {
                Magick::Image blurred = image;
                blurred.blur(1, 0.85);
                result.composite(blurred, 0, 0, Magick::BlendCompositeOp);
                break;
            }
            case kDespeckle:
                result.despeckle();
                break;
        }
        benchmark::DoNotOptimize(result.constImage());
    }
    label(state);
}
BENCHMARK(BM_Magick)->Apply(allOperations);
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef QUARZO_BENCH_MAGICK
    Magick::InitializeMagick(*argv);
#endif
    // The pictures are made before timing starts.
    picture(kRgb);
    picture(kGray16);
#ifdef QUARZO_BENCH_OPENCV
    cvPicture(kRgb);
    cvPicture(kGray16);
#endif
#ifdef QUARZO_BENCH_MAGICK
    magickPicture(kRgb);
    magickPicture(kGray16);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
