// Cost of one frame of a whole prompter panel while the text scrolls: the real notch panel at
// 600 × 150 points and the floating panel at 1220 × 728, with the controls bar, the run timer's
// badge and the script banner up, on a screen of device pixel ratio 2.
//
// "Frame" is what the application does every 1/60 s: the main loop's frame (engine tick,
// timers), then Qt's own repaint of whatever the panel's widgets asked to redraw, into the
// window's backing store, as the event loop does it. "WholePanel" draws the whole panel into
// an image each frame instead, which is more than the application ever does in a frame (it
// repaints only what moved): an upper bound that includes every overlay's drawing.
//
// Reported per script length: the median and 95th percentile of single frames ("median_us",
// "p95_us"), and for "Frame" the device pixels repainted per frame ("painted_px"); the time
// per iteration is their mean.

#include "app/AppDelegate.h"
#include "base/AppPaths.h"
#include "base/ManualLoop.h"
#include "ui/FloatingPanel.h"
#include "ui/NotchPanel.h"

#include "RenderBench.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>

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

constexpr int kRatio = 2;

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

// Adds up the area of every paint event the panel's widgets receive.
class PaintedArea final : public QObject {
public:
    explicit PaintedArea(QWidget& top)
    {
        watch(top);
    }
    long take() { return std::exchange(m_points, 0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == m_top) {
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                m_points += static_cast<long>(r.width()) * r.height();
        }
        return false;
    }

private:
    void watch(QWidget& top)
    {
        m_top = &top;
        top.installEventFilter(this);
    }
    QWidget* m_top = nullptr;
    long m_points = 0;
};

enum class Measure { appFrame, wholePanel };

template<typename Panel>
void runFrames(benchmark::State& state, QSize size, Measure measure)
{
    bench::offscreenApplication("panel_frame_bench", kRatio);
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
    QCoreApplication::processEvents();
    QImage frame(size * kRatio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(kRatio);

    // What the window's own repaint covers is not counted: every widget's paint event is.
    std::vector<std::unique_ptr<PaintedArea>> areas;
    for (QWidget* w : panel.template findChildren<QWidget*>())
        areas.push_back(std::make_unique<PaintedArea>(*w));
    areas.push_back(std::make_unique<PaintedArea>(panel));

    std::vector<double> micros;
    micros.reserve(20000);
    int frames = 0;
    long painted = 0;
    for (auto _ : state) {
        // Keep the banner up: it shows for 1.5 s after each title.
        if (frames++ % 60 == 0)
            model.flashScriptTitle(std::string("Quarterly review"));
        const auto begin = std::chrono::steady_clock::now();
        world.loop.advance(toDuration(1.0 / 60));
        if (measure == Measure::appFrame)
            QCoreApplication::processEvents(); // the posted repaint, as the event loop runs it
        else
            panel.render(&frame);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        benchmark::DoNotOptimize(frame.constBits());
        if (measure == Measure::appFrame) {
            for (auto& area : areas)
                painted += area->take();
        }
    }
    if (!model.isRunning())
        state.SkipWithError("the prompter stopped running");
    bench::reportFramePercentiles(state, micros);
    if (measure == Measure::appFrame)
        state.counters["painted_px"] = static_cast<double>(painted) * kRatio * kRatio / std::max(frames, 1);
}

void BM_NotchSurfaceFrame(benchmark::State& state)
{
    runFrames<NotchPanel>(state, QSize(600, 150), Measure::appFrame);
}

void BM_FloatingSurfaceFrame(benchmark::State& state)
{
    runFrames<FloatingPanel>(state, QSize(1220, 728), Measure::appFrame);
}

void BM_NotchSurfaceWholePanel(benchmark::State& state)
{
    runFrames<NotchPanel>(state, QSize(600, 150), Measure::wholePanel);
}

void BM_FloatingSurfaceWholePanel(benchmark::State& state)
{
    runFrames<FloatingPanel>(state, QSize(1220, 728), Measure::wholePanel);
}

} // namespace

// Argument: words in the script.
BENCHMARK(BM_NotchSurfaceFrame)->ArgName("words")->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatingSurfaceFrame)->ArgName("words")->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NotchSurfaceWholePanel)->ArgName("words")->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatingSurfaceWholePanel)->ArgName("words")->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
