#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavilo {

// A rectangle in global screen coordinates, y growing downward (the window system's own).
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double midX() const { return x + width * 0.5; }
    bool operator==(const ScreenRect&) const = default;
};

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
    ScreenRect frame;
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

// What decides the notch panel's height besides its own setting.
struct NotchPanelSizing {
    double overlayWidth = 0;
    double overlayHeight = 0;
    double cueNotchHeight = 0;
    double voiceFollowNotchHeight = 0;
    bool isListening = false;
    bool cueMode = false;
};

// The notch panel's frame on a screen: centred, flush with the top edge, at least the
// voice-follow height while listening, else the cue height in cue mode; every component
// rounded to whole points, halves away from zero.
ScreenRect notchPanelFrame(const ScreenRect& screen, const NotchPanelSizing& sizing);

// A re-placement is animated only when there was an earlier frame and some component moved by
// more than half a point.
bool shouldAnimatePlacement(const std::optional<ScreenRect>& last, const ScreenRect& next);

} // namespace tavilo
