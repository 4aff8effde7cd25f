// Repaint time of the image view: a large image in a full-HD view at the zooms a user works
// at, with and without antialiased display. Each iteration paints the whole view, as a
// repaint after a zoom or a scroll does.
#include "workspace/view/ImageView.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

using namespace quarzo;

namespace {

ImageView* g_view = nullptr;
QImage g_backBuffer;

QImage testImage(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::red, 9));
    for (int x = 0; x < width; x += 97)
        painter.drawLine(x, 0, width - x, height);
    return image;
}

void loadImage(const QImage& image) {
    g_view->imaging().importer().fromPicture(image, QStringLiteral("no undo"));
    g_view->redisplay();
}

// zoom 0 means fitted to the view.
void BM_Repaint(benchmark::State& state) {
    const double zoom = state.range(0) / 100.0;
    g_view->setAntialias(state.range(1) != 0);
    if (zoom > 0) {
        g_view->setZoom(zoom);
    } else {
        g_view->setFitStyle(ImageView::FitWhole);
        g_view->setAutoFit(true);
    }
    // Look at the middle of the image.
    g_view->setScrollOffset(QPoint(g_view->horizontalScrollBar()->maximum() / 2,
                                   g_view->verticalScrollBar()->maximum() / 2));
    g_view->viewport()->render(&g_backBuffer);  // the first paint asks for reductions
    g_view->finishDisplay();                    // ... which the next ones use
    for (auto _ : state) {
        g_view->viewport()->render(&g_backBuffer);
        benchmark::DoNotOptimize(g_backBuffer.constBits());
    }
    state.SetLabel(QStringLiteral("zoom %1").arg(g_view->zoom()).toStdString());
}

void BM_Repaint24MpRgb(benchmark::State& state) {
    static bool loaded = false;
    if (!loaded) {
        loadImage(testImage(6000, 4000, QImage::Format_RGB32));
        loaded = true;
    }
    BM_Repaint(state);
}

void BM_Repaint16BitRadiograph(benchmark::State& state) {
    static bool loaded = false;
    if (!loaded) {
        loadImage(testImage(3000, 2000, QImage::Format_RGB32)
                      .convertToFormat(QImage::Format_Grayscale16));
        loaded = true;
    }
    BM_Repaint(state);
}

// The first repaint after the image changed, fitted and antialiased: it makes the display copy
// (16-bit images) and shows the image from it; the reductions it asks for are made in the
// background.
// Arg 2: a radiograph with 12-bit data, shown through its display range.
QImage twelveBitData(const QImage& gray16) {
    QImage image = gray16;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<quint16*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = quint16(400 + row[x] / 21);
    }
    return image;
}

void BM_FirstRepaintAfterChange(benchmark::State& state) {
    const QImage gray16 =
        testImage(3000, 2000, QImage::Format_RGB32).convertToFormat(QImage::Format_Grayscale16);
    const QImage image = state.range(0) == 2   ? twelveBitData(gray16)
                         : state.range(0) == 1 ? gray16
                                               : testImage(6000, 4000, QImage::Format_RGB32);
    loadImage(image);
    g_view->setAntialias(true);
    g_view->setFitStyle(ImageView::FitWhole);
    g_view->setAutoFit(true);
    for (auto _ : state) {
        g_view->redisplay();
        g_view->viewport()->render(&g_backBuffer);
        benchmark::DoNotOptimize(g_backBuffer.constBits());
    }
    state.SetLabel(state.range(0) == 2   ? "12-bit data 3000x2000"
                   : state.range(0) == 1 ? "16-bit 3000x2000"
                                         : "RGB 6000x4000");
}
BENCHMARK(BM_FirstRepaintAfterChange)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A repaint of a view with a large background picture around a small image, as a pan or a
// zoom repaints it many times a second.
void BM_RepaintWithBackground(benchmark::State& state) {
    loadImage(testImage(400, 300, QImage::Format_RGB32));
    g_view->setAntialias(false);
    g_view->setAutoFit(false);
    g_view->setZoom(1.0);
    g_view->setBackgroundImage(testImage(2560, 1600, QImage::Format_RGB32));
    for (auto _ : state) {
        g_view->viewport()->render(&g_backBuffer);
        benchmark::DoNotOptimize(g_backBuffer.constBits());
    }
    g_view->clearBackgroundImage();
}
BENCHMARK(BM_RepaintWithBackground)->Unit(benchmark::kMillisecond);

void zoomArgs(benchmark::internal::Benchmark* b) {
    for (int zoom : {0, 100, 400})
        for (int antialias : {0, 1})
            b->Args({zoom, antialias});
    b->ArgNames({"zoom%(0=fit)", "antialias"});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Repaint24MpRgb)->Apply(zoomArgs);
BENCHMARK(BM_Repaint16BitRadiograph)->Apply(zoomArgs);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ImageView view;
    view.setFrameShape(QFrame::NoFrame);
    view.resize(1920, 1080);
    view.show();
    g_view = &view;
    g_backBuffer = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
