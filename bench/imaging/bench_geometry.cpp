// Geometric operations of the imaging engine beside OpenCV and ImageMagick doing the same, in
// the same process, on a 24-megapixel RGB image (6000 x 4000) and a 3000 x 2000 16-bit gray
// image, with 1 and 2 threads; a memcpy of each buffer gives the scale.
//
//   cmake -B build -DQUARZO_BUILD_BENCH=ON && ninja -C build bench_geometry
//   build/bin/bench_geometry --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// BM_QuarzoFlipInPlace flips top to bottom an image that nothing else holds, in place, as a
// batch job does.
//
// Operations (argument "op"): 0 resize to 50 % with Lanczos3, 1 resize to 200 % with bicubic,
// 2 rotate by 17 degrees (bilinear, canvas holding the whole image, black background),
// 3 rotate by 90 degrees, 4 flip left to right, 5 flip top to bottom. Argument "image": 0 the
// RGB picture, 1 the 16-bit gray one. The references get the pixels as they are held here:
// OpenCV as 4-channel (BGRA) or, with channels:3, 3-channel matrices; ImageMagick reads them
// into its own 16-bit image, outside the timed part.

#include "imaging/Image.h"
#include "imaging/operations/geometry/Flip.h"
#include "imaging/operations/geometry/Resample.h"
#include "imaging/operations/geometry/Rotate.h"
#include "imaging/PixelMemory.h"

#include <benchmark/benchmark.h>

#include <QThreadPool>

#include <cmath>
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
    kHalfLanczos3,
    kDoubleBicubic,
    kRotate17,
    kRotate90,
    kFlipLeftRight,
    kFlipTopDown
};
constexpr double kAngle = 17.0;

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
    const auto run = [&]() -> Result<Image> {
        switch (op) {
            case kHalfLanczos3:
                return resizeImage(image, image.width() / 2, image.height() / 2, 15, progress);
            case kDoubleBicubic:
                return resizeImage(image, image.width() * 2, image.height() * 2, 1, progress);
            case kRotate17:
                return rotateImage(image, kAngle, std::nullopt, 0, progress);
            case kRotate90:
                return rotateImage(image, 90, std::nullopt, 0, progress);
            case kFlipLeftRight:
                return flipImage(image, 0, progress);
            case kFlipTopDown:
                return flipImage(image, 1, progress);
        }
        return image;
    };
    // A first run outside the timing leaves its buffers in the pool, as a working session does.
    run();
    for (auto _ : state) {
        Result<Image> result = run();
        if (!result)
            state.SkipWithError("operation failed");
        benchmark::DoNotOptimize(result);
    }
    label(state, image);
}

void operationArguments(benchmark::internal::Benchmark* b) {
    b->ArgsProduct(
         {{kHalfLanczos3, kDoubleBicubic, kRotate17, kRotate90, kFlipLeftRight, kFlipTopDown},
          {0, 1},
          {1, 2}})
        ->ArgNames({"op", "image", "threads"})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
BENCHMARK(BM_Quarzo)->Apply(operationArguments);

// Flip top to bottom of an image nobody else holds, as a batch job does it: rows exchanged
// where they are, no second buffer.
void BM_QuarzoFlipInPlace(benchmark::State& state) {
    Image image(picture(int(state.range(0))).pixels().copy(), picture(int(state.range(0))).type());
    bench::useThreads(int(state.range(1)));
    for (auto _ : state) {
        flipTopToBottomInPlace(image);
        benchmark::DoNotOptimize(image.pixels().constBits());
    }
    state.counters["MPix"] = double(image.width()) * image.height() / 1e6;
    state.counters["threads"] = double(state.range(1));
}
BENCHMARK(BM_QuarzoFlipInPlace)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->ArgNames({"image", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A copy of the whole pixel buffer into a buffer written before.
#ifdef QUARZO_BENCH_OPENCV
cv::Mat openCvMatrix(const Image& image, int channels) {
    const QImage& p = image.pixels();
    if (p.format() == QImage::Format_Grayscale16)
        return cv::Mat(p.height(), p.width(), CV_16UC1, const_cast<uchar*>(p.constBits()),
                       std::size_t(p.bytesPerLine()));
    cv::Mat bgra(p.height(), p.width(), CV_8UC4, const_cast<uchar*>(p.constBits()),
                 std::size_t(p.bytesPerLine()));
    if (channels == 4)
        return bgra;
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

// Rotation about the centre onto the canvas our rotation makes, clockwise like ours.
cv::Mat openCvRotation(const cv::Mat& source, cv::Size canvas) {
    cv::Mat m = cv::getRotationMatrix2D(
        cv::Point2f(float(source.cols - 1) / 2, float(source.rows - 1) / 2), -kAngle, 1.0);
    m.at<double>(0, 2) += (canvas.width - source.cols) / 2.0;
    m.at<double>(1, 2) += (canvas.height - source.rows) / 2.0;
    return m;
}

void BM_OpenCv(benchmark::State& state) {
    const Operation op = Operation(state.range(0));
    const Image& image = picture(int(state.range(1)));
    bench::useThreads(int(state.range(2)));
    const cv::Mat source = openCvMatrix(image, int(state.range(3)));
    const QSize canvas = rotatedCanvasSize(image.pixels().size(), kAngle);
    const cv::Mat rotation = openCvRotation(source, cv::Size(canvas.width(), canvas.height()));
    cv::Mat result;
    const auto run = [&] {
        switch (op) {
            case kHalfLanczos3:
                cv::resize(source, result, cv::Size(source.cols / 2, source.rows / 2), 0, 0,
                           cv::INTER_LANCZOS4);
                break;
            case kDoubleBicubic:
                cv::resize(source, result, cv::Size(source.cols * 2, source.rows * 2), 0, 0,
                           cv::INTER_CUBIC);
                break;
            case kRotate17:
                cv::warpAffine(source, result, rotation, cv::Size(canvas.width(), canvas.height()),
                               cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
                break;
            case kRotate90:
                cv::rotate(source, result, cv::ROTATE_90_CLOCKWISE);
                break;
            case kFlipLeftRight:
                cv::flip(source, result, 1);
                break;
            case kFlipTopDown:
                cv::flip(source, result, 0);
                break;
        }
    };
    run();  // allocates the result matrix, reused by the timed runs
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(result.data);
    }
    label(state, image);
}
BENCHMARK(BM_OpenCv)
    ->ArgsProduct({{kHalfLanczos3, kDoubleBicubic, kRotate17, kRotate90, kFlipLeftRight,
                    kFlipTopDown},
                   {0},
                   {1, 2},
                   {3, 4}})
    ->ArgsProduct({{kHalfLanczos3, kDoubleBicubic, kRotate17, kRotate90, kFlipLeftRight,
                    kFlipTopDown},
                   {1},
                   {1, 2},
                   {1}})
    ->ArgNames({"op", "image", "threads", "channels"})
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

void runMagick(Magick::Image& result, Operation op, const Magick::Image& source) {
    switch (op) {
        case kHalfLanczos3:
            result.filterType(Magick::LanczosFilter);
            result.resize(Magick::Geometry(source.columns() / 2, source.rows() / 2));
            break;
        case kDoubleBicubic:
            result.filterType(Magick::CatromFilter);
            result.resize(Magick::Geometry(source.columns() * 2, source.rows() * 2));
            break;
        case kRotate17:
            result.rotate(kAngle);
            break;
        case kRotate90:
            result.rotate(90);
            break;
        case kFlipLeftRight:
            result.flop();
            break;
        case kFlipTopDown:
            result.flip();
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
        result.backgroundColor(Magick::Color(0, 0, 0));
        state.ResumeTiming();
        try {
            runMagick(result, op, source);
        } catch (const Magick::Exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    label(state, image);
}
BENCHMARK(BM_Magick)->Apply(operationArguments);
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
