/*
 * Computes the panels' layout rules from a PanelState, with every result a pure function of its
 * arguments. It covers which content each surface shows, the font size, the notch panel's size and
 * frame, the floating panel's size range and first frame, the notch's bottom radius, the insets
 * and the fill opacity. The floating size range comes from the settings' declared ranges for
 * floatingWidth and floatingHeight. The notch frame is placed through placeAtTopCentre.
 */
#include "PanelLayout.h"

#include "core/PrompterSettings.h"
#include "cue/CueScript.h"
#include "desktop/ScreenPlacement.h"

#include <algorithm>
#include <cmath>

namespace tavilo {

namespace {

int roundedToPoint(double value)
{
    // std::lround rounds halves away from zero, so 12.5 becomes 13 and -12.5 becomes -13.
    return static_cast<int>(std::lround(value));
}

} // namespace

PanelSize floatingMinimumSize()
{
    return { roundedToPoint(PrompterSettings::range(&PrompterModel::floatingWidth).minimum),
        roundedToPoint(PrompterSettings::range(&PrompterModel::floatingHeight).minimum) };
}

PanelSize floatingMaximumSize()
{
    return { roundedToPoint(PrompterSettings::range(&PrompterModel::floatingWidth).maximum),
        roundedToPoint(PrompterSettings::range(&PrompterModel::floatingHeight).maximum) };
}

bool isOnlyAnOutline(const CueScript& script)
{
    return script.hasStructure && cue::trimWhitespaceAndNewlines(script.spokenOnly).empty();
}

PanelContent panelContent(PanelSurface surface, const PanelState& state)
{
    // The order matters: listening wins over cue mode, so a cue-mode script followed by voice
    // shows the following text.
    if (state.isListening)
        return PanelContent::following;
    if (state.readingMode == ReadingMode::cue)
        return PanelContent::cueCard;
    if (state.miniPrompterEnabled && surface == PanelSurface::notch)
        return PanelContent::miniPrompter;
    if (state.scriptIsOnlyAnOutline)
        return PanelContent::cueEnterHint;
    return PanelContent::scrolling;
}

bool contentSetsNotchHeight(PanelContent content)
{
    return content == PanelContent::cueCard || content == PanelContent::miniPrompter
        || content == PanelContent::following;
}

double adaptiveFontSize(double panelWidth)
{
    const double fitted = panelWidth / 20.0;
    // Clamping NaN would give NaN, so it is mapped to 14 explicitly, while infinities clamp to 14
    // or 64. A width of 600 gives 30.
    return std::isnan(fitted) ? 14.0 : std::clamp(fitted, 14.0, 64.0);
}

double panelFontSize(PanelSurface surface, const PanelState& state, double panelWidth)
{
    if (surface == PanelSurface::notch || !state.adaptiveFontSize)
        return state.fontSize;
    return adaptiveFontSize(panelWidth);
}

namespace {

double notchPanelHeight(const PanelState& state)
{
    // Listening and cue mode only raise the height, but the mini prompter replaces it. A font size
    // of 18 gives max(94, 96) = 96 whatever overlayHeight is.
    if (state.isListening)
        return std::max(state.overlayHeight, state.voiceFollowNotchHeight);
    if (state.readingMode == ReadingMode::cue)
        return std::max(state.overlayHeight, state.cueNotchHeight);
    if (state.miniPrompterEnabled)
        return std::max(state.fontSize + 76, 96.0);
    return state.overlayHeight;
}

} // namespace

PanelSize notchPanelSize(const PanelState& state)
{
    return { roundedToPoint(state.overlayWidth), roundedToPoint(notchPanelHeight(state)) };
}

PanelRect notchPanelFrame(const PanelState& state, const std::optional<PanelRect>& screen)
{
    return placeAtTopCentre(screen.value_or(kFallbackScreen), state.overlayWidth, notchPanelHeight(state));
}

PanelRect floatingPanelFirstFrame(const PanelState& state, const std::optional<PanelRect>& availableArea)
{
    const PanelSize minimum = floatingMinimumSize();
    // Centring below uses these unrounded sizes. With area 0,0,1920,1080, w 500 and h 301, x is
    // 710 and y is 389.5, which rounds to 390.
    const double w = std::max<double>(state.floatingWidth, minimum.width);
    const double h = std::max<double>(state.floatingHeight, minimum.height);
    const int width = roundedToPoint(w);
    const int height = roundedToPoint(h);
    // A single NaN coordinate discards the other one too.
    if (std::isfinite(state.floatingOriginX) && std::isfinite(state.floatingOriginY))
        return { roundedToPoint(state.floatingOriginX), roundedToPoint(state.floatingOriginY), width, height };
    if (!availableArea)
        return { 200, 200, width, height };
    // Centred on the area's true middle, halves rounded away from zero.
    const PanelRect& area = *availableArea;
    return { roundedToPoint(area.x + area.width * 0.5 - w * 0.5), roundedToPoint(area.y + area.height * 0.5 - h * 0.5),
        width, height };
}

double notchBottomRadius(double w, double h, double bottomCornerRadiusRatio, double sideWallDepthRatio)
{
    // Both comparisons fail for NaN, so a NaN ratio falls through to 0.6. With w 200, h 40, corner
    // ratio 0.3 and depth 0.8, the radius is min(100, 8, 12) = 8.
    const double depth = sideWallDepthRatio > 0.95 ? 0.95 : (sideWallDepthRatio >= 0.6 ? sideWallDepthRatio : 0.6);
    return std::max(0.0, std::min({ w / 2, std::max(0.0, h - depth * h), h * bottomCornerRadiusRatio }));
}

PanelInsets contentInsets(PanelSurface surface)
{
    // Only the top inset differs, 58 on the notch against 44 on the floating card.
    return { 18, surface == PanelSurface::notch ? 58 : 44, 18, 16 };
}

double panelFillOpacity(PanelSurface surface, double backgroundOpacity)
{
    if (surface == PanelSurface::floating)
        return 0.92;
    return std::clamp(backgroundOpacity, 0.0, 1.0);
}

} // namespace tavilo
