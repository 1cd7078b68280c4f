/*
 * Checks the settings window's description tables and the helpers that read and write a
 * PrompterModel through them. settingsPages() nests pages, cards and controls, and each control
 * carries a binding that names a setting key. Free functions such as writeSliderValue, pickerValue
 * and controlState take that key or control together with the model. ModelFixture builds a fresh
 * model over a ManualLoop and a PreferencesStore for each test, so writes never carry over between
 * cases. Preview geometry, the screen menu, the shortcut reference and voice engine availability
 * are pure functions, checked on their own inputs.
 */
#include "base/ManualLoop.h"
#include "base/PreferencesStore.h"
#include "core/PrompterModel.h"
#include "desktop/SettingsCenter.h"
#include "desktop/SettingsControlState.h"
#include "desktop/SettingsPreview.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cmath>
#include <functional>
#include <map>
#include <set>

using namespace tavilo;

namespace {

// loop and store are declared before model because members are built in declaration order, and
// model is constructed from both.
struct ModelFixture : testing::Test {
    ManualLoop loop;
    PreferencesStore store;
    PrompterModel model { loop, store };
};

// Flattens every control of every card of every page into one list, in page order, so a test can
// scan the whole window in one loop.
std::vector<const SettingsControl*> allControls()
{
    std::vector<const SettingsControl*> controls;
    for (const auto& page : settingsPages())
        for (const auto& card : page.cards)
            for (const auto& control : card.controls)
                controls.push_back(&control);
    return controls;
}

// Finds the first control whose optional labelKey equals label. On no match it records a non-fatal
// failure and returns a default-built static control, so the calling test carries on and fails on
// its own checks instead of crashing.
const SettingsControl& controlLabelled(LK label)
{
    for (const auto* control : allControls()) {
        if (control->labelKey == label)
            return *control;
    }
    ADD_FAILURE() << "no control labelled " << rawValue(label);
    static const SettingsControl none;
    return none;
}

// Settings of the table that the window does not offer: the script and run state have their
// own windows and commands, the floating frame is set by dragging, and backgroundOpacity is retired.
const std::set<std::string_view> kNotInTheWindow { "script", "isRunning", "floatingWidth", "floatingHeight",
    "floatingOriginX", "floatingOriginY", "activeScriptID", "backgroundOpacity" };

} // namespace

TEST(SettingsPages, EverySettingOfTheTableIsOnExactlyOnePageOrDeliberatelyNotShown)
{
    // Counts how many controls bind each setting key. Language and launch-at-login bindings have
    // no key, so they are counted separately.
    std::map<std::string_view, int> bindings;
    int language = 0;
    int launchAtLogin = 0;
    for (const auto& page : settingsPages()) {
        for (const auto& card : page.cards) {
            for (const auto& control : card.controls) {
                switch (control.binding.target) {
                case BindingTarget::modelSetting:
                    ++bindings[control.binding.settingKey];
                    break;
                case BindingTarget::interfaceLanguage:
                    ++language;
                    EXPECT_EQ(page.category, SettingsCategory::general);
                    break;
                case BindingTarget::launchAtLogin:
                    ++launchAtLogin;
                    EXPECT_EQ(page.category, SettingsCategory::general);
                    break;
                case BindingTarget::none:
                    break;
                }
            }
        }
    }
    size_t rows = 0;
    // Walks every row of the settings table. operator[] inserts a zero for a key that no control
    // bound, so after this loop bindings holds each row's key plus any key a control named outside
    // the table.
    PrompterSettings::forEach([&](const auto& row) {
        ++rows;
        // A row must be shown exactly once, and a row listed in kNotInTheWindow must have no
        // control at all.
        EXPECT_EQ(bindings[row.key], kNotInTheWindow.contains(row.key) ? 0 : 1) << row.key;
    });
    // Every binding names a row of the table (no key of its own).
    EXPECT_EQ(bindings.size(), rows);
    // There is exactly one control each for language and launch at login, and the loop above
    // already required both to sit on the general page.
    EXPECT_EQ(language, 1);
    EXPECT_EQ(launchAtLogin, 1);
}

TEST(SettingsPages, SidebarGroupsPagesAndCategoryNames)
{
    using C = SettingsCategory;
    const auto& groups = settingsGroups();
    // Three sidebar groups of two categories each, six in all.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].headerKey, LK::grpGeneral);
    EXPECT_EQ(groups[0].items, (std::vector { C::general, C::appearance }));
    EXPECT_EQ(groups[1].headerKey, LK::grpPrompting);
    EXPECT_EQ(groups[1].items, (std::vector { C::prompting, C::voice }));
    EXPECT_EQ(groups[2].headerKey, LK::grpSystem);
    EXPECT_EQ(groups[2].items, (std::vector { C::privacy, C::shortcuts }));

    // Pages come in the same order as kAllSettingsCategories, and each category's raw value parses
    // back to that category.
    ASSERT_EQ(settingsPages().size(), kAllSettingsCategories.size());
    for (size_t i = 0; i < kAllSettingsCategories.size(); ++i) {
        const C category = kAllSettingsCategories[i];
        EXPECT_EQ(settingsPages()[i].category, category);
        EXPECT_EQ(settingsCategoryFromRawValue(rawValue(category)), category);
    }
    EXPECT_EQ(rawValue(C::shortcuts), "shortcuts");
    // An unknown raw value gives nullopt rather than falling back to some default category.
    EXPECT_EQ(settingsCategoryFromRawValue("sounds"), std::nullopt);
    EXPECT_EQ(categoryLook(C::voice).titleKey, LK::catVoice);
    EXPECT_EQ(categoryLook(C::privacy).badge, BadgeColour::green);
}

TEST(SettingsPages, EverySliderOffersTheRangeAndStepOfItsSetting)
{
    struct Expected {
        std::string_view key;
        SettingRange range;
    };
    // Maps each slider's label to the setting it must bind and the range that sliderRange must
    // return. A slider whose label is missing here fails the find below.
    const std::map<LK, Expected> expected {
        { LK::fieldSpeed, { "speedPointsPerSecond", { 10, 300, 5 } } },
        { LK::fieldCountdownDuration, { "countdownSeconds", { 0, 10, 1 } } },
        // The store accepts an hour; the slider offers half of that.
        { LK::fieldTimerTarget, { "timerTargetSeconds", { 5, 1800, 5 } } },
        { LK::fieldCueNotchHeight, { "cueNotchHeight", { 180, 600, 10 } } },
        { LK::fieldFontSize, { "fontSize", { 12, 40, 1 } } },
        { LK::fieldOverlayWidth, { "overlayWidth", { 400, 1200, 10 } } },
        { LK::fieldOverlayHeight, { "overlayHeight", { 120, 300, 10 } } },
        { LK::fieldVoiceNotchHeight, { "voiceFollowNotchHeight", { 180, 600, 10 } } },
    };
    size_t sliders = 0;
    for (const auto* control : allControls()) {
        if (control->kind != ControlKind::slider)
            continue;
        ++sliders;
        // ASSERT stops the test before an empty labelKey is dereferenced on the next line.
        ASSERT_TRUE(control->labelKey);
        const auto found = expected.find(*control->labelKey);
        ASSERT_NE(found, expected.end()) << rawValue(*control->labelKey);
        EXPECT_EQ(control->binding.settingKey, found->second.key);
        const SettingRange range = sliderRange(control->binding.settingKey);
        EXPECT_EQ(range.minimum, found->second.range.minimum) << found->second.key;
        EXPECT_EQ(range.maximum, found->second.range.maximum) << found->second.key;
        EXPECT_EQ(range.step, found->second.range.step) << found->second.key;
    }
    // Together with the find above, this count catches a slider that was dropped or one that was
    // added without an entry.
    EXPECT_EQ(sliders, expected.size());
}

TEST_F(ModelFixture, EveryPickerOptionSelectsItsCase)
{
    size_t pickers = 0;
    for (const auto* control : allControls()) {
        // Only model-bound pickers count here. The language picker binds interfaceLanguage and is
        // checked by hand below.
        if (control->binding.target != BindingTarget::modelSetting
            || (control->kind != ControlKind::segmentedPicker && control->kind != ControlKind::menuPicker))
            continue;
        ++pickers;
        ASSERT_GE(control->options.size(), 2u);
        for (const auto& option : control->options) {
            EXPECT_TRUE(option.labelKey);
            // Writes each option and reads it back. An option the model cannot hold, or one that
            // lands on a different case, fails here.
            writePickerValue(model, control->binding.settingKey, option.value);
            EXPECT_EQ(pickerValue(model, control->binding.settingKey), option.value);
        }
    }
    EXPECT_EQ(pickers, 5u); // scroll mode, countdown, timer mode, motion, voice engine
    // An unknown value is refused with false, and the mode stays stopAtEnd.
    EXPECT_FALSE(writePickerValue(model, "scrollMode", "sideways"));
    EXPECT_EQ(model.scrollMode(), ScrollMode::stopAtEnd);

    const auto& language = controlLabelled(LK::fieldLanguage);
    ASSERT_EQ(language.options.size(), 2u);
    // Language options carry a fixedLabel instead of a localised labelKey.
    EXPECT_EQ(language.options[0].fixedLabel, "简体中文");
    EXPECT_EQ(language.options[0].value, "zh-Hans");
    EXPECT_EQ(language.options[1].fixedLabel, "English");
    EXPECT_EQ(language.options[1].value, "en");
}

// One row of the dependent-state table: arrange sets model values, then controlState of the
// labelled control must equal expected. name becomes the test's name through the lambda passed to
// INSTANTIATE_TEST_SUITE_P.
struct StateCase {
    const char* name;
    std::function<void(PrompterModel&)> arrange;
    LK control;
    ControlState expected;
};

class DependentState : public ModelFixture, public testing::WithParamInterface<StateCase> {};

TEST_P(DependentState, FollowsTheModel)
{
    GetParam().arrange(model);
    const auto& control = controlLabelled(GetParam().control);
    EXPECT_EQ(controlState(control, model), GetParam().expected);
}

// The first flag keeps the control on screen and the second, enabled, lets it be used. Greyed
// stays visible but disabled, while hidden clears both.
const ControlState kUsable { true, true };
const ControlState kGreyed { true, false };
const ControlState kHidden { false, false };

// The timer target shows only for count-down. The remaining-time hint needs both remaining mode
// and infinite scroll, so the three hint cases each change one input at a time.
INSTANTIATE_TEST_SUITE_P(Cases, DependentState,
    testing::Values(
        StateCase { "CountdownNeverGreysTheDuration",
            [](auto& m) { m.countdownBehavior = CountdownBehavior::never; }, LK::fieldCountdownDuration, kGreyed },
        StateCase { "CountdownFreshStartKeepsTheDuration",
            [](auto& m) { m.countdownBehavior = CountdownBehavior::freshStartOnly; }, LK::fieldCountdownDuration,
            kUsable },
        StateCase { "CountDownTimerShowsTheTarget", [](auto& m) { m.timerMode = TimerMode::countDown; },
            LK::fieldTimerTarget, kUsable },
        StateCase { "CountUpTimerHidesTheTarget", [](auto& m) { m.timerMode = TimerMode::countUp; },
            LK::fieldTimerTarget, kHidden },
        StateCase { "RemainingWithInfiniteScrollShowsTheHint",
            [](auto& m) {
                m.timerMode = TimerMode::remaining;
                m.scrollMode = ScrollMode::infinite;
            },
            LK::timerRemainNeedStopMode, kUsable },
        StateCase { "RemainingWithStopAtEndHidesTheHint",
            [](auto& m) {
                m.timerMode = TimerMode::remaining;
                m.scrollMode = ScrollMode::stopAtEnd;
            },
            LK::timerRemainNeedStopMode, kHidden },
        StateCase { "CountDownWithInfiniteScrollHidesTheHint",
            [](auto& m) {
                m.timerMode = TimerMode::countDown;
                m.scrollMode = ScrollMode::infinite;
            },
            LK::timerRemainNeedStopMode, kHidden },
        StateCase { "StatisticsOffGreysTheSummary", [](auto& m) { m.statsEnabled = false; }, LK::toggleShowSummary,
            kGreyed },
        StateCase { "StatisticsOnKeepsTheSummary", [](auto& m) { m.statsEnabled = true; }, LK::toggleShowSummary,
            kUsable }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ModelFixture, GreyingTheDurationKeepsItsValueAndTheInputsAreWatched)
{
    // The value is set before greying so the test can tell that greying leaves it unchanged.
    model.countdownSeconds = 7;
    model.countdownBehavior = CountdownBehavior::never;
    EXPECT_FALSE(controlState(controlLabelled(LK::fieldCountdownDuration), model).enabled);
    EXPECT_EQ(model.countdownSeconds(), 7);
    EXPECT_EQ(sliderValueText(controlLabelled(LK::fieldCountdownDuration), model), "7s");

    // conditionInputs names the settings a condition reads: two for the remaining-time hint and
    // one for the summary.
    EXPECT_EQ(conditionInputs(Condition::remainingNeedsStopMode),
        (std::vector<std::string_view> { "timerMode", "scrollMode" }));
    EXPECT_EQ(conditionInputs(Condition::statisticsOn), (std::vector<std::string_view> { "statsEnabled" }));
}

// written is the raw slider position; expected is what sliderValue reads back once
// writeSliderValue has held it to sliderRange and its step.
struct SliderWriteCase {
    const char* name;
    std::string_view key;
    double written;
    double expected;
};

class SliderWrite : public ModelFixture, public testing::WithParamInterface<SliderWriteCase> {};

TEST_P(SliderWrite, IsHeldToTheTableRangeAndStep)
{
    writeSliderValue(model, GetParam().key, GetParam().written);
    EXPECT_EQ(sliderValue(model, GetParam().key), GetParam().expected);
}

// Steps count from the minimum. Width 604 is (604 − 400) / 10 = 20.4 steps, rounded to 20, giving
// 600. Target 92 is (92 − 5) / 5 = 17.4 steps, giving 90. Speed 82 is 14.4 steps of 5 from 10,
// giving 80, and 83 is 14.6 steps, giving 85.
INSTANTIATE_TEST_SUITE_P(Cases, SliderWrite,
    testing::Values(SliderWriteCase { "CountdownRoundedToWholeSeconds", "countdownSeconds", 3.6, 4 },
        SliderWriteCase { "CountdownHalfRoundsUp", "countdownSeconds", 2.5, 3 },
        SliderWriteCase { "CountdownHeldAtTen", "countdownSeconds", 42, 10 },
        SliderWriteCase { "SpeedToNearestStep", "speedPointsPerSecond", 82, 80 },
        SliderWriteCase { "SpeedUpToNextStep", "speedPointsPerSecond", 83, 85 },
        SliderWriteCase { "TargetHeldAtTheSliderEnd", "timerTargetSeconds", 3600, 1800 },
        SliderWriteCase { "TargetToNearestStep", "timerTargetSeconds", 92, 90 },
        SliderWriteCase { "WidthStepsFromItsMinimum", "overlayWidth", 604, 600 },
        SliderWriteCase { "FontHeldAtTheLowEnd", "fontSize", 3, 12 }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(ModelFixture, WritingTheValueAlreadyHeldNotifiesNobody)
{
    int notified = 0;
    // watch keeps the observer registered for the whole test. notified is reset afterwards so only
    // the writes below are counted.
    auto watch = model.fontSize.observe([&](double) { ++notified; });
    notified = 0;
    // Writing the value already held, or NaN, returns false and changes nothing.
    EXPECT_FALSE(writeSliderValue(model, "fontSize", model.fontSize()));
    EXPECT_FALSE(writeSliderValue(model, "fontSize", std::nan("")));
    EXPECT_FALSE(writeToggleValue(model, "statsEnabled", model.statsEnabled()));
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(writeSliderValue(model, "fontSize", 24));
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(writeToggleValue(model, "statsEnabled", false));
    EXPECT_EQ(toggleValue(model, "statsEnabled"), false);
    // toggleValue answers only for toggle settings, so asking it about fontSize gives nullopt.
    EXPECT_EQ(toggleValue(model, "fontSize"), std::nullopt);
}

struct ValueTextCase {
    const char* name;
    LK slider;
    std::function<void(PrompterModel&)> arrange;
    std::string expected;
};

class SliderValueText : public ModelFixture, public testing::WithParamInterface<ValueTextCase> {};

TEST_P(SliderValueText, ReadsTheCurrentValue)
{
    GetParam().arrange(model);
    EXPECT_EQ(sliderValueText(controlLabelled(GetParam().slider), model), GetParam().expected);
}

// The target reads m:ss below an hour and h:mm:ss from an hour up, so 90 gives 1:30 and 3600 gives
// 1:00:00. A negative target reads 0:00, and font 20.7 is truncated to 20, not rounded to 21.
INSTANTIATE_TEST_SUITE_P(Cases, SliderValueText,
    testing::Values(ValueTextCase { "TargetOfAnHour", LK::fieldTimerTarget, [](auto& m) { m.timerTargetSeconds = 3600; },
                        "1:00:00" },
        ValueTextCase { "TargetOfNinetySeconds", LK::fieldTimerTarget, [](auto& m) { m.timerTargetSeconds = 90; }, "1:30" },
        ValueTextCase { "NegativeTargetReadsZero", LK::fieldTimerTarget, [](auto& m) { m.timerTargetSeconds = -4; },
            "0:00" },
        ValueTextCase { "CountdownInSeconds", LK::fieldCountdownDuration, [](auto& m) { m.countdownSeconds = 3; }, "3s" },
        ValueTextCase { "FractionDropped", LK::fieldFontSize, [](auto& m) { m.fontSize = 20.7; }, "20" }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct PreviewCase {
    const char* name;
    double width, height, font;
    PreviewGeometry expected;
};

class Preview : public testing::TestWithParam<PreviewCase> {};

TEST_P(Preview, ScalesThePanelTo360PointsWide)
{
    const auto geometry = previewGeometry(GetParam().width, GetParam().height, GetParam().font);
    EXPECT_DOUBLE_EQ(geometry.width, GetParam().expected.width);
    EXPECT_DOUBLE_EQ(geometry.height, GetParam().expected.height);
    EXPECT_DOUBLE_EQ(geometry.fontSize, GetParam().expected.fontSize);
}

// Every case is 360 wide. Height is 360 × height / width, with the ratio held to at least 0.2 and
// the result to at most 220. Font is font × 576 / width, held to at least 9. Default: 150 / 600 =
// 0.25 gives 90, and 20 × 576 / 600 = 19.2. Tall: 0.75 gives 270, held to 220. SmallFont: 12 × 576
// / 1200 = 5.76, held to 9.
INSTANTIATE_TEST_SUITE_P(Cases, Preview,
    testing::Values(PreviewCase { "Default", 600, 150, 20, { 360, 90, 19.2 } },
        // The ratio is held at 0.2: 120 / 1200 would give 36.
        PreviewCase { "WideAndLow", 1200, 120, 20, { 360, 72, 9.6 } },
        PreviewCase { "TallHeldAt220", 400, 300, 40, { 360, 220, 57.6 } },
        PreviewCase { "SmallFontHeldAt9", 1200, 300, 12, { 360, 90, 9 } },
        // Below a width of 1 the height itself stands for the ratio.
        PreviewCase { "NoWidth", 0.5, 0.3, 10, { 360, 108, 5760 } }),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Preview, CaptionAndAnimation)
{
    // The caption truncates each number, so 600.9 becomes 600 and 19.99 becomes 19pt.
    EXPECT_EQ(previewCaption(600, 150, 20), "600 × 150  ·  20pt");
    EXPECT_EQ(previewCaption(600.9, 150.2, 19.99), "600 × 150  ·  19pt");

    // standard and brisk each animate with their own pair of numbers. minimal never animates, and
    // true as the second argument turns animation off even for standard.
    EXPECT_EQ(previewAnimation(MotionStyle::standard, false), (PreviewAnimation { true, 0.38, 0.82 }));
    EXPECT_EQ(previewAnimation(MotionStyle::brisk, false), (PreviewAnimation { true, 0.24, 0.9 }));
    EXPECT_FALSE(previewAnimation(MotionStyle::minimal, false).animated);
    EXPECT_FALSE(previewAnimation(MotionStyle::standard, true).animated);
}

TEST(ScreenMenu, ListsTheConnectedScreensAndSelectsTheStoredOneOnlyWhileItIsThere)
{
    const std::vector<ScreenDescriptor> screens { { screenIdForName("eDP-1"), "Built-in", true, true },
        { screenIdForName("HDMI-1"), "DELL U2720Q", false, false } };

    // The menu leads with an automatic entry whose id is 0, then one entry per screen in order, so
    // the second screen sits at index 2.
    const auto menu = screenMenu(screens, screenIdForName("HDMI-1"));
    ASSERT_EQ(menu.options.size(), 3u);
    EXPECT_EQ(menu.options[0], (ScreenMenuOption { LK::displayAutoBuiltin, "", 0 }));
    EXPECT_EQ(menu.options[2], (ScreenMenuOption { std::nullopt, "DELL U2720Q", screenIdForName("HDMI-1") }));
    EXPECT_EQ(menu.selectedIndex, 2u);

    // A stored id of 0 selects the automatic entry.
    EXPECT_EQ(screenMenu(screens, 0).selectedIndex, 0u);
    // Unplugged: the stored number stays in the model, the menu selects nothing.
    const auto unplugged = screenMenu({ screens[0] }, screenIdForName("HDMI-1"));
    EXPECT_EQ(unplugged.options.size(), 2u);
    EXPECT_EQ(unplugged.selectedIndex, std::nullopt);
}

TEST(ShortcutReference, LinuxChordsInFourGroups)
{
    const auto rows = shortcutReferenceRows();
    std::vector<std::string_view> chords;
    std::vector<size_t> groupStarts;
    // Collects each row's chord text and the index of each row that opens a group. Row 0 begins
    // the first group without being flagged, so three flagged rows make four groups.
    for (size_t i = 0; i < rows.size(); ++i) {
        chords.push_back(rows[i].chordText());
        if (rows[i].startsGroup)
            groupStarts.push_back(i);
    }
    EXPECT_EQ(chords,
        (std::vector<std::string_view> { "Ctrl+Alt+P", "Ctrl+Alt+R", "Ctrl+Alt+J", "Ctrl+Alt+H", "Ctrl+Alt+O",
            "Ctrl+Alt+=", "Ctrl+Alt+-", "Space", "↑↓", "Ctrl+Alt+G", "Ctrl+Alt+.", "Ctrl+Alt+,", "Ctrl+Alt+L", "1–9",
            "←→ PgUp PgDn", "↑↓", "Ctrl+Alt+]", "Ctrl+Alt+[" }));
    EXPECT_EQ(groupStarts, (std::vector<size_t> { 7, 9, 16 }));
    EXPECT_EQ(rows.front().labelKey, LK::scStartPause);
    EXPECT_EQ(rows.back().labelKey, LK::scPrevScript);
}

TEST(VoiceEngines, AreRunnableOnlyWhereTheirLanguagesModelIsInstalled)
{
    TempDir dir;
    // systemModels and userModels are separate folders under the temporary directory, so each
    // stage can add a model to one side only.
    SphinxModelPaths paths { dir.path() / "system", dir.path() / "user" };
    // Creates the file and its folders with a single byte of content; the checks below only need
    // the files to exist.
    auto touch = [](const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    };
    struct Expected {
        bool automatic, appleZh, appleEn, whisperMixed;
    };
    auto check = [&](Expected expected, const char* stage) {
        EXPECT_EQ(voiceEngineAvailability("auto", paths).runnable, expected.automatic) << stage;
        EXPECT_EQ(voiceEngineAvailability("appleZh", paths).runnable, expected.appleZh) << stage;
        EXPECT_EQ(voiceEngineAvailability("appleEn", paths).runnable, expected.appleEn) << stage;
        EXPECT_EQ(voiceEngineAvailability("whisperMixed", paths).runnable, expected.whisperMixed) << stage;
    };

    check({ false, false, false, false }, "no model");
    // What is missing, and where it would go.
    const VoiceEngineAvailability chinese = voiceEngineAvailability("appleZh", paths);
    EXPECT_EQ(chinese.localeID, "zh-CN");
    EXPECT_EQ(chinese.modelFolder, dir.path() / "user" / "zh-CN");
    EXPECT_EQ(voiceEngineAvailability("appleEn", paths).localeID, "en-US");
    EXPECT_EQ(voiceEngineAvailability("whisperMixed", paths).localeID, "zh-CN");
    EXPECT_FALSE(voiceEngineAvailability("nonsense", paths).runnable);

    // The system's English model: English and "auto" run; "auto" then names the Mandarin model it lacks.
    touch(paths.systemModels / "en-us" / "en-us" / "mdef");
    touch(paths.systemModels / "en-us" / "cmudict-en-us.dict");
    check({ true, false, true, true }, "English");
    EXPECT_EQ(voiceEngineAvailability("auto", paths).localeID, "zh-CN");
    EXPECT_EQ(voiceEngineAvailability("whisperMixed", paths).localeID, "zh-CN");

    // A Mandarin model of the user's own.
    touch(paths.userModels / "zh-CN" / "acoustic" / "mdef");
    touch(paths.userModels / "zh-CN" / "zh.dict");
    // Once a user Mandarin model is added, every engine is runnable.
    check({ true, true, true, true }, "both");
}
