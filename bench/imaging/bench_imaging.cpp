// Benchmarks of the imaging engine on 24-megapixel images (6000 x 4000).
//
//   cmake -B build -DQUARZO_BUILD_BENCH=ON && cmake --build build --target bench_imaging
//   build/bin/bench_imaging --benchmark_min_time=1
//
// Decoding and conversions run twice: with the buffer cache (the engine's normal state, buffers
// reused) and with the cache off, where every result maps fresh memory: the difference is the
// cost of allocation.

#include "BenchPictures.h"
#include "imaging/conversion/DisplayRange.h"
#include "imaging/formats/ImageFileReader.h"
#include "imaging/formats/ImageFileWriter.h"
#include "imaging/ImagingObject.h"
#include "imaging/PixelMemory.h"
#include "imaging/TypeConversion.h"

#include <benchmark/benchmark.h>

#include <QMap>
#include <QThreadPool>

#include <cstring>
#include <vector>

#ifdef QUARZO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#ifdef QUARZO_BENCH_LIBJPEG
#include <jpeglib.h>
#include <cstdio>
#endif

#ifdef QUARZO_BENCH_LIBSPNG
#include <spng.h>
#endif

using namespace quarzo;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const Image& picture() {
    static const Image image(bench::photoLikePicture(kWidth, kHeight), ImageType::Rgb24);
    return image;
}

const Image& pictureOfType(ImageType type) {
    static QMap<int, Image> cache;
    if (!cache.contains(int(type)))
        cache.insert(int(type), convertImageType(picture(), type).value());
    return cache[int(type)];
}

const QByteArray& encoded(int code) {
    static QMap<int, QByteArray> cache;
    if (!cache.contains(code))
        cache.insert(code, encodeImage(picture(), code, 90).value());
    return cache[code];
}

const char* extensionOf(int code) {
    return code == 1 ? "x.jpg" : code == 2 ? "x.png" : "x.tif";
}

// Cache on: the engine's normal state. Cache off: every buffer is mapped afresh.
void useCache(bool on) {
    PixelMemory::instance().setCacheLimit(on ? qint64(768) << 20 : 0);
}

void reportMemory(benchmark::State& state, const PixelMemory::Statistics& before) {
    const PixelMemory::Statistics after = PixelMemory::instance().statistics();
    state.counters["fresh_maps"] = benchmark::Counter(
        double(after.freshMappings - before.freshMappings), benchmark::Counter::kAvgIterations);
    state.counters["MPix/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Decode(benchmark::State& state) {
    const int code = int(state.range(0));
    useCache(state.range(1) != 0);
    const QByteArray& bytes = encoded(code);
    const auto before = PixelMemory::instance().statistics();
    for (auto _ : state) {
        Result<QList<Image>> images = readImageData(bytes, QString::fromLatin1(extensionOf(code)));
        if (!images)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(images);
    }
    reportMemory(state, before);
    useCache(true);
}
// Arguments: format code (1 JPEG, 2 PNG, 3 TIFF), buffer cache on/off.
BENCHMARK(BM_Decode)
    ->ArgsProduct({{1, 2, 3}, {1, 0}})
    ->ArgNames({"format", "cache"})
    ->Unit(benchmark::kMillisecond);

void BM_Encode(benchmark::State& state) {
    const int code = int(state.range(0));
    const Image& image = picture();
    qint64 size = 0;
    for (auto _ : state) {
        Result<QByteArray> bytes = encodeImage(image, code, 90);
        size = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = double(size) / 1e6;
}
BENCHMARK(BM_Encode)->Arg(1)->Arg(2)->Arg(3)->ArgName("format")->Unit(benchmark::kMillisecond);

void BM_ConvertType(benchmark::State& state) {
    const Image& source = pictureOfType(ImageType(state.range(0)));
    const ImageType target = ImageType(state.range(1));
    useCache(state.range(2) != 0);
    const auto before = PixelMemory::instance().statistics();
    for (auto _ : state) {
        Result<Image> converted = convertImageType(source, target);
        benchmark::DoNotOptimize(converted);
    }
    reportMemory(state, before);
    useCache(true);
}
// Arguments: from type, to type, buffer cache on/off.
BENCHMARK(BM_ConvertType)
    ->Args({5, 3, 1})
    ->Args({5, 3, 0})
    ->Args({5, 6, 1})
    ->Args({5, 6, 0})
    ->Args({3, 5, 1})
    ->Args({4, 5, 1})
    ->Args({5, 4, 1})
    ->ArgNames({"from", "to", "cache"})
    ->Unit(benchmark::kMillisecond);

// RGB of at most 256 colours (the palette picture brought back to RGB) to a palette: two passes
// over the pixels, the second looking up each pixel's index.
void BM_ExactPalette(benchmark::State& state) {
    static const Image fewColours =
        convertImageType(pictureOfType(ImageType::Colormapped), ImageType::Rgb24).value();
    benchmark::DoNotOptimize(convertImageType(fewColours, ImageType::Colormapped));
    for (auto _ : state) {
        Result<Image> converted = convertImageType(fewColours, ImageType::Colormapped);
        if (!converted)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(converted);
    }
}
BENCHMARK(BM_ExactPalette)->Unit(benchmark::kMillisecond);

// Conversions beside OpenCV doing the same work into a matrix it reuses, and a memcpy of the
// larger of the two images, with 1 and 2 threads; run with
//   --benchmark_filter='Conversion|LargerCopy' --benchmark_repetitions=7
//   --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// Pairs (argument "pair"): 0 RGB -> gray 8, 1 gray 8 -> RGB, 2 gray 8 -> gray 16,
// 3 gray 16 -> gray 8, 4 RGB -> RGBA, 5 RGB -> gray 16, 6 gray 16 -> RGB, 7 palette -> RGB
// (OpenCV has no counterpart of the last four).
constexpr std::pair<ImageType, ImageType> kConversionPairs[] = {
    {ImageType::Rgb24, ImageType::Gray8},       {ImageType::Gray8, ImageType::Rgb24},
    {ImageType::Gray8, ImageType::Gray16Alpha}, {ImageType::Gray16Alpha, ImageType::Gray8},
    {ImageType::Rgb24, ImageType::Rgba32},      {ImageType::Rgb24, ImageType::Gray16Alpha},
    {ImageType::Gray16Alpha, ImageType::Rgb24}, {ImageType::Colormapped, ImageType::Rgb24},
};

void setThreads(benchmark::State& state, int threads) {
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
#ifdef QUARZO_BENCH_OPENCV
    cv::setNumThreads(threads);
#endif
    state.counters["threads"] = threads;
}

void BM_QuarzoConversion(benchmark::State& state) {
    const auto [from, to] = kConversionPairs[state.range(0)];
    const Image& source = pictureOfType(from);
    setThreads(state, int(state.range(1)));
    benchmark::DoNotOptimize(convertImageType(source, to));  // leaves a buffer in the pool
    for (auto _ : state) {
        Result<Image> converted = convertImageType(source, to);
        benchmark::DoNotOptimize(converted);
    }
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
}
BENCHMARK(BM_QuarzoConversion)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1, 2}})
    ->ArgNames({"pair", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// memcpy of the larger image of a pair into a buffer written before: the scale of the goal.
void BM_LargerCopy(benchmark::State& state) {
    const auto [from, to] = kConversionPairs[state.range(0)];
    const QImage& a = pictureOfType(from).pixels();
    const QImage& b = pictureOfType(to).pixels();
    const QImage& larger = a.sizeInBytes() >= b.sizeInBytes() ? a : b;
    std::vector<uchar> target(std::size_t(larger.sizeInBytes()), 1);
    for (auto _ : state) {
        std::memcpy(target.data(), larger.constBits(), target.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LargerCopy)
    ->DenseRange(0, 7)
    ->ArgName("pair")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef QUARZO_BENCH_OPENCV
// Our buffers seen by OpenCV: RGB32 as 4-channel BGRA, gray as one channel.
cv::Mat openCvView(const QImage& p) {
    const int type = p.format() == QImage::Format_Grayscale16  ? CV_16UC1
                     : p.format() == QImage::Format_Grayscale8 ? CV_8UC1
                                                               : CV_8UC4;
    return cv::Mat(p.height(), p.width(), type, const_cast<uchar*>(p.constBits()),
                   std::size_t(p.bytesPerLine()));
}

void BM_OpenCvConversion(benchmark::State& state) {
    const auto [from, to] = kConversionPairs[state.range(0)];
    const cv::Mat source = openCvView(pictureOfType(from).pixels());
    setThreads(state, int(state.range(1)));
    cv::Mat result;
    const auto run = [&] {
        switch (state.range(0)) {
            case 0:
                cv::cvtColor(source, result, cv::COLOR_BGRA2GRAY);
                break;
            case 1:
                cv::cvtColor(source, result, cv::COLOR_GRAY2BGRA);
                break;
            case 2:
                source.convertTo(result, CV_16U, 257.0);
                break;
            case 3:
                source.convertTo(result, CV_8U, 1.0 / 257.0);
                break;
        }
    };
    run();  // allocates the result matrix, reused by the timed runs
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(result.data);
    }
}
BENCHMARK(BM_OpenCvConversion)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}})
    ->ArgNames({"pair", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

// Recording an undo step of a 24-megapixel image: a snapshot of the list, no pixel copy.
void BM_UndoSnapshot(benchmark::State& state) {
    ImagingObject object;
    object.images().add(picture(), 0, QStringLiteral("no undo"));
    for (auto _ : state) {
        object.setUndoPoint(QStringLiteral("step"));
    }
    state.counters["undo_steps"] = object.undoCount();
}
BENCHMARK(BM_UndoSnapshot);

// Three undo steps of a point operation on a 24-megapixel RGB image: buffers held.
void BM_PointOperationSteps(benchmark::State& state) {
    PixelMemory& memory = PixelMemory::instance();
    for (auto _ : state) {
        state.PauseTiming();
        memory.trim();
        const qint64 before = memory.statistics().liveBytes;  // other benchmarks' cached images
        ImagingObject object;
        object.images().add(convertImageType(picture(), ImageType::Rgba32).value(), 0,
                            QStringLiteral("no undo"));
        state.ResumeTiming();
        for (int i = 0; i < 6; ++i)
            object.convertType(i % 2 == 0 ? 5 : 6);
        state.PauseTiming();
        const qint64 buffer = qint64(kWidth) * kHeight * 4;
        state.counters["buffers_held"] = double(memory.statistics().liveBytes - before) /
                                         double((buffer + (2 << 20) - 1) / (2 << 20) * (2 << 20));
        state.counters["undo_steps"] = object.undoCount();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PointOperationSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

// Allocation alone: a 96 MB image buffer, every page written once.
void BM_AllocateAndTouch(benchmark::State& state) {
    useCache(state.range(0) != 0);
    for (auto _ : state) {
        QImage image = PixelMemory::instance().createImage(kWidth, kHeight, QImage::Format_RGB32);
        for (qsizetype at = 0; at < image.sizeInBytes(); at += 4096)
            image.bits()[at] = 1;
        benchmark::DoNotOptimize(image.constBits());
    }
    useCache(true);
}
BENCHMARK(BM_AllocateAndTouch)->Arg(1)->Arg(0)->ArgName("cache")->Unit(benchmark::kMillisecond);

// The same with plain QImage allocation (malloc, no huge-page advice).
void BM_AllocateAndTouchQImage(benchmark::State& state) {
    for (auto _ : state) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        for (qsizetype at = 0; at < image.sizeInBytes(); at += 4096)
            image.bits()[at] = 1;
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_AllocateAndTouchQImage)->Unit(benchmark::kMillisecond);

// The display of a 6 MP radiograph with 12-bit data: its display range from the histogram and
// the 8-bit screen copy through it, beside a memcpy of its 12 MB.
QImage twelveBitRadiograph6Mp() {
    QImage image(3000, 2000, QImage::Format_Grayscale16);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<quint16*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = quint16(400 + (x * 3 + y * 5 + (x * y) % 97) % 3201);
    }
    return image;
}

void BM_DisplayRange(benchmark::State& state) {
    const QImage radiograph = twelveBitRadiograph6Mp();
    for (auto _ : state) {
        const DisplayRange range = display::rangeOf(radiograph);
        QImage shown;
        if (state.range(0) == 1)
            shown = display::shown(radiograph, range);
        benchmark::DoNotOptimize(shown.constBits());
        benchmark::DoNotOptimize(range);
    }
    state.SetLabel(state.range(0) == 1 ? "range and screen copy" : "range only");
}
BENCHMARK(BM_DisplayRange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DisplayRangeMemcpy(benchmark::State& state) {
    const QImage radiograph = twelveBitRadiograph6Mp();
    QImage to(radiograph.size(), radiograph.format());
    to.fill(0);
    for (auto _ : state) {
        std::memcpy(to.bits(), radiograph.constBits(), std::size_t(radiograph.sizeInBytes()));
        benchmark::DoNotOptimize(to.constBits());
    }
}
BENCHMARK(BM_DisplayRangeMemcpy)->Unit(benchmark::kMillisecond);

// A memcpy of the same 96 MB, for scale.
void BM_CopyBuffer(benchmark::State& state) {
    QImage from = PixelMemory::instance().createImage(kWidth, kHeight, QImage::Format_RGB32);
    QImage to = PixelMemory::instance().createImage(kWidth, kHeight, QImage::Format_RGB32);
    std::memset(from.bits(), 1, std::size_t(from.sizeInBytes()));
    std::memset(to.bits(), 1, std::size_t(to.sizeInBytes()));
    for (auto _ : state) {
        std::memcpy(to.bits(), from.constBits(), std::size_t(from.sizeInBytes()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyBuffer)->Unit(benchmark::kMillisecond);

#ifdef QUARZO_BENCH_LIBJPEG
// libjpeg-turbo alone, decoding into one reused buffer (BGRX, the layout of QImage RGB32).
void BM_LibjpegTurboDecodeReusedBuffer(benchmark::State& state) {
    const QByteArray& bytes = encoded(1);
    QImage target = PixelMemory::instance().createImage(kWidth, kHeight, QImage::Format_RGB32);
    std::memset(target.bits(), 0, std::size_t(target.sizeInBytes()));
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = target.bits() + qsizetype(info.output_scanline) * target.bytesPerLine();
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LibjpegTurboDecodeReusedBuffer)->Unit(benchmark::kMillisecond);
#endif

#ifdef QUARZO_BENCH_LIBSPNG
// libspng alone, decoding the PNG of BM_Decode into one reused buffer of 4-byte pixels (RGBA8,
// the size of QImage RGB32), row by row as our decoder does; compare with
//   --benchmark_filter='Decode/format:2/cache:1|Libspng' --benchmark_repetitions=9
//   --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
void BM_LibspngDecodeReusedBuffer(benchmark::State& state) {
    const QByteArray& bytes = encoded(2);
    std::vector<uchar> target(std::size_t(kWidth) * kHeight * 4, 0);
    const std::size_t rowBytes = std::size_t(kWidth) * 4;
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, bytes.constData(), std::size_t(bytes.size()));
        spng_ihdr header{};
        spng_get_ihdr(ctx, &header);
        if (spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_PROGRESSIVE) != 0)
            state.SkipWithError("decode failed");
        for (quint32 y = 0; y < header.height; ++y)
            spng_decode_row(ctx, target.data() + y * rowBytes, rowBytes);
        spng_ctx_free(ctx);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LibspngDecodeReusedBuffer)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
