// The hotkeys end to end on the application's own model and command routing, with the window
// system replaced by the fake backend.

#include "FakeHotkeyBackend.h"
#include "app/AppDelegate.h"
#include "base/ManualLoop.h"
#include "desktop/GlobalHotkeyManager.h"
#include "desktop/HotkeyGroupWiring.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tavilo;

namespace {

constexpr auto ctrlAlt = HotkeyModifiers::controlAlt;

// Wires the real application model and command router to the hotkey manager through the fake
// backend. applicationActive stands for whether the application has the focus, and the group
// wiring uses these sources to decide which optional key groups are registered.
class HotkeysOnTheModelTest : public ::testing::Test {
protected:
    ManualLoop loop;
    PreferencesStore store;
    NotificationCenter notifications;
    TempDir home;
    AppDelegate app { loop, store, notifications, AppPaths::underRoot(home.path()) };
    PrompterModel& model = app.model();
    FakeHotkeyBackend backend;
    GlobalHotkeyManager hotkeys {
        loop,
        backend,
        [this](ShortcutCommand c) { app.routeCommand(c); },
        [this](std::int64_t i) { app.commandRouter().jumpToIndex(i); },
        [this](std::int64_t s) { app.commandRouter().cueScroll(s); },
    };
    Subject<bool> applicationActive;
    // Built in SetUp, after registerAll, from sources that read the model's state.
    std::unique_ptr<HotkeyGroupWiring> groups;

    void SetUp() override
    {
        hotkeys.registerAll();
        HotkeyGroupSources sources;
        sources.handsFreeKeysEnabled = model.handsFreeKeysEnabled.source();
        sources.isRunning = model.isRunning.source();
        sources.cueMode = map(model.readingMode.source(), [](ReadingMode m) { return m == ReadingMode::cue; });
        sources.spacePauseEnabled = model.spacePauseEnabled.source();
        sources.scrollSessionActive = model.scrollSessionActive.source();
        sources.applicationActive = applicationActive.source();
        groups = std::make_unique<HotkeyGroupWiring>(hotkeys, sources);
        model.handsFreeKeysEnabled = true;
    }

    void tap(HotkeyKey key, HotkeyModifiers modifiers = HotkeyModifiers::none)
    {
        backend.press(key, modifiers);
        backend.release(key, modifiers);
        loop.runPending();
    }

    // Ctrl+Alt+P starts a countdown; waiting its length plus half a second lets running begin
    // before the assertion.
    void startRunning()
    {
        tap(HotkeyKey::p, ctrlAlt);
        loop.advanceSeconds(model.countdownSeconds() + 0.5);
        ASSERT_TRUE(model.isRunning());
    }
};

// Three headings have no fourth point, so Digit 4 leaves the index at 0; with five headings it
// reaches index 3.
TEST_F(HotkeysOnTheModelTest, DigitFourNeedsAFourthPoint)
{
    const std::pair<const char*, std::int64_t> cases[] = {
        { "# A\n# B\n# C", 0 },
        { "# A\n# B\n# C\n# D\n# E", 3 },
    };
    for (const auto& [script, expected] : cases) {
        // Ctrl+Alt+G toggles cue mode, so cue mode left over from the previous case is exited
        // first; the new script can then be set and cue mode entered afresh.
        if (model.readingMode() == ReadingMode::cue)
            tap(HotkeyKey::g, ctrlAlt);
        model.script = script;
        tap(HotkeyKey::g, ctrlAlt); // into cue mode, which brings the digit keys
        ASSERT_EQ(model.readingMode(), ReadingMode::cue);
        ASSERT_TRUE(backend.isRegistered(HotkeyKey::digit4));
        ASSERT_EQ(model.activeSectionIndex(), 0);
        tap(HotkeyKey::digit4);
        EXPECT_EQ(model.activeSectionIndex(), expected) << script;
    }
}

// The first press raises speed by 5, and three seconds of repeats add nothing. The three taps that
// follow happen at one instant, yet each fires because a release separates them: 5 + 3 × 5 = 20.
TEST_F(HotkeysOnTheModelTest, HoldingSpeedUpRaisesOnceAndThreeTapsRaiseByFifteen)
{
    const double before = model.speedPointsPerSecond();
    backend.press(HotkeyKey::equal, ctrlAlt);
    for (int i = 0; i < 60; ++i) { // auto-repeat for three seconds
        loop.advanceSeconds(0.05);
        backend.press(HotkeyKey::equal, ctrlAlt);
    }
    backend.release(HotkeyKey::equal, ctrlAlt);
    loop.runPending();
    EXPECT_EQ(model.speedPointsPerSecond(), before + 5);

    for (int i = 0; i < 3; ++i)
        tap(HotkeyKey::equal, ctrlAlt);
    EXPECT_EQ(model.speedPointsPerSecond(), before + 20);
}

// Up while running raises speed by 5; turning hands-free keys off must unregister both arrows at
// once without stopping the run.
TEST_F(HotkeysOnTheModelTest, TurningHandsFreeOffWhileRunningRemovesTheArrowsAtOnce)
{
    startRunning();
    const double before = model.speedPointsPerSecond();
    tap(HotkeyKey::up);
    EXPECT_EQ(model.speedPointsPerSecond(), before + 5);

    model.handsFreeKeysEnabled = false;
    EXPECT_FALSE(backend.isRegistered(HotkeyKey::up));
    EXPECT_FALSE(backend.isRegistered(HotkeyKey::down));
    EXPECT_TRUE(model.isRunning());
}

// Space is registered only while a scroll session is under way and another application has the
// focus; a reset with Ctrl+Alt+R ends the session and takes Space away.
TEST_F(HotkeysOnTheModelTest, SpacePausesAndResumesOnlyInAnotherApplicationDuringASession)
{
    applicationActive.send(true);
    startRunning();
    EXPECT_FALSE(backend.isRegistered(HotkeyKey::space)); // Tavilo has the focus: Space types

    applicationActive.send(false);
    tap(HotkeyKey::space);
    EXPECT_FALSE(model.isRunning());
    EXPECT_TRUE(backend.isRegistered(HotkeyKey::space)); // a paused session is still under way
    tap(HotkeyKey::space);
    loop.advanceSeconds(model.countdownSeconds() + 0.5);
    EXPECT_TRUE(model.isRunning());

    tap(HotkeyKey::r, ctrlAlt); // reset ends the session
    EXPECT_FALSE(model.scrollSessionActive());
    EXPECT_FALSE(backend.isRegistered(HotkeyKey::space));
}

} // namespace
