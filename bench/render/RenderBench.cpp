/*
 * Helpers shared by the drawing benchmarks. One offscreen QApplication is built once per process,
 * and a black-filling widget hosts the view under test. Script text comes from a fixed-seed
 * generator, so every run draws the same words. Percentile counters are read from the sorted
 * per-frame times.
 */
#include "RenderBench.h"

#include <QApplication>
#include <QInputDevice>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tavilo::bench {

QApplication& offscreenApplication(const char* programName, int devicePixelRatio)
{
    // QApplication keeps references to argc and argv, so they are statics that outlive it. Only
    // the first call's name and ratio take effect.
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = { name.data(), nullptr };
    // The platform and scale must be set before the application exists; once it does, these
    // variables change nothing.
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (devicePixelRatio != 1)
            qputenv("QT_SCALE_FACTOR", QByteArray::number(devicePixelRatio));
    }
    // Qt keeps its input devices in a global made on first use; made before the application,
    // it outlives it, and the program does not crash on its way out.
    [[maybe_unused]] static const bool devicesListed = !QInputDevice::devices().isEmpty();
    static QApplication app(argc, argv);
    return app;
}

PanelStandIn::PanelStandIn()
{
    // The widget paints every pixel itself, so Qt skips erasing its background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelStandIn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

std::string makeScript(int words, ScriptLanguage language, const char* paragraphBreak)
{
    static const char* const english[] = { "the", "camera", "reads", "slowly", "while", "speaker", "looks", "at",
        "lens", "and", "every", "sentence", "moves", "upward", "through", "panel", "with", "calm", "steady", "pace",
        "notch", "prompter", "keeps", "words", "close", "to", "eyes", "so", "audience", "feels", "seen" };
    static const char* const chinese[] = { "我", "们", "今", "天", "讲", "的", "是", "镜", "头", "前", "说", "话",
        "节", "奏", "稳", "定", "观", "众", "看", "见", "你", "眼", "睛", "提", "词", "器", "跟", "着", "声", "音" };
    const bool isChinese = language == ScriptLanguage::chinese;
    const char* const* vocabulary = isChinese ? chinese : english;
    const uint32_t vocabularySize = isChinese ? std::size(chinese) : std::size(english);
    std::string script;
    script.reserve(static_cast<size_t>(words) * 7);
    uint32_t state = 12345;
    int inParagraph = 0, paragraphLength = 60;
    for (int i = 0; i < words; ++i) {
        // A linear congruential step from the fixed seed 12345 makes the script identical on every
        // run.
        state = state * 1664525u + 1013904223u;
        // The high bits are used for the pick, since the low bits of this generator repeat over
        // short cycles.
        script += vocabulary[(state >> 16) % vocabularySize];
        if (++inParagraph == paragraphLength) {
            script += isChinese ? "。" : ".";
            if (i + 1 < words)
                script += paragraphBreak;
            inParagraph = 0;
            // The next paragraph has 40 plus 0 to 50 words, so 40 to 90 words.
            paragraphLength = 40 + static_cast<int>((state >> 8) % 51);
        } else if (i + 1 < words && !isChinese) {
            script += ' ';
        }
    }
    return script;
}

void reportFramePercentiles(benchmark::State& state, std::vector<double>& micros, bool withP99)
{
    if (micros.empty())
        return;
    // This sorts the caller's vector in place.
    std::sort(micros.begin(), micros.end());
    // With 20 frames, the median is element 10 and the p95 is element 19.
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[micros.size() * 95 / 100];
    if (withP99)
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

} // namespace tavilo::bench
