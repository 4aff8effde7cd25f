// Effects and channel adjustments of the imaging engine beside OpenCV doing the nearest
// equivalent, in the same process, on a 24-megapixel RGB image (6000 x 4000) and a 3000 x 2000
// 16-bit gray image, with 1 and 2 threads; a memcpy of each buffer gives the scale. Rotation by
// 17 degrees is measured in bench_geometry.
//
//   cmake -B build -DQUARZO_BUILD_BENCH=ON && ninja -C build bench_effects
//   build/bin/bench_effects --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Operations (argument "op"): 0 border of 10 pixels, 1 colour replacement (tolerance 10),
// 2 drop shadow (offset 10, blur level 255, enlarged canvas), 3 linear motion blur of 10 pixels
// at 30 degrees, 4 the same over 1000 pixels, 5 stipple of size 20 (minimum, dots first),
// 6 stipple of size 100 (geometric mean), 7 stipple of size 100 (arithmetic mean), 8 exact RGBA
// adjustment, 9 RGBA adjustment in percent, 10 HSL adjustment.
// OpenCV (argument "op" likewise): 2 GaussianBlur of an alpha plane (sigma 8) plus a blend,
// 3 and 4 filter2D with a line kernel of 11 and 1001 taps, 5 erode 5 x 5, 6 the geometric mean
// over 21 x 21 as OpenCV composes it (convertTo float, log, blur, exp, back), 7 blur 21 x 21.
// ImageMagick (Magick++, when installed), the operations it has: 0 border of 10 pixels,
// 1 opaque() with a fuzz of 10 %, 2 shadow (sigma 8), 3 motionBlur() of radius 10 at 30
// degrees, 5 statistic() minimum 5 x 5, 6 and 7 statistic() mean 21 x 21 (no geometric mean
// either), 10 modulate() for the HSL change. Run with the bench's own resource policy (see
// bench_geometry). Its statistics take tens of seconds per run; filter them out when in a hurry.

#include "imaging/Image.h"
#include "imaging/operations/channels/ChannelImages.h"
#include "imaging/operations/effects/EffectImages.h"

#include <benchmark/benchmark.h>

#include <QThreadPool>

#include <cstring>
#include <vector>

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

enum Operation {
    kBorder,
    kReplaceColour,
    kDropShadow,
    kMotionShort,
    kMotionLong,
    kStippleSmall,
    kStippleLargeGeometric,
    kStippleLargeMean,
    kRgbaExact,
    kRgbaPercent,
    kHsl,
    kCount
};

const Image& picture(int which) {
    return bench::standardPicture(which);
}

void label(benchmark::State& state, const Image& image) {
    state.counters["MPix"] = double(image.width()) * image.height() / 1e6;
    state.counters["threads"] = double(state.range(2));
}

void BM_Quarzo(benchmark::State& state) {
    const Operation op = Operation(state.range(0));
    const Image& image = picture(int(state.range(1)));
    bench::useThreads(int(state.range(2)));
    ProgressReporter progress({}, {});
    const Color black{0, 0, 0, 255, -1};
    const auto run = [&]() -> Result<Image> {
        switch (op) {
            case kBorder:
                return canvasResizeImage(image, image.width() + 20, image.height() + 20, black, 10,
                                         10, progress);
            case kReplaceColour:
                return replaceColorImage(image, Color{128, 128, 128, 255, -1}, black, 10, true,
                                         progress);
            case kDropShadow:
                return dropShadowImage(image, 10, 10, std::nullopt, 255, true, progress);
            case kMotionShort:
                return motionBlurImage(image, 10, 1, 30, 0, progress);
            case kMotionLong:
                return motionBlurImage(image, 1000, 1, 30, 0, progress);
            case kStippleSmall:
                return stippleImage(image, 20, 1, false, progress);
            case kStippleLargeGeometric:
                return stippleImage(image, 100, 3, true, progress);
            case kStippleLargeMean:
                return stippleImage(image, 100, 0, true, progress);
            case kRgbaExact:
                return adjustRgbaImage(image, {10, -20, 30, 0}, AdjustMode::Exact, progress);
            case kRgbaPercent:
                return adjustRgbaImage(image, {10, -20, 30, 0}, AdjustMode::Percent, progress);
            case kHsl:
                return adjustHslImage(image, {20, 10, -5}, AdjustMode::Exact, progress);
            case kCount:
                break;
        }
        return image;
    };
    run();
    for (auto _ : state) {
        Result<Image> result = run();
        if (!result)
            state.SkipWithError("operation failed");
        benchmark::DoNotOptimize(result);
    }
    label(state, image);
}
BENCHMARK(BM_Quarzo)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kCount - 1, 1), {0, 1}, {1, 2}})
    ->ArgNames({"op", "image", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef QUARZO_BENCH_OPENCV
cv::Mat openCvMatrix(const Image& image) {
    const QImage& p = image.pixels();
    if (p.format() == QImage::Format_Grayscale16)
        return cv::Mat(p.height(), p.width(), CV_16UC1, const_cast<uchar*>(p.constBits()),
                       std::size_t(p.bytesPerLine()));
    return cv::Mat(p.height(), p.width(), CV_8UC4, const_cast<uchar*>(p.constBits()),
                   std::size_t(p.bytesPerLine()));
}

void BM_OpenCv(benchmark::State& state) {
    const Operation op = Operation(state.range(0));
    const Image& image = picture(int(state.range(1)));
    bench::useThreads(int(state.range(2)));
    const cv::Mat source = openCvMatrix(image);
    const cv::Mat alpha(source.rows + 68, source.cols + 68, CV_32F, cv::Scalar(1.0f));
    cv::Mat result, blurred, blended;
    const auto lineKernel = [](int taps) {
        cv::Mat k(1, taps, CV_32F, cv::Scalar(1.0f / float(taps)));
        return k;
    };
    const cv::Mat shortLine = lineKernel(11);
    const cv::Mat longLine = lineKernel(1001);
    const auto run = [&] {
        switch (op) {
            case kDropShadow: {
                cv::GaussianBlur(alpha, blurred, cv::Size(0, 0), 8.0);
                cv::Mat canvas;
                cv::copyMakeBorder(source, canvas, 34, 34, 34, 34, cv::BORDER_CONSTANT);
                cv::Mat canvasF;
                canvas.convertTo(canvasF, CV_32F);
                // One alpha plane per channel of the canvas (one for 16-bit gray).
                cv::Mat a4;
                const std::vector<cv::Mat> planes(std::size_t(canvasF.channels()), blurred);
                cv::merge(planes, a4);
                cv::multiply(canvasF, a4, blended);
                blended.convertTo(result, source.depth());
                break;
            }
            case kMotionShort:
                cv::filter2D(source, result, -1, shortLine);
                break;
            case kMotionLong:
                cv::filter2D(source, result, -1, longLine);
                break;
            case kStippleSmall:
                cv::erode(source, result, cv::Mat::ones(5, 5, CV_8U));
                break;
            case kStippleLargeGeometric: {
                // exp(mean(log(v + 1))) - 1 over the window, in floats as OpenCV offers it.
                source.convertTo(blurred, CV_32F, 1.0, 1.0);
                cv::log(blurred, blurred);
                cv::blur(blurred, blended, cv::Size(21, 21));
                cv::exp(blended, blended);
                blended.convertTo(result, source.depth(), 1.0, -1.0);
                break;
            }
            case kStippleLargeMean:
                cv::blur(source, result, cv::Size(21, 21));
                break;
            default:
                break;
        }
    };
    run();
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(result.data);
    }
    label(state, image);
}
BENCHMARK(BM_OpenCv)
    ->ArgsProduct({{kDropShadow, kMotionShort, kMotionLong, kStippleSmall, kStippleLargeGeometric,
                    kStippleLargeMean},
                   {0, 1},
                   {1, 2}})
    ->ArgNames({"op", "image", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

#ifdef QUARZO_BENCH_MAGICK
Magick::Image magickImage(const Image& image) {
    const QImage& p = image.pixels();
    if (p.format() == QImage::Format_Grayscale16)
        return Magick::Image(std::size_t(p.width()), std::size_t(p.height()), "I",
                             Magick::ShortPixel, p.constBits());
    return Magick::Image(std::size_t(p.width()), std::size_t(p.height()), "BGRP", Magick::CharPixel,
                         p.constBits());
}

// Magick++ 6 has no wrapper of StatisticImage.
void statistic(Magick::Image& image, MagickCore::StatisticType type, std::size_t size) {
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    MagickCore::Image* filtered =
        MagickCore::StatisticImage(image.constImage(), type, size, size, exception);
    MagickCore::DestroyExceptionInfo(exception);
    if (!filtered)
        throw Magick::ErrorUndefined("StatisticImage failed");
    image.replaceImage(filtered);
}

void runMagick(Magick::Image& result, Operation op) {
    using MagickCore::Quantum;  // for QuantumRange
    switch (op) {
        case kBorder:
            result.borderColor(Magick::Color(0, 0, 0));
            result.border(Magick::Geometry(10, 10));
            break;
        case kReplaceColour:
            result.colorFuzz(0.1 * QuantumRange);
            result.opaque(Magick::Color("gray50"), Magick::Color("black"));
            break;
        case kDropShadow:
            result.shadow(50, 8, 10, 10);
            break;
        case kMotionShort:
            result.motionBlur(10, 10 / 3.0, 30);
            break;
        case kStippleSmall:
            statistic(result, MagickCore::MinimumStatistic, 5);
            break;
        case kStippleLargeGeometric:
        case kStippleLargeMean:
            statistic(result, MagickCore::MeanStatistic, 21);
            break;
        case kHsl:
            result.modulate(98, 104, 114);
            break;
        default:
            break;
    }
}

void BM_Magick(benchmark::State& state) {
    const Operation op = Operation(state.range(0));
    const Image& image = picture(int(state.range(1)));
    bench::useThreads(int(state.range(2)));
    const Magick::Image source = magickImage(image);
    for (auto _ : state) {
        state.PauseTiming();
        Magick::Image result = source;
        result.modifyImage();  // the copy of the pixels is not part of the operation
        state.ResumeTiming();
        try {
            runMagick(result, op);
        } catch (const Magick::Exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    label(state, image);
}
BENCHMARK(BM_Magick)
    ->ArgsProduct({{kBorder, kReplaceColour, kDropShadow, kMotionShort, kStippleSmall,
                    kStippleLargeGeometric, kStippleLargeMean, kHsl},
                   {0, 1},
                   {1, 2}})
    ->ArgNames({"op", "image", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef QUARZO_BENCH_MAGICK
    // Our resource limits, unless the caller chose others.
    if (qEnvironmentVariableIsEmpty("MAGICK_CONFIGURE_PATH"))
        qputenv("MAGICK_CONFIGURE_PATH", QUARZO_BENCH_MAGICK_POLICY);
    Magick::InitializeMagick(*argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
