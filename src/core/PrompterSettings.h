#pragma once

#include "core/PrompterModel.h"

#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace tavilo {

// The one table of the model's settings: for each, its stored key, the property it fills, its
// initial value, how a stored value is read back and brought into range, whether a change
// schedules the debounced save, and how it is written. Loading, saving, the change watch and
// every control or view that needs a setting's limits read this table; nothing else repeats a
// key, a default or a range.

enum class SettingKind { boolean, integer, number, text, enumeration, identifier };

// What loading does with a key that is missing, holds a value of the wrong type or names no
// case: keep the value the property already holds, or go back to the row's initial value.
enum class WhenUnreadable { keepCurrent, useInitial };

// How a number read from the store is brought into the row's range.
enum class Normaliser {
    none,
    clamp,
    // The speed rule: 5 × round(c / 5), c within [10, 300].
    snapSpeed,
    // An identifier is kept only while the script library holds it.
    mustBeInLibrary,
};

enum class SaveRule {
    always,
    // A NaN or infinite value leaves the stored key as it was.
    onlyWhenFinite,
    // No value removes the stored key.
    removeWhenNone,
    // Written for the record, never read back: a loaded session always starts stopped.
    neverLoaded,
    // A setting that no longer exists: loading removes its key and resets the property to its
    // initial value, saving writes nothing.
    retired,
};

enum class WatchRule { watched, notWatched };

// Limits of a number: what loading clamps to, or what a control offers.
struct SettingRange {
    double minimum = 0;
    double maximum = 0;
    double step = 1;
};

template<typename Property>
struct SettingRow {
    using Value = std::remove_cvref_t<decltype(std::declval<const Property&>()())>;

    std::string_view key;
    Property PrompterModel::*property;
    Value initial;
    WhenUnreadable whenUnreadable = WhenUnreadable::keepCurrent;
    WatchRule watch = WatchRule::watched;
    Normaliser normaliser = Normaliser::none;
    // The load clamp; also what a control offers unless `control` says otherwise.
    std::optional<SettingRange> range;
    std::optional<SettingRange> control;
    SaveRule save = SaveRule::always;

    // What a settings control for this row offers.
    std::optional<SettingRange> controlRange() const { return control ? control : range; }
};

template<typename E>
concept SettingEnumeration = std::is_enum_v<E>;

template<typename V>
constexpr SettingKind settingKindOf()
{
    if constexpr (std::is_same_v<V, bool>)
        return SettingKind::boolean;
    else if constexpr (std::is_same_v<V, double>)
        return SettingKind::number;
    else if constexpr (std::is_integral_v<V>)
        return SettingKind::integer;
    else if constexpr (std::is_same_v<V, std::string>)
        return SettingKind::text;
    else if constexpr (std::is_enum_v<V>)
        return SettingKind::enumeration;
    else
        return SettingKind::identifier;
}

struct PrompterSettings {
    // True once any session has saved; a store without it holds nothing of ours.
    static constexpr std::string_view savedSessionKey = "hasSavedSession";

    // The rows in the order they are written.
    static const auto& rows();

    // Calls `visit(row)` for every row, in table order.
    template<typename Visitor>
    static void forEach(Visitor&& visit);

    // The row of `property`, for views and controls that need a setting's key or limits.
    template<typename Property>
    static const SettingRow<Property>& row(Property PrompterModel::*property);

    // What a control for that property offers (the load range unless the row says otherwise).
    template<typename Property>
    static SettingRange controlRange(Property PrompterModel::*property)
    {
        return row(property).controlRange().value();
    }
    // The range a stored value of that property is clamped to.
    template<typename Property>
    static SettingRange range(Property PrompterModel::*property)
    {
        return row(property).range.value();
    }

    static void applyInitialValues(PrompterModel& model);
    // Reads every row; the caller has checked savedSessionKey.
    static void load(PrompterModel& model);
    static void save(PrompterModel& model);
    static Source<Unit> watchedChanges(const PrompterModel& model);
};

inline const auto& PrompterSettings::rows()
{
    using M = PrompterModel;
    using W = WhenUnreadable;
    using N = Normaliser;
    using R = SettingRange;
    // Function-local so it is built on first use, after every static it reads.
    static const auto table = std::make_tuple(
        SettingRow<Published<std::string>> { .key = "script", .property = &M::script, .initial = M::kInitialScript },
        SettingRow<OwnedPublished<bool, M>> {
            .key = "isRunning", .property = &M::isRunning, .initial = false, .save = SaveRule::neverLoaded },
        SettingRow<Published<bool>> { .key = "isOverlayVisible",
            .property = &M::isOverlayVisible,
            .initial = true,
            .whenUnreadable = W::useInitial,
            .watch = WatchRule::notWatched },
        SettingRow<Published<bool>> { .key = "privacyModeEnabled", .property = &M::privacyModeEnabled, .initial = true },
        SettingRow<Published<double>> { .key = "speedPointsPerSecond",
            .property = &M::speedPointsPerSecond,
            .initial = 80,
            .normaliser = N::snapSpeed,
            .range = R { 10, 300, 5 } },
        SettingRow<Published<double>> { .key = "fontSize",
            .property = &M::fontSize,
            .initial = 20,
            .normaliser = N::clamp,
            .range = R { 12, 40, 1 } },
        SettingRow<Published<double>> { .key = "overlayWidth",
            .property = &M::overlayWidth,
            .initial = 600,
            .normaliser = N::clamp,
            .range = R { 400, 1200, 10 } },
        SettingRow<Published<double>> { .key = "overlayHeight",
            .property = &M::overlayHeight,
            .initial = 150,
            .normaliser = N::clamp,
            .range = R { 120, 300, 10 } },
        SettingRow<Published<int64_t>> { .key = "countdownSeconds",
            .property = &M::countdownSeconds,
            .initial = 3,
            .normaliser = N::clamp,
            .range = R { 0, 10, 1 } },
        SettingRow<Published<CountdownBehavior>> { .key = "countdownBehavior",
            .property = &M::countdownBehavior,
            .initial = CountdownBehavior::freshStartOnly,
            .whenUnreadable = W::useInitial },
        SettingRow<Published<ScrollMode>> { .key = "scrollMode",
            .property = &M::scrollMode,
            .initial = ScrollMode::infinite,
            .whenUnreadable = W::useInitial },
        // An unsigned 32-bit number; anything else reads as automatic.
        SettingRow<Published<uint32_t>> { .key = "selectedScreenID",
            .property = &M::selectedScreenID,
            .initial = 0,
            .whenUnreadable = W::useInitial },
        SettingRow<Published<DisplayMode>> {
            .key = "displayMode", .property = &M::displayMode, .initial = DisplayMode::notch },
        SettingRow<Published<bool>> { .key = "adaptiveFontSize",
            .property = &M::adaptiveFontSize,
            .initial = true,
            .whenUnreadable = W::useInitial },
        SettingRow<Published<double>> { .key = "floatingWidth",
            .property = &M::floatingWidth,
            .initial = 700,
            .normaliser = N::clamp,
            .range = R { 320, 2200, 1 } },
        SettingRow<Published<double>> { .key = "floatingHeight",
            .property = &M::floatingHeight,
            .initial = 320,
            .normaliser = N::clamp,
            .range = R { 160, 1400, 1 } },
        SettingRow<Published<double>> { .key = "floatingOriginX",
            .property = &M::floatingOriginX,
            .initial = std::numeric_limits<double>::quiet_NaN(),
            .whenUnreadable = W::useInitial,
            .save = SaveRule::onlyWhenFinite },
        SettingRow<Published<double>> { .key = "floatingOriginY",
            .property = &M::floatingOriginY,
            .initial = std::numeric_limits<double>::quiet_NaN(),
            .whenUnreadable = W::useInitial,
            .save = SaveRule::onlyWhenFinite },
        SettingRow<Published<VoiceEngine>> {
            .key = "voiceEngine", .property = &M::voiceEngine, .initial = VoiceEngine::automatic },
        SettingRow<Published<double>> { .key = "voiceFollowNotchHeight",
            .property = &M::voiceFollowNotchHeight,
            .initial = 280,
            .normaliser = N::clamp,
            .range = R { 180, 600, 10 } },
        SettingRow<Published<std::optional<Uuid>>> { .key = "activeScriptID",
            .property = &M::activeScriptID,
            .initial = std::nullopt,
            .whenUnreadable = W::useInitial,
            .normaliser = N::mustBeInLibrary,
            .save = SaveRule::removeWhenNone },
        SettingRow<Published<double>> { .key = "cueNotchHeight",
            .property = &M::cueNotchHeight,
            .initial = 300,
            .normaliser = N::clamp,
            .range = R { 180, 600, 10 } },
        SettingRow<Published<bool>> { .key = "showCueTotalTimer", .property = &M::showCueTotalTimer, .initial = false },
        SettingRow<Published<bool>> { .key = "spacePauseEnabled", .property = &M::spacePauseEnabled, .initial = true },
        SettingRow<Published<MotionStyle>> {
            .key = "motionStyle", .property = &M::motionStyle, .initial = MotionStyle::standard },
        SettingRow<Published<TimerMode>> { .key = "timerMode", .property = &M::timerMode, .initial = TimerMode::off },
        // Loading accepts up to an hour; the settings slider offers half of that.
        SettingRow<Published<int64_t>> { .key = "timerTargetSeconds",
            .property = &M::timerTargetSeconds,
            .initial = 60,
            .normaliser = N::clamp,
            .range = R { 5, 3600, 5 },
            .control = R { 5, 1800, 5 } },
        SettingRow<Published<bool>> { .key = "statsEnabled", .property = &M::statsEnabled, .initial = true },
        SettingRow<Published<bool>> { .key = "showSessionSummary", .property = &M::showSessionSummary, .initial = true },
        SettingRow<Published<bool>> {
            .key = "gestureControlEnabled", .property = &M::gestureControlEnabled, .initial = true },
        SettingRow<Published<bool>> { .key = "miniPrompterEnabled", .property = &M::miniPrompterEnabled, .initial = false },
        SettingRow<Published<bool>> {
            .key = "handsFreeKeysEnabled", .property = &M::handsFreeKeysEnabled, .initial = false },
        SettingRow<Published<double>> { .key = "backgroundOpacity",
            .property = &M::backgroundOpacity,
            .initial = 1.0,
            .whenUnreadable = W::useInitial,
            .watch = WatchRule::notWatched,
            .save = SaveRule::retired });
    return table;
}

// Defined after rows(), whose return type the compiler must know where it is used.
template<typename Visitor>
void PrompterSettings::forEach(Visitor&& visit)
{
    std::apply([&](const auto&... row) { (visit(row), ...); }, rows());
}

template<typename Property>
const SettingRow<Property>& PrompterSettings::row(Property PrompterModel::*property)
{
    const SettingRow<Property>* found = nullptr;
    forEach([&](const auto& candidate) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(candidate)>, SettingRow<Property>>) {
            if (candidate.property == property)
                found = &candidate;
        }
    });
    // Asking for a property that is not a setting is a programming error.
    if (!found)
        std::abort();
    return *found;
}

} // namespace tavilo
