// Benchmarks of the tonal, colour, edge and block filters on a 24-megapixel RGB image
// (6000 x 4000) and a 6-megapixel 16-bit gray image (3000 x 2000), next to a memcpy of the
// image and to OpenCV doing comparable work in the same run (when found at configuration):
// a LUT for point operations, the HLS round trip of cvtColor for hue work, Sobel + magnitude
// for edges, filter2D for emboss and convolution, remap for vibration.
//
//   cmake -B build -DQUARZO_BUILD_BENCH=ON && ninja -C build bench_adjustments
//   build/bin/bench_adjustments --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Also the engine's part of opening a colour dialog: the reduced copy of a 24-megapixel image
// (list copied with shared pixels, one resampling pass to the preview's size) and one preview
// refresh on that copy.

#include "imaging/ImagingObject.h"
#include "imaging/operations/filters/AdjustmentImages.h"
#include "imaging/operations/filters/FilterImages.h"
#include "imaging/PixelMemory.h"

#include <benchmark/benchmark.h>

#include <QThreadPool>

#include <cstring>

#ifdef QUARZO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef QUARZO_BENCH_MAGICK
#include <Magick++.h>  // SideBySide.h sets ImageMagick's thread count too
#endif

#include "SideBySide.h"  // after the libraries' headers

using namespace quarzo;

namespace {

// Values passed as the benchmark's first argument; BM_Quarzo registers the dense range
// kIntensity..kDistribute, so a new operation goes before kDistribute or the range changes, and
// kNames and runQuarzo follow the same order.
enum Operation {
    kIntensity,
    kSolarize,
    kTwoTone,
    kBrightnessContrast,
    kNegative,
    kAutoBrightness,
    kSaturation,
    kTint,
    kColorize,
    kEdge,
    kEmboss,
    kConvolve,
    kMosaic,
    kVibration,
    kHalftone,
    kGamma,
    kDistribute,
};
// Indexed by the operation's value for the row label, so its order must match Operation.
const char* const kNames[] = {"intensity", "solarize",    "two-tone",   "brightness/contrast",
                              "negative",  "auto-bright", "saturation", "tint",
                              "colorize",  "edge",        "emboss",     "convolve",
                              "mosaic",    "vibration",   "halftone",   "gamma",
                              "distribute"};
// The values of bench's StandardPicture, so standardPicture can take them directly.
enum Picture { kRgb = bench::kRgbPicture, kGray16 = bench::kGray16Picture };

const Image& picture(Picture which) {
    return bench::standardPicture(which);
}

// Five rows of three equal weights, −3, −1, 0, 1, 3, built once and shared by the engine's
// convolution and the OpenCV kernel derived from it.
const std::vector<std::vector<double>>& oilMatrix() {
    static const std::vector<std::vector<double>> matrix = [] {
        std::vector<std::vector<double>> m;
        for (double v : {-3.0, -1.0, 0.0, 1.0, 3.0})
            m.push_back(std::vector<double>(3, v));
        return m;
    }();
    return matrix;
}

void label(benchmark::State& state, const char* library) {
    const Image& image = picture(Picture(state.range(1)));
    // The label reads the three arguments, operation, picture and thread count, e.g. "quarzo gamma
    // rgb t2".
    state.SetLabel(std::string(library) + " " + kNames[state.range(0)] +
                   (state.range(1) == kRgb ? " rgb" : " gray16") + " t" +
                   std::to_string(state.range(2)));
    // An iteration-invariant rate multiplies the image's megapixels by the iterations and divides
    // by the time: 24 megapixels for the RGB picture, 6 for the gray one.
    state.counters["MPix/s"] = benchmark::Counter(double(image.width()) * image.height() / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// One fixed parameter set per operation; kDistribute is auto-brightness with its last flag set.
Result<Image> runQuarzo(Operation op, const Image& image) {
    ProgressReporter p({}, QString());
    switch (op) {
        case kIntensity:
            return intensityImage(image, 25, p);
        case kSolarize:
            return solarizeImage(image, 0, p);
        case kTwoTone:
            return twoToneImage(image, Color{200, 30, 30}, p);
        case kBrightnessContrast:
            return brightnessContrastImage(image, 20, 30, true, p);
        case kNegative:
            return negativeImage(image, std::nullopt, p);
        case kAutoBrightness:
            return autoBrightnessImage(image, 8, 248, false, p);
        case kSaturation:
            return saturationImage(image, 1.5, p);
        case kTint:
            return tintImage(image, 30, p);
        case kColorize:
            return colorizeImage(image, Color{63, 190, 187}, true, true, false, p);
        case kEdge:
            return edgeDetectionImage(image, 50, p);
        case kEmboss:
            return embossImage(image, 45, 45, 4, false, p);
        case kConvolve:
            return convolveImage(image, oilMatrix(), -0.3, 0, p);
        case kMosaic:
            return mosaicImage(image, 10, 10, 7, p);
        case kVibration:
            return vibrationImage(image, 50, p);
        case kHalftone:
            return halftoneImage(image, 3, false, p);
        case kGamma:
            return gammaImage(image, 1.8, p);
        case kDistribute:
            return autoBrightnessImage(image, 8, 248, true, p);
    }
    // Reached only for a value outside Operation.
    return Error{};
}

void BM_Quarzo(benchmark::State& state) {
    const Image& image = picture(Picture(state.range(1)));
    bench::useThreads(int(state.range(2)));
    runQuarzo(Operation(state.range(0)), image);  // maps the pooled buffer once
    for (auto _ : state) {
        Result<Image> result = runQuarzo(Operation(state.range(0)), image);
        // A failed operation marks the row as an error instead of reporting a time.
        if (!result)
            state.SkipWithError("operation failed");
        benchmark::DoNotOptimize(result);
    }
    label(state, "quarzo");
}
// 17 operations × 2 pictures × 1 thread count: 34 rows; real time is measured because the work
// runs on the pool's threads, whose CPU time the calling thread's clock would not show.
BENCHMARK(BM_Quarzo)
    ->ArgsProduct({benchmark::CreateDenseRange(kIntensity, kDistribute, 1), {kRgb, kGray16}, {2}})
    ->ArgNames({"op", "image", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reduced copy a colour dialog builds when it opens, and one refresh of its preview.
void BM_PreviewOpen(benchmark::State& state) {
    bench::useThreads(2);
    ImagingObject working;
    // The full picture is imported once, outside the timed loop; each iteration then builds the
    // preview object from it anew.
    working.importer().fromPicture(picture(Picture(state.range(0))).pixels(),
                                   QStringLiteral("no undo"));
    for (auto _ : state) {
        ImagingObject preview(ImagingOptions::preview());
        preview.importer().FromObject(working, QStringLiteral("no undo"));
        const Image& image = preview.image();
        // Fits the preview into 161 x 130: for 6000 x 4000, min(0.0268, 0.0325) gives about 161 x
        // 107, and 3000 x 2000 gives the same.
        const double scale = std::min(161.0 / image.width(), 130.0 / image.height());
        preview.effects().Resize(int(image.width() * scale), int(image.height() * scale), 4,
                                 QStringLiteral("no undo"));
        benchmark::DoNotOptimize(preview.image());
    }
}
BENCHMARK(BM_PreviewOpen)
    ->Arg(kRgb)
    ->Arg(kGray16)
    ->ArgName("image")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PreviewRefresh(benchmark::State& state) {
    bench::useThreads(2);
    ImagingObject preview(ImagingOptions::preview());
    // Starts at about the size BM_PreviewOpen reaches, so only the refresh itself is timed.
    preview.importer().fromPicture(picture(kRgb).pixels().scaled(161, 107),
                                   QStringLiteral("no undo"));
    int value = 0;
    for (auto _ : state) {
        value = (value + 7) % 200 - 100;
        preview.filters().colorize(Color{63, 190, 187}, true, true, false);
        preview.filters().brightnessContrast(value, -value, true);
        preview.Undo();
    }
}
BENCHMARK(BM_PreviewRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime();

#ifdef QUARZO_BENCH_OPENCV
// Built once: the RGB32 pixels are wrapped without copying and converted into a new three-channel
// matrix, and the gray pixels are cloned, so neither matrix shares the engine's buffers.
const cv::Mat& cvPicture(Picture which) {
    // Our own buffers seen by OpenCV: BGRA bytes (RGB32) and 16-bit single channel.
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
    return which == kRgb ? rgb : gray16;
}

// OpenCV's yardsticks: 0 LUT (point operations), 1 HLS round trip (tint, colourise),
// 2 Sobel + magnitude (edges), 3 filter2D 5x3 (convolution, emboss), 4 remap (vibration).
enum Yardstick { kLut, kHlsRoundTrip, kSobelMagnitude, kFilter2D, kRemap };
// Indexed by the yardstick's value for the row label, in the order of Yardstick.
const char* const kYardsticks[] = {"LUT", "HLS round trip", "Sobel+magnitude", "filter2D 5x3",
                                   "remap"};

void BM_OpenCV(benchmark::State& state) {
    const cv::Mat& image = cvPicture(Picture(state.range(1)));
    bench::useThreads(int(state.range(2)));
    const Yardstick which = Yardstick(state.range(0));
    cv::Mat result, a, b, fx, fy, mag, mapX, mapY;
    // Lookup table adding 25 and saturating: 240 maps to 255.
    cv::Mat table(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v)
        table.at<uchar>(v) = uchar(std::min(255, v + 25));
    cv::Mat kernel(3, 5, CV_32F);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            kernel.at<float>(y, x) = float(oilMatrix()[size_t(x)][size_t(y)] / -0.3);
    // The remap tables are filled only for that yardstick and before timing; each pixel moves by
    // −2 to 2 on each axis, e.g. x = 0, y = 0 reads from (−2, −2), which BORDER_REFLECT_101 brings
    // back inside.
    if (which == kRemap) {
        mapX.create(image.size(), CV_32F);
        mapY.create(image.size(), CV_32F);
        for (int y = 0; y < image.rows; ++y)
            for (int x = 0; x < image.cols; ++x) {
                mapX.at<float>(y, x) = float(x + ((x * 7 + y * 3) % 5) - 2);
                mapY.at<float>(y, x) = float(y + ((x * 3 + y * 5) % 5) - 2);
            }
    }
    auto run = [&] {
        switch (which) {
            case kLut:
                // cv::LUT takes only 8-bit input, so the 16-bit picture gets a saturating add
                // instead.
                if (image.depth() == CV_8U)
                    cv::LUT(image, table, result);
                else
                    cv::add(image, cv::Scalar(6425), result);
                break;
            case kHlsRoundTrip:
                // The gray picture has one channel, so this case does nothing for it and that row
                // times only the loop.
                if (image.channels() == 3) {
                    cv::cvtColor(image, a, cv::COLOR_BGR2HLS);
                    cv::cvtColor(a, result, cv::COLOR_HLS2BGR);
                }
                break;
            case kSobelMagnitude:
                cv::Sobel(image, a, CV_32F, 1, 0);
                cv::Sobel(image, b, CV_32F, 0, 1);
                // Gradient magnitude from the float x and y derivatives, then converted back to
                // the source depth with saturation.
                cv::magnitude(a, b, mag);
                mag.convertTo(result, image.depth());
                break;
            case kFilter2D:
                cv::filter2D(image, result, -1, kernel);
                break;
            case kRemap:
                cv::remap(image, result, mapX, mapY, cv::INTER_NEAREST, cv::BORDER_REFLECT_101);
                break;
        }
    };
    // One untimed run allocates result and the intermediate matrices, which later runs reuse at
    // the same size and type.
    run();
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(result.data);
    }
    const Image& ours = picture(Picture(state.range(1)));
    state.SetLabel(std::string("opencv ") + kYardsticks[state.range(0)] +
                   (state.range(1) == kRgb ? " rgb" : " gray16") + " t" +
                   std::to_string(state.range(2)));
    state.counters["MPix/s"] = benchmark::Counter(double(ours.width()) * ours.height() / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
// 5 yardsticks × 2 pictures × 1 thread count: 10 rows.
BENCHMARK(BM_OpenCV)
    ->ArgsProduct({benchmark::CreateDenseRange(kLut, kRemap, 1), {kRgb, kGray16}, {2}})
    ->ArgNames({"op", "image", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

// Runs every registered benchmark, BM_Memcpy from SideBySide.h included.
BENCHMARK_MAIN();
