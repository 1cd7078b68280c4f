#pragma once

#include "desktop/ScreenPlacement.h"
#include "desktop/ShortcutCommand.h"
#include "strings/LK.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavilo {

// What the settings window shows, as data: its categories and sidebar groups, every page's
// cards and controls and what each control is bound to. The Qt window walks these tables and
// makes one widget per control; the limits of a slider and the options of a picker come from
// the settings table through the binding, never from the window.

enum class SettingsCategory { general, prompting, appearance, voice, privacy, shortcuts };

inline constexpr std::array<SettingsCategory, 6> kAllSettingsCategories { SettingsCategory::general,
    SettingsCategory::prompting, SettingsCategory::appearance, SettingsCategory::voice, SettingsCategory::privacy,
    SettingsCategory::shortcuts };

// "general", "prompting", ...: the case name, also what the window remembers as its last page.
std::string_view rawValue(SettingsCategory category);
std::optional<SettingsCategory> settingsCategoryFromRawValue(std::string_view raw);

// The colour of a category's badge in the sidebar; the symbol on it is always white.
enum class BadgeColour { gray, blue, pink, orange, green, indigo };

struct CategoryLook {
    LK titleKey;
    BadgeColour badge;
};
CategoryLook categoryLook(SettingsCategory category);

struct SettingsGroup {
    LK headerKey;
    std::vector<SettingsCategory> items;
};

// The sidebar's sections, top to bottom.
const std::vector<SettingsGroup>& settingsGroups();

// What a control changes. A model setting is named by its key in the settings table.
enum class BindingTarget { none, modelSetting, interfaceLanguage, launchAtLogin };

struct SettingsBinding {
    BindingTarget target = BindingTarget::none;
    std::string_view settingKey; // for modelSetting

    bool operator==(const SettingsBinding&) const = default;
};

enum class ControlKind {
    toggle,
    slider,
    segmentedPicker,
    menuPicker,
    // The connected screens, listed when the window shows them (screenMenu below).
    screenMenu,
    // Two selectable cards, one per display mode.
    displayModeCards,
    livePreview,
    shortcutReference,
    // Footnote text under the control before it, or alone.
    hint,
};

// How a slider's value reads beside it.
enum class ValueText {
    whole,   // the value with its fraction dropped
    seconds, // "3s"
    clock,   // "1:30", "1:00:00"
};

// When a control is usable: always, or only while the model meets a condition. An unmet
// condition either greys the control out or hides it.
enum class Condition {
    always,
    countdownUsed,         // countdownBehavior is not never
    timerCountsDown,       // timerMode is countDown
    remainingNeedsStopMode, // timerMode is remaining while scrollMode is infinite
    statisticsOn,          // statsEnabled
};
enum class WhenUnmet { disable, hide };

struct PickerOption {
    // The option's label: a key of the string table, or a fixed text (a language's own name).
    std::optional<LK> labelKey;
    std::string_view fixedLabel;
    // The stored value the option stands for: an enumeration's case name, a language's raw value.
    std::string_view value;
};

struct SettingsControl {
    ControlKind kind = ControlKind::toggle;
    // The row title, the toggle's text or the hint's text; none for composite controls.
    std::optional<LK> labelKey;
    SettingsBinding binding;
    std::vector<PickerOption> options;
    ValueText valueText = ValueText::whole;
    // Preferred width of a picker in points, 0 for the natural width.
    int width = 0;
    Condition condition = Condition::always;
    WhenUnmet whenUnmet = WhenUnmet::disable;
};

struct SettingsCard {
    LK titleKey;
    std::vector<SettingsControl> controls;
};

struct SettingsPage {
    SettingsCategory category;
    std::vector<SettingsCard> cards;
};

// Every page, in category order.
const std::vector<SettingsPage>& settingsPages();
const SettingsPage& settingsPage(SettingsCategory category);

// The control bound to a model setting, for the window's change observers and for tests.
const SettingsControl* controlForSetting(std::string_view settingKey);

// The display mode cards: symbol name, title and description of each mode, in picker order.
struct DisplayModeCard {
    std::string_view value; // the case name
    std::string_view iconName;
    LK titleKey;
    LK descriptionKey;
};
std::span<const DisplayModeCard> displayModeCards();

// One line of the shortcut reference: a fixed hotkey (its chord text comes from the hotkey
// table, so the window can also mark it when another program holds it) or a bare key group
// with a fixed text.
struct ShortcutReferenceRow {
    LK labelKey;
    std::optional<ShortcutCommand> command;
    std::string_view bareKeys;
    // A divider goes above this row.
    bool startsGroup = false;

    std::string_view chordText() const { return command ? tavilo::chordText(*command) : bareKeys; }
    // What a desktop's own shortcut settings run for this row ("tavilo --command startPause"),
    // empty for a bare key group, which cannot be bound that way.
    std::string desktopCommand() const;
};
std::span<const ShortcutReferenceRow> shortcutReferenceRows();

// The screen menu: "automatic" (0), then one option per connected screen. The selected index
// is that of the stored screen; a stored screen that is no longer connected selects nothing.
struct ScreenMenuOption {
    std::optional<LK> labelKey; // displayAutoBuiltin for the first option
    std::string screenName;
    uint32_t screenID = 0;

    bool operator==(const ScreenMenuOption&) const = default;
};
struct ScreenMenu {
    std::vector<ScreenMenuOption> options;
    std::optional<size_t> selectedIndex;
};
ScreenMenu screenMenu(const std::vector<ScreenDescriptor>& screens, uint32_t selectedScreenID);

} // namespace tavilo
