#pragma once

#include "strings/LK.h"

#include <array>
#include <string_view>

namespace tavilo {

// The round buttons along the top of a prompter panel: a left group that drives the run and a
// right group for the script, the speed and the application.
enum class PanelControl {
    voiceFollow,
    autoScroll,
    cueMode,
    jumpBack,
    paste,
    clear,
    slower,
    faster,
    editScript,
    quit,
};

// What the buttons' looks depend on.
struct PanelControlsState {
    bool isListening = false;
    bool isRunning = false;
    bool isCountingDown = false;
    bool cueMode = false;
};

struct PanelControlLook {
    // The icon's file name in resources/icons, without ".svg".
    std::string_view icon;
    LK tooltip;
    // Drawn highlighted.
    bool isActive = false;
};

inline constexpr std::array<PanelControl, 4> kLeftControls { PanelControl::voiceFollow, PanelControl::autoScroll,
    PanelControl::cueMode, PanelControl::jumpBack };
inline constexpr std::array<PanelControl, 6> kRightControls { PanelControl::paste, PanelControl::clear,
    PanelControl::slower, PanelControl::faster, PanelControl::editScript, PanelControl::quit };

PanelControlLook panelControlLook(PanelControl control, const PanelControlsState& state);

// Holding the button repeats its action (the speed buttons).
bool panelControlRepeats(PanelControl control);

// The speed step of the two speed buttons, in points per second.
inline constexpr double kSpeedButtonStep = 5;

// The bar's geometry, in points: round buttons in capsules, the capsules at either end of a bar
// inset from the panel's top corners.
struct PanelControlsMetrics {
    static constexpr double button = 22;
    static constexpr double spacing = 6;
    static constexpr double groupPaddingX = 8;
    static constexpr double groupPaddingY = 6;
    static constexpr double barInsetX = 10;
    static constexpr double barInsetTop = 8;
    static constexpr double icon = 12;

    static constexpr double groupHeight() { return button + 2 * groupPaddingY; }
    static constexpr double groupWidth(int buttons)
    {
        return buttons * button + (buttons - 1) * spacing + 2 * groupPaddingX;
    }
    // The left edge of button `index` inside its group.
    static constexpr double buttonX(int index) { return groupPaddingX + index * (button + spacing); }
};

} // namespace tavilo
