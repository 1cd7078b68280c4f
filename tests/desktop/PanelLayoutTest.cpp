/*
 * Table checks of the panel layout functions: which content a panel shows, when a script counts as
 * only an outline, font size, the notch panel's size and frame, the first frame of the floating
 * panel, the notch's bottom corner radius and the fill opacity. Each function takes a PanelState
 * (plus a surface, width or screen) and returns plain values. Every row builds its state with
 * designated initializers and leaves the other fields at their defaults. Sizes and positions come
 * out as whole numbers, with halves rounded away from zero.
 */
#include "desktop/PanelLayout.h"

#include "cue/CueScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

using namespace tavilo;

namespace tavilo {

// Readable failures for the table rows.
void PrintTo(const PanelRect& r, std::ostream* out)
{
    *out << "(" << r.x << ", " << r.y << ") " << r.width << " x " << r.height;
}
// Defined in the tavilo namespace so that gtest finds these printers through argument-dependent
// lookup when it prints a failed row.
void PrintTo(const PanelSize& s, std::ostream* out)
{
    *out << s.width << " x " << s.height;
}

} // namespace tavilo

namespace {

// NaN and infinity stand for a width or origin that is unset or unusable.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The rows bear out this order: listening gives following; cue mode gives the cue card; on the
// notch a mini prompter that is on wins over the outline hint; an outline-only script gives the
// enter-cue hint; anything else gives scrolling.
TEST(PanelLayout, ContentIsTheFirstThatApplies)
{
    struct Row {
        PanelSurface surface;
        ReadingMode mode;
        bool mini;
        bool outline;
        PanelContent expected;
        // Defaulted so most rows can leave listening out.
        bool listening = false;
    };
    const Row rows[] = {
        // Listening goes first, in cue mode and on both surfaces.
        { PanelSurface::notch, ReadingMode::cue, true, true, PanelContent::following, true },
        { PanelSurface::floating, ReadingMode::normal, false, false, PanelContent::following, true },
        { PanelSurface::notch, ReadingMode::normal, false, false, PanelContent::scrolling },
        { PanelSurface::notch, ReadingMode::normal, true, false, PanelContent::miniPrompter },
        { PanelSurface::notch, ReadingMode::normal, true, true, PanelContent::miniPrompter },
        { PanelSurface::notch, ReadingMode::normal, false, true, PanelContent::cueEnterHint },
        { PanelSurface::notch, ReadingMode::cue, true, true, PanelContent::cueCard },
        // The floating panel never shows the mini prompter.
        { PanelSurface::floating, ReadingMode::normal, true, false, PanelContent::scrolling },
        { PanelSurface::floating, ReadingMode::normal, true, true, PanelContent::cueEnterHint },
        { PanelSurface::floating, ReadingMode::cue, true, false, PanelContent::cueCard },
    };
    for (const Row& row : rows) {
        const PanelState state { .readingMode = row.mode,
            .miniPrompterEnabled = row.mini,
            .scriptIsOnlyAnOutline = row.outline,
            .isListening = row.listening };
        EXPECT_EQ(panelContent(row.surface, state), row.expected)
            << "floating " << (row.surface == PanelSurface::floating) << ", cue " << (row.mode == ReadingMode::cue)
            << ", mini " << row.mini << ", outline " << row.outline << ", listening " << row.listening;
    }
}

// Headings plus points (lines starting with > or >?) and blank or whitespace-only lines make an
// outline. Any line of words to say breaks it, and an empty script is not one.
TEST(PanelLayout, AScriptIsOnlyAnOutlineWhenItHasHeadingsAndNothingToSay)
{
    const std::pair<std::string, bool> rows[] = {
        { "Plain words to read.", false },
        { "", false },
        { "# Only an outline\n> a point", true },
        { "# Only an outline\n \t\n\n>? an optional point\n", true },
        { "# A heading\nwords to say\n> a point", false },
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(isOnlyAnOutline(CueScript::parse(text)), expected) << text;
}

// Only an adaptive floating panel takes its font size from the width: 1220 gives 61, 2000 stops at
// 64, and 200 or a width that is not a number gives 14. Every other case keeps the stored 30.
TEST(PanelLayout, FontSizeFitsTheFloatingWidthOnlyWhenAdaptive)
{
    struct Row {
        PanelSurface surface;
        bool adaptive;
        double width;
        double expected;
    };
    const Row rows[] = {
        { PanelSurface::floating, true, 1220, 61 },
        { PanelSurface::floating, true, 2000, 64 },
        { PanelSurface::floating, true, 200, 14 },
        { PanelSurface::floating, true, NaN, 14 },
        { PanelSurface::floating, false, 1220, 30 },
        { PanelSurface::notch, true, 1220, 30 },
    };
    for (const Row& row : rows) {
        const PanelState state { .fontSize = 30, .adaptiveFontSize = row.adaptive };
        EXPECT_DOUBLE_EQ(panelFontSize(row.surface, state, row.width), row.expected)
            << "floating " << (row.surface == PanelSurface::floating) << ", adaptive " << row.adaptive << ", width "
            << row.width;
    }
}

TEST(PanelLayout, NotchSizeFollowsTheModeAndRoundsHalvesAwayFromZero)
{
    struct Row {
        ReadingMode mode;
        bool mini;
        double fontSize;
        double overlayWidth;
        double overlayHeight;
        double cueNotchHeight;
        PanelSize expected;
        bool listening = false;
        // 200 unless a row sets its own.
        double voiceFollowNotchHeight = 200;
    };
    const Row rows[] = {
        // While voice follow listens only its height raises the panel, whatever the mode.
        { ReadingMode::cue, false, 30, 600, 150, 300, { 600, 200 }, true },
        { ReadingMode::normal, true, 30, 600, 250, 300, { 600, 250 }, true },
        { ReadingMode::normal, false, 30, 600, 150, 300, { 600, 280 }, true, 280 },
        { ReadingMode::normal, false, 30, 600, 150, 300, { 600, 150 } },
        { ReadingMode::cue, false, 30, 600, 150, 300, { 600, 300 } },
        { ReadingMode::cue, false, 30, 600, 250, 180, { 600, 250 } },
        // The mini prompter's height comes from the font alone, at least 96.
        { ReadingMode::normal, true, 30, 600, 150, 300, { 600, 106 } },
        { ReadingMode::normal, true, 12, 600, 300, 300, { 600, 96 } },
        { ReadingMode::cue, true, 30, 600, 150, 300, { 600, 300 } },
        { ReadingMode::normal, false, 30, 600.5, 150.5, 300, { 601, 151 } },
        { ReadingMode::normal, true, 24.5, 599.4, 150, 300, { 599, 101 } },
    };
    for (const Row& row : rows) {
        const PanelState state { .readingMode = row.mode,
            .miniPrompterEnabled = row.mini,
            .fontSize = row.fontSize,
            .overlayWidth = row.overlayWidth,
            .overlayHeight = row.overlayHeight,
            .cueNotchHeight = row.cueNotchHeight,
            .voiceFollowNotchHeight = row.voiceFollowNotchHeight,
            .isListening = row.listening };
        EXPECT_EQ(notchPanelSize(state), row.expected)
            << "cue " << (row.mode == ReadingMode::cue) << ", mini " << row.mini << ", listening " << row.listening
            << ", font " << row.fontSize
            << ", overlay " << row.overlayWidth << " x " << row.overlayHeight;
    }
}

// x is the screen's centre minus half the width and y is the screen's top: a screen at x 1440 that
// is 1920 wide gives 1440 + 960 − 300 = 2100 at y 100. A panel wider than the screen is not
// clamped (640 − 700 = −60), and with no screen it sits at x 340.
TEST(PanelLayout, NotchFrameIsFlushWithTheTopAndCentred)
{
    struct Row {
        double overlayWidth;
        std::optional<PanelRect> screen;
        PanelRect expected;
    };
    const Row rows[] = {
        { 600, PanelRect { 0, 0, 1440, 900 }, { 420, 0, 600, 150 } },
        { 600, PanelRect { 1440, 100, 1920, 1080 }, { 2100, 100, 600, 150 } },
        // 720 − 300.5 = 419.5 and −640 − 300.5 = −940.5: halves round away from zero.
        { 601, PanelRect { 0, 0, 1440, 900 }, { 420, 0, 601, 150 } },
        { 601, PanelRect { -1280, 0, 1280, 800 }, { -941, 0, 601, 150 } },
        { 600.4, PanelRect { 0, 0, 1440, 900 }, { 420, 0, 600, 150 } },
        { 1400, PanelRect { 0, 0, 1280, 800 }, { -60, 0, 1400, 150 } },
        { 600, std::nullopt, { 340, 0, 600, 150 } },
    };
    for (const Row& row : rows) {
        const PanelState state { .overlayWidth = row.overlayWidth, .overlayHeight = 150 };
        EXPECT_EQ(notchPanelFrame(state, row.screen), row.expected) << "width " << row.overlayWidth;
    }
}

// A stored origin is rounded and used even without an area. If either coordinate is NaN or
// infinite, the panel is centred in the area instead: an area starting at y 27 and 873 high gives
// 27 + 436.5 − 160 = 303.5, rounded to 304. A size below 320 × 160 opens at that minimum, and
// 319.6 × 159.5 comes out at exactly 320 × 160.
TEST(PanelLayout, FloatingFirstFrameIsTheStoredOneOrCentred)
{
    struct Row {
        double width, height, originX, originY;
        std::optional<PanelRect> area;
        PanelRect expected;
    };
    const PanelRect screen { 0, 0, 1440, 900 };
    const Row rows[] = {
        { 700, 320, 100.4, 50.6, screen, { 100, 51, 700, 320 } },
        { 700, 320, -300, 20, std::nullopt, { -300, 20, 700, 320 } },
        // Never placed: centred in the available area; without a screen at (200, 200).
        { 700, 320, NaN, NaN, screen, { 370, 290, 700, 320 } },
        // 720 − 350.5 and 450 − 160.5 round away from zero.
        { 701, 321, NaN, NaN, screen, { 370, 290, 701, 321 } },
        { 700, 320, 100, NaN, PanelRect { 0, 27, 1440, 873 }, { 370, 304, 700, 320 } },
        { 700, 320, infinity, 50, screen, { 370, 290, 700, 320 } },
        { 700, 320, NaN, NaN, std::nullopt, { 200, 200, 700, 320 } },
        // A stored size below the minimum opens at the minimum.
        { 100, 50, NaN, NaN, screen, { 560, 370, 320, 160 } },
        { 319.6, 159.5, 0, 0, screen, { 0, 0, 320, 160 } },
    };
    for (const Row& row : rows) {
        const PanelState state { .floatingWidth = row.width,
            .floatingHeight = row.height,
            .floatingOriginX = row.originX,
            .floatingOriginY = row.originY };
        EXPECT_EQ(floatingPanelFirstFrame(state, row.area), row.expected)
            << row.width << " x " << row.height << " at (" << row.originX << ", " << row.originY << ")";
    }
}

// The rows fit the smallest of three limits: the height times one minus the depth ratio, the
// corner ratio times the height, and half the width. The depth ratio is held within 0.6 to 0.95,
// NaN is taken as 0.6, and a zero width or height gives 0.
TEST(PanelLayout, NotchBottomRadius)
{
    struct Row {
        double w, h, cornerRatio, depthRatio, radius;
    };
    const Row rows[] = {
        { 200, 40, 0.18, 0.82, 7.2 },   // 40 − 0.82 × 40 = 7.2 and 0.18 × 40 = 7.2
        { 10, 100, 0.18, 0.82, 5 },     // half the width
        { 1000, 100, 0.5, 0.99, 5 },    // a depth above 0.95 counts as 0.95
        { 1000, 100, 0.5, 0.3, 40 },    // below 0.6 counts as 0.6
        { 1000, 100, 0.5, NaN, 40 },    // and so does a ratio that is not a number
        { 0, 100, 0.18, 0.82, 0 },
        { 100, 0, 0.18, 0.82, 0 },
    };
    for (const Row& row : rows)
        EXPECT_NEAR(notchBottomRadius(row.w, row.h, row.cornerRatio, row.depthRatio), row.radius, 1e-9)
            << row.w << " x " << row.h << ", " << row.cornerRatio << ", " << row.depthRatio;
}

// The notch fill uses the background opacity clamped to the range 0 to 1, while the floating panel
// gives 0.92 for the 0.6 passed.
TEST(PanelLayout, OnlyTheNotchFillFollowsTheBackgroundOpacity)
{
    EXPECT_DOUBLE_EQ(panelFillOpacity(PanelSurface::notch, 0.6), 0.6);
    EXPECT_DOUBLE_EQ(panelFillOpacity(PanelSurface::notch, 1.5), 1.0);
    EXPECT_DOUBLE_EQ(panelFillOpacity(PanelSurface::notch, -0.5), 0.0);
    EXPECT_DOUBLE_EQ(panelFillOpacity(PanelSurface::floating, 0.6), 0.92);
}

} // namespace
