// Where the cue views put their parts, and how their lists glide: pure arithmetic on measured
// heights and on the loop's clock.

#include "core/CueViewLayout.h"
#include "core/EasedScroll.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tavilo;
using namespace tavilo::cuecard;
using namespace std::chrono_literals;

namespace {

// Tops 0, 26, 62, 88, 134; content 154 tall.
RowStack fiveRows()
{
    return RowStack({ 20, 30, 20, 40, 20 }, 6);
}

struct CentringCase {
    int64_t row;
    double viewport;
    double offset;
};

class RowStackCentring : public testing::TestWithParam<CentringCase> { };

} // namespace

TEST_P(RowStackCentring, PutsTheRowMidViewportAsFarAsTheListScrolls)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(fiveRows().centredOffset(c.row, c.viewport), c.offset);
}

INSTANTIATE_TEST_SUITE_P(Rows, RowStackCentring,
    testing::Values(CentringCase { 0, 60, 0 }, // its centre lies above mid-viewport: the list stays at the top
        CentringCase { 2, 60, 42 },            // centre 72, minus half the viewport
        CentringCase { 3, 60, 78 },
        CentringCase { 4, 60, 94 },            // would be 114; the list ends at 154 - 60
        CentringCase { -3, 60, 0 },            // clamped to the first row
        CentringCase { 9, 60, 94 },            // clamped to the last row
        CentringCase { 3, 200, 0 }));          // everything fits: no scrolling at all

TEST(RowStack, EmptyAndVisibleRows)
{
    EXPECT_DOUBLE_EQ(RowStack({}, 6).centredOffset(2, 60), 0);
    EXPECT_DOUBLE_EQ(RowStack({}, 6).contentHeight(), 0);
    const RowStack rows = fiveRows();
    EXPECT_DOUBLE_EQ(rows.contentHeight(), 154);
    EXPECT_EQ(rows.visibleRows(42, 60), (RowRange { 1, 4 })); // 42…102 cuts rows 1 and 3
    EXPECT_EQ(rows.visibleRows(0, 26), (RowRange { 0, 1 }));  // row 1 starts where the viewport ends
    EXPECT_EQ(rows.visibleRows(20, 6), (RowRange { 1, 1 }));  // only the gap between rows 0 and 1
    EXPECT_EQ(rows.visibleRows(100, 200), (RowRange { 3, 5 }));
}

TEST(CueCardStack, TheMaterialListTakesWhatTheOtherBlocksLeave)
{
    const CardBlockHeights heights { .header = 16, .title = 30, .footer = 16, .progress = 4 };
    const CardStack roomy = stackCard(heights, 226);
    EXPECT_EQ(roomy, (CardStack { .headerTop = 0, .titleTop = 24, .dividerTop = 62, .materialsTop = 71,
                         .materialsHeight = 119, .footerTop = 198, .progressTop = 222 }));
    EXPECT_DOUBLE_EQ(roomy.progressTop + heights.progress, 226); // the progress row sits on the bottom

    // Too low for every block: no list, and the footer and progress run past the bottom.
    const CardStack cramped = stackCard(heights, 80);
    EXPECT_DOUBLE_EQ(cramped.materialsHeight, 0);
    EXPECT_DOUBLE_EQ(cramped.footerTop, 79);
    EXPECT_DOUBLE_EQ(cramped.progressTop, 103);
}

TEST(CueOverviewStack, TheListRunsFromUnderTheHintToTheBottom)
{
    EXPECT_EQ(stackOverview(16, 14, 226),
        (OverviewStack { .titleTop = 0, .hintTop = 18, .listTop = 40, .listHeight = 186 }));
    EXPECT_DOUBLE_EQ(stackOverview(16, 14, 30).listHeight, 0);
}

TEST(CueProgress, CapsulesAreNarrowBesideTheWideCurrentOne)
{
    Progress progress;
    progress.capsules = { CapsuleTone::before, CapsuleTone::current, CapsuleTone::after, CapsuleTone::after };
    EXPECT_EQ(capsuleSpans(progress),
        (std::vector<CapsuleSpan> { { 0, 6, CapsuleTone::before }, { 10, 16, CapsuleTone::current },
            { 30, 6, CapsuleTone::after }, { 40, 6, CapsuleTone::after } }));
    EXPECT_TRUE(capsuleSpans(Progress {}).empty());
}

TEST(EaseOut, FollowsTheCurveAndHoldsItsEnds)
{
    // Points of the curve worked out from its parametric form: at parameter 1/4 and 1/2 the
    // curve is at (0.0971875, 0.15625) and (0.3425, 0.5).
    EXPECT_NEAR(easeOutProgress(0.0971875), 0.15625, 1e-7);
    EXPECT_NEAR(easeOutProgress(0.3425), 0.5, 1e-7);
    EXPECT_EQ(easeOutProgress(0), 0);
    EXPECT_EQ(easeOutProgress(1), 1);
    EXPECT_EQ(easeOutProgress(-2), 0);
    EXPECT_EQ(easeOutProgress(3), 1);
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
        const double p = easeOutProgress(i / 100.0);
        EXPECT_GE(p, previous) << i;
        EXPECT_GE(p, i / 100.0) << i; // ahead of linear all the way: it eases out
        previous = p;
    }
}

TEST(EasedScroll, GlidesOnTheLoopsClockAndRetargetsFromWhereItIs)
{
    const MonotonicTime t0 {};
    EasedScroll scroll(toDuration(0.18));
    scroll.glideTo(100, t0);
    EXPECT_DOUBLE_EQ(scroll.offsetAt(t0), 0);
    EXPECT_NEAR(scroll.offsetAt(t0 + toDuration(0.18 * 0.3425)), 50, 1e-4);
    EXPECT_TRUE(scroll.isMoving(t0 + 179ms));
    EXPECT_DOUBLE_EQ(scroll.offsetAt(t0 + 180ms), 100);
    EXPECT_FALSE(scroll.isMoving(t0 + 180ms));
    EXPECT_DOUBLE_EQ(scroll.offsetAt(t0 + 5s), 100);

    // A new target mid-glide starts from the offset reached, so nothing jumps.
    scroll.jumpTo(0);
    scroll.glideTo(100, t0);
    const double reached = scroll.offsetAt(t0 + 90ms);
    scroll.glideTo(20, t0 + 90ms);
    EXPECT_DOUBLE_EQ(scroll.offsetAt(t0 + 90ms), reached);
    EXPECT_DOUBLE_EQ(scroll.offsetAt(t0 + 270ms), 20);
    scroll.jumpTo(7);
    EXPECT_FALSE(scroll.isMoving(t0 + 91ms));
    EXPECT_DOUBLE_EQ(scroll.offsetAt(t0 + 91ms), 7);
}

TEST(CueBullet, SitsOnTheFirstLineWhateverItsAscent)
{
    // In the design's font (ascent 0.95 em) the padding alone places it: 0.34 × 20 + 8 / 2.
    EXPECT_DOUBLE_EQ(bulletCentreY(20, 20, 19, 8), 10.8);
    // A first line that stands 4 points lower takes the bullet with it; an optional row's
    // smaller text is measured against its own size.
    EXPECT_DOUBLE_EQ(bulletCentreY(20, 20, 23, 8), 14.8);
    EXPECT_DOUBLE_EQ(bulletCentreY(20, 18, 17.1, 7), 10.3);
}
