/*
 * Checks trayStatusLine, which builds the tray's one-line status from a TrayRunState in the
 * current interface language. Each case is read twice, with the LocalizationManager switched
 * between English and Simplified Chinese before each call, because the text depends on the
 * language in effect when it is built.
 */
#include "desktop/TrayStatus.h"

#include "base/NotificationCenter.h"
#include "base/PreferencesStore.h"
#include "strings/LocalizationManager.h"

#include <gtest/gtest.h>

using namespace tavilo;

namespace {

// what names the case in failure output; english and chinese are the lines expected in each
// language.
struct Case {
    const char* what;
    TrayRunState state;
    const char* english;
    const char* chinese;
};

} // namespace

TEST(TrayStatusLine, NamesTheScriptThePhaseAndTheClockInBothLanguages)
{
    // Clock examples: 42.4 s shows 0:42, 3725 s (1 h 2 min 5 s) shows 1:02:05, and 75 s shows
    // 1:15. No clock appears while ready or while counting down with nothing elapsed. Without a
    // libraryTitle, the first non-blank line of scriptText, trimmed, names the script, and an
    // empty title or blank text gives the untitled name.
    const Case cases[] = {
        { "before any run", { .libraryTitle = "Keynote", .scriptText = "Hello" }, "Keynote · Ready", "Keynote · 就绪" },
        { "running", { .libraryTitle = "Keynote", .isRunning = true, .elapsedSeconds = 42.4 }, "Keynote · Running · 0:42",
            "Keynote · 正在滚动 · 0:42" },
        { "paused after a while", { .libraryTitle = "Keynote", .elapsedSeconds = 3725 }, "Keynote · Paused · 1:02:05",
            "Keynote · 已暂停 · 1:02:05" },
        { "counting down to a fresh run", { .libraryTitle = "Keynote", .isCountingDown = true, .countdownRemaining = 3 },
            "Keynote · Counting down: 3", "Keynote · 倒计时 3" },
        { "counting down after a pause",
            { .libraryTitle = "Keynote", .isCountingDown = true, .countdownRemaining = 2, .elapsedSeconds = 75 },
            "Keynote · Counting down: 2 · 1:15", "Keynote · 倒计时 2 · 1:15" },
        // Running with the clock still under half a second: the run has begun, so it shows.
        { "just started", { .libraryTitle = "Keynote", .isRunning = true, .elapsedSeconds = 0.2 },
            "Keynote · Running · 0:00", "Keynote · 正在滚动 · 0:00" },
        { "a library script without a title", { .libraryTitle = "", .scriptText = "Hello" }, "Untitled script · Ready",
            "未命名脚本 · 就绪" },
        { "text that is no library script: its first line",
            { .scriptText = "\n  Good morning, everyone  \nSecond line" }, "Good morning, everyone · Ready",
            "Good morning, everyone · 就绪" },
        { "blank text", { .scriptText = " \n " }, "Untitled script · Ready", "未命名脚本 · 就绪" },
    };
    PreferencesStore store;
    NotificationCenter notifications;
    LocalizationManager texts { store, notifications };
    for (const Case& c : cases) {
        texts.setLanguage(AppLanguage::en);
        EXPECT_EQ(trayStatusLine(c.state, texts), c.english) << c.what;
        texts.setLanguage(AppLanguage::zhHans);
        EXPECT_EQ(trayStatusLine(c.state, texts), c.chinese) << c.what;
    }
}
