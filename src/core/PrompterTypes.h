/*
 * Names every stored enumeration's cases as text in one table per type, and turns values into
 * names and back by scanning that table. caseName and caseNamed are the two directions used when
 * settings are written and read; allCases lists the values in table order. A case missing from its
 * table has no name and can never be read back.
 */
#pragma once

#include "base/VoiceEngine.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tavilo {

// Stored enumerations keep their case names as text ("stopAtEnd", "whisperMixed", ...); the
// tables below are the one place those names live, in declaration order (the order pickers
// show them).

enum class ReadingMode { normal, cue };
// Stored as text through the table below, so renaming an enumerator does not change what is
// stored; renaming its text does.
enum class DisplayMode { notch, floating };
enum class ScrollMode { infinite, stopAtEnd };
enum class CountdownBehavior { always, freshStartOnly, never };
// VoiceEngine comes from base/VoiceEngine.h: voice follow shares it.
enum class MotionStyle { standard, brisk, minimal };
enum class TimerMode { off, countUp, countDown, remaining };
// GestureDirection has a table here too, though no settings row stores one.
enum class GestureDirection { left, right };

// Declared without a body, so caseName, caseNamed and allCases fail to compile for an enum with no
// table.
template<typename E>
struct EnumNames;

// N sizes the array and the listed pairs fill it in order; the table order is the order allCases
// returns.
#define TAVILO_ENUM_NAMES(E, N, ...)                                                                                   \
    template<>                                                                                                         \
    struct EnumNames<E> {                                                                                              \
        static constexpr std::array<std::pair<E, std::string_view>, N> table { { __VA_ARGS__ } };                      \
    };

// The stored text can differ from the enumerator: VoiceEngine::automatic is stored as "auto".
TAVILO_ENUM_NAMES(ReadingMode, 2, { ReadingMode::normal, "normal" }, { ReadingMode::cue, "cue" })
TAVILO_ENUM_NAMES(DisplayMode, 2, { DisplayMode::notch, "notch" }, { DisplayMode::floating, "floating" })
TAVILO_ENUM_NAMES(ScrollMode, 2, { ScrollMode::infinite, "infinite" }, { ScrollMode::stopAtEnd, "stopAtEnd" })
TAVILO_ENUM_NAMES(CountdownBehavior, 3, { CountdownBehavior::always, "always" },
    { CountdownBehavior::freshStartOnly, "freshStartOnly" }, { CountdownBehavior::never, "never" })
TAVILO_ENUM_NAMES(VoiceEngine, 4, { VoiceEngine::automatic, "auto" }, { VoiceEngine::appleZh, "appleZh" },
    { VoiceEngine::appleEn, "appleEn" }, { VoiceEngine::whisperMixed, "whisperMixed" })
TAVILO_ENUM_NAMES(MotionStyle, 3, { MotionStyle::standard, "standard" }, { MotionStyle::brisk, "brisk" },
    { MotionStyle::minimal, "minimal" })
TAVILO_ENUM_NAMES(TimerMode, 4, { TimerMode::off, "off" }, { TimerMode::countUp, "countUp" },
    { TimerMode::countDown, "countDown" }, { TimerMode::remaining, "remaining" })
TAVILO_ENUM_NAMES(GestureDirection, 2, { GestureDirection::left, "left" }, { GestureDirection::right, "right" })

#undef TAVILO_ENUM_NAMES

template<typename E>
constexpr std::string_view caseName(E value)
{
    // A linear scan; the tables hold at most four cases.
    for (const auto& [e, name] : EnumNames<E>::table) {
        if (e == value)
            return name;
    }
    // A value with no entry gives an empty name, which caseNamed will not map back to any case.
    return {};
}

template<typename E>
constexpr std::optional<E> caseNamed(std::string_view name)
{
    // Exact, case-sensitive comparison: "Notch" finds nothing.
    for (const auto& [e, n] : EnumNames<E>::table) {
        if (n == name)
            return e;
    }
    // Callers treat this as unreadable and apply the row's WhenUnreadable rule.
    return std::nullopt;
}

template<typename E>
constexpr auto allCases()
{
    // Sized from the table, so adding a pair extends the list with no other edit.
    std::array<E, EnumNames<E>::table.size()> cases {};
    for (size_t i = 0; i < cases.size(); ++i)
        cases[i] = EnumNames<E>::table[i].first;
    return cases;
}

} // namespace tavilo
