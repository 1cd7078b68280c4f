/*
 * Builds the notch outline inside the rectangle inset on every side: a flat top, straight sides,
 * and bottom corners rounded with the radius from notchBottomRadius.
 */
#include "NotchShape.h"

#include "desktop/PanelLayout.h"


namespace tavilo {

QPainterPath NotchShape::path(const QRectF& rect) const
{
    QPainterPath p;
    const QRectF r = rect.adjusted(insetAmount, insetAmount, -insetAmount, -insetAmount);
    // The negated tests also catch NaN sizes; too small a rectangle gives an empty path.
    if (!(r.width() > 0) || !(r.height() > 0))
        return p;
    const double radius = notchBottomRadius(r.width(), r.height(), bottomCornerRadiusRatio, sideWallDepthRatio);
    p.moveTo(r.topLeft());
    p.lineTo(r.topRight());
    p.lineTo(r.right(), r.bottom() - radius);
    // The arc starts at 3 o'clock and sweeps 90° clockwise to the bottom of the corner circle,
    // where the bottom edge begins.
    if (radius > 0)
        p.arcTo(QRectF(r.right() - 2 * radius, r.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
    else
        p.lineTo(r.bottomRight());
    p.lineTo(r.left() + radius, r.bottom());
    if (radius > 0)
        p.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
    else
        p.lineTo(r.bottomLeft());
    p.closeSubpath();
    return p;
}

} // namespace tavilo
