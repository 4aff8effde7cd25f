// The file reader on files with many or huge pages: every page of a 1,000-page TIFF, page 5
// against page 500 of it, and the refusal of the files that once exhausted the reader.
#include "FileBuilders.h"
#include "imaging/formats/ImageFileReader.h"

#include <benchmark/benchmark.h>

using namespace quarzo;
using namespace quarzo::testfiles;

namespace {

// Built once on the first call and kept for the program's life. It is passed as an argument, so it
// is built before readPage enters the timed loop and the building never counts in the timings of
// the two thousand-page benchmarks that share it.
const QByteArray& thousandPages() {
    static const QByteArray file = numberedPagesTiff(1000, 64);
    return file;
}

// Each timed iteration reads the whole byte array again with the given name and page. The
// iteration is marked as an error whenever the read's success differs from expectOk, so for the
// refused files a failed read is the expected outcome and a successful one is flagged.
void readPage(benchmark::State& state, const QByteArray& file, const char* name, int page,
              bool expectOk) {
    for (auto _ : state) {
        Result<QList<Image>> images = readImageData(file, QString::fromLatin1(name), page);
        if (images.ok() != expectOk)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(images);
    }
}

void BM_ThousandPagesAll(benchmark::State& state) {
    readPage(state, thousandPages(), "p.tif", 0, true);
}
void BM_ThousandPagesOnly(benchmark::State& state) {
    readPage(state, thousandPages(), "p.tif", int(state.range(0)), true);
}
// Like the other refused files, the bytes are built on the first call, before readPage starts
// timing, and then reused by every later run.
void BM_Refused65536Pages(benchmark::State& state) {
    static const QByteArray file = manyPagesTiff();
    readPage(state, file, "m.tif", 0, false);
}
void BM_RefusedGiantScreenGif(benchmark::State& state) {
    static const QByteArray file = giantScreenGif();
    readPage(state, file, "g.gif", 0, false);
}
void BM_RefusedGiantPagesTiff(benchmark::State& state) {
    static const QByteArray file = giantPagesTiff();
    readPage(state, file, "g.tif", 0, false);
}

}  // namespace

BENCHMARK(BM_ThousandPagesAll)->Unit(benchmark::kMillisecond);
// Pages 5, 500 and 1000 of the same file are timed apart, so the cost of reaching a late page can
// be compared with an early one.
BENCHMARK(BM_ThousandPagesOnly)->Arg(5)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Refused65536Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefusedGiantScreenGif)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefusedGiantPagesTiff)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
