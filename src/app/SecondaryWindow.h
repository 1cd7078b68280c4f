#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace tavilo {

// The windows the tray menu and `tavilo --command NAME` open besides the prompter panels.
enum class SecondaryWindow : std::uint8_t {
    scriptEditor,
    scriptStudio,
    voiceFollowTest,
    stats,
    settings,
};

// The secondary windows that exist: the menu offers an opener only for these, so a window
// joins the menu by being added here once it is built.
using WindowSet = std::set<SecondaryWindow>;
inline const WindowSet kWindowsBuiltSoFar { SecondaryWindow::scriptEditor, SecondaryWindow::voiceFollowTest,
    SecondaryWindow::stats, SecondaryWindow::settings };

// The name that opens the window from the command line ("stats"), and back.
std::string_view windowName(SecondaryWindow window);
std::optional<SecondaryWindow> windowNamed(std::string_view name);

} // namespace tavilo
