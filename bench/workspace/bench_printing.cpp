// Printing and the thumbnail slots on large images: a 24 MP photograph printed fitted to an A4
// page into a PDF at 300 and 1200 dpi (the whole job: reduction, bands, spooling steps, the file
// written), parking a 24 MP image in a slot, and switching the thumbnail tabs with every slot
// holding an image. Runs offscreen.
#include "imaging/Image.h"
#include "imaging/ImagingObject.h"
#include "workspace/printing/ImagePrintJob.h"
#include "workspace/thumbnails/ThumbnailSlot.h"
#include "workspace/thumbnails/ThumbnailTabs.h"
#include "workspace/view/ImageView.h"

#include "../imaging/BenchPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quarzo;

namespace {

QImage radiograph16(int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale16);
    quint32 seed = 777;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint16*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = quint16((x * 65535 / width + (seed >> 26)) & 0xFFFF);
        }
    }
    return image;
}

const Image& photo24() {
    static const Image image = Image::fromQImage(bench::photoLikePicture(6000, 4000));
    return image;
}

const Image& radiograph24() {
    static const Image image = Image::fromQImage(radiograph16(6000, 4000));
    return image;
}

// A 6 MP intra-oral radiograph as sensors write it: 12-bit data (400..3600) with sensor noise.
const Image& radiograph12Bit6() {
    static const Image image = [] {
        QImage pixels = radiograph16(3000, 2000);
        for (int y = 0; y < pixels.height(); ++y) {
            auto* row = reinterpret_cast<quint16*>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                row[x] = quint16(400 + row[x] * 3200 / 65535);
        }
        return Image::fromQImage(pixels);
    }();
    return image;
}

void BM_PrintFittedA4Pdf(benchmark::State& state, const Image& (*image)()) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    double longestStepMs = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(int(state.range(0)));
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        QElapsedTimer sinceStep;
        ImagePrintJob::Events events;
        events.startJob = [&sinceStep] { sinceStep.start(); };
        events.spooling = [&] {
            longestStepMs = std::max(longestStepMs, sinceStep.nsecsElapsed() / 1e6);
            sinceStep.restart();
            return false;
        };
        ImagePrintJob::print(printer, {image()}, PrintPlacement::ofEntry(2), events);
    }
    state.counters["pdf_MB"] = QFileInfo(pdf).size() / 1e6;
    state.counters["longest_step_ms"] = longestStepMs;
}

void BM_ParkInSlot(benchmark::State& state, const Image& (*image)()) {
    ThumbnailSlot slot;
    slot.resize(440, 293);  // ThumbView29, the largest slot
    image();
    for (auto _ : state) {
        slot.park(image());
        benchmark::DoNotOptimize(slot.reducedCopy().constBits());
    }
}

void BM_SwitchThumbnailTab(benchmark::State& state) {
    QWidget window;
    window.resize(1200, 800);
    ImageView view(&window);
    view.resize(10, 10);
    view.imaging().importer().fromPicture(photo24().pixels(), QStringLiteral("no undo"));
    ThumbnailTabs tabs(view, &window);
    tabs.setGeometry(0, 0, 491, 361);
    window.show();
    for (int n = 1; n <= ThumbnailTabs::kSlotCount; ++n)
        tabs.slot(n).park(view.imaging().image());
    int tab = 0;
    for (auto _ : state) {
        tab = (tab + 1) % tabs.count();
        tabs.setCurrentIndex(tab);
        // Renders the tab with its page and slots, as the screen would show it.
        benchmark::DoNotOptimize(tabs.grab().cacheKey());
    }
}

}  // namespace

// Printer resolutions: 300 dpi, and the 1200 dpi Qt gives a PDF file by default.
BENCHMARK_CAPTURE(BM_PrintFittedA4Pdf, photo_24MP, photo24)
    ->Arg(300)
    ->Arg(1200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PrintFittedA4Pdf, gray16_24MP, radiograph24)
    ->Arg(300)
    ->Arg(1200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PrintFittedA4Pdf, gray12_6MP, radiograph12Bit6)
    ->Arg(300)
    ->Arg(1200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ParkInSlot, photo_24MP, photo24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParkInSlot, gray16_24MP, radiograph24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchThumbnailTab)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
