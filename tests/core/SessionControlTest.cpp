/*
 * Tests PrompterModel's run states on virtual time: countdown, start, pause, reset, stop at the
 * end, manual scroll, speed and gesture control, script switching and paste limits. ModelWorld's
 * ManualLoop moves only when a test calls advance, so countdown ticks and timers fire at exact
 * virtual instants. RunRecorder observes countdownRemaining and isRunning and checks the run
 * invariants on every isRunning change. A seeded random test applies mixed operations and asserts
 * invariantsHold after each step.
 */
#include "ModelWorld.h"

#include "base/ScriptLimit.h"

#include <gtest/gtest.h>

#include <random>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

// Records the countdown values and when running began, in virtual seconds since the start.
struct RunRecorder {
    // Countdown values in the order seen, with consecutive repeats dropped.
    std::vector<int64_t> remaining;
    // Virtual seconds from construction to the first change to running; later runs do not
    // overwrite it.
    std::optional<double> runningAt;
    SubscriptionBag subs;

    // The observers capture w by reference, so the ModelWorld must outlive the recorder; each test
    // declares it first.
    explicit RunRecorder(ModelWorld& w)
    {
        const auto start = w.loop.now();
        // What a view shows: repeated assignments of the same value show nothing new.
        subs += w.model.countdownRemaining.observeChanges([this](int64_t v) {
            if (remaining.empty() || remaining.back() != v)
                remaining.push_back(v);
        });
        // Checking the invariants inside the observer catches a state that is broken only while
        // isRunning changes, not just after the operation returns.
        subs += w.model.isRunning.observeChanges([this, &w, start](bool running) {
            EXPECT_TRUE(w.invariantsHold());
            if (running && !runningAt)
                runningAt = toSeconds(w.loop.now() - start);
        });
    }
};

} // namespace

// The default countdown is 3 seconds at one tick per second. After 2999 ms it is still counting,
// and the 1 ms more at 3000 ms shows 0 and starts the run.
TEST(SessionControl, FreshStartCountsDownThreeTwoOneZeroThenRuns)
{
    ModelWorld w;
    RunRecorder rec(w);
    w.model.start();
    EXPECT_TRUE(w.model.isCountingDown());
    EXPECT_TRUE(w.model.scrollSessionActive());
    w.loop.advance(2999ms);
    EXPECT_FALSE(w.model.isRunning());
    w.loop.advance(1ms);
    EXPECT_EQ(rec.remaining, (std::vector<int64_t> { 3, 2, 1, 0 }));
    EXPECT_EQ(rec.runningAt, 3.0);
    EXPECT_TRUE(w.model.isRunning());
    EXPECT_FALSE(w.model.isCountingDown());
    EXPECT_TRUE(w.model.hasStartedSession());
    EXPECT_FALSE(w.model.shouldUseCountdownOnNextStart());

    // Pause and start again: at once. After reset: a countdown again.
    w.model.pause();
    // After a pause the session has started, so start resumes at once. reset makes the session
    // fresh, so the next start counts down again.
    w.model.start();
    EXPECT_TRUE(w.model.isRunning());
    w.model.pause();
    w.model.reset();
    w.model.start();
    EXPECT_TRUE(w.model.isCountingDown());
    EXPECT_FALSE(w.model.isRunning());
}

// Toggling during the countdown cancels it: remaining drops to 0 while the scroll session stays
// active.
TEST(SessionControl, PausedCountdownNeverBeginsRunning)
{
    ModelWorld w;
    RunRecorder rec(w);
    w.model.toggleRunning();
    w.loop.advance(1500ms);
    w.model.toggleRunning(); // pause during the countdown
    EXPECT_FALSE(w.model.isCountingDown());
    EXPECT_EQ(w.model.countdownRemaining(), 0);
    EXPECT_TRUE(w.model.scrollSessionActive());
    w.loop.advance(10s);
    EXPECT_FALSE(rec.runningAt);
    // No timer is left pending, so the countdown was cancelled rather than left to fire without
    // effect.
    EXPECT_EQ(w.loop.pendingTimerCount(), 0u);
}

// A countdown runs only when the behavior allows it and seconds is above 0. always counts down
// even after a hand scroll, always with 0 seconds does not, never never does, and freshStartOnly
// needs both a fresh session and at least 1 second.
TEST(SessionControl, CountdownDecisionTable)
{
    struct Case {
        CountdownBehavior behavior;
        int64_t seconds;
        bool freshStart;
        bool countsDown;
    };
    const Case cases[] = { { CountdownBehavior::always, 0, true, false }, { CountdownBehavior::always, 2, false, true },
        { CountdownBehavior::never, 10, true, false }, { CountdownBehavior::freshStartOnly, 3, false, false },
        { CountdownBehavior::freshStartOnly, 0, true, false }, { CountdownBehavior::freshStartOnly, 1, true, true } };
    for (const auto& c : cases) {
        ModelWorld w;
        w.model.countdownBehavior = c.behavior;
        w.model.countdownSeconds = c.seconds;
        if (!c.freshStart)
            w.model.manualScroll(10); // a text scrolled by hand starts again without being fresh
        ASSERT_EQ(w.model.shouldUseCountdownOnNextStart(), c.freshStart);
        w.model.start();
        EXPECT_EQ(w.model.isCountingDown(), c.countsDown) << caseName(c.behavior) << c.seconds;
        EXPECT_EQ(w.model.isRunning(), !c.countsDown);
    }
}

// In stop mode reachedEnd pauses the run. The next start resets, as the new resetToken shows,
// clears the end flag, and counts down again because the reset session is fresh.
TEST(SessionControl, StopAtEndThenStartResetsAndCountsDownAgain)
{
    ModelWorld w;
    w.model.countdownBehavior = CountdownBehavior::freshStartOnly;
    w.model.setScrollMode(ScrollMode::stopAtEnd);
    w.model.start();
    w.loop.advance(3s);
    ASSERT_TRUE(w.model.isRunning());
    const Uuid tokenBefore = w.model.resetToken();
    w.model.reachedEnd();
    EXPECT_TRUE(w.model.didReachEndInStopMode());
    EXPECT_FALSE(w.model.isRunning());
    w.model.start();
    EXPECT_NE(w.model.resetToken(), tokenBefore);
    EXPECT_FALSE(w.model.didReachEndInStopMode());
    EXPECT_TRUE(w.model.isCountingDown());
    w.loop.advance(3s);
    EXPECT_TRUE(w.model.isRunning());
}

// Switching to infinite after the end resumes at once with no countdown, even with always, and
// clears the end flag.
TEST(SessionControl, SwitchToInfiniteAfterTheEndResumesAtOnce)
{
    ModelWorld w;
    w.model.countdownBehavior = CountdownBehavior::always;
    w.model.setScrollMode(ScrollMode::stopAtEnd);
    w.model.start();
    w.loop.advance(3s);
    w.model.reachedEnd();
    w.model.setScrollMode(ScrollMode::infinite);
    EXPECT_TRUE(w.model.isRunning());
    EXPECT_FALSE(w.model.isCountingDown());
    EXPECT_FALSE(w.model.didReachEndInStopMode());
    EXPECT_TRUE(w.invariantsHold());
    // In infinite mode the end is not an event.
    w.model.reachedEnd();
    EXPECT_TRUE(w.model.isRunning());
}

// A 0.005-point step changes nothing: the run continues and the token is unchanged. A -30 step
// pauses the run, enables manual scroll, records the delta, issues a new token and ends freshness.
TEST(SessionControl, ManualScrollPausesARunAndIssuesItsStep)
{
    ModelWorld w;
    w.model.countdownBehavior = CountdownBehavior::never;
    w.model.start();
    const Uuid before = w.model.manualScrollToken();
    w.model.manualScroll(0.005);
    EXPECT_TRUE(w.model.isRunning());
    EXPECT_EQ(w.model.manualScrollToken(), before);
    w.model.manualScroll(-30);
    EXPECT_FALSE(w.model.isRunning());
    EXPECT_TRUE(w.model.manualScrollEnabled());
    EXPECT_EQ(w.model.manualScrollDeltaPoints(), -30);
    EXPECT_NE(w.model.manualScrollToken(), before);
    EXPECT_FALSE(w.model.shouldUseCountdownOnNextStart());
}

// From cue mode, toggleAutoScroll returns to normal reading and starts without touching
// cueStartedAt. Later toggles alternate between a paused manual state and running.
TEST(SessionControl, ToggleAutoScrollSwitchesBetweenRunningAndManual)
{
    ModelWorld w;
    w.model.countdownBehavior = CountdownBehavior::never;
    w.model.script = "# A\n> one";
    w.model.enterCue();
    const auto cueStarted = w.model.cueStartedAt();
    w.model.toggleAutoScroll(); // leaves cue mode without exitCue, and starts
    EXPECT_EQ(w.model.readingMode(), ReadingMode::normal);
    EXPECT_EQ(w.model.cueStartedAt(), cueStarted);
    EXPECT_TRUE(w.model.isRunning());
    w.model.toggleAutoScroll();
    EXPECT_FALSE(w.model.isRunning());
    EXPECT_TRUE(w.model.manualScrollEnabled());
    w.model.toggleAutoScroll();
    EXPECT_TRUE(w.model.isRunning());
    EXPECT_FALSE(w.model.manualScrollEnabled());
}

// Each step lands on a multiple of 5 inside [10, 300]: 298 + 5 gives 300, 10 - 5 stays 10, 82 + 5
// gives 85, 80 - 5 gives 75, and 300 + 5 stays 300.
TEST(SessionControl, SpeedStepsAndJumpBack)
{
    const std::tuple<double, double, double> steps[] = { { 298, 5, 300 }, { 10, -5, 10 }, { 82, 5, 85 }, { 80, -5, 75 },
        { 300, 5, 300 } };
    for (auto [from, delta, to] : steps) {
        ModelWorld w;
        w.model.speedPointsPerSecond = from;
        w.model.adjustSpeed(delta);
        EXPECT_EQ(w.model.speedPointsPerSecond(), to) << from << " " << delta;
    }
    ModelWorld w;
    w.model.countdownBehavior = CountdownBehavior::never;
    w.model.setScrollMode(ScrollMode::stopAtEnd);
    w.model.start();
    w.model.reachedEnd();
    ASSERT_TRUE(w.model.didReachEndInStopMode());
    const Uuid before = w.model.jumpBackToken();
    // At the default 80 points per second jumpBack asks for 400 points, issues a new token and
    // clears the end flag.
    w.model.jumpBack();
    EXPECT_EQ(w.model.jumpBackDistancePoints(), 400);
    EXPECT_NE(w.model.jumpBackToken(), before);
    EXPECT_FALSE(w.model.didReachEndInStopMode());
}

// In normal mode a right swipe raises speed by 5, from 80 to 85. In cue mode it moves to the next
// section and leaves speed alone. With gesture control off, swipes are ignored.
TEST(SessionControl, SwipeChangesSpeedInNormalModeAndPointsInCueMode)
{
    ModelWorld w;
    w.model.swipe(GestureDirection::right);
    EXPECT_EQ(w.model.speedPointsPerSecond(), 85);
    w.model.script = "# A\nx\n# B\ny";
    w.model.enterCue();
    w.model.swipe(GestureDirection::right);
    EXPECT_EQ(w.model.activeSectionIndex(), 1);
    EXPECT_EQ(w.model.speedPointsPerSecond(), 85);
    w.model.gestureControlEnabled = false;
    w.model.swipe(GestureDirection::left);
    EXPECT_EQ(w.model.activeSectionIndex(), 1);
}

// New items go in front, so the order is first, second, third. forward with no active id picks
// first, an empty title flashes the localized untitled text, forward wraps from the last to the
// first, and backward with no active id picks the last.
TEST(SessionControl, SelectAndSwitchScripts)
{
    ModelWorld w;
    const Uuid third = w.library.add("Third", "three");
    const Uuid second = w.library.add("", "two");
    const Uuid first = w.library.add("First", "one"); // new items go in front
    w.model.switchScript(ScriptDirection::forward);
    EXPECT_EQ(w.model.activeScriptID(), first);
    EXPECT_EQ(w.model.script(), "one");
    EXPECT_EQ(w.model.scriptFlashTitle(), "First");
    w.model.switchScript(ScriptDirection::forward);
    EXPECT_EQ(w.model.activeScriptID(), second);
    EXPECT_EQ(w.model.scriptFlashTitle(), w.localization.text(LK::libUntitled));
    w.model.switchScript(ScriptDirection::forward);
    w.model.switchScript(ScriptDirection::forward); // wraps
    EXPECT_EQ(w.model.activeScriptID(), first);
    w.model.activeScriptID = std::nullopt;
    w.model.switchScript(ScriptDirection::backward);
    EXPECT_EQ(w.model.activeScriptID(), third);

    const Uuid token = w.model.scriptFlashToken();
    // An id outside the library changes neither the active script nor the flash token.
    w.model.selectScript(Uuid::create()); // not in the library
    EXPECT_EQ(w.model.activeScriptID(), third);
    EXPECT_EQ(w.model.scriptFlashToken(), token);
}

// Choosing an outline-only script enters cue mode at point 0, not the stale index 5, and starts
// the section timer.
TEST(SessionControl, SelectingAnOutlineOnlyScriptEntersCueOnItsFirstPoint)
{
    ModelWorld w;
    const Uuid outline = w.library.add("Talk", "# One [1:00]\n> a\n# Two\n> b");
    // A point left over from an earlier, longer outline.
    w.model.script = "# 1\n# 2\n# 3\n# 4\n# 5\n# 6";
    w.model.enterCue();
    w.model.jumpToCuePoint(5);
    w.model.exitCue();
    ASSERT_EQ(w.model.activeSectionIndex(), 5);
    w.model.selectScript(outline);
    EXPECT_EQ(w.model.readingMode(), ReadingMode::cue);
    EXPECT_EQ(w.model.activeSectionIndex(), 0);
    EXPECT_TRUE(w.model.cueSectionStartedAt());
}

// The first paste leaves the active id in place. A paste with words is stored exactly as given,
// spaces included, and clears the active id. An outline-only paste enters cue mode, and
// clearScript empties the text and ends the scroll session.
TEST(SessionControl, PasteAndClear)
{
    ModelWorld w;
    w.model.activeScriptID = Uuid::create();
    w.model.pasteScript("  \n\t\xE3\x80\x80");
    EXPECT_TRUE(w.model.activeScriptID());
    w.model.pasteScript("  pasted text ");
    EXPECT_EQ(w.model.script(), "  pasted text ");
    EXPECT_FALSE(w.model.activeScriptID());
    EXPECT_TRUE(w.model.hasStartedSession());
    EXPECT_EQ(w.model.readingMode(), ReadingMode::normal);
    w.model.pasteScript("# Only\n> material");
    EXPECT_EQ(w.model.readingMode(), ReadingMode::cue);
    w.model.start();
    ASSERT_TRUE(w.model.scrollSessionActive());
    w.model.clearScript();
    EXPECT_EQ(w.model.script(), "");
    EXPECT_FALSE(w.model.scrollSessionActive());
}

// Exactly kMaxScriptBytes is taken without a flash. One byte more returns tooLong and keeps the
// script and active id, but flashes a message in the current language, which follows setLanguage
// on the next attempt.
TEST(SessionControl, PastingTextLongerThanAScriptMayBeLeavesTheScriptAndSaysWhy)
{
    ModelWorld w;
    w.localization.setLanguage(AppLanguage::en);
    const Uuid before = w.model.scriptFlashToken();
    EXPECT_EQ(w.model.pasteScript(std::string(kMaxScriptBytes, 'x')), ScriptEntry::taken);
    EXPECT_EQ(w.model.scriptFlashToken(), before);
    w.model.activeScriptID = Uuid::create();
    EXPECT_EQ(w.model.pasteScript(std::string(kMaxScriptBytes + 1, 'y')), ScriptEntry::tooLong);
    EXPECT_EQ(w.model.script(), std::string(kMaxScriptBytes, 'x'));
    EXPECT_TRUE(w.model.activeScriptID());
    EXPECT_NE(w.model.scriptFlashToken(), before);
    EXPECT_EQ(w.model.scriptFlashTitle(), "A script can hold at most 16 MB of text.");
    w.localization.setLanguage(AppLanguage::zhHans);
    w.model.pasteScript(std::string(kMaxScriptBytes + 1, 'y'));
    EXPECT_EQ(w.model.scriptFlashTitle(), "稿件最多只能容纳 16 MB 文字。");
    EXPECT_EQ(w.model.pasteScript(" \n"), ScriptEntry::blank);
}

TEST(SessionControl, RunInvariantsHoldAfterEveryOperationInRandomSequences)
{
    // A fixed seed makes every round repeat the same operation sequence, so a failing round and
    // step can be reproduced.
    std::mt19937 random(20261211);
    for (int round = 0; round < 50; ++round) {
        ModelWorld w;
        const Uuid saved = w.library.add("Saved", "# A\n> a\n# B\n> b");
        // Countdowns of 0 to 3 seconds and the first three behavior cases, so both the zero-second
        // and counting paths are drawn.
        w.model.countdownSeconds = static_cast<int64_t>(random() % 4);
        w.model.countdownBehavior = allCases<CountdownBehavior>()[random() % 3];
        const std::function<void()> operations[] = {
            [&] { w.model.toggleRunning(); }, [&] { w.model.start(); }, [&] { w.model.pause(); },
            [&] { w.model.reset(); }, [&] { w.model.jumpBack(); }, [&] { w.model.toggleAutoScroll(); },
            [&] { w.model.manualScroll(-20); }, [&] { w.model.reachedEnd(); },
            [&] { w.model.setScrollMode(ScrollMode::stopAtEnd); }, [&] { w.model.setScrollMode(ScrollMode::infinite); },
            [&] { w.model.selectScript(saved); }, [&] { w.model.pasteScript("plain words"); },
            [&] { w.model.clearScript(); }, [&] { w.model.toggleCue(); }, [&] { w.model.swipe(GestureDirection::right); },
            [&] { w.loop.advance(std::chrono::milliseconds(random() % 2500)); },
        };
        for (int step = 0; step < 60; ++step) {
            operations[random() % std::size(operations)]();
            ASSERT_TRUE(w.invariantsHold()) << "round " << round << " step " << step;
        }
    }
}

// Pausing from within the observer at value 1 stops the countdown for good: after 5 s nothing is
// running and remaining is 0.
TEST(SessionControl, PauseFromAnObserverOfTheCountdownStopsIt)
{
    ModelWorld w;
    auto pauser = w.model.countdownRemaining.observeChanges([&](int64_t v) {
        if (v == 1)
            w.model.pause();
    });
    w.model.start();
    w.loop.advance(5s);
    EXPECT_FALSE(w.model.isRunning());
    EXPECT_FALSE(w.model.isCountingDown());
    EXPECT_EQ(w.model.countdownRemaining(), 0);
}
