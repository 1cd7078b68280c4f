/*
 * Works out which edges of the floating card a press grabs, and the frame that results from
 * dragging those edges. Each axis is resized on its own and the size stays within the allowed
 * range.
 */
#include "FloatingResize.h"

#include <algorithm>

namespace tavilo {

unsigned resizeEdgesAt(int x, int y, const PanelSize& size, int margin)
{
    unsigned edges = resizeNone;
    // The checks are exclusive, so on a card narrower than two margins a press near both sides
    // takes only the left edge. The same holds for top over bottom.
    if (x < margin)
        edges |= resizeLeft;
    else if (x >= size.width - margin)
        edges |= resizeRight;
    if (y < margin)
        edges |= resizeTop;
    else if (y >= size.height - margin)
        edges |= resizeBottom;
    return edges;
}

namespace {

// One axis: the near edge at `start`, the far edge at `start + length`.
void resizeAxis(int& start, int& length, bool nearEdge, bool farEdge, int delta, int minimum, int maximum)
{
    // The far end is saved first so the far edge stays put even when the length is clamped.
    // Example: start 100, length 300, minimum 280, left edge dragged by dx 50: length clamps to
    // 280 and start becomes 400 - 280 = 120.
    const int farEnd = start + length;
    if (farEdge)
        length = std::clamp(length + delta, minimum, std::max(minimum, maximum));
    else if (nearEdge) {
        length = std::clamp(length - delta, minimum, std::max(minimum, maximum));
        start = farEnd - length;
    }
}

} // namespace

PanelRect resizedFrame(const PanelRect& start, unsigned edges, int dx, int dy, const PanelSize& minimum,
    const PanelSize& maximum)
{
    PanelRect frame = start;
    resizeAxis(frame.x, frame.width, edges & resizeLeft, edges & resizeRight, dx, minimum.width, maximum.width);
    resizeAxis(frame.y, frame.height, edges & resizeTop, edges & resizeBottom, dy, minimum.height, maximum.height);
    return frame;
}

} // namespace tavilo
