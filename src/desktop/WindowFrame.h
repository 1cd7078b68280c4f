#pragma once

#include "desktop/PanelLayout.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavilo {

// A window's frame kept in the preferences under its own key, as "x y width height" in whole
// points, so it opens where the person left it.
std::string formatWindowFrame(const PanelRect& frame);
// Nothing for text that is not four whole numbers or has a size that is not positive.
std::optional<PanelRect> parseWindowFrame(std::string_view text);

// Where a window with a kept frame opens: the kept frame, its size held to [minimum, maximum],
// while at least a corner of it (minimumVisible points each way) lies on one of the screens'
// available areas; otherwise (no frame kept, or its screen gone) `defaultSize` centred on the
// first area, or at (100, 100) without any screen.
PanelRect restoredWindowFrame(const std::optional<PanelRect>& kept, const std::vector<PanelRect>& availableAreas,
    const PanelSize& defaultSize, const PanelSize& minimum, const PanelSize& maximum, int minimumVisible = 40);

} // namespace tavilo
