// The delegate's wiring of the run timer and the statistics recorder to the model, on
// virtual time.

#include "app/AppDelegate.h"
#include "base/ManualLoop.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

// Every test starts from a launched delegate whose first save is done and whose model holds a
// ten-word script with the countdown off. Members are built in declaration order, so posted exists
// before observer, whose callback appends the session carried by each record notification.
struct Wired {
    TempDir home;
    ManualLoop loop;
    PreferencesStore store;
    NotificationCenter notifications;
    AppDelegate app { loop, store, notifications, AppPaths::underRoot(home.path()) };
    PrompterModel& model = app.model();
    std::vector<RehearsalSession> posted;
    Subscription observer = notifications.addObserver(StatsManager::kDidRecordSessionNotification,
        [this](const Notification& n) { posted.push_back(std::any_cast<RehearsalSession>(n.object)); });

    Wired()
    {
        app.applicationDidFinishLaunching();
        model.script = "one two three four five six seven eight nine ten";
        // With no countdown, start() begins the timed run at once, and the exact durations below
        // are measured from it.
        model.countdownBehavior = CountdownBehavior::never;
        // Moves past the 250 ms launch save before any test starts timing.
        loop.advance(1s);
    }
    // The statistics store's recorded sessions; the tests below show the newest one first.
    const std::vector<RehearsalSession>& stored() { return app.statsStore().sessions()(); }
};

} // namespace

TEST(AppWiring, TimerRunsOnlyWhileRunningAcrossPauses)
{
    Wired w;
    w.model.start();
    // Elapsed time is 10 + 10 = 20 s: the 5 s paused between the runs are not counted, and nothing
    // is stored because the run has not ended.
    w.loop.advance(10s);
    w.model.pause();
    w.loop.advance(5s);
    w.model.start();
    w.loop.advance(10s);
    EXPECT_DOUBLE_EQ(w.app.runTimer().currentElapsed(), 20.0);
    EXPECT_TRUE(w.stored().empty()); // one recording, still under way
}

TEST(AppWiring, ResetWhileRunningRecordsTheRunAndStartsAFreshOne)
{
    Wired w;
    w.model.start();
    w.loop.advance(30s);
    // Reset during a run stores the 30 s run as not reaching the end and posts it once, while the
    // model keeps running with the timer back at zero.
    w.model.reset();
    ASSERT_EQ(w.stored().size(), 1u);
    EXPECT_EQ(w.stored()[0].duration, 30);
    EXPECT_FALSE(w.stored()[0].reachedEnd);
    EXPECT_EQ(w.posted.size(), 1u);
    EXPECT_TRUE(w.model.isRunning());
    EXPECT_DOUBLE_EQ(w.app.runTimer().currentElapsed(), 0.0);
    // The rest of the run is recorded too.
    w.loop.advance(12s);
    // Termination ends the second run; it sits at index 0 with 12 s, so the newest session comes
    // first.
    w.app.applicationWillTerminate();
    ASSERT_EQ(w.stored().size(), 2u);
    EXPECT_EQ(w.stored()[0].duration, 12);
}

TEST(AppWiring, ReachingTheEndInStopModeRecordsACompletedRun)
{
    Wired w;
    w.model.setScrollMode(ScrollMode::stopAtEnd);
    w.model.start();
    w.loop.advance(4s);
    w.model.reachedEnd();
    ASSERT_EQ(w.stored().size(), 1u);
    EXPECT_TRUE(w.stored()[0].reachedEnd);
    EXPECT_EQ(w.stored()[0].duration, 4);
    // The script set in Wired has ten words.
    EXPECT_EQ(w.stored()[0].words, 10);
    // The reset that the next start performs has nothing left to record.
    w.model.start();
    EXPECT_EQ(w.stored().size(), 1u);
}

TEST(AppWiring, TerminationFinishesTheRecordingBeforeSaving)
{
    Wired w;
    w.model.start();
    w.loop.advance(6s);
    w.app.applicationWillTerminate();
    ASSERT_EQ(w.stored().size(), 1u);
    EXPECT_EQ(w.stored()[0].duration, 6);
    EXPECT_TRUE(w.store.readBool("isRunning"));
}

TEST(AppWiring, ShortRunsAndDisabledStatisticsRecordNothing)
{
    Wired w;
    w.model.start();
    // 2.4 s is too short to store, while the 4 s run in the test above is stored.
    w.loop.advance(2400ms);
    w.model.reset();
    EXPECT_TRUE(w.stored().empty());
    // Reset keeps the model running, so the next 10 s run, with statistics off, also stores
    // nothing.
    w.model.statsEnabled = false;
    w.loop.advance(10s);
    w.model.reset();
    EXPECT_TRUE(w.stored().empty());
}

TEST(AppWiring, ARunStartedAgainAfterTheEndWithoutAResetCountsOnlyItsOwnTime)
{
    Wired w;
    w.model.setScrollMode(ScrollMode::stopAtEnd);
    w.model.start();
    w.loop.advance(60s);
    w.model.reachedEnd();
    // Because the end is cleared, the second start continues without a reset; its run is stored as
    // 5 s, not 60 + 5 = 65, and the first run's 60 s moves to index 1.
    w.model.jumpBack(); // clears the end, so the next start issues no reset
    w.model.start();
    w.loop.advance(5s);
    w.model.reachedEnd();
    ASSERT_EQ(w.stored().size(), 2u);
    EXPECT_EQ(w.stored()[0].duration, 5);
    EXPECT_EQ(w.stored()[1].duration, 60);
}

namespace {

// Counts each emission of the delegate's notch placement requests, starting after Wired's launch
// and its first second.
struct Placements : Wired {
    int count = 0;
    Subscription counter = app.notchPlacementRequests().subscribe([this](Unit) { ++count; });
};

} // namespace

TEST(AppWiring, ASizeDraggedContinuouslyPlacesTheNotchPanelOncePer16Milliseconds)
{
    Placements w;
    EXPECT_EQ(w.count, 0);
    // A slider dragged for 160 ms, a new width every 2 ms.
    for (int step = 1; step <= 80; ++step) {
        w.model.overlayWidth = 600 + step;
        w.loop.advance(2ms);
    }
    EXPECT_GE(w.count, 10);
    EXPECT_LE(w.count, 11);
    // The last width is placed once the interval ends, and nothing more after that.
    w.loop.advance(100ms);
    const int settled = w.count;
    w.loop.advance(1s);
    EXPECT_EQ(w.count, settled);
}

TEST(AppWiring, PlacementFollowsOnlyChangesThatMoveTheNotchPanel)
{
    Placements w;
    // Width is compared in whole points, so adding 0.4 makes no change, and setting the height to
    // itself makes none either.
    w.model.overlayWidth = w.model.overlayWidth() + 0.4; // still the same whole points
    w.model.overlayHeight = w.model.overlayHeight();
    w.loop.advance(100ms);
    EXPECT_EQ(w.count, 0);

    struct Change {
        const char* what;
        std::function<void(PrompterModel&)> apply;
    };
    const Change changes[] = {
        { "height", [](PrompterModel& m) { m.overlayHeight = m.overlayHeight() + 1; } },
        { "cue height", [](PrompterModel& m) { m.cueNotchHeight = m.cueNotchHeight() + 10; } },
        { "listening height", [](PrompterModel& m) { m.voiceFollowNotchHeight = m.voiceFollowNotchHeight() + 10; } },
        { "mini prompter", [](PrompterModel& m) { m.miniPrompterEnabled = !m.miniPrompterEnabled(); } },
        { "reading mode", [](PrompterModel& m) { m.toggleCue(); } },
        { "screen", [](PrompterModel& m) { m.selectedScreenID = 42; } },
        { "font size", [](PrompterModel& m) { m.fontSize = m.fontSize() + 2; } },
    };
    // Each change in the table, applied alone with 100 ms to settle, places the panel exactly
    // once; the label names the case that fails.
    for (const Change& change : changes) {
        const int before = w.count;
        change.apply(w.model);
        w.loop.advance(100ms);
        EXPECT_EQ(w.count, before + 1) << change.what;
    }
    // A value set again is no change.
    const int before = w.count;
    // 42 is the screen the table already set, and speed is not one of the placement inputs.
    w.model.selectedScreenID = 42;
    w.model.speedPointsPerSecond = w.model.speedPointsPerSecond() + 5;
    w.loop.advance(100ms);
    EXPECT_EQ(w.count, before);
}
