#pragma once

#include "desktop/PanelLayout.h"

#include <QPainterPath>
#include <QRectF>

namespace tavilo {

// The floating card's corner radius, in points.
inline constexpr double kFloatingCornerRadius = 14;

// The outline a panel fills: the notch shape flush with the screen's top edge, or the
// floating card's rounded rectangle.
QPainterPath panelOutline(PanelSurface surface, const QRectF& rect);

} // namespace tavilo
