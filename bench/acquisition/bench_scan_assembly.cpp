// Assembling a scanned page into an image, against copying the same bytes with memcpy.
// An A4 page at 300 dpi (2480 x 3508), sent in reads of 256 KiB as SANE backends do.
//
//   cmake -B build -DQUARZO_BUILD_BENCH=ON && cmake --build build --target bench_scan_assembly
//   build/bin/bench_scan_assembly --benchmark_min_time=1
//
// Each assembly row is to be read against the memcpy row of the same byte count (`bytes`
// counter): the target is at most twice memcpy's time.

#include "platform/scanner/ScanAssembler.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstring>
#include <vector>

using namespace quarzo;

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;
constexpr std::size_t kReadSize = 256 * 1024;

struct Layout {
    ScanFrame::Format format;
    int depth;
    int channels;
    int padding;  // bytes at the end of each line
};

ScanFrame frameOf(const Layout& layout, bool last = true) {
    const int bytesPerLine = kWidth * layout.channels * layout.depth / 8 + layout.padding;
    return ScanFrame{layout.format, last, bytesPerLine, kWidth, kHeight, layout.depth};
}

const QByteArray& dataOf(std::size_t size) {
    static std::vector<std::pair<std::size_t, QByteArray>> cache;
    for (const auto& [n, bytes] : cache)
        if (n == size)
            return bytes;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) >> 3);
    cache.emplace_back(size, bytes);
    return cache.back().second;
}

void feed(ScanAssembler& assembler, const QByteArray& data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    for (std::size_t at = 0; at < std::size_t(data.size()); at += kReadSize)
        assembler.add(bytes + at, std::min(kReadSize, std::size_t(data.size()) - at));
}

void assemble(benchmark::State& state, const Layout& layout, int frames) {
    const ScanFrame frame = frameOf(layout);
    const QByteArray& data = dataOf(std::size_t(frame.bytesPerLine) * kHeight);
    static constexpr ScanFrame::Format kPasses[] = {
        ScanFrame::Format::Red, ScanFrame::Format::Green, ScanFrame::Format::Blue};
    for (auto _ : state) {
        ScanAssembler assembler;
        for (int f = 0; f < frames; ++f) {
            ScanFrame pass = frame;
            if (frames > 1) {
                pass.format = kPasses[f];
                pass.lastFrame = f == frames - 1;
            }
            if (!assembler.beginFrame(pass).ok())
                state.SkipWithError("refused");
            feed(assembler, data);
            assembler.endFrame();
        }
        Result<ScannedPage> page = assembler.finish(300);
        benchmark::DoNotOptimize(page);
    }
    const double bytes = double(data.size()) * frames;
    state.counters["bytes"] = bytes;
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

// The yardstick: the scan's bytes copied, read by read, into a buffer of the page's size.
void copyWithMemcpy(benchmark::State& state) {
    const std::size_t size = std::size_t(state.range(0));
    const QByteArray& data = dataOf(size);
    std::vector<unsigned char> target(size);
    for (auto _ : state) {
        for (std::size_t at = 0; at < size; at += kReadSize)
            std::memcpy(target.data() + at, data.constData() + at, std::min(kReadSize, size - at));
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(size);
    state.SetBytesProcessed(int64_t(state.iterations() * size));
}

}  // namespace

BENCHMARK_CAPTURE(assemble, gray8, Layout{ScanFrame::Format::Gray, 8, 1, 0}, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assemble, gray8_padded, Layout{ScanFrame::Format::Gray, 8, 1, 16}, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assemble, gray16, Layout{ScanFrame::Format::Gray, 16, 1, 0}, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assemble, lineart, Layout{ScanFrame::Format::Gray, 1, 1, 0}, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assemble, rgb8, Layout{ScanFrame::Format::Rgb, 8, 3, 0}, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assemble, rgb16, Layout{ScanFrame::Format::Rgb, 16, 3, 0}, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assemble, three_pass8, Layout{ScanFrame::Format::Red, 8, 1, 0}, 3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(copyWithMemcpy)
    ->Arg(kWidth* kHeight)             // gray 8, and each pass of three-pass
    ->Arg(kWidth* kHeight * 2)         // gray 16
    ->Arg(kWidth* kHeight * 3)         // rgb 8, and three-pass in all
    ->Arg(kWidth* kHeight * 6)         // rgb 16
    ->Arg((kWidth + 7) / 8 * kHeight)  // line art
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
