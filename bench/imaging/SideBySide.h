#pragma once

// What the side-by-side benchmarks of the engine share: the two pictures every comparison
// runs on (a 24-megapixel RGB photograph and a 3000 x 2000 16-bit gray one), one thread
// count for us and the libraries beside us, and a memcpy of each picture for scale.
// Include it after the OpenCV and Magick++ headers the benchmark uses.

#include "BenchPictures.h"
#include "imaging/Image.h"
#include "imaging/PixelMemory.h"

#include <benchmark/benchmark.h>

#include <QThreadPool>

#include <cstring>

namespace quarzo::bench {

// Argument values naming the two pictures.
enum StandardPicture { kRgbPicture = 0, kGray16Picture = 1 };

inline const Image& standardPicture(int which) {
    static const Image rgb(photoLikePicture(6000, 4000), ImageType::Rgb24);
    static const Image gray16(
        photoLikePicture(3000, 2000).convertToFormat(QImage::Format_Grayscale16),
        ImageType::Gray16Alpha);
    return which == kRgbPicture ? rgb : gray16;
}

// The same thread count for the engine's pool and for every library measured beside it.
inline void useThreads(int threads) {
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
#ifdef QUARZO_BENCH_OPENCV
    cv::setNumThreads(threads);
#endif
#ifdef QUARZO_BENCH_MAGICK
    Magick::ResourceLimits::thread(MagickCore::MagickSizeType(threads));
#endif
}

// A copy of a whole picture into a buffer already touched: the floor of any operation that
// writes a new image. Argument 0 is the picture. Registered by every benchmark that
// includes this header (each is one source file).
inline void BM_Memcpy(benchmark::State& state) {
    const QImage& from = standardPicture(int(state.range(0))).pixels();
    QImage to = PixelMemory::instance().createImage(from.width(), from.height(), from.format());
    std::memset(to.bits(), 1, size_t(to.sizeInBytes()));
    for (auto _ : state) {
        std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
        benchmark::ClobberMemory();
    }
    state.counters["MB"] = double(from.sizeInBytes()) / 1e6;
}

BENCHMARK(BM_Memcpy)
    ->Arg(kRgbPicture)
    ->Arg(kGray16Picture)
    ->ArgName("image")
    ->Unit(benchmark::kMillisecond);

}  // namespace quarzo::bench
