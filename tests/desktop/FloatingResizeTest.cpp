/*
 * Tests the pure geometry for resizing a floating panel by its border: which edges a press grabs,
 * and the frame that results once the pointer moves.
 */
#include "desktop/FloatingResize.h"

#include <gtest/gtest.h>

using namespace tavilo;

TEST(FloatingResize, PressesNearTheBorderGrabTheirEdgesAndCornersBoth)
{
    const PanelSize card { 400, 200 };
    struct Case {
        int x, y;
        unsigned edges;
    };
    // On a 400 by 200 card the left band covers x 0 to 5 and the right band 394 to 399, six pixels
    // each; a press in a corner sets both bits.
    const Case cases[] = {
        { 200, 100, resizeNone },
        { 0, 100, resizeLeft },
        { 5, 100, resizeLeft },
        { 6, 100, resizeNone },
        { 399, 100, resizeRight },
        { 394, 100, resizeRight },
        { 393, 100, resizeNone },
        { 200, 0, resizeTop },
        { 200, 199, resizeBottom },
        { 0, 0, resizeLeft | resizeTop },
        { 399, 199, resizeRight | resizeBottom },
        { 399, 0, resizeRight | resizeTop },
    };
    for (const Case& c : cases)
        EXPECT_EQ(resizeEdgesAt(c.x, c.y, card), c.edges) << c.x << ", " << c.y;
}

TEST(FloatingResize, TheGrabbedEdgeFollowsThePointerWithinTheSizeRange)
{
    const PanelRect start { 100, 100, 500, 300 };
    const PanelSize minimum { 320, 160 };
    const PanelSize maximum { 2200, 1400 };
    struct Case {
        unsigned edges;
        int dx, dy;
        PanelRect frame;
    };
    // An edge that is not grabbed ignores its delta, as with dy 999 for the right edge. Clamping
    // keeps the opposite edge in place: dx 400 on the left would leave a width of 100, which rises
    // to the 320 minimum with the right edge still at 600, so x becomes 280.
    const Case cases[] = {
        { resizeRight, 50, 999, { 100, 100, 550, 300 } },
        { resizeBottom | resizeRight, 20, 30, { 100, 100, 520, 330 } },
        // The left and top edges move; the right and bottom stay put.
        { resizeLeft, -40, 0, { 60, 100, 540, 300 } },
        { resizeTop | resizeLeft, 30, 20, { 130, 120, 470, 280 } },
        // Held at the minimum: the opposite edge does not move either.
        { resizeLeft, 400, 0, { 280, 100, 320, 300 } },
        { resizeBottom, 0, -500, { 100, 100, 500, 160 } },
        { resizeRight, 5000, 0, { 100, 100, 2200, 300 } },
        { resizeNone, 50, 50, start },
    };
    for (const Case& c : cases) {
        const PanelRect frame = resizedFrame(start, c.edges, c.dx, c.dy, minimum, maximum);
        EXPECT_EQ(frame, c.frame) << "edges " << c.edges << " by " << c.dx << ", " << c.dy << ": " << frame.x << ","
                                  << frame.y << " " << frame.width << "x" << frame.height;
    }
}
