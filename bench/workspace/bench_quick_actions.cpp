// A quick-action button's whole click on a radiograph: from the press, through the operation
// (with its progress window shown and hidden) and the new undo step, to the repainted view.
// The workspace runs offscreen on a throw-away archive; the image is a 3000x2000 16-bit gray
// radiograph-like picture.
#include "app/Application.h"
#include "app/SplashWindow.h"
#include "app/StartWindow.h"
#include "app/WindowRegistry.h"
#include "platform/ScriptedPrompts.h"
#include "records/data/Archive.h"
#include "workspace/quickactions/QuickActionPanel.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quarzo;

namespace {

WorkspaceWindow* g_workspace = nullptr;
ScriptedPrompts* g_prompts = nullptr;

// Soft anatomy-like shapes over a dark background, with sensor noise, in 16 bits.
QImage radiograph(int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale16);
    quint32 noise = 12345;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint16*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double dx = (x - width / 2.0) / (width / 3.0);
            const double dy = (y - height / 2.0) / (height / 2.5);
            const double tooth = std::exp(-(dx * dx + dy * dy) * 2) * 40000;
            const double ridge = (std::sin(x / 37.0) * 0.5 + 0.5) * 8000;
            noise = noise * 1664525u + 1013904223u;
            line[x] = quint16(std::min(65535.0, 4000 + tooth + ridge + (noise >> 22)));
        }
    }
    return image;
}

void BM_QuickAction(benchmark::State& state, const char* buttonName) {
    ImageView& view = g_workspace->view();
    view.imaging().importer().fromPicture(radiograph(3000, 2000), QStringLiteral("no undo"));
    view.imaging().clearUndo();
    view.viewport()->repaint();
    QPushButton* button = g_workspace->quickActions().button(QString::fromLatin1(buttonName));
    for (auto _ : state) {
        button->click();
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    // Every click must have changed the image (one undo step each, up to the 3 levels kept).
    if (view.imaging().undoCount() != std::min<qint64>(state.iterations(), 3) ||
        !g_prompts->messages().isEmpty())
        state.SkipWithError("the click did not change the image");
    state.SetLabel(button->text().toStdString());
}

// The same operation called on a bare imaging object: the part of the click that is the
// engine's own work.
void BM_OperationAlone(benchmark::State& state, Status (*operation)(ImagingObject& imaging)) {
    ImagingObject imaging;
    imaging.importer().fromPicture(radiograph(3000, 2000), QStringLiteral("no undo"));
    for (auto _ : state) {
        if (!operation(imaging).ok()) {
            state.SkipWithError("the operation failed");
            break;
        }
    }
}

Status gammaUp(ImagingObject& imaging) {
    return imaging.filters().gamma(1.1);
}
Status sharpen(ImagingObject& imaging) {
    return imaging.filters().sharpen(25, 3, true);
}
Status rotate90(ImagingObject& imaging) {
    return imaging.effects().rotate(90, std::nullopt, 0);
}
Status flipHorizontal(ImagingObject& imaging) {
    return imaging.effects().flip(0);
}

}  // namespace

BENCHMARK_CAPTURE(BM_OperationAlone, gamma_up, gammaUp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OperationAlone, sharpen, sharpen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OperationAlone, rotate_90, rotate90)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OperationAlone, flip_horizontal, flipHorizontal)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_QuickAction, gamma_up, "lvButtons_H11")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuickAction, sharpen, "lvButtons_H13")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuickAction, rotate_90, "lvButtons_H1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QuickAction, flip_horizontal, "lvButtons_H7")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!archive::create(archive::pathIn(folder.path())))
        return 1;
    ScriptedPrompts prompts;
    installPrompts(&prompts);
    g_prompts = &prompts;
    WindowRegistry& windows = startApplication(folder.path()).windows();
    // Past the splash, then "Elaborazione immagini" as the user goes.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(windows.loaded<SplashWindow>(), &space);
    windows.get<StartWindow>().chooseWorkspace();
    g_workspace = &windows.get<WorkspaceWindow>();
    if (!g_workspace->isVisible())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_workspace = nullptr;
    discardApplication();
    installPrompts(nullptr);
    return 0;
}
