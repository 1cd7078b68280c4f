/*
 * Tests how PrompterModel loads, saves and clamps its settings through a PreferencesStore. A table
 * of stored values drives a parameterized test that loads into a fresh model and checks what the
 * model shows afterwards. A round-trip test walks every PrompterSettings row, gives each
 * assignable property a non-initial value, saves it, then reloads it into a second model on the
 * same store. Further tests pin down the stored value shapes, the handling of retired keys, the
 * library check for the active script id, and how speed snaps to steps.
 */
#include "base/ManualLoop.h"
#include "core/PrompterModel.h"
#include "core/PrompterSettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavilo;

namespace {

// Gives the model a predicate for whether the library holds a script id. Tests replace
// libraryHolds to decide which stored activeScriptID survives loading.
struct World {
    ManualLoop loop;
    PreferencesStore store;
    // Which script ids the library holds, for the stored activeScriptID.
    std::function<bool(const Uuid&)> libraryHolds;
    // The lambda checks libraryHolds before calling it. While it is unset, every id counts as
    // absent and no std::function call is made on an empty target.
    PrompterModel model { loop, store, [this](const Uuid& id) { return libraryHolds && libraryHolds(id); } };

    // hasSavedSession is written first because loadSettings reads nothing without it, as
    // NothingLoadsWithoutHasSavedSession shows. Without it, every table row would only see initial
    // values.
    World() { store.writeBool("hasSavedSession", true); }
};

// One row of the loading table: what the store holds, and what the model must show after loading.
struct LoadCase {
    // Becomes the generated test name through caseName, so each name must be unique and made only
    // of letters, digits and underscores.
    const char* name;
    std::function<void(PreferencesStore&)> stored;
    std::function<void(const PrompterModel&)> expect;
};

class SettingsLoading : public testing::TestWithParam<LoadCase> {};

// Each row builds its own World, so values stored by one row never reach another.
TEST_P(SettingsLoading, AppliesDefaultsClampsAndFallbacks)
{
    World w;
    GetParam().stored(w.store);
    w.model.loadSettings();
    GetParam().expect(w.model);
}

std::string caseName(const testing::TestParamInfo<LoadCase>& info) { return info.param.name; }

using S = PreferencesStore;
using M = const PrompterModel;

// Speed rows show the load snapping to steps of 5 inside [10, 300]: 7 becomes 10, 303 becomes 300,
// 82 becomes 80 and 82.5 becomes 85. An integer is accepted as a number, and text keeps the
// initial 80.
INSTANTIATE_TEST_SUITE_P(Table, SettingsLoading,
    testing::Values(
        // Missing keys keep the initial values.
        LoadCase { "AllMissing", [](S&) {},
            [](M& m) {
                EXPECT_EQ(m.script(), PrompterModel::kInitialScript);
                EXPECT_EQ(m.speedPointsPerSecond(), 80);
                EXPECT_EQ(m.fontSize(), 20);
                EXPECT_EQ(m.countdownSeconds(), 3);
                EXPECT_EQ(m.countdownBehavior(), CountdownBehavior::freshStartOnly);
                EXPECT_EQ(m.scrollMode(), ScrollMode::infinite);
                EXPECT_EQ(m.displayMode(), DisplayMode::notch);
                // NaN marks an unset floating origin. It is checked with isnan because NaN never
                // compares equal, so EXPECT_EQ would fail.
                EXPECT_TRUE(std::isnan(m.floatingOriginX()));
                EXPECT_EQ(m.selectedScreenID(), 0u);
                EXPECT_FALSE(m.activeScriptID());
                EXPECT_TRUE(m.privacyModeEnabled());
                EXPECT_TRUE(m.spacePauseEnabled());
                EXPECT_EQ(m.timerTargetSeconds(), 60);
            } },
        // Speed snapping.
        LoadCase { "Speed7", [](S& s) { s.writeDouble("speedPointsPerSecond", 7); },
            [](M& m) { EXPECT_EQ(m.speedPointsPerSecond(), 10); } },
        LoadCase { "Speed303", [](S& s) { s.writeDouble("speedPointsPerSecond", 303); },
            [](M& m) { EXPECT_EQ(m.speedPointsPerSecond(), 300); } },
        LoadCase { "Speed82", [](S& s) { s.writeDouble("speedPointsPerSecond", 82); },
            [](M& m) { EXPECT_EQ(m.speedPointsPerSecond(), 80); } },
        LoadCase { "Speed82point5", [](S& s) { s.writeDouble("speedPointsPerSecond", 82.5); },
            [](M& m) { EXPECT_EQ(m.speedPointsPerSecond(), 85); } },
        LoadCase { "SpeedAsInteger", [](S& s) { s.writeInteger("speedPointsPerSecond", 120); },
            [](M& m) { EXPECT_EQ(m.speedPointsPerSecond(), 120); } },
        LoadCase { "SpeedWrongType", [](S& s) { s.writeText("speedPointsPerSecond", "fast"); },
            [](M& m) { EXPECT_EQ(m.speedPointsPerSecond(), 80); } },
        // Clamps.
        LoadCase { "OutOfRange",
            [](S& s) {
                // Every value here lies outside its range, and each lands on the nearer bound:
                // fontSize 50 becomes 40, overlayHeight 100 becomes 120, overlayWidth 5000 becomes
                // 1200, timerTargetSeconds 2 becomes 5, floatingWidth 1 becomes 320,
                // floatingHeight 99999 becomes 1400, voiceFollowNotchHeight 700 becomes 600, and
                // cueNotchHeight 10 becomes 180.
                s.writeDouble("fontSize", 50);
                s.writeDouble("overlayHeight", 100);
                s.writeDouble("overlayWidth", 5000);
                s.writeInteger("timerTargetSeconds", 2);
                s.writeDouble("floatingWidth", 1);
                s.writeDouble("floatingHeight", 99999);
                s.writeDouble("voiceFollowNotchHeight", 700);
                s.writeDouble("cueNotchHeight", 10);
            },
            [](M& m) {
                EXPECT_EQ(m.fontSize(), 40);
                EXPECT_EQ(m.overlayHeight(), 120);
                EXPECT_EQ(m.overlayWidth(), 1200);
                EXPECT_EQ(m.timerTargetSeconds(), 5);
                EXPECT_EQ(m.floatingWidth(), 320);
                EXPECT_EQ(m.floatingHeight(), 1400);
                EXPECT_EQ(m.voiceFollowNotchHeight(), 600);
                EXPECT_EQ(m.cueNotchHeight(), 180);
            } },
        LoadCase { "CountdownNegative", [](S& s) { s.writeInteger("countdownSeconds", -3); },
            [](M& m) { EXPECT_EQ(m.countdownSeconds(), 0); } },
        LoadCase { "Countdown42", [](S& s) { s.writeInteger("countdownSeconds", 42); },
            [](M& m) { EXPECT_EQ(m.countdownSeconds(), 10); } },
        LoadCase { "CountdownFractionIsWrongType", [](S& s) { s.writeDouble("countdownSeconds", 2.5); },
            [](M& m) { EXPECT_EQ(m.countdownSeconds(), 3); } },
        // Enumerations.
        LoadCase { "UnknownCountdownBehaviorFallsBack",
            [](S& s) { s.writeText("countdownBehavior", "sometimes"); },
            [](M& m) { EXPECT_EQ(m.countdownBehavior(), CountdownBehavior::freshStartOnly); } },
        LoadCase { "KnownEnumerations",
            [](S& s) {
                // Each text is the stored name of an enumeration case, and loading maps it onto
                // that case.
                s.writeText("countdownBehavior", "never");
                s.writeText("scrollMode", "stopAtEnd");
                s.writeText("displayMode", "floating");
                s.writeText("voiceEngine", "whisperMixed");
                s.writeText("motionStyle", "brisk");
                s.writeText("timerMode", "remaining");
            },
            [](M& m) {
                EXPECT_EQ(m.countdownBehavior(), CountdownBehavior::never);
                EXPECT_EQ(m.scrollMode(), ScrollMode::stopAtEnd);
                EXPECT_EQ(m.displayMode(), DisplayMode::floating);
                EXPECT_EQ(m.voiceEngine(), VoiceEngine::whisperMixed);
                EXPECT_EQ(m.motionStyle(), MotionStyle::brisk);
                EXPECT_EQ(m.timerMode(), TimerMode::remaining);
            } },
        LoadCase { "UnknownEnumerationsKeepCurrent",
            [](S& s) {
                // None of these loads: "bounce" and "fullscreen" name no case, "Auto" differs in
                // case from the stored "auto", motionStyle is an integer, and timerMode is empty
                // text. Each property keeps its initial value.
                s.writeText("scrollMode", "bounce");
                s.writeText("displayMode", "fullscreen");
                s.writeText("voiceEngine", "Auto");
                s.writeInteger("motionStyle", 1);
                s.writeText("timerMode", "");
            },
            [](M& m) {
                EXPECT_EQ(m.scrollMode(), ScrollMode::infinite);
                EXPECT_EQ(m.displayMode(), DisplayMode::notch);
                EXPECT_EQ(m.voiceEngine(), VoiceEngine::automatic);
                EXPECT_EQ(m.motionStyle(), MotionStyle::standard);
                EXPECT_EQ(m.timerMode(), TimerMode::off);
            } },
        // Booleans: a wrong type keeps the current value, including the true defaults.
        LoadCase { "BooleansStored",
            [](S& s) {
                // Writes the opposite of each initial value where the defaults are true, plus true
                // for flags that start false, so every flag visibly comes from the store.
                s.writeBool("privacyModeEnabled", false);
                s.writeBool("isOverlayVisible", false);
                s.writeBool("adaptiveFontSize", false);
                s.writeBool("showCueTotalTimer", true);
                s.writeBool("spacePauseEnabled", false);
                s.writeBool("statsEnabled", false);
                s.writeBool("showSessionSummary", false);
                s.writeBool("gestureControlEnabled", false);
                s.writeBool("miniPrompterEnabled", true);
                s.writeBool("handsFreeKeysEnabled", true);
            },
            [](M& m) {
                EXPECT_FALSE(m.privacyModeEnabled());
                EXPECT_FALSE(m.isOverlayVisible());
                EXPECT_FALSE(m.adaptiveFontSize());
                EXPECT_TRUE(m.showCueTotalTimer());
                EXPECT_FALSE(m.spacePauseEnabled());
                EXPECT_FALSE(m.statsEnabled());
                EXPECT_FALSE(m.showSessionSummary());
                EXPECT_FALSE(m.gestureControlEnabled());
                EXPECT_TRUE(m.miniPrompterEnabled());
                EXPECT_TRUE(m.handsFreeKeysEnabled());
            } },
        LoadCase { "BooleansWrongType",
            [](S& s) {
                // An integer 0, the text "false" and a double 1 are not booleans. None is
                // converted, so privacyModeEnabled and statsEnabled stay true and
                // miniPrompterEnabled stays false.
                s.writeInteger("privacyModeEnabled", 0);
                s.writeText("statsEnabled", "false");
                s.writeDouble("miniPrompterEnabled", 1);
            },
            [](M& m) {
                EXPECT_TRUE(m.privacyModeEnabled());
                EXPECT_TRUE(m.statsEnabled());
                EXPECT_FALSE(m.miniPrompterEnabled());
            } },
        // Numbers of other shapes.
        LoadCase { "ScreenIdRange",
            [](S& s) {
                // 4294967295 is the largest 32-bit unsigned value and loads unchanged, while the
                // next row shows that -1 falls back to 0. A floatingOriginY stored as text is
                // ignored and stays NaN.
                s.writeInteger("selectedScreenID", 4294967295ll);
                s.writeDouble("floatingOriginX", 12.5);
                s.writeText("floatingOriginY", "3");
            },
            [](M& m) {
                EXPECT_EQ(m.selectedScreenID(), 4294967295u);
                EXPECT_EQ(m.floatingOriginX(), 12.5);
                EXPECT_TRUE(std::isnan(m.floatingOriginY()));
            } },
        LoadCase { "ScreenIdOutOfRange", [](S& s) { s.writeInteger("selectedScreenID", -1); },
            [](M& m) { EXPECT_EQ(m.selectedScreenID(), 0u); } },
        LoadCase { "ScriptWrongTypeKeepsInitial", [](S& s) { s.writeInteger("script", 5); },
            [](M& m) { EXPECT_EQ(m.script(), PrompterModel::kInitialScript); } },
        LoadCase { "ActiveIdNotAUuid", [](S& s) { s.writeText("activeScriptID", "nope"); },
            [](M& m) { EXPECT_FALSE(m.activeScriptID()); } }),
    caseName);

} // namespace

// Both keys are present but hasSavedSession is not, so fontSize stays 20 and the script stays
// initial.
TEST(PrompterSettings, NothingLoadsWithoutHasSavedSession)
{
    ManualLoop loop;
    PreferencesStore store;
    store.writeDouble("fontSize", 33);
    store.writeText("script", "saved");
    // The two-argument constructor gives the model no library predicate.
    PrompterModel model(loop, store);
    model.loadSettings();
    EXPECT_EQ(model.fontSize(), 20);
    EXPECT_EQ(model.script(), PrompterModel::kInitialScript);
}

// A stored isRunning is never applied. Loading also ends the current run and makes the session
// fresh again, so shouldUseCountdownOnNextStart turns true even though countdownBehavior is never.
TEST(PrompterSettings, StoredRunStateStillLoadsStopped)
{
    World w;
    w.store.writeBool("isRunning", true);
    // never makes start run at once without a countdown timer, so isRunning is already true before
    // the load.
    w.model.countdownBehavior = CountdownBehavior::never;
    w.model.start();
    ASSERT_TRUE(w.model.isRunning());
    ASSERT_FALSE(w.model.shouldUseCountdownOnNextStart());
    w.model.loadSettings();
    EXPECT_FALSE(w.model.isRunning());
    EXPECT_FALSE(w.model.isCountingDown());
    EXPECT_FALSE(w.model.hasStartedSession());
    EXPECT_TRUE(w.model.shouldUseCountdownOnNextStart());
}

// backgroundOpacity is a retired key. Loading deletes it from the store and sets the model back to
// 1.0 instead of reading 0.4.
TEST(PrompterSettings, BackgroundOpacityIsRemovedAndResetOnLoad)
{
    World w;
    w.store.writeDouble("backgroundOpacity", 0.4);
    w.model.backgroundOpacity = 0.4;
    w.model.loadSettings();
    EXPECT_EQ(w.model.backgroundOpacity(), 1.0);
    EXPECT_FALSE(w.store.contains("backgroundOpacity"));
}

// The same stored id is loaded twice, once with the predicate accepting it and once rejecting it.
// Only the active id depends on the library; the script text loads either way.
TEST(PrompterSettings, ActiveScriptIdKeptOnlyWhileTheLibraryHoldsIt)
{
    const Uuid kept = Uuid::create();
    for (bool inLibrary : { true, false }) {
        World w;
        w.store.writeText("script", "text of the script");
        w.store.writeText("activeScriptID", kept.toString());
        w.libraryHolds = [&](const Uuid& id) { return inLibrary && id == kept; };
        w.model.loadSettings();
        EXPECT_EQ(w.model.activeScriptID().has_value(), inLibrary);
        EXPECT_EQ(w.model.script(), "text of the script"); // kept either way
    }
}

// A value of the row's type that differs from its initial value and survives the load rules.
template<typename Row>
typename Row::Value otherValue(const Row& row)
{
    using V = typename Row::Value;
    if constexpr (std::is_same_v<V, bool>)
        return !row.initial;
    else if constexpr (std::is_same_v<V, uint32_t>)
        return 3000000000u;
    else if constexpr (std::is_arithmetic_v<V>)
        return row.range ? static_cast<V>(row.range->maximum) : static_cast<V>(40.5);
    else if constexpr (std::is_same_v<V, std::string>)
        return "# A [1:00]\nhello";
    else if constexpr (std::is_enum_v<V>)
        return allCases<V>().back();
    else
        return Uuid::create();
}

// Saves one model with a changed value in every assignable row, then checks that a second model
// loading the same store shows each value.
TEST(PrompterSettings, EveryRowIsWrittenAndReadBack)
{
    World w;
    std::vector<std::function<void(const PrompterModel&)>> checks;
    PrompterSettings::forEach([&](const auto& row) {
        using Row = std::remove_cvref_t<decltype(row)>;
        // Run state is written for the record only; the model alone assigns it.
        if constexpr (std::is_assignable_v<decltype(w.model.*row.property), typename Row::Value>) {
            if (row.save == SaveRule::retired)
                return;
            const auto value = otherValue(row);
            ASSERT_FALSE(value == row.initial) << row.key;
            // Assigns through a member pointer. Only rows whose property accepts assignment of
            // Value reach this point, because of the if constexpr above.
            w.model.*row.property = value;
            // The value is captured by copy, so the check compares against exactly what was
            // assigned.
            checks.push_back(
                [&row, value](const PrompterModel& m) { EXPECT_EQ((m.*row.property)(), value) << row.key; });
        }
    });
    w.model.saveSettings();
    PrompterSettings::forEach([&](const auto& row) {
        // Every non-retired key is written, including run-state rows the loop above never
        // assigned.
        EXPECT_EQ(w.store.contains(std::string(row.key)), row.save != SaveRule::retired) << row.key;
    });

    ManualLoop loop;
    // activeScriptID was set to a new Uuid by otherValue, so dereferencing it is valid. The
    // reloaded model's predicate accepts only that id, so it passes the library check on load.
    const Uuid id = *w.model.activeScriptID();
    PrompterModel reloaded(loop, w.store, [&](const Uuid& candidate) { return candidate == id; });
    reloaded.loadSettings();
    // Guards against the checks passing only because forEach visited no row.
    ASSERT_FALSE(checks.empty());
    for (const auto& check : checks)
        check(reloaded);
    // cueScript is parsed from the script text, so an equal outline confirms the saved text yields
    // the same structure.
    EXPECT_EQ(reloaded.cueScript(), w.model.cueScript());
}

// Pins the stored forms: enums as text (automatic is written as "auto"), the active id as its
// string form, fontSize as a double, countdownSeconds and selectedScreenID as int64, and
// hasSavedSession as true. A NaN origin is not written at all.
TEST(PrompterSettings, StoredShapesOfTheValues)
{
    World w;
    auto& m = w.model;
    m.voiceEngine = VoiceEngine::automatic;
    m.countdownBehavior = CountdownBehavior::always;
    m.activeScriptID = Uuid::create();
    m.saveSettings();
    EXPECT_EQ(w.store.readText("voiceEngine"), "auto");
    EXPECT_EQ(w.store.readText("countdownBehavior"), "always");
    EXPECT_EQ(w.store.readText("activeScriptID"), m.activeScriptID()->toString());
    EXPECT_TRUE(std::holds_alternative<double>(*w.store.readObject("fontSize")));
    EXPECT_TRUE(std::holds_alternative<int64_t>(*w.store.readObject("countdownSeconds")));
    EXPECT_TRUE(std::holds_alternative<int64_t>(*w.store.readObject("selectedScreenID")));
    EXPECT_TRUE(w.store.readBool("hasSavedSession"));
    EXPECT_FALSE(w.store.contains("floatingOriginY")); // NaN: not written
}

// A setting may have two ranges: range is what loading clamps to, controlRange is what controls
// offer. For timerTargetSeconds the stored maximum is 3600 while the control stops at 1800.
TEST(PrompterSettings, ControlsReadTheirLimitsFromTheTable)
{
    EXPECT_EQ(PrompterSettings::controlRange(&PrompterModel::speedPointsPerSecond).step, 5);
    EXPECT_EQ(PrompterSettings::range(&PrompterModel::floatingWidth).minimum, 320);
    EXPECT_EQ(PrompterSettings::range(&PrompterModel::timerTargetSeconds).maximum, 3600);
    EXPECT_EQ(PrompterSettings::controlRange(&PrompterModel::timerTargetSeconds).maximum, 1800);
    EXPECT_EQ(PrompterSettings::row(&PrompterModel::cueNotchHeight).key, "cueNotchHeight");
}

// Saving a NaN origin leaves the earlier stored 99 in place, whereas an absent activeScriptID
// removes its stored key.
TEST(PrompterSettings, SaveKeepsStoredOriginWhenNaNAndRemovesAbsentActiveId)
{
    World w;
    w.store.writeDouble("floatingOriginX", 99);
    w.store.writeText("activeScriptID", Uuid::create().toString());
    w.model.saveSettings();
    EXPECT_EQ(w.store.readNumber("floatingOriginX"), 99);
    EXPECT_FALSE(w.store.contains("activeScriptID"));
}

// Assigning the same text twice parses once. Inside a script observer, cueScript already equals
// the parse of the new text, so the outline is updated before script observers run.
TEST(PrompterModel, ScriptChangeReparsesOnlyWhenTheTextDiffers)
{
    ManualLoop loop;
    PreferencesStore store;
    PrompterModel m(loop, store);
    int parses = 0;
    bool outlineCurrentForScriptObservers = false;
    auto outline = m.cueScript.observeChanges([&](const CueScript&) { ++parses; });
    auto scriptObserver = m.script.observeChanges(
        [&](const std::string& text) { outlineCurrentForScriptObservers = m.cueScript() == CueScript::parse(text); });
    m.script = "# A\nx";
    m.script = "# A\nx";
    EXPECT_EQ(parses, 1);
    EXPECT_TRUE(outlineCurrentForScriptObservers);
    EXPECT_TRUE(m.cueScript().hasStructure);
}

// Snaps to the nearest multiple of 5, rounding halves up (12.5 becomes 15, 87.5 becomes 90), then
// clamps to [10, 300]: 302 and 297.5 give 300, and -50 gives 10.
TEST(PrompterModel, SpeedSnapping)
{
    const std::pair<double, double> cases[] = { { 12.4, 10 }, { 12.5, 15 }, { 302, 300 }, { -50, 10 }, { 10, 10 },
        { 87, 85 }, { 87.5, 90 }, { 300, 300 }, { 297.5, 300 } };
    for (auto [in, out] : cases)
        EXPECT_EQ(PrompterModel::snapSpeed(in), out) << in;
}
