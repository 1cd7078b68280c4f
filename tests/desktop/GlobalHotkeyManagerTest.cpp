/*
 * Exercises the global hotkey manager against a fake backend and a manually driven loop, so key
 * presses, registration failures and time are all under the test's control. Backend presses reach
 * the manager's handler at once, but the manager only queues its callbacks on the loop, so each
 * test runs the loop before it checks the recorded commands, cue jumps and scroll steps. Besides
 * the thirteen fixed Ctrl+Alt chords, the tests switch optional groups on and off (speed keys, cue
 * groups, Space) and check that registration stays balanced, that a held key fires once, and that
 * nothing runs once the manager is destroyed.
 */
#include "desktop/GlobalHotkeyManager.h"

#include "FakeHotkeyBackend.h"
#include "base/ManualLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tavilo;

namespace {

constexpr auto ctrlAlt = HotkeyModifiers::controlAlt;

// Members are built in declaration order and destroyed in reverse. The manager is therefore
// created after the loop, backend and record vectors and destroyed before them, so its teardown
// can still unregister with the backend and never writes into destroyed vectors.
class HotkeyManagerTest : public ::testing::Test {
protected:
    ManualLoop loop;
    FakeHotkeyBackend backend;
    std::vector<ShortcutCommand> commands;
    std::vector<std::int64_t> jumps;
    std::vector<std::int64_t> scrolls;
    // Held through a unique_ptr so a test can destroy the manager early and check what it leaves
    // behind.
    std::unique_ptr<GlobalHotkeyManager> manager = std::make_unique<GlobalHotkeyManager>(
        loop, backend, [this](ShortcutCommand c) { commands.push_back(c); },
        [this](std::int64_t i) { jumps.push_back(i); }, [this](std::int64_t s) { scrolls.push_back(s); });

    // Release follows press at the same loop time, so hold suppression never applies; runPending
    // then delivers the queued callbacks.
    void tap(HotkeyKey key, HotkeyModifiers modifiers = HotkeyModifiers::none)
    {
        backend.press(key, modifiers);
        backend.release(key, modifiers);
        loop.runPending();
    }
};

TEST_F(HotkeyManagerTest, EveryFixedChordDeliversItsCommand)
{
    manager->registerAll();
    EXPECT_TRUE(manager->failedRegistrations().empty());
    EXPECT_EQ(backend.registrationCount(), 13u);
    for (const auto& info : shortcutCommands()) {
        // Cleared for each chord, so each tap must deliver exactly one command, its own.
        commands.clear();
        tap(info.key, ctrlAlt);
        EXPECT_EQ(commands, std::vector { info.command }) << info.chordText;
    }
}

// One row per case: the chords the fake backend reports as taken by other programs, and the
// commands whose chords must then fail, in the order the manager declares them.
struct FailureCase {
    const char* name;
    std::set<FakeHotkeyBackend::Chord> held;
    std::vector<ShortcutCommand> failed;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedRegistrationsTest : public HotkeyManagerTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(FailedRegistrationsTest, ListsChordsHeldElsewhereInDeclarationOrder)
{
    backend.heldByOthers = GetParam().held;
    manager->registerAll();
    EXPECT_EQ(manager->failedRegistrations(), GetParam().failed);
    // Only the failed chords are missing from the backend: with two held chords, 13 − 2 = 11
    // remain.
    EXPECT_EQ(backend.registrationCount(), 13 - GetParam().failed.size());

    // The chords that did register still work.
    tap(HotkeyKey::p, ctrlAlt);
    EXPECT_EQ(commands, std::vector { ShortcutCommand::startPause });
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedRegistrationsTest,
    ::testing::Values(FailureCase { "PrivacyAndOverlay", { { HotkeyKey::o, ctrlAlt }, { HotkeyKey::h, ctrlAlt } },
                          { ShortcutCommand::togglePrivacy, ShortcutCommand::toggleOverlay } },
        // cueOverview has the higher id but is declared first.
        FailureCase { "OverviewBeforeNextScript", { { HotkeyKey::bracketRight, ctrlAlt }, { HotkeyKey::l, ctrlAlt } },
            { ShortcutCommand::cueOverview, ShortcutCommand::scriptNext } },
        // A bare key held elsewhere does not touch the Ctrl+Alt chord.
        FailureCase { "BareKeyElsewhere", { { HotkeyKey::h, HotkeyModifiers::none } }, {} }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A second registerAll clears the earlier failure list and turns the speed keys off. With no chord
// held anymore all thirteen register, and unknownUnregistrations staying 0 shows it removed only
// registrations it had made.
TEST_F(HotkeyManagerTest, RegisterAllStartsAfreshEachTime)
{
    backend.heldByOthers = { { HotkeyKey::h, ctrlAlt } };
    manager->registerAll();
    manager->setSpeedKeysActive(true);
    backend.heldByOthers.clear();
    manager->registerAll();

    EXPECT_TRUE(manager->failedRegistrations().empty());
    EXPECT_FALSE(manager->speedNavActive());
    EXPECT_EQ(backend.registrationCount(), 13u);
    EXPECT_EQ(backend.unknownUnregistrations, 0);
}

struct HoldCase {
    const char* name;
    // Press and release times in seconds; a negative time marks a release.
    std::vector<double> events;
    size_t fired;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class HoldSuppressionTest : public HotkeyManagerTest, public ::testing::WithParamInterface<HoldCase> { };

// For 3.0 the list is 0.0, then 0.5, 0.55, and so on while below 3.0, then −3.0 as the release.
std::vector<double> heldWithRepeatsFor(double seconds)
{
    // A first press, auto-repeat from 0.5 s every 50 ms, and one release.
    std::vector<double> events { 0.0 };
    for (double t = 0.5; t < seconds; t += 0.05)
        events.push_back(t);
    events.push_back(-seconds);
    return events;
}

// The HeldThreeSeconds row shows the one-second gap counts from the latest press, suppressed or
// not. If it counted from the last press that fired, the repeats near 1.0 s and 2.0 s would have
// fired again.
TEST_P(HoldSuppressionTest, HeldKeyFiresOnceAndTapsFireEachTime)
{
    manager->registerAll();
    double now = 0;
    for (double event : GetParam().events) {
        const double at = event < 0 ? -event : event;
        // Event times are absolute, so the loop is moved forward by the difference from the
        // previous event.
        loop.advanceSeconds(at - now);
        now = at;
        if (event < 0)
            backend.release(HotkeyKey::equal, ctrlAlt);
        else
            backend.press(HotkeyKey::equal, ctrlAlt);
    }
    loop.runPending();
    EXPECT_EQ(commands.size(), GetParam().fired);
    for (auto command : commands)
        EXPECT_EQ(command, ShortcutCommand::speedUp);
}

INSTANTIATE_TEST_SUITE_P(Cases, HoldSuppressionTest,
    ::testing::Values(HoldCase { "HeldThreeSeconds", heldWithRepeatsFor(3.0), 1 },
        HoldCase { "ThreeTaps", { 0.0, -0.1, 0.3, -0.4, 0.6, -0.7 }, 3 },
        // A press a second or more after the last one, with no release seen, counts again.
        HoldCase { "RepeatAfterAGap", { 0.0, 0.5, 1.5, -1.6 }, 2 },
        HoldCase { "RepeatJustUnderASecond", { 0.0, 0.999, -1.2 }, 1 }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(HotkeyManagerTest, CallbacksAreQueuedNotRunInTheHandler)
{
    manager->registerAll();
    // The handler answers handled synchronously, yet commands stays empty until the loop runs.
    EXPECT_EQ(backend.press(HotkeyKey::p, ctrlAlt), HotkeyEventStatus::handled);
    EXPECT_TRUE(commands.empty());
    loop.runPending();
    EXPECT_EQ(commands, std::vector { ShortcutCommand::startPause });
}

TEST_F(HotkeyManagerTest, ForeignSignatureAndUnknownIdAreNotHandled)
{
    manager->registerAll();
    // An event is handled only when both its signature and its id match; either one wrong leaves
    // the event unhandled.
    EXPECT_EQ(backend.send(HotkeyEventKind::pressed, { fourCharCode("XXXX"), 1 }), HotkeyEventStatus::notHandled);
    EXPECT_EQ(backend.send(HotkeyEventKind::pressed, { hotkeySignature, 999 }), HotkeyEventStatus::notHandled);
    // A digit id while the cue groups are off is unknown too.
    EXPECT_EQ(backend.send(HotkeyEventKind::pressed, { hotkeySignature, 114 }), HotkeyEventStatus::notHandled);
    loop.runPending();
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(jumps.empty());
}

TEST_F(HotkeyManagerTest, CueGroupsDeliverCommandsIndicesAndSteps)
{
    manager->registerAll();
    manager->setCueGroupsActive(true);
    EXPECT_TRUE(manager->cueNavActive());
    // The cue groups add four keys for next and previous (Page Down, Right, Page Up, Left), nine
    // digits and the two vertical arrows.
    EXPECT_EQ(backend.registrationCount(), 13u + 4 + 9 + 2);

    tap(HotkeyKey::pageDown);
    tap(HotkeyKey::right);
    tap(HotkeyKey::pageUp);
    tap(HotkeyKey::left);
    EXPECT_EQ(commands,
        (std::vector { ShortcutCommand::cueNext, ShortcutCommand::cueNext, ShortcutCommand::cuePrev,
            ShortcutCommand::cuePrev }));

    tap(HotkeyKey::digit4);
    tap(HotkeyKey::digit1);
    tap(HotkeyKey::digit9);
    // Digit keys jump to a zero-based index: 4 gives 3, 1 gives 0, 9 gives 8; Up then scrolls by
    // −1 and Down by +1.
    EXPECT_EQ(jumps, (std::vector<std::int64_t> { 3, 0, 8 }));

    tap(HotkeyKey::up);
    tap(HotkeyKey::down);
    EXPECT_EQ(scrolls, (std::vector<std::int64_t> { -1, +1 }));

    manager->setCueGroupsActive(false);
    EXPECT_EQ(backend.registrationCount(), 13u);
    // Turning the groups off unregisters every key they added, leaving the thirteen fixed chords.
    EXPECT_FALSE(backend.isRegistered(HotkeyKey::digit4));
}

// The speed keys claim Up and Down first, so those keys keep changing speed, while the digits of
// the cue groups still register and jump.
TEST_F(HotkeyManagerTest, ArrowsKeepTheMeaningOfTheGroupThatRegisteredThemFirst)
{
    manager->registerAll();
    manager->setSpeedKeysActive(true);
    manager->setCueGroupsActive(true); // Up and Down are taken: skipped silently
    tap(HotkeyKey::up);
    tap(HotkeyKey::down);
    EXPECT_EQ(commands, (std::vector { ShortcutCommand::speedUp, ShortcutCommand::speedDown }));
    EXPECT_TRUE(scrolls.empty());

    tap(HotkeyKey::digit2);
    EXPECT_EQ(jumps, std::vector<std::int64_t> { 1 });
}

TEST_F(HotkeyManagerTest, SpaceTogglesRunning)
{
    manager->registerAll();
    manager->setPlayPauseActive(true);
    tap(HotkeyKey::space);
    EXPECT_EQ(commands, std::vector { ShortcutCommand::startPause });
    manager->setPlayPauseActive(false);
    EXPECT_FALSE(backend.isRegistered(HotkeyKey::space));
}

TEST_F(HotkeyManagerTest, SwitchingAGroupToItsCurrentStateDoesNothing)
{
    manager->registerAll();
    manager->setSpeedKeysActive(true);
    // The register call count before the repeated switches: neither a second on, nor an off for a
    // group that is already off, may touch the backend.
    const int calls = backend.registerCalls;
    manager->setSpeedKeysActive(true);
    EXPECT_EQ(backend.registerCalls, calls);
    manager->setCueGroupsActive(false);
    EXPECT_EQ(backend.registerCalls, calls);
    EXPECT_EQ(backend.unknownUnregistrations, 0);
}

// Switching a group off must forget its held keys. The second press comes 0.2 s after the first
// with no release between them, so it would be suppressed as a repeat if the held state survived.
TEST_F(HotkeyManagerTest, KeyTurnedOffWhileHeldStartsFreshWhenTurnedOnAgain)
{
    manager->registerAll();
    manager->setSpeedKeysActive(true);
    backend.press(HotkeyKey::up);
    manager->setSpeedKeysActive(false); // the release never reaches us
    manager->setSpeedKeysActive(true);
    loop.advanceSeconds(0.2);
    backend.press(HotkeyKey::up);
    loop.runPending();
    EXPECT_EQ(commands, (std::vector { ShortcutCommand::speedUp, ShortcutCommand::speedUp }));
}

TEST_F(HotkeyManagerTest, UnregisterAllLeavesNothingBehind)
{
    manager->registerAll();
    manager->setCueGroupsActive(true);
    manager->setPlayPauseActive(true);
    manager->unregisterAll();

    EXPECT_EQ(backend.registrationCount(), 0u);
    EXPECT_FALSE(backend.hasHandler());
    EXPECT_FALSE(manager->isEventHandlerInstalled());
    EXPECT_FALSE(manager->cueNavActive());
    EXPECT_FALSE(manager->playPauseNavActive());
    EXPECT_TRUE(manager->failedRegistrations().empty());
    EXPECT_EQ(backend.unknownUnregistrations, 0);
}

// The press queues a startPause callback. Destroying the manager before the loop runs must drop
// that callback, unregister every chord and remove the handler.
TEST_F(HotkeyManagerTest, NothingRunsAfterTheManagerIsGone)
{
    manager->registerAll();
    backend.press(HotkeyKey::p, ctrlAlt);
    manager.reset();
    loop.runPending();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(backend.registrationCount(), 0u);
    EXPECT_FALSE(backend.hasHandler());
}

// A failed handler install does not stop registration, and unregisterAll still removes every
// chord.
TEST_F(HotkeyManagerTest, RegistersEvenWhenTheHandlerCannotBeInstalled)
{
    backend.handlerInstallFails = true;
    manager->registerAll();
    EXPECT_FALSE(manager->isEventHandlerInstalled());
    EXPECT_EQ(backend.registrationCount(), 13u);
    manager->unregisterAll();
    EXPECT_EQ(backend.registrationCount(), 0u);
}

} // namespace
