/*
 * Holds the settings window's tables: category raw names, pages of cards and controls put together
 * by small factory helpers, the display mode cards and the shortcut reference, and it builds the
 * screen menu from the current descriptors. Pages are built once, on the first call to
 * settingsPages, and kept in a function-local static, so the references and pointers that
 * settingsPage and controlForSetting hand out stay valid for the whole run. A control bound to the
 * model carries only the setting's key, taken from PrompterSettings::row, and lookups go through
 * that key.
 */
#include "SettingsCenter.h"

#include "core/PrompterSettings.h"
#include "strings/AppLanguage.h"

#include <cstdlib>

namespace tavilo {

namespace {

using M = PrompterModel;

// Both rawValue and settingsCategoryFromRawValue scan this table; a category missing from it reads
// as an empty view and cannot be parsed back.
constexpr std::array<std::pair<SettingsCategory, std::string_view>, 6> kCategoryNames { {
    { SettingsCategory::general, "general" },
    { SettingsCategory::prompting, "prompting" },
    { SettingsCategory::appearance, "appearance" },
    { SettingsCategory::voice, "voice" },
    { SettingsCategory::privacy, "privacy" },
    { SettingsCategory::shortcuts, "shortcuts" },
} };

// Takes a pointer to a model property and asks the settings table for its row, so page entries
// name the property and the key text always comes from the table.
template<typename Property>
SettingsBinding bound(Property M::*property)
{
    return { BindingTarget::modelSetting, PrompterSettings::row(property).key };
}

// One option per case of the enumeration, in declaration order, labelled by `labels`.
template<typename E, size_t N>
std::vector<PickerOption> caseOptions(const std::array<LK, N>& labels)
{
    // Checked at compile time: adding a case to the enumeration without adding a label breaks the
    // build.
    static_assert(N == EnumNames<E>::table.size(), "one label per case");
    std::vector<PickerOption> options;
    for (size_t i = 0; i < N; ++i)
        options.push_back({ labels[i], {}, EnumNames<E>::table[i].second });
    return options;
}

// Designated initializers leave every unnamed field at its default, such as no options and a width
// of 0.
SettingsControl toggle(LK label, SettingsBinding binding, Condition condition = Condition::always)
{
    return { .kind = ControlKind::toggle, .labelKey = label, .binding = binding, .condition = condition };
}

// The defaults give a slider that shows its whole value, is always usable, and is greyed out
// rather than hidden if a condition is passed.
SettingsControl slider(LK label, SettingsBinding binding, ValueText text = ValueText::whole,
    Condition condition = Condition::always, WhenUnmet whenUnmet = WhenUnmet::disable)
{
    return { .kind = ControlKind::slider,
        .labelKey = label,
        .binding = binding,
        .valueText = text,
        .condition = condition,
        .whenUnmet = whenUnmet };
}

SettingsControl picker(ControlKind kind, LK label, SettingsBinding binding, std::vector<PickerOption> options, int width)
{
    return { .kind = kind, .labelKey = label, .binding = binding, .options = std::move(options), .width = width };
}

SettingsControl hint(LK text, Condition condition = Condition::always, WhenUnmet whenUnmet = WhenUnmet::disable)
{
    return { .kind = ControlKind::hint, .labelKey = text, .condition = condition, .whenUnmet = whenUnmet };
}

// Composite controls have no label; livePreview and shortcutReference also keep the default
// binding, whose target is none.
SettingsControl composite(ControlKind kind, SettingsBinding binding = {})
{
    return { .kind = kind, .binding = binding };
}

std::vector<PickerOption> languageOptions()
{
    std::vector<PickerOption> options;
    for (AppLanguage language : kAllAppLanguages)
        options.push_back({ std::nullopt, displayName(language), rawValue(language) });
    return options;
}

std::vector<SettingsPage> buildPages()
{
    // These two targets are not model settings, so their key stays empty and controlForSetting
    // never finds them.
    const SettingsBinding language { BindingTarget::interfaceLanguage, {} };
    const SettingsBinding launchAtLogin { BindingTarget::launchAtLogin, {} };

    // The screen-menu control is written out directly, because no helper sets a width without also
    // taking options.
    SettingsPage general { SettingsCategory::general,
        {
            { LK::secLanguage,
                { picker(ControlKind::segmentedPicker, LK::fieldLanguage, language, languageOptions(), 260),
                    // Linux has no login-item service: the toggle writes an XDG autostart entry.
                    toggle(LK::toggleLaunchAtLogin, launchAtLogin) } },
            { LK::secWindow,
                { composite(ControlKind::displayModeCards, bound(&M::displayMode)),
                    toggle(LK::toggleAdaptiveFont, bound(&M::adaptiveFontSize)) } },
            { LK::secDisplay,
                { { .kind = ControlKind::screenMenu,
                    .labelKey = LK::fieldShowOverlayOn,
                    .binding = bound(&M::selectedScreenID),
                    .width = 280 } } },
        } };

    // The countdown duration is greyed out while the countdown is never used; the timer target and
    // the remaining-mode hint are hidden when their conditions fail.
    SettingsPage prompting { SettingsCategory::prompting,
        {
            { LK::secPlayback,
                {
                    slider(LK::fieldSpeed, bound(&M::speedPointsPerSecond)),
                    toggle(LK::toggleSpacePause, bound(&M::spacePauseEnabled)),
                    picker(ControlKind::segmentedPicker, LK::fieldScrollMode, bound(&M::scrollMode),
                        caseOptions<ScrollMode>(std::array { LK::scrollModeInfinite, LK::scrollModeStopAtEnd }), 240),
                    picker(ControlKind::menuPicker, LK::fieldCountdown, bound(&M::countdownBehavior),
                        caseOptions<CountdownBehavior>(
                            std::array { LK::countdownAlways, LK::countdownFreshStart, LK::countdownNever }),
                        200),
                    slider(LK::fieldCountdownDuration, bound(&M::countdownSeconds), ValueText::seconds,
                        Condition::countdownUsed),
                } },
            { LK::secTimer,
                {
                    picker(ControlKind::menuPicker, LK::fieldTimerMode, bound(&M::timerMode),
                        caseOptions<TimerMode>(
                            std::array { LK::timerOff, LK::timerCountUp, LK::timerCountDown, LK::timerRemaining }),
                        220),
                    slider(LK::fieldTimerTarget, bound(&M::timerTargetSeconds), ValueText::clock,
                        Condition::timerCountsDown, WhenUnmet::hide),
                    hint(LK::timerRemainNeedStopMode, Condition::remainingNeedsStopMode, WhenUnmet::hide),
                } },
            { LK::secCue,
                { slider(LK::fieldCueNotchHeight, bound(&M::cueNotchHeight)),
                    toggle(LK::toggleCueTotalTimer, bound(&M::showCueTotalTimer)) } },
            { LK::secGesture,
                { toggle(LK::toggleGestureControl, bound(&M::gestureControlEnabled)), hint(LK::gestureHint) } },
            { LK::secMini, { toggle(LK::toggleMiniPrompter, bound(&M::miniPrompterEnabled)), hint(LK::miniHint) } },
        } };

    // The live preview card comes first, above the size sliders it reflects.
    SettingsPage appearance { SettingsCategory::appearance,
        {
            { LK::previewTitle, { composite(ControlKind::livePreview) } },
            { LK::secAppearance,
                { slider(LK::fieldFontSize, bound(&M::fontSize)), slider(LK::fieldOverlayWidth, bound(&M::overlayWidth)),
                    slider(LK::fieldOverlayHeight, bound(&M::overlayHeight)) } },
            { LK::secMotion,
                { picker(ControlKind::segmentedPicker, LK::fieldMotionStyle, bound(&M::motionStyle),
                      caseOptions<MotionStyle>(std::array { LK::motionStandard, LK::motionBrisk, LK::motionMinimal }), 320),
                    hint(LK::motionReduceHint) } },
        } };

    SettingsPage voice { SettingsCategory::voice,
        {
            { LK::secVoiceEngine,
                { picker(ControlKind::menuPicker, LK::fieldVoiceEngine, bound(&M::voiceEngine),
                      caseOptions<VoiceEngine>(
                          std::array { LK::veAuto, LK::veAppleZh, LK::veAppleEn, LK::veWhisperMixed }),
                      320),
                    slider(LK::fieldVoiceNotchHeight, bound(&M::voiceFollowNotchHeight)) } },
        } };

    // The summary toggle is greyed out while statistics are off.
    SettingsPage privacy { SettingsCategory::privacy,
        {
            { LK::secPrivacy,
                { toggle(LK::toggleShowOverlay, bound(&M::isOverlayVisible)),
                    toggle(LK::toggleLimitCapture, bound(&M::privacyModeEnabled)),
                    // No X11 or Wayland request keeps a window out of capture, so the hint says
                    // so plainly rather than promising a best effort.
                    hint(LK::privacyNotOnLinux) } },
            { LK::statsTitle,
                { toggle(LK::toggleStatsEnabled, bound(&M::statsEnabled)),
                    toggle(LK::toggleShowSummary, bound(&M::showSessionSummary), Condition::statisticsOn) } },
        } };

    SettingsPage shortcuts { SettingsCategory::shortcuts,
        {
            { LK::secHandsFree,
                { toggle(LK::toggleHandsFree, bound(&M::handsFreeKeysEnabled)), hint(LK::handsFreeHint) } },
            { LK::secShortcuts, { composite(ControlKind::shortcutReference) } },
        } };

    // The order here is the order in which settingsPages lists the pages; settingsPage looks pages
    // up by category, so order does not affect lookups.
    return { std::move(general), std::move(prompting), std::move(appearance), std::move(voice), std::move(privacy),
        std::move(shortcuts) };
}

// Each value is the mode's case name, the same text that pickerValue reads and writePickerValue
// accepts.
constexpr std::array<DisplayModeCard, 2> kDisplayModeCards { {
    { caseName(DisplayMode::notch), "display-mode-notch", LK::displayModeNotch, LK::displayNotchDesc },
    { caseName(DisplayMode::floating), "display-mode-floating", LK::displayModeFloating, LK::displayFloatingDesc },
} };

using SC = ShortcutCommand;
// Rows with a command take their chord text from the hotkey table; rows without one show bareKeys.
// Dividers go above Space, cue toggle and next script, splitting the list into four groups.
constexpr std::array<ShortcutReferenceRow, 18> kShortcutReference { {
    { LK::scStartPause, SC::startPause, {}, false },
    { LK::scResetScroll, SC::reset, {}, false },
    { LK::scJumpBack, SC::jumpBack, {}, false },
    { LK::scTogglePrivacy, SC::togglePrivacy, {}, false },
    { LK::scToggleOverlay, SC::toggleOverlay, {}, false },
    { LK::scIncreaseSpeed, SC::speedUp, {}, false },
    { LK::scDecreaseSpeed, SC::speedDown, {}, false },
    { LK::scSpacePause, std::nullopt, "Space", true },
    { LK::scSpeedKeys, std::nullopt, "↑↓", false },
    { LK::scEnterCue, SC::cueToggle, {}, true },
    { LK::scNextPoint, SC::cueNext, {}, false },
    { LK::scPrevPoint, SC::cuePrev, {}, false },
    { LK::scOverview, SC::cueOverview, {}, false },
    { LK::scJumpPoint, std::nullopt, "1–9", false },
    { LK::scCuePager, std::nullopt, "←→ PgUp PgDn", false },
    { LK::scCueScroll, std::nullopt, "↑↓", false },
    { LK::scNextScript, SC::scriptNext, {}, true },
    { LK::scPrevScript, SC::scriptPrev, {}, false },
} };

} // namespace

// A value missing from kCategoryNames gives an empty view.
std::string_view rawValue(SettingsCategory category)
{
    for (const auto& [candidate, name] : kCategoryNames) {
        if (candidate == category)
            return name;
    }
    return {};
}

// The match is exact and case-sensitive: "General" gives nullopt.
std::optional<SettingsCategory> settingsCategoryFromRawValue(std::string_view raw)
{
    for (const auto& [category, name] : kCategoryNames) {
        if (name == raw)
            return category;
    }
    return std::nullopt;
}

// Every case returns, so the abort is reached only by a value outside the enumerators, such as one
// cast from an integer.
CategoryLook categoryLook(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general:
        return { LK::catGeneral, BadgeColour::gray };
    case SettingsCategory::prompting:
        return { LK::catPrompting, BadgeColour::blue };
    case SettingsCategory::appearance:
        return { LK::catAppearance, BadgeColour::pink };
    case SettingsCategory::voice:
        return { LK::catVoice, BadgeColour::orange };
    case SettingsCategory::privacy:
        return { LK::catPrivacy, BadgeColour::green };
    case SettingsCategory::shortcuts:
        return { LK::catShortcuts, BadgeColour::indigo };
    }
    std::abort();
}

const std::vector<SettingsGroup>& settingsGroups()
{
    using C = SettingsCategory;
    // Each category appears in exactly one group; within a group, categories are listed in sidebar
    // order, not in enumeration order.
    static const std::vector<SettingsGroup> groups {
        { LK::grpGeneral, { C::general, C::appearance } },
        { LK::grpPrompting, { C::prompting, C::voice } },
        { LK::grpSystem, { C::privacy, C::shortcuts } },
    };
    return groups;
}

const std::vector<SettingsPage>& settingsPages()
{
    // Function-local static initialization runs once even with concurrent first calls, and later
    // calls return the same vector.
    static const std::vector<SettingsPage> pages = buildPages();
    return pages;
}

const SettingsPage& settingsPage(SettingsCategory category)
{
    for (const auto& page : settingsPages()) {
        if (page.category == category)
            return page;
    }
    // buildPages makes one page per category, so this abort is reached only by an out-of-range
    // value.
    std::abort();
}

// Returns the first match in page order, as a pointer into the static pages; nullptr when no
// control is bound to the key.
const SettingsControl* controlForSetting(std::string_view settingKey)
{
    for (const auto& page : settingsPages()) {
        for (const auto& card : page.cards) {
            for (const auto& control : card.controls) {
                if (control.binding.target == BindingTarget::modelSetting && control.binding.settingKey == settingKey)
                    return &control;
            }
        }
    }
    return nullptr;
}

std::span<const DisplayModeCard> displayModeCards() { return kDisplayModeCards; }

std::span<const ShortcutReferenceRow> shortcutReferenceRows() { return kShortcutReference; }

std::string ShortcutReferenceRow::desktopCommand() const
{
    // Example: a row for startPause gives "tavilo --command startPause"; a bare key row gives an
    // empty string.
    return command ? "tavilo --command " + std::string(commandName(*command)) : std::string();
}

ScreenMenu screenMenu(const std::vector<ScreenDescriptor>& screens, uint32_t selectedScreenID)
{
    ScreenMenu menu;
    // The automatic option carries id 0, so a stored 0 selects index 0.
    menu.options.push_back({ LK::displayAutoBuiltin, {}, 0 });
    for (const auto& screen : screens)
        menu.options.push_back({ std::nullopt, screen.localizedName, screen.id });
    // The scan runs to the end, so with duplicate ids the last match is selected; a stored id with
    // no option leaves selectedIndex empty.
    for (size_t i = 0; i < menu.options.size(); ++i) {
        if (menu.options[i].screenID == selectedScreenID)
            menu.selectedIndex = i;
    }
    return menu;
}

} // namespace tavilo
