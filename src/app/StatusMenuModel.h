#pragma once

#include "app/SecondaryWindow.h"
#include "desktop/ShortcutCommand.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavilo {

class AppDelegate;
class LocalizationManager;
class PrompterModel;
class ScriptLibrary;

// What choosing a tray menu item does.
enum class MenuAction : std::uint8_t {
    toggleRunning,
    resetScroll,
    jumpBack,
    togglePrivacyMode,
    toggleOverlayVisibility,
    toggleWindowMode,
    toggleCueMode,
    toggleMiniPrompter,
    increaseSpeed,
    decreaseSpeed,
    selectScript,
    openScriptEditorWindow,
    openScriptStudioWindow,
    openVoiceFollowTest,
    openStatsWindow,
    openMainWindow,
    checkForUpdates,
    quitApp,
};

enum class MenuEntryKind : std::uint8_t {
    action,
    separator,
    // A line of information that cannot be chosen: the shortcut warnings, the empty library.
    disabledLine,
    // Opens the scripts submenu, which StatusMenuModel::scriptsSubmenu() builds as it opens.
    submenu,
};

// One line of the tray menu, as the renderer draws it.
struct MenuEntry {
    MenuEntryKind kind = MenuEntryKind::action;
    std::string title;
    // Set on action entries only.
    std::optional<MenuAction> action;
    // The chord shown beside the title ("Ctrl+Alt+P"); empty when the item has none.
    std::string chordHint;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    // The UUID text of the script a selectScript entry chooses.
    std::string scriptID;

    bool operator==(const MenuEntry&) const = default;
};

// The fixed hotkey whose command an item shares, if any.
std::optional<ShortcutCommand> hotkeyCommand(MenuAction action);
// The window an opener item opens.
std::optional<SecondaryWindow> windowOpenedBy(MenuAction action);
// The chord beside an item: the fixed hotkey of the command it shares, or Ctrl+Q for Quit,
// which is no system-wide hotkey; empty for the others.
std::string menuChordHint(MenuAction action);

// The tray menu as plain data: the shortcut warnings, the items with their titles, chords and
// check marks, and the scripts submenu. The renderer builds its menu from build(), calls
// refresh() on those entries just before the menu shows, calls scriptsSubmenu() each time the
// submenu opens, and builds again on every language change. Main thread only.
class StatusMenuModel {
public:
    // `failedShortcuts` are the fixed chords that could not be registered at launch, in
    // registration order; they stay the same for the life of the menu.
    StatusMenuModel(const PrompterModel& model, const ScriptLibrary& library, const LocalizationManager& texts,
        std::vector<ShortcutCommand> failedShortcuts, WindowSet windows = kWindowsBuiltSoFar);
    // The delegate's services and the failures its hotkey manager remembered; build it after
    // launch.
    explicit StatusMenuModel(AppDelegate& app, WindowSet windows = kWindowsBuiltSoFar);

    // The whole menu top to bottom in the current language, already refreshed.
    std::vector<MenuEntry> build() const;
    // Sets the start/pause title and the check marks from the model as it is now.
    void refresh(std::vector<MenuEntry>& entries) const;
    // The scripts in library order, the active one checked, or one disabled line for an empty
    // library; then the script windows that exist.
    std::vector<MenuEntry> scriptsSubmenu() const;

    void setAvailableWindows(WindowSet windows) { m_windows = std::move(windows); }
    const WindowSet& availableWindows() const { return m_windows; }

private:
    bool offers(MenuAction action) const;
    MenuEntry actionEntry(MenuAction action) const;

    const PrompterModel& m_model;
    const ScriptLibrary& m_library;
    const LocalizationManager& m_texts;
    std::vector<ShortcutCommand> m_failedShortcuts;
    WindowSet m_windows;
};

} // namespace tavilo
