// Cost of one frame of a whole prompter panel while the text scrolls: the real notch panel at
// 600 × 150 points and the floating panel at 1220 × 728, with the controls bar, the run timer's
// badge and the script banner up. One frame is the main loop's 1/60 s (engine tick, timers) and
// drawing the whole panel into an image at the device pixel ratio given. This is more than the
// application redraws in a frame (it repaints only the moving text), so it is an upper bound.
//
// Reported per script length: the median and 95th percentile of single frames ("median_us",
// "p95_us"); the time per iteration is their mean.

#include "app/AppDelegate.h"
#include "base/AppPaths.h"
#include "base/ManualLoop.h"
#include "ui/FloatingPanel.h"
#include "ui/NotchPanel.h"

#include "RenderBench.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

using namespace tavilo;

namespace {

struct World {
    std::filesystem::path home;
    ManualLoop loop;
    PreferencesStore store;
    NotificationCenter notifications;
    AppDelegate app;

    World()
        : home(std::filesystem::temp_directory_path() / ("tavilo-bench-" + std::to_string(::getpid())))
        , app(loop, store, notifications, AppPaths::underRoot(home))
    {
    }
    ~World() { std::filesystem::remove_all(home); }
};

template<typename Panel>
void runFrames(benchmark::State& state, QSize size)
{
    bench::offscreenApplication("panel_frame_bench");
    World world;
    PrompterModel& model = world.app.model();
    model.countdownBehavior = CountdownBehavior::never;
    model.timerMode = TimerMode::countUp;
    model.script = bench::makeScript(static_cast<int>(state.range(0)));
    Panel panel(world.app);
    if (panel.surface() == PanelSurface::floating)
        model.displayMode = DisplayMode::floating;
    panel.show();
    panel.resize(size);
    model.start();
    world.app.runTimer().start();
    world.loop.advanceSeconds(1.0); // past the easing of the start
    const int ratio = static_cast<int>(state.range(1));
    QImage frame(size * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);

    std::vector<double> micros;
    micros.reserve(20000);
    int frames = 0;
    for (auto _ : state) {
        // Keep the banner up: it shows for 1.5 s after each title.
        if (frames++ % 60 == 0)
            model.flashScriptTitle(std::string("Quarterly review"));
        const auto begin = std::chrono::steady_clock::now();
        world.loop.advance(toDuration(1.0 / 60));
        panel.render(&frame);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        benchmark::DoNotOptimize(frame.constBits());
    }
    if (!model.isRunning())
        state.SkipWithError("the prompter stopped running");
    bench::reportFramePercentiles(state, micros);
}

void BM_NotchSurfaceFrame(benchmark::State& state)
{
    runFrames<NotchPanel>(state, QSize(600, 150));
}

void BM_FloatingSurfaceFrame(benchmark::State& state)
{
    runFrames<FloatingPanel>(state, QSize(1220, 728));
}

} // namespace

// Arguments: words in the script, device pixel ratio.
BENCHMARK(BM_NotchSurfaceFrame)
    ->ArgNames({ "words", "ratio" })
    ->Args({ 100, 2 })
    ->Args({ 10000, 2 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatingSurfaceFrame)
    ->ArgNames({ "words", "ratio" })
    ->Args({ 100, 2 })
    ->Args({ 10000, 2 })
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
