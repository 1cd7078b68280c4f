#pragma once

#include "core/PrompterTypes.h"

#include <limits>
#include <optional>

namespace tavilo {

struct CueScript;

// The rules of the two prompter panels, apart from their drawing: which content a panel
// shows, at what font size, how large it is and where it opens. The panel widgets copy the
// model's values into a PanelState, call these and apply the result.

enum class PanelSurface { notch, floating };
enum class PanelContent { none, scrolling, miniPrompter, cueCard, cueEnterHint, following };

// The model's values the rules read.
struct PanelState {
    ReadingMode readingMode = ReadingMode::normal;
    bool miniPrompterEnabled = false;
    // The parsed script has headings but nothing to read aloud (see isOnlyAnOutline).
    bool scriptIsOnlyAnOutline = false;
    double fontSize = 0;
    bool adaptiveFontSize = false;
    double overlayWidth = 0;
    double overlayHeight = 0;
    double cueNotchHeight = 0;
    double voiceFollowNotchHeight = 0;
    // Voice follow is listening.
    bool isListening = false;
    double floatingWidth = 0;
    double floatingHeight = 0;
    // NaN until the user has placed the floating panel.
    double floatingOriginX = std::numeric_limits<double>::quiet_NaN();
    double floatingOriginY = std::numeric_limits<double>::quiet_NaN();
};

// Whole points, y growing downward, as the window system places windows.
struct PanelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PanelPoint&) const = default;
};
struct PanelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PanelSize&) const = default;
};
struct PanelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PanelRect&) const = default;
};
struct PanelInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PanelInsets&) const = default;
};

// A script with structure whose spoken text is blank once white space and line breaks are
// trimmed: there is nothing to scroll, only cue cards to show.
bool isOnlyAnOutline(const CueScript& script);

// The first that applies: while voice follow listens, the text that follows the voice; cue
// mode shows the cue card; the mini prompter, when it is on, on the notch panel only; a
// script that is only an outline, the hint to enter cue mode; otherwise the scrolling text.
// Never none, which only a hidden panel has.
PanelContent panelContent(PanelSurface surface, const PanelState& state);

// Whether the notch panel's height depends on the content being this one: a change to or
// from such a content re-places the panel.
bool contentSetsNotchHeight(PanelContent content);

// The floating panel's font size when it fits the font to its width: a twentieth of the width
// within [14, 64]; a width that is not a number gives 14.
double adaptiveFontSize(double panelWidth);

// The content's font size: the setting, except on the floating panel with adaptive size on.
double panelFontSize(PanelSurface surface, const PanelState& state, double panelWidth);

// overlayWidth × overlayHeight, at least voiceFollowNotchHeight tall while voice follow
// listens, else at least cueNotchHeight tall in cue mode; with the mini prompter on (normal
// mode, not listening) max(fontSize + 76, 96) tall whatever overlayHeight says. Rounded to
// whole points, halves away from zero.
PanelSize notchPanelSize(const PanelState& state);

// The screen the notch panel goes to when the platform reports none.
inline constexpr PanelRect kFallbackScreen { 0, 0, 1280, 800 };

// The notch panel flush with the screen's top edge and centred on its middle, x rounded to the
// nearest point.
PanelRect notchPanelFrame(const PanelState& state, const std::optional<PanelRect>& screen);

// The floating panel's size range while the user resizes it: the ranges of its two size
// settings.
PanelSize floatingMinimumSize();
PanelSize floatingMaximumSize();

// The frame the floating panel opens with: the stored size raised to the minimum, at the
// stored origin when both coordinates are finite, else centred in the screen's available
// area, else at (200, 200) when there is no screen. The window system holds the size to
// floatingMaximumSize().
PanelRect floatingPanelFirstFrame(const PanelState& state, const std::optional<PanelRect>& availableArea);

// The radius of the notch outline's bottom corners for a w × h rectangle: the smallest of half
// the width, the height below the side walls (their depth ratio held to [0.6, 0.95], a ratio that
// is not a number taken as 0.6) and the height times the corner ratio; never negative.
double notchBottomRadius(double w, double h, double bottomCornerRadiusRatio, double sideWallDepthRatio);

// The content's padding inside the panel: room for the control bar above, the edge below.
PanelInsets contentInsets(PanelSurface surface);

// The opacity of the panel's black fill: backgroundOpacity within [0, 1] on the notch panel;
// the floating card keeps its own 0.92.
double panelFillOpacity(PanelSurface surface, double backgroundOpacity);

} // namespace tavilo
