/*
 * Checks that a window frame is saved as text and reopened onto the screens that are present.
 */
#include "desktop/WindowFrame.h"

#include <gtest/gtest.h>

using namespace tavilo;

TEST(WindowFrame, KeptAsFourWholeNumbers)
{
    // The text is four whole numbers separated by single spaces, and x and y may be negative. The
    // bad list shows that zero width, negative height, doubled or trailing spaces, fractions,
    // letters and numbers too large are refused.
    EXPECT_EQ(formatWindowFrame({ -20, 40, 520, 560 }), "-20 40 520 560");
    EXPECT_EQ(parseWindowFrame("-20 40 520 560"), (PanelRect { -20, 40, 520, 560 }));
    for (const char* bad : { "", "1 2 3", "1 2 3 4 5", "1  2 3 4", "1 2 0 4", "1 2 3 -4", "a b c d", "1 2 3 4 ",
             "1.5 2 3 4", "99999999999 2 3 4" })
        EXPECT_FALSE(parseWindowFrame(bad)) << bad;
}

TEST(WindowFrame, OpensWhereItWasLeftWhileThatPlaceIsOnAScreen)
{
    const std::vector<PanelRect> screens { { 0, 0, 1920, 1050 }, { 1920, 0, 1280, 800 } };
    const PanelSize size { 520, 560 }, minimum { 460, 480 }, maximum { 10000, 10000 };
    struct Case {
        const char* what;
        std::optional<PanelRect> kept;
        PanelRect expected;
    };
    // Centred means (1920 − 520) / 2 = 700 and (1050 − 560) / 2 = 245 on the first screen. 4000
    // lies past the second screen's right edge at 3200, so that saved frame is dropped. A frame
    // smaller than the minimum keeps its origin and grows to the minimum size.
    const Case cases[] = {
        { "nothing kept: centred on the first screen", std::nullopt, { 700, 245, 520, 560 } },
        { "kept on the second screen", PanelRect { 2000, 100, 600, 600 }, { 2000, 100, 600, 600 } },
        { "mostly off the left edge, a corner still showing", PanelRect { -560, 10, 600, 600 }, { -560, 10, 600, 600 } },
        { "on a screen that is gone", PanelRect { 4000, 100, 600, 600 }, { 700, 245, 520, 560 } },
        { "kept smaller than the minimum", PanelRect { 10, 10, 100, 100 }, { 10, 10, 460, 480 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(restoredWindowFrame(c.kept, screens, size, minimum, maximum), c.expected) << c.what;
    // With no screens at all, the default size opens at 100, 100.
    EXPECT_EQ(restoredWindowFrame(std::nullopt, {}, size, minimum, maximum), (PanelRect { 100, 100, 520, 560 }));
}
