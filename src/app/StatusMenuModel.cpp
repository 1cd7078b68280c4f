/*
 * Turns a fixed item table and a fixed layout into tray menu entries. kItems gives each action its
 * title key, shared hotkey, opened window and check-mark flag, indexed by the action's value.
 * build() puts the shortcut warnings first, then walks kLayout, skipping openers of windows not in
 * the set. refresh() then fills titles and check marks from the model. scriptsSubmenu() lists the
 * library whenever it is called. Every call reads the model, library and texts through references
 * held for the object's life.
 */
#include "app/StatusMenuModel.h"

#include "app/AppDelegate.h"
#include "app/ShortcutWarnings.h"
#include "core/PrompterModel.h"
#include "scripts/ScriptLibrary.h"
#include "strings/LocalizationManager.h"

#include <array>

namespace tavilo {

namespace {

// Quit is the one item whose chord is not a system-wide hotkey: it works while the menu is open.
constexpr std::string_view kQuitChord = "Ctrl+Q";

// One row of kItems: hotkey is none for items with no fixed chord, and opens is none for items
// that open no window.
struct ItemInfo {
    MenuAction action;
    LK title;
    std::optional<ShortcutCommand> hotkey;
    std::optional<SecondaryWindow> opens;
    bool checkable;
};

// Every action of the menu with its title, its shared hotkey command, the window it opens and
// whether it carries a check mark, in declaration order of MenuAction.
constexpr std::array<ItemInfo, 18> kItems { {
    { MenuAction::toggleRunning, LK::menuStart, ShortcutCommand::startPause, {}, false },
    { MenuAction::resetScroll, LK::menuResetScroll, ShortcutCommand::reset, {}, false },
    { MenuAction::jumpBack, LK::menuJumpBack, ShortcutCommand::jumpBack, {}, false },
    { MenuAction::togglePrivacyMode, LK::menuPrivacyMode, ShortcutCommand::togglePrivacy, {}, true },
    { MenuAction::toggleOverlayVisibility, LK::menuShowOverlay, ShortcutCommand::toggleOverlay, {}, true },
    { MenuAction::toggleWindowMode, LK::menuToggleWindowMode, {}, {}, true },
    { MenuAction::toggleCueMode, LK::menuCueMode, ShortcutCommand::cueToggle, {}, true },
    { MenuAction::toggleMiniPrompter, LK::menuMiniPrompter, {}, {}, true },
    { MenuAction::increaseSpeed, LK::menuIncreaseSpeed, ShortcutCommand::speedUp, {}, false },
    { MenuAction::decreaseSpeed, LK::menuDecreaseSpeed, ShortcutCommand::speedDown, {}, false },
    // Its entries take the script's title instead.
    { MenuAction::selectScript, LK::libUntitled, {}, {}, true },
    { MenuAction::openScriptEditorWindow, LK::menuScriptEditor, {}, SecondaryWindow::scriptEditor, false },
    { MenuAction::openScriptStudioWindow, LK::menuScriptStudio, {}, SecondaryWindow::scriptStudio, false },
    { MenuAction::openVoiceFollowTest, LK::menuVoiceFollowTest, {}, SecondaryWindow::voiceFollowTest, false },
    { MenuAction::openStatsWindow, LK::menuStats, {}, SecondaryWindow::stats, false },
    { MenuAction::openMainWindow, LK::menuSettings, {}, SecondaryWindow::settings, false },
    { MenuAction::checkForUpdates, LK::menuCheckUpdates, {}, {}, false },
    { MenuAction::quitApp, LK::menuQuit, {}, {}, false },
} };

// Checked at compile time: row i must hold action i, because info() indexes by the enum's value,
// so a row added out of place stops the build.
constexpr bool itemsInDeclarationOrder()
{
    for (size_t i = 0; i < kItems.size(); ++i) {
        if (static_cast<size_t>(kItems[i].action) != i)
            return false;
    }
    return true;
}
static_assert(itemsInDeclarationOrder(), "kItems is indexed by MenuAction");

// Looks up by the enum's underlying value, relying on the order the static_assert proves.
const ItemInfo& info(MenuAction action)
{
    return kItems[static_cast<size_t>(action)];
}

// The menu below the warnings. Openers of windows that do not exist yet drop out; every
// group keeps at least one item, so no two separators meet.
struct LayoutRow {
    MenuEntryKind kind;
    // Read only for action rows; separators and the submenu keep the default.
    MenuAction action = MenuAction::toggleRunning; // for action rows
};
constexpr LayoutRow item(MenuAction action)
{
    return { MenuEntryKind::action, action };
}
constexpr LayoutRow kSeparator { MenuEntryKind::separator };
constexpr LayoutRow kScriptsSubmenu { MenuEntryKind::submenu };

// Three separators make four groups, and each group has a row that cannot drop out: the toggles,
// the always-present scripts submenu, checkForUpdates and Quit. So removing openers never puts two
// separators side by side.
constexpr std::array<LayoutRow, 21> kLayout { {
    item(MenuAction::toggleRunning),
    item(MenuAction::resetScroll),
    item(MenuAction::jumpBack),
    item(MenuAction::togglePrivacyMode),
    item(MenuAction::toggleOverlayVisibility),
    item(MenuAction::toggleWindowMode),
    item(MenuAction::toggleCueMode),
    item(MenuAction::toggleMiniPrompter),
    item(MenuAction::increaseSpeed),
    item(MenuAction::decreaseSpeed),
    kSeparator,
    kScriptsSubmenu,
    item(MenuAction::openScriptEditorWindow),
    item(MenuAction::openScriptStudioWindow),
    item(MenuAction::openVoiceFollowTest),
    kSeparator,
    item(MenuAction::openStatsWindow),
    item(MenuAction::openMainWindow),
    item(MenuAction::checkForUpdates),
    kSeparator,
    item(MenuAction::quitApp),
} };

MenuEntry separator()
{
    return { .kind = MenuEntryKind::separator };
}

// Used for the warnings and the empty-library line; it has no action, so refresh() leaves it
// alone.
MenuEntry disabledLine(std::string title)
{
    return { .kind = MenuEntryKind::disabledLine, .title = std::move(title), .enabled = false };
}

} // namespace

std::optional<ShortcutCommand> hotkeyCommand(MenuAction action)
{
    return info(action).hotkey;
}

std::optional<SecondaryWindow> windowOpenedBy(MenuAction action)
{
    return info(action).opens;
}

// Quit gets Ctrl+Q directly because it has no hotkey command. An item that shares a command, such
// as toggleRunning with startPause, shows that command's chord; the rest get an empty string.
std::string menuChordHint(MenuAction action)
{
    if (action == MenuAction::quitApp)
        return std::string(kQuitChord);
    if (const auto command = hotkeyCommand(action))
        return std::string(chordText(*command));
    return {};
}

StatusMenuModel::StatusMenuModel(const PrompterModel& model, const ScriptLibrary& library,
    const LocalizationManager& texts, std::vector<ShortcutCommand> failedShortcuts, WindowSet windows)
    : m_model(model)
    , m_library(library)
    , m_texts(texts)
    , m_failedShortcuts(std::move(failedShortcuts))
    , m_windows(std::move(windows))
{
}

// Failed registrations are read only when the delegate has a hotkey manager; without one, no
// warnings show.
StatusMenuModel::StatusMenuModel(AppDelegate& app, WindowSet windows)
    : StatusMenuModel(app.model(), app.library(), app.localization(),
          app.hotkeyManager() ? app.hotkeyManager()->failedRegistrations() : std::vector<ShortcutCommand>(),
          std::move(windows))
{
}

// An item that opens no window is always offered; an opener only when its window is in the set.
// For example, scriptStudio is absent from kWindowsBuiltSoFar, so its opener drops out.
bool StatusMenuModel::offers(MenuAction action) const
{
    const auto window = windowOpenedBy(action);
    return !window || m_windows.contains(*window);
}

// The title is looked up in the current language at call time; checked stays false until refresh()
// sets it.
MenuEntry StatusMenuModel::actionEntry(MenuAction action) const
{
    const ItemInfo& item = info(action);
    return { .kind = MenuEntryKind::action,
        .title = m_texts.text(item.title),
        .action = action,
        .chordHint = menuChordHint(action),
        .checkable = item.checkable };
}

std::vector<MenuEntry> StatusMenuModel::build() const
{
    std::vector<MenuEntry> entries;
    // Chords another program holds are named at the very top.
    const auto warnings = shortcutWarningLines(m_failedShortcuts, m_texts);
    for (const auto& line : warnings)
        entries.push_back(disabledLine(line));
    // The separator follows only when at least one warning line was added.
    if (!warnings.empty())
        entries.push_back(separator());

    for (const LayoutRow& row : kLayout) {
        switch (row.kind) {
        case MenuEntryKind::separator:
            entries.push_back(separator());
            break;
        case MenuEntryKind::submenu:
            // The submenu entry has a title but no action; its contents come from
            // scriptsSubmenu().
            entries.push_back({ .kind = MenuEntryKind::submenu, .title = m_texts.text(LK::libScripts) });
            break;
        case MenuEntryKind::action:
            if (offers(row.action))
                entries.push_back(actionEntry(row.action));
            break;
        // kLayout holds no disabled lines; the case keeps the switch exhaustive.
        case MenuEntryKind::disabledLine:
            break;
        }
    }
    // Without this, toggleRunning would read Start and every check mark would be off until the
    // renderer's first refresh.
    refresh(entries);
    return entries;
}

void StatusMenuModel::refresh(std::vector<MenuEntry>& entries) const
{
    const PrompterModel& m = m_model;
    for (MenuEntry& entry : entries) {
        // Entries without an action (separators, warnings, the submenu) are skipped.
        if (!entry.action)
            continue;
        switch (*entry.action) {
        case MenuAction::toggleRunning:
            // A countdown is part of the run: choosing the item then pauses it too.
            entry.title = m_texts.text(m.isRunning() || m.isCountingDown() ? LK::menuPause : LK::menuStart);
            break;
        case MenuAction::togglePrivacyMode:
            entry.checked = m.privacyModeEnabled();
            break;
        case MenuAction::toggleOverlayVisibility:
            entry.checked = m.isOverlayVisible();
            break;
        case MenuAction::toggleWindowMode:
            // Checked for floating; unchecked for notch or any other mode.
            entry.checked = m.displayMode() == DisplayMode::floating;
            break;
        case MenuAction::toggleCueMode:
            entry.checked = m.readingMode() == ReadingMode::cue;
            break;
        case MenuAction::toggleMiniPrompter:
            entry.checked = m.miniPrompterEnabled();
            break;
        default:
            break;
        }
    }
}

std::vector<MenuEntry> StatusMenuModel::scriptsSubmenu() const
{
    std::vector<MenuEntry> entries;
    const auto& active = m_model.activeScriptID();
    for (const ScriptItem& script : m_library.items()) {
        MenuEntry entry = actionEntry(MenuAction::selectScript);
        // A script with an empty title keeps the localized untitled text that kItems gives
        // selectScript.
        if (!script.title.empty())
            entry.title = script.title;
        // Every script entry shares the selectScript action, so the script is told apart only by
        // its id, stored as text.
        entry.scriptID = script.id.toString();
        entry.checked = active == script.id;
        entries.push_back(std::move(entry));
    }
    // With no scripts, one disabled line takes the list's place.
    if (entries.empty())
        entries.push_back(disabledLine(m_texts.text(LK::menuScriptsEmpty)));

    // The separator goes in once, before the first offered opener; with neither window available,
    // the submenu ends with the scripts and has no trailing separator.
    bool separated = false;
    for (auto action : { MenuAction::openScriptEditorWindow, MenuAction::openScriptStudioWindow }) {
        if (!offers(action))
            continue;
        if (!separated)
            entries.push_back(separator());
        separated = true;
        entries.push_back(actionEntry(action));
    }
    return entries;
}

} // namespace tavilo
