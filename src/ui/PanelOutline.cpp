/*
 * Gives each panel surface its outline path and fill: a NotchShape path for the notch, and a
 * rounded rectangle for the floating card.
 */
#include "PanelOutline.h"

#include "NotchShape.h"

#include <cmath>

namespace tavilo {

QPainterPath panelOutline(PanelSurface surface, const QRectF& rect)
{
    if (surface == PanelSurface::notch)
        return NotchShape {}.path(rect);
    QPainterPath card;
    card.addRoundedRect(rect, kFloatingCornerRadius, kFloatingCornerRadius);
    return card;
}

QColor panelFillColour(PanelSurface surface, double backgroundOpacity)
{
    // The opacity is scaled to an alpha value, so 0.7 gives 178.5, which rounds to 179.
    return QColor(0, 0, 0, static_cast<int>(std::lround(panelFillOpacity(surface, backgroundOpacity) * 255)));
}

} // namespace tavilo
