// Cost of one frame of the voice-follow text: the following canvas in the content rectangle
// of a 600 × 150-point notch panel (18 points at the sides, 58 at the top, 16 at the bottom;
// also at 600 × 280, the panel's default height while listening) or of a 1220 × 728-point
// floating window (18 at the sides, 44 at the top, 16 at the bottom),
// while the reading moves on at ten characters a second. One frame is what the app does every
// 1/60 s while the controller's display loop runs: the clock moves on, the canvas takes the
// new offsets (highlight, and a scroll lead four characters ahead), and the panel is drawn into
// an image at the device pixel ratio given as an argument.
//
// The reading starts at 40 % of the script and reads on through a stretch of at most 400
// characters, then goes back to its start as a reread, so every script length is measured
// the same way, deep inside the text. Reported: the median, 95th and 99th percentile of the
// processor time of single frames ("median_us", "p95_us", "p99_us"; the machines this runs on
// are shared, and wall time then measures the neighbours too) and the median wall time
// ("wall_median_us"); the time per iteration is the mean wall time. A frame must cost the
// same whatever the script's length, once the script fills the view: 100 words fill only a
// few lines of the taller views, so 1,000 words show it there. The last benchmarks give the one-off costs that do
// grow with the length: taking a new script, and laying it out again for a new width.

#include "base/ManualLoop.h"
#include "follow/FollowDiagnostics.h"
#include "follow/VoiceFollowController.h"
#include "ui/follow/FollowingTextCanvas.h"

#include "RenderBench.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace tavilo;

namespace {

using Language = bench::ScriptLanguage;

// The time this thread has run, so that on a shared machine the frames are not charged for
// the time other processes had the processor.
double threadCpuMicros()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

struct Follower {
    ManualLoop loop;
    FollowDiagnostics diagnostics; // off, as in a normal launch
    bench::PanelStandIn panel;
    FollowingTextCanvas* canvas;
    FollowingTextView input;
    int64_t characters;
    double start;
    double stretch;

    Follower(int words, Language language, QSize panelSize, QRect content, double fontSize)
    {
        panel.resize(panelSize);
        canvas = new FollowingTextCanvas(loop, diagnostics, &panel);
        canvas->setGeometry(content);
        panel.show();
        input.text = std::make_shared<const std::string>(VoiceFollowController::prepareScript(bench::makeScript(words, language, "\n")));
        input.fontSize = fontSize;
        input.anchorFraction = 0.2;
        input.reset = Uuid::create();
        canvas->apply(input);
        characters = canvas->utf16().characterCount();
        start = std::floor(0.4 * static_cast<double>(characters));
        stretch = std::min(400.0, static_cast<double>(characters) - start - 8);
        moveTo(start);
        loop.advanceSeconds(1.0); // the first jump settles
    }

    void moveTo(double highlight)
    {
        input.highlight = highlight;
        input.scrollLead = highlight + 4;
        canvas->apply(input);
    }

    // The next frame's input, 1/60 s later.
    void step()
    {
        loop.advance(toDuration(1.0 / 60));
        double next = input.highlight + 10.0 / 60;
        if (next > start + stretch) {
            next = start;
            ++input.reread;
        }
        moveTo(next);
    }
};

void runFrames(benchmark::State& state, QSize panelSize, QRect content, double fontSize)
{
    bench::offscreenApplication("follow_frame_bench");
    Follower follower(static_cast<int>(state.range(0)), static_cast<Language>(state.range(2)), panelSize, content, fontSize);
    const int ratio = static_cast<int>(state.range(1));
    QImage frame(panelSize * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);

    std::vector<double> micros;
    std::vector<double> wallMicros;
    micros.reserve(40000);
    wallMicros.reserve(40000);
    for (auto _ : state) {
        const double cpuBegin = threadCpuMicros();
        const auto begin = std::chrono::steady_clock::now();
        follower.step();
        follower.panel.render(&frame);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(threadCpuMicros() - cpuBegin);
        wallMicros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        benchmark::DoNotOptimize(frame.constBits());
    }
    const bool fits = follower.canvas->lines().contentHeight() <= follower.canvas->height();
    if (!fits && follower.canvas->scrollY() <= 0)
        state.SkipWithError("the canvas did not scroll");
    bench::reportFramePercentiles(state, micros, true);
    std::sort(wallMicros.begin(), wallMicros.end());
    state.counters["wall_median_us"] = wallMicros[wallMicros.size() / 2];
    state.counters["lines"] = static_cast<double>(follower.canvas->lines().size());
    state.counters["characters"] = static_cast<double>(follower.characters);
}

void BM_NotchFollowFrame(benchmark::State& state)
{
    runFrames(state, QSize(600, 150), QRect(18, 58, 600 - 36, 150 - 58 - 16), 20);
}

// The notch panel at its default height while voice follow listens (280 points).
void BM_ListeningNotchFollowFrame(benchmark::State& state)
{
    runFrames(state, QSize(600, 280), QRect(18, 58, 600 - 36, 280 - 58 - 16), 20);
}

// The font is the adaptive one of that width (1220 / 20 = 61 points) or, with the most lines
// in view, the default fixed size of 20 points.
void BM_FloatingFollowFrame(benchmark::State& state)
{
    runFrames(state, QSize(1220, 728), QRect(18, 44, 1220 - 36, 728 - 44 - 16), static_cast<double>(state.range(3)));
}

// A new script (or font size): its UTF-16 offsets, one layout per line, and laying them out.
void BM_TakeNewScript(benchmark::State& state)
{
    bench::offscreenApplication("follow_frame_bench");
    Follower follower(static_cast<int>(state.range(0)), Language::english, QSize(600, 150), QRect(18, 58, 564, 76), 20);
    for (auto _ : state) {
        // A new font size makes the canvas take the text as new.
        follower.input.fontSize = follower.input.fontSize == 20 ? 21 : 20;
        follower.input.reset = Uuid::create();
        follower.canvas->apply(follower.input);
        benchmark::DoNotOptimize(follower.canvas->lines().size());
    }
}

// Laying the script out again, as on a change of width.
void BM_LayOutAgain(benchmark::State& state)
{
    bench::offscreenApplication("follow_frame_bench");
    Follower follower(static_cast<int>(state.range(0)), Language::english, QSize(600, 150), QRect(18, 58, 564, 76), 20);
    int width = 564;
    for (auto _ : state) {
        width = width == 564 ? 563 : 564;
        follower.canvas->resize(width, 76);
        benchmark::DoNotOptimize(follower.canvas->lines().size());
    }
}

} // namespace

// Arguments: words in the script, device pixel ratio, language (0 English, 1 Chinese), and
// for the floating window the font size in points.
BENCHMARK(BM_NotchFollowFrame)
    ->ArgNames({ "words", "ratio", "zh" })
    ->Args({ 100, 2, 0 })
    ->Args({ 10000, 2, 0 })
    ->Args({ 100, 2, 1 })
    ->Args({ 1000, 2, 1 })
    ->Args({ 10000, 2, 1 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListeningNotchFollowFrame)
    ->ArgNames({ "words", "ratio", "zh" })
    ->Args({ 100, 2, 0 })
    ->Args({ 1000, 2, 0 })
    ->Args({ 10000, 2, 0 })
    ->Args({ 100, 2, 1 })
    ->Args({ 1000, 2, 1 })
    ->Args({ 10000, 2, 1 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatingFollowFrame)
    ->ArgNames({ "words", "ratio", "zh", "font" })
    ->Args({ 100, 2, 0, 61 })
    ->Args({ 1000, 2, 0, 61 })
    ->Args({ 10000, 2, 0, 61 })
    ->Args({ 100, 2, 1, 61 })
    ->Args({ 1000, 2, 1, 61 })
    ->Args({ 10000, 2, 1, 61 })
    ->Args({ 100, 2, 0, 20 })
    ->Args({ 1000, 2, 0, 20 })
    ->Args({ 10000, 2, 0, 20 })
    ->Args({ 100, 2, 1, 20 })
    ->Args({ 1000, 2, 1, 20 })
    ->Args({ 10000, 2, 1, 20 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TakeNewScript)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutAgain)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
