/*
 * Reads and writes model settings for the settings window's controls, addressing each setting by
 * its key. Every accessor finds the row through withRow and uses if constexpr on the row's value
 * type: sliders touch only numeric rows, toggles only bool rows and pickers only enum rows. A key
 * of the wrong type reads as nullopt and writes as no change. conditionMet decides whether a
 * control is shown and enabled, and conditionInputs names the settings whose changes should make
 * the window check again.
 */
#include "SettingsControlState.h"

#include "follow/VoiceEngineSupport.h"

#include "base/Clamp.h"
#include "core/ClockFormat.h"
#include "core/PrompterModel.h"

#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace tavilo {

namespace {

// Calls `visit(row)` with the row whose key is `key`; false when no row has it.
template<typename Visitor>
bool withRow(std::string_view key, Visitor&& visit)
{
    // forEach cannot stop early, so found ensures only the first row with the key is visited while
    // the rest are still walked.
    bool found = false;
    PrompterSettings::forEach([&](const auto& row) {
        if (!found && row.key == key) {
            found = true;
            visit(row);
        }
    });
    return found;
}

// The generic lambdas receive const references, so cvref is stripped before reaching for the row's
// Value.
template<typename Row>
using RowValue = typename std::remove_cvref_t<Row>::Value;

// Rows the window may write: a published property that is not owned by the model's operations.
template<typename Row, typename Value>
constexpr bool writable = requires(PrompterModel& model, const Row& row, Value value) {
    (model.*row.property).set(value);
};

// Comparing first avoids calling set with an equal value; the result tells callers whether
// anything changed.
template<typename Value, typename Row>
bool assignIfDifferent(PrompterModel& model, const Row& row, Value value)
{
    auto& property = model.*row.property;
    if (property.get() == value)
        return false;
    property.set(std::move(value));
    return true;
}

} // namespace

bool conditionMet(Condition condition, const PrompterModel& model)
{
    switch (condition) {
    case Condition::always:
        return true;
    case Condition::countdownUsed:
        return model.countdownBehavior() != CountdownBehavior::never;
    case Condition::timerCountsDown:
        return model.timerMode() == TimerMode::countDown;
    case Condition::remainingNeedsStopMode:
        return model.timerMode() == TimerMode::remaining && model.scrollMode() == ScrollMode::infinite;
    case Condition::statisticsOn:
        return model.statsEnabled();
    }
    std::abort();
}

// This must list every setting that conditionMet reads for the condition, or the window will miss
// changes that alter a control's state.
std::vector<std::string_view> conditionInputs(Condition condition)
{
    using M = PrompterModel;
    switch (condition) {
    case Condition::always:
        return {};
    case Condition::countdownUsed:
        return { PrompterSettings::row(&M::countdownBehavior).key };
    case Condition::timerCountsDown:
        return { PrompterSettings::row(&M::timerMode).key };
    case Condition::remainingNeedsStopMode:
        return { PrompterSettings::row(&M::timerMode).key, PrompterSettings::row(&M::scrollMode).key };
    case Condition::statisticsOn:
        return { PrompterSettings::row(&M::statsEnabled).key };
    }
    std::abort();
}

// A met condition gives the default state; an unmet one either hides and disables the control or
// keeps it visible but greyed out, depending on whenUnmet.
ControlState controlState(const SettingsControl& control, const PrompterModel& model)
{
    if (conditionMet(control.condition, model))
        return {};
    if (control.whenUnmet == WhenUnmet::hide)
        return { .shown = false, .enabled = false };
    return { .shown = true, .enabled = false };
}

SettingRange sliderRange(std::string_view settingKey)
{
    std::optional<SettingRange> range;
    // The row's controlRange stays empty for settings without limits, and for unknown keys no row
    // is visited at all.
    withRow(settingKey, [&](const auto& row) { range = row.controlRange(); });
    // A slider bound to a setting without limits is a mistake in the page table.
    if (!range)
        std::abort();
    return *range;
}

std::optional<double> sliderValue(const PrompterModel& model, std::string_view settingKey)
{
    std::optional<double> value;
    withRow(settingKey, [&](const auto& row) {
        using Value = RowValue<decltype(row)>;
        // bool counts as arithmetic, so it is excluded explicitly to keep toggles out of sliders.
        if constexpr (std::is_arithmetic_v<Value> && !std::is_same_v<Value, bool>)
            value = static_cast<double>((model.*row.property)());
    });
    return value;
}

bool writeSliderValue(PrompterModel& model, std::string_view settingKey, double value)
{
    // A NaN is refused with no change before it can reach clamping, rounding or llround.
    if (std::isnan(value))
        return false;
    const SettingRange range = sliderRange(settingKey);
    double snapped = clampTo(value, range.minimum, range.maximum);
    if (range.step > 0)
        snapped = range.minimum + std::round((snapped - range.minimum) / range.step) * range.step;
    snapped = clampTo(snapped, range.minimum, range.maximum);

    bool changed = false;
    withRow(settingKey, [&](const auto& row) {
        using Row = std::remove_cvref_t<decltype(row)>;
        using Value = typename Row::Value;
        // Double rows take the snapped value; integer rows round it half away from zero, so 24.5
        // becomes 25. Rows that cannot be written report no change.
        if constexpr (std::is_same_v<Value, double> && writable<Row, double>)
            changed = assignIfDifferent<double>(model, row, snapped);
        else if constexpr (std::is_integral_v<Value> && !std::is_same_v<Value, bool> && writable<Row, Value>)
            changed = assignIfDifferent<Value>(model, row, static_cast<Value>(std::llround(snapped)));
    });
    return changed;
}

std::string timerTargetText(int64_t seconds) { return formatClock(seconds); }

std::string sliderValueText(const SettingsControl& control, const PrompterModel& model)
{
    const auto value = sliderValue(model, control.binding.settingKey);
    if (!value)
        return {};
    switch (control.valueText) {
    case ValueText::whole:
        // An unknown or non-numeric key yields empty text, since value is nullopt.
        return std::to_string(truncatedWhole(*value));
    case ValueText::seconds:
        return std::to_string(truncatedWhole(*value)) + "s";
    case ValueText::clock:
        return timerTargetText(truncatedWhole(*value));
    }
    std::abort();
}

std::optional<bool> toggleValue(const PrompterModel& model, std::string_view settingKey)
{
    std::optional<bool> value;
    withRow(settingKey, [&](const auto& row) {
        if constexpr (std::is_same_v<RowValue<decltype(row)>, bool>)
            value = (model.*row.property)();
    });
    return value;
}

bool writeToggleValue(PrompterModel& model, std::string_view settingKey, bool value)
{
    bool changed = false;
    withRow(settingKey, [&](const auto& row) {
        using Row = std::remove_cvref_t<decltype(row)>;
        if constexpr (std::is_same_v<typename Row::Value, bool> && writable<Row, bool>)
            changed = assignIfDifferent<bool>(model, row, value);
    });
    return changed;
}

std::optional<std::string_view> pickerValue(const PrompterModel& model, std::string_view settingKey)
{
    std::optional<std::string_view> value;
    withRow(settingKey, [&](const auto& row) {
        using Value = RowValue<decltype(row)>;
        if constexpr (std::is_enum_v<Value>)
            value = caseName((model.*row.property)());
    });
    return value;
}

bool writePickerValue(PrompterModel& model, std::string_view settingKey, std::string_view value)
{
    bool changed = false;
    withRow(settingKey, [&](const auto& row) {
        using Row = std::remove_cvref_t<decltype(row)>;
        using Value = typename Row::Value;
        if constexpr (std::is_enum_v<Value> && writable<Row, Value>) {
            // An unknown case name leaves the setting untouched and reports no change.
            if (const auto chosen = caseNamed<Value>(value))
                changed = assignIfDifferent<Value>(model, row, *chosen);
        }
    });
    return changed;
}

VoiceEngineAvailability voiceEngineAvailability(std::string_view engineValue, const SphinxModelPaths& paths)
{
    const auto engine = caseNamed<VoiceEngine>(engineValue);
    // An unknown engine name gives the default availability.
    if (!engine)
        return {};
    // "auto" and the local engine both follow a script in its own language (the one most of its
    // words are in): either model is enough for some scripts; the hint names the one missing.
    if (*engine == VoiceEngine::automatic || *engine == VoiceEngine::whisperMixed) {
        const VoiceEngineSupport english = voiceEngineSupport(VoiceEngine::appleEn, "en-US", paths);
        const VoiceEngineSupport chinese = voiceEngineSupport(VoiceEngine::appleZh, "zh-CN", paths);
        // Shows the model the hint should name: Chinese when both run, when neither runs, or when
        // only English runs; English only when Chinese alone runs.
        const VoiceEngineSupport& shown = english.runnable || !chinese.runnable ? chinese : english;
        return { english.runnable || chinese.runnable, shown.localeID, shown.modelFolder };
    }
    // Other engines are checked with an empty locale.
    const VoiceEngineSupport support = voiceEngineSupport(*engine, "", paths);
    return { support.runnable, support.localeID, support.modelFolder };
}

} // namespace tavilo
