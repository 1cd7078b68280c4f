#pragma once

#include "desktop/PanelLayout.h"

namespace tavilo {

// The edges a press near the floating card's border grabs, as a set of bits; none means the
// press drags the card.
enum ResizeEdge : unsigned { resizeNone = 0, resizeLeft = 1, resizeTop = 2, resizeRight = 4, resizeBottom = 8 };

// How close to the border, in points, a press grabs an edge; a corner takes both of its edges.
inline constexpr int kResizeGrabMargin = 6;

// The edges under (x, y) in a card of the given size (coordinates inside the card).
unsigned resizeEdgesAt(int x, int y, const PanelSize& size, int margin = kResizeGrabMargin);

// The frame after dragging the grabbed edges by (dx, dy) from `start`: each grabbed edge moves
// with the pointer while the opposite edge stays put, and the size stays within
// [minimum, maximum].
PanelRect resizedFrame(const PanelRect& start, unsigned edges, int dx, int dy, const PanelSize& minimum,
    const PanelSize& maximum);

} // namespace tavilo
