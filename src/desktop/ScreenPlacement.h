#pragma once

#include "desktop/PanelLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavilo {

// One attached display as offered for the prompter panel.
struct ScreenDescriptor {
    // Stable across launches and hot-plugging: derived from the output's connector name.
    uint32_t id = 0;
    std::string localizedName;
    bool isBuiltIn = false;
    // The primary screen, which carries the desktop's top bar.
    bool isMenuBarScreen = false;

    bool operator==(const ScreenDescriptor&) const = default;
};

// A display as the window system reports it, before it becomes a descriptor.
struct ScreenInfo {
    // The output's connector name ("eDP-1", "HDMI-1"); an output without one is not offered.
    std::string name;
    // What a person would call it (the monitor's model), or empty.
    std::string model;
    bool isPrimary = false;
    // Global coordinates, y growing downward.
    PanelRect frame;
};

// The id of an output: a 32-bit hash of its connector name, never 0 (0 means "automatic").
uint32_t screenIdForName(std::string_view connectorName);

// Laptop panels are wired to embedded connectors: eDP, LVDS or DSI.
bool isBuiltInConnector(std::string_view connectorName);

// One descriptor per screen that has a name, in the window system's order.
std::vector<ScreenDescriptor> screenDescriptors(const std::vector<ScreenInfo>& screens);

// The display the notch panel goes to: the preferred one while it is attached, otherwise
// the first built-in display, the first whose name says "built-in" or "built in" in any
// letter case, the menu-bar display, the first; none without displays.
std::optional<uint32_t> resolveScreenID(uint32_t preferred, const std::vector<ScreenDescriptor>& descriptors);

// The screen info whose descriptor has `id`, if any.
std::optional<ScreenInfo> screenWithID(const std::vector<ScreenInfo>& screens, uint32_t id);

// The screen the notch panel goes to: the resolved one, else the primary, else the first;
// none without screens.
std::optional<ScreenInfo> notchPanelScreen(uint32_t selectedScreenID, const std::vector<ScreenInfo>& screens);

// A panel of width × height flush with the top edge of `screen` and centred on its middle:
// every component rounded to whole points, halves away from zero.
PanelRect placeAtTopCentre(const PanelRect& screen, double width, double height);

// A re-placement is animated only when there was an earlier frame and some component moved by
// more than half a point.
bool shouldAnimatePlacement(const std::optional<PanelRect>& last, const PanelRect& next);

} // namespace tavilo
