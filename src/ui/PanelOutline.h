#pragma once

#include "desktop/PanelLayout.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

namespace tavilo {

// The floating card's corner radius, in points.
inline constexpr double kFloatingCornerRadius = 14;

// The outline a panel fills: the notch shape flush with the screen's top edge, or the
// floating card's rounded rectangle.
QPainterPath panelOutline(PanelSurface surface, const QRectF& rect);

// The black of the panel's fill at its opacity (panelFillOpacity).
QColor panelFillColour(PanelSurface surface, double backgroundOpacity);

} // namespace tavilo
