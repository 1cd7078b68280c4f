/*
 * Drives StatsManager the way the wiring does: start the timer, begin recording, advance the loop,
 * then finish before resetting the timer. Each finished run that passes the checks goes into a
 * real StatsStore in a temporary folder and is then posted as a notification. The tests cover the
 * minimum run length, completion and words worked out from running time against the script's
 * estimate, paused time, the statistics switch, and the title and script id that are recorded.
 */
#include "core/ModelWorld.h"
#include "core/TimerEngine.h"
#include "stats/StatsManager.h"
#include "stats/StatsStore.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

// Gives n words, each followed by a space, so wordsTimes(320) has 320 words.
std::string wordsTimes(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "word ";
    return text;
}

// The recorder with a real store in a temporary folder, driven as the wiring drives it.
struct RecorderWorld : ModelWorld {
    TempDir dir;
    TimerEngine timer { loop };
    StatsStore store { AppPaths::underRoot(dir.path()), loop };
    StatsManager recorder { model, timer, store, notifications, library, localization, loop };
    std::vector<RehearsalSession> posted;
    // Collects each posted session. any_cast throws if a notification's object is not a
    // RehearsalSession.
    Subscription observer = notifications.addObserver(StatsManager::kDidRecordSessionNotification,
        [this](const Notification& n) { posted.push_back(std::any_cast<RehearsalSession>(n.object)); });

    RecorderWorld()
    {
        localization.setLanguage(AppLanguage::en);
        model.speedPointsPerSecond = 85; // 160 words a minute
        model.script = wordsTimes(320);  // estimate 120 s
    }
    void runFor(Duration d)
    {
        timer.start();
        recorder.begin();
        loop.advance(d);
    }
    // A reset as the wiring does it: finish first, then reset the clock.
    void reset()
    {
        recorder.finish(RunEnd::stoppedEarly);
        timer.reset();
    }
};

TEST(StatsManager, RunsOfTwoSecondsOrLessAreNotRecorded)
{
    RecorderWorld w;
    // 2.4 s is not recorded, while 2.6 s is, and it is stored as a duration of 3.
    w.runFor(2400ms);
    w.reset();
    EXPECT_TRUE(w.store.sessions().get().empty());
    EXPECT_TRUE(w.posted.empty());
    EXPECT_FALSE(w.recorder.sessionActive());

    w.runFor(2600ms);
    w.reset();
    ASSERT_EQ(w.store.sessions().get().size(), 1u);
    EXPECT_DOUBLE_EQ(w.store.sessions().get()[0].duration, 3);
    // The posted sessions match the stored list, and the store already holds them when they are
    // posted.
    EXPECT_EQ(w.posted, w.store.sessions().get()) << "posted after it was stored";
}

TEST(StatsManager, AResetAfterAQuarterOfTheEstimateRecordsCompletionAQuarter)
{
    RecorderWorld w;
    const Date begun = w.loop.currentDate();
    // 30 s of the 120 s estimate gives completion 0.25. That is 0.25 × 320 = 80 words, and 80
    // words in half a minute is 160 a minute.
    w.runFor(30s);
    w.reset();
    ASSERT_EQ(w.store.sessions().get().size(), 1u);
    const RehearsalSession& s = w.store.sessions().get()[0];
    EXPECT_DOUBLE_EQ(s.completion, 0.25);
    EXPECT_EQ(s.words, 80);
    EXPECT_DOUBLE_EQ(s.avgWordsPerMin, 160);
    EXPECT_DOUBLE_EQ(s.duration, 30);
    EXPECT_FALSE(s.reachedEnd);
    EXPECT_EQ(s.startedAt, begun);
    // With no script selected, the run has no scriptID and is titled "Untitled script".
    EXPECT_EQ(s.scriptID, std::nullopt);
    EXPECT_EQ(s.scriptTitle, "Untitled script");
    const auto onDisk = nlohmann::json::parse(readWholeFile(w.store.fileURL()).contents);
    // The key is left out of the file instead of being written as null.
    EXPECT_FALSE(onDisk[0].contains("scriptID"));
}

TEST(StatsManager, ReachingTheEndIsCompleteWhateverTheTime)
{
    RecorderWorld w;
    const Uuid id = w.library.add("Keynote", wordsTimes(320));
    w.model.selectScript(id);
    // Only 10 s pass, but reaching the end sets completion to 1 and counts all 320 words.
    w.runFor(10s);
    w.recorder.finish(RunEnd::reachedEnd);
    ASSERT_EQ(w.posted.size(), 1u);
    EXPECT_DOUBLE_EQ(w.posted[0].completion, 1);
    EXPECT_EQ(w.posted[0].words, 320);
    EXPECT_TRUE(w.posted[0].reachedEnd);
    EXPECT_EQ(w.posted[0].scriptID, id);
    EXPECT_EQ(w.posted[0].scriptTitle, "Keynote");
}

TEST(StatsManager, PausesInsideOneRecordingCountOnlyRunningTime)
{
    RecorderWorld w;
    w.runFor(10s);
    // Sixty paused seconds do not count. The second begin keeps the session that is already open,
    // so the two 10 s runs add up to 20.
    w.timer.pause();
    w.loop.advance(60s);
    w.runFor(10s); // begin again while recording keeps the first start
    w.reset();
    ASSERT_EQ(w.store.sessions().get().size(), 1u);
    EXPECT_DOUBLE_EQ(w.store.sessions().get()[0].duration, 20);
}

TEST(StatsManager, EmptyScriptRecordsNothingCovered)
{
    RecorderWorld w;
    // An empty script has no estimate to divide by. Completion and words come out as 0, but the
    // run is still recorded.
    w.model.script = "";
    w.runFor(10s);
    w.reset();
    ASSERT_EQ(w.store.sessions().get().size(), 1u);
    EXPECT_DOUBLE_EQ(w.store.sessions().get()[0].completion, 0);
    EXPECT_EQ(w.store.sessions().get()[0].words, 0);
}

TEST(StatsManager, StatisticsOffOrNoRecordingDiscardTheRun)
{
    RecorderWorld w;
    // begin still opens a session, but finish discards it while statistics are off.
    w.model.statsEnabled = false;
    w.runFor(10s);
    EXPECT_TRUE(w.recorder.sessionActive()) << "switched off does not stop begin";
    w.reset();
    EXPECT_FALSE(w.recorder.sessionActive());
    w.model.statsEnabled = true;
    w.loop.advance(10s);
    // Turning statistics back on does not revive the discarded run, and a finish with no open
    // session records nothing.
    w.recorder.finish(RunEnd::stoppedEarly); // a second finish without begin
    EXPECT_TRUE(w.store.sessions().get().empty());
    EXPECT_TRUE(w.posted.empty());
}

TEST(StatsManager, ABlankLibraryTitleIsRecordedAsUntitled)
{
    RecorderWorld w;
    // A title of only white space is recorded as "Untitled script", but the script's id is still
    // recorded.
    const Uuid id = w.library.add(" \n", "Some text here.");
    w.model.selectScript(id);
    w.runFor(5s);
    w.reset();
    ASSERT_EQ(w.posted.size(), 1u);
    EXPECT_EQ(w.posted[0].scriptTitle, "Untitled script");
    EXPECT_EQ(w.posted[0].scriptID, id);
}

} // namespace
