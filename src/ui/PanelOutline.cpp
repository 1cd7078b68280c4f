#include "PanelOutline.h"

#include "NotchShape.h"

namespace tavilo {

QPainterPath panelOutline(PanelSurface surface, const QRectF& rect)
{
    if (surface == PanelSurface::notch)
        return NotchShape {}.path(rect);
    QPainterPath card;
    card.addRoundedRect(rect, kFloatingCornerRadius, kFloatingCornerRadius);
    return card;
}

} // namespace tavilo
