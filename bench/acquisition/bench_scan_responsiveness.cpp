// How long the user-interface thread is kept from painting while a scan runs: a scripted
// scanner sends an A4 page at 300 dpi (16-bit gray, 2480 x 3508) in reads of 256 KiB on the
// scanning thread, and each page is added to an imaging object on the user-interface thread,
// as the workspace does. A 1 ms timer on the user-interface thread records the longest gap
// between its ticks: that gap must stay within a frame (16 ms at 60 Hz).
//
//   cmake -B build -DQUARZO_BUILD_BENCH=ON && cmake --build build --target
//   bench_scan_responsiveness QT_QPA_PLATFORM=offscreen build/bin/bench_scan_responsiveness
#include "acquisition/scanning/ScanJob.h"
#include "imaging/ImagingObject.h"
#include "platform/scanner/ScriptedScanner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace quarzo;

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

ScriptedScanner::Frame a4Gray16() {
    ScriptedScanner::Frame frame;
    frame.layout = ScanFrame{ScanFrame::Format::Gray, true, kWidth * 2, kWidth, kHeight, 16};
    frame.data = QByteArray(qsizetype(kWidth) * 2 * kHeight, '\x40');
    return frame;
}

void BM_ScanWhileTheWindowPaints(benchmark::State& state) {
    const int pages = int(state.range(0));
    ScriptedScanner scanner;
    scanner.script().chunk = 256 * 1024;
    const ScriptedScanner::Frame page = a4Gray16();
    std::vector<qint64> worstGaps;  // per scan
    for (auto _ : state) {
        qint64 worstGapNs = 0;
        scanner.script().pages.clear();
        for (int i = 0; i < pages; ++i)
            scanner.script().pages.append(ScriptedScanner::Page{{page}});
        ImagingObject imaging;
        auto session = scanner.open(QStringLiteral("bench"));
        ScanSettings settings;
        settings.source = pages > 1 ? ScanSource::Feeder : ScanSource::Flatbed;
        ScanJob job(std::move(session).value(), settings);
        QEventLoop loop;
        QObject::connect(&job, &ScanJob::pageScanned, &loop, [&imaging](const ScannedPage& p) {
            imaging.images().add(p.image, 0, QStringLiteral("no undo"));
        });
        QObject::connect(&job, &ScanJob::ended, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worstGapNs = std::max(worstGapNs, now - last);
            last = now;
        });
        clock.start();
        ticks.start();
        job.start();
        loop.exec();
        ticks.stop();
        job.wait();
        if (imaging.images().count() != pages)
            state.SkipWithError("pages missing");
        worstGaps.push_back(worstGapNs);
    }
    // The machine's own scheduling shows in single scans: the median and the 90th percentile
    // of the scans' longest gaps.
    std::sort(worstGaps.begin(), worstGaps.end());
    const auto at = [&worstGaps](double share) {
        return double(worstGaps[std::min(worstGaps.size() - 1, size_t(share * worstGaps.size()))]) /
               1e6;
    };
    state.counters["gap_median_ms"] = at(0.5);
    state.counters["gap_p90_ms"] = at(0.9);
}

}  // namespace

BENCHMARK(BM_ScanWhileTheWindowPaints)
    ->Arg(1)
    ->Arg(5)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
