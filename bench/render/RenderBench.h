#pragma once

// What the drawing benchmarks share: the offscreen application, a stand-in for the panel's
// black fill, deterministic scripts and the per-frame percentiles they report.

#include <QWidget>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

class QApplication;

namespace tavilo::bench {

// The one application of a benchmark program, on Qt's offscreen platform. Its screen has the
// device pixel ratio given, which the first call decides for the whole program.
QApplication& offscreenApplication(const char* programName, int devicePixelRatio = 1);

// A stand-in for a panel: its black fill, with the view under test as a child.
class PanelStandIn final : public QWidget {
public:
    PanelStandIn();

protected:
    void paintEvent(QPaintEvent* event) override;
};

enum class ScriptLanguage { english = 0, chinese = 1 };

// A deterministic script of `words` words in paragraphs of 40 to 90 words, each paragraph
// ending in a full stop and followed by `paragraphBreak`; in Chinese a word is one character.
std::string makeScript(int words, ScriptLanguage language = ScriptLanguage::english,
    const char* paragraphBreak = "\n\n");

// Sorts the single frames' times and reports their median and 95th percentile as the counters
// "median_us" and "p95_us" (and the 99th as "p99_us" when asked).
void reportFramePercentiles(benchmark::State& state, std::vector<double>& micros, bool withP99 = false);

} // namespace tavilo::bench
