#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavilo {

class LocalizationManager;

// The tray item's hover text has the application's name as its title.
inline constexpr std::string_view kTrayToolTipTitle = "澜屿 Tavilo";

// What the tray's status line is made from, as the model and the run timer have it now.
struct TrayRunState {
    // The active script's title as the library keeps it; nothing when the text on the panel is
    // no library script, which is then named after its first line.
    std::optional<std::string> libraryTitle;
    std::string_view scriptText;
    bool isRunning = false;
    bool isCountingDown = false;
    int countdownRemaining = 0;
    double elapsedSeconds = 0;

    bool operator==(const TrayRunState&) const = default;
};

// One line for the tray's hover text, in the interface language: the script, whether the text
// runs, is paused or is counting down, and the run timer once a run has begun, joined by " · ".
// Before any run it reads "Ready" without a timer.
std::string trayStatusLine(const TrayRunState& state, const LocalizationManager& texts);

} // namespace tavilo
