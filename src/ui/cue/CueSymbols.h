#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace tavilo {

// The small line drawings the cue views show where the panel's design names a symbol.
enum class CueSymbol {
    listBulletRectangle,        // the no-outline hint
    rectangleOnRectangleAngled, // the hint to enter cue mode
    timer,                      // before the section timer
    circleFill,                 // a must-say material
    circle,                     // an optional material
    flagCheckered,              // the last point's footer
    arrowTurnDownRight,         // the footer naming the next point
};

// Draws the symbol in a square whose side is the symbol's point size, centred
// on centre, in colour. Line widths grow with the size.
void drawCueSymbol(QPainter& painter, CueSymbol symbol, QPointF centre, double side, const QColor& colour);

} // namespace tavilo
