// When the cue card's header must be redrawn, and which face the cue view shows.

#include "ModelWorld.h"
#include "core/CueCardContent.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tavilo;
using namespace tavilo::cuecard;

namespace {

// A fixed "now"; each case's ages are subtracted from it to get start dates.
const Date kNow = Date::fromReferenceSeconds(800000000.0);

struct TickCase {
    const char* name;
    std::optional<double> sectionAge; // seconds since the start; negative: the start lies ahead
    std::optional<double> totalAge;
    // The expected wait, empty when neither clock runs.
    std::optional<double> wait;
};

class HeaderTick : public testing::TestWithParam<TickCase> { };

// Turns an age into a start date; with no age there is no running clock.
std::optional<Date> startedAgo(std::optional<double> age)
{
    if (!age)
        return std::nullopt;
    return kNow.addingSeconds(-*age);
}

} // namespace

TEST_P(HeaderTick, WaitsUntilTheNextShownSecondTurns)
{
    const auto& c = GetParam();
    // The wait lasts until the next whole second shown by whichever clock turns first.
    const auto wait = secondsUntilHeaderChanges({ startedAgo(c.sectionAge), startedAgo(c.totalAge) }, kNow);
    ASSERT_EQ(wait.has_value(), c.wait.has_value());
    if (wait) {
        EXPECT_NEAR(*wait, *c.wait, 1e-6);
    }
}

// Each expected wait is the time to that clock's next second plus 0.001. For example, 0.95 s into
// the section leaves 0.05, while the total at 3.1 s leaves 0.9, giving 0.051. A start 2 s ahead
// needs 2 + 1 s, giving 3.001.
INSTANTIATE_TEST_SUITE_P(Clocks, HeaderTick,
    testing::Values(TickCase { "JustStarted", 0.0, std::nullopt, 1.001 },
        TickCase { "QuarterIn", 0.25, std::nullopt, 0.751 },
        TickCase { "PastAMinute", 61.6, std::nullopt, 0.401 },
        TickCase { "TheTotalTurnsFirst", 0.2, 3.9, 0.101 },
        TickCase { "TheSectionTurnsFirst", 0.95, 3.1, 0.051 },
        TickCase { "StartAhead", -2.0, std::nullopt, 3.001 }, // 0:00 until a second past the start
        TickCase { "NoTimer", std::nullopt, std::nullopt, std::nullopt }),
    [](const testing::TestParamInfo<TickCase>& tick) { return std::string(tick.param.name); });

TEST(HeaderTick, TheTickLandsOnTheNextSecondOfTheModelsTimers)
{
    ModelWorld w;
    w.model.script = "# A [0:01]\n> one\n# B";
    w.model.showCueTotalTimer = false;
    // Before enterCue there are no header clocks, so there is nothing to wait for.
    EXPECT_FALSE(secondsUntilHeaderChanges(headerClocks(w.model), w.loop.currentDate())); // not in cue mode
    w.model.enterCue();
    w.loop.advanceSeconds(0.4);
    // With showCueTotalTimer off, headerClocks gives no total start.
    EXPECT_FALSE(headerClocks(w.model).totalStartedAt); // the total timer is not shown
    const auto wait = secondsUntilHeaderChanges(headerClocks(w.model), w.loop.currentDate());
    ASSERT_TRUE(wait);
    EXPECT_EQ(header(w.model, w.loop.currentDate())->sectionTimer, "0:00 / 0:01");
    // Advancing by exactly the wait takes the section clock from 0.4 s past its next second, so
    // the header turns to 0:01.
    w.loop.advanceSeconds(*wait);
    EXPECT_EQ(header(w.model, w.loop.currentDate())->sectionTimer, "0:01 / 0:01");
    w.model.showCueTotalTimer = true;
    EXPECT_TRUE(headerClocks(w.model).totalStartedAt);
}

TEST(CueFace, HintWithoutSectionsThenOverviewOrCard)
{
    ModelWorld w;
    w.model.script = "no headings";
    w.model.enterCue();
    EXPECT_EQ(face(w.model), Face::noOutlineHint);
    w.model.script = "# A\n# B";
    // Editing the script changes the face without re-entering cue mode.
    EXPECT_EQ(face(w.model), Face::card);
    w.model.toggleCueOverview();
    EXPECT_EQ(face(w.model), Face::overview);
    // Jumping to a point closes the overview.
    w.model.jumpToCuePoint(1);
    EXPECT_EQ(face(w.model), Face::card);
}
