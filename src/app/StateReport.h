#pragma once

#include "app/StorageHealth.h"
#include "core/PrompterModel.h"

#include <optional>
#include <string>
#include <vector>

namespace tavilo {

// One prompter panel as the window system has it, filled in by the side that owns the windows.
struct PanelDescriptor {
    struct Frame {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    DisplayMode surface = DisplayMode::notch; // the display mode that shows this panel
    bool visible = false;
    Frame frame; // in global desktop coordinates, device-independent pixels
    std::optional<std::string> screenName; // the screen the panel is on, when it is on one
};

// The tray item and the other windows, filled in by the side that owns them.
struct ShellDescriptor {
    bool trayAvailable = false; // the desktop has a tray that shows the item
    std::vector<std::string> trayMenu; // the menu's lines top to bottom, "-" for a separator
    std::vector<std::string> openWindows; // the windows besides the panels that are shown
    // How the item reaches the tray: "statusNotifier" (the session bus) or "xembed"; empty
    // while it has no icon at all.
    std::string trayProtocol;
};

// The running instance's state as one JSON object on one line, for `tavilo --command state`:
//
//   {"isRunning":false,"isCountingDown":false,"countdownRemaining":0,"readingMode":"normal",
//    "displayMode":"notch","isOverlayVisible":true,"speedPointsPerSecond":80.0,"scriptCharacters":42,
//    "panels":{"notch":{"visible":true,"frame":{"x":420,"y":0,"width":600,"height":150},
//    "screen":"HDMI-1"},"floating":{...}},
//    "tray":{"available":true,"protocol":"statusNotifier","menu":["Start","Reset Scroll",...,"-","Quit Tavilo"]},
//    "windows":["summary"],
//    "storage":{"preferences":{"path":"/home/u/.config/Tavilo/preferences.json","condition":"ok",
//    "lastError":null,"keptAside":[]},"library":{...},"statistics":{...}}}
//
// A store's condition is ok, restored (loaded from the last good copy or a recovery file, named
// in "restoredFrom"), unreadable, saveFailing or tooLarge; "keptAside" lists the damaged files
// kept beside it, newest first (for the library, "<preferences path>#<key>").
// scriptCharacters counts grapheme clusters; "screen" is null when the panel is on no screen.
// Panels appear under their surface's name, one each.
std::string stateJson(const PrompterModel& model, const std::vector<PanelDescriptor>& panels,
    const ShellDescriptor& shell = {}, const std::vector<NamedStoreHealth>& storage = {});

} // namespace tavilo
