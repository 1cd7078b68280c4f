/*
 * Tests cue-mode navigation on the model of a ModelWorld, whose loop drives time. Cue points are
 * "#" headings, and lines starting with ">" are the materials shown on a point's card. Navigation
 * calls change nothing outside cue mode. The stored active index can exceed the point count after
 * an edit, while clampedSectionIndex gives the usable point. Moving to a different point restarts
 * its section timer and resets the material index, and a call that leaves the point unchanged
 * keeps both.
 */
#include "ModelWorld.h"

#include <gtest/gtest.h>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {
// A has three materials, one of them written ">?"; B has plain spoken text, which is not a
// material.
const char* const kFivePoints = "# A [1:00]\n> a1\n>? a2\n> a3\n# B\nspoken\n# C\n# D\n# E";

// Starts every test in cue mode on the five-point script, at point 0.
struct CueWorld : ModelWorld {
    CueWorld()
    {
        model.script = kFivePoints;
        model.enterCue();
    }
};
} // namespace

TEST(CueNavigation, EnterStopsTheRunAndStampsTheTimes)
{
    ModelWorld w;
    // A point left over from a longer outline: entering clamps it to the last point.
    w.model.script = "# 1\n# 2\n# 3\n# 4\n# 5\n# 6\n# 7";
    w.model.enterCue();
    w.model.jumpToCuePoint(6);
    w.model.exitCue();
    w.model.script = kFivePoints;
    w.model.start(); // counting down
    // Entering with only five points clamps 6 to 4 and stops the countdown started just before.
    w.model.enterCue();
    EXPECT_FALSE(w.model.isCountingDown());
    EXPECT_FALSE(w.model.isRunning());
    // Five seconds later nothing runs, so entering cue mode does not start the run.
    w.loop.advance(5s);
    EXPECT_FALSE(w.model.isRunning());
    EXPECT_EQ(w.model.activeSectionIndex(), 4);
    // Entry stamps both cue times with the same moment; exitCue clears both.
    EXPECT_EQ(w.model.cueStartedAt(), w.model.cueSectionStartedAt());
    EXPECT_FALSE(w.model.scrollSessionActive());
    w.model.exitCue();
    EXPECT_EQ(w.model.readingMode(), ReadingMode::normal);
    EXPECT_FALSE(w.model.cueStartedAt());
    EXPECT_FALSE(w.model.cueSectionStartedAt());
}

TEST(CueNavigation, NextOnTheLastPointKeepsItsTimerAndMaterial)
{
    ModelWorld w;
    w.model.script = "# A\n> a1\n# B\n> b1\n> b2\n> b3";
    w.model.enterCue();
    w.model.jumpToCuePoint(1);
    // Scrolls two materials, to b3.
    w.model.scrollCue(2);
    ASSERT_EQ(w.model.cueMaterialIndex(), 2);
    const auto started = w.model.cueSectionStartedAt();
    w.loop.advance(2s);
    // Next on the last point does nothing, so the timer start and the material index both stay.
    w.model.nextCuePoint();
    EXPECT_EQ(w.model.activeSectionIndex(), 1);
    EXPECT_EQ(w.model.cueSectionStartedAt(), started);
    EXPECT_EQ(w.model.cueMaterialIndex(), 2);
    // Moving to another point restarts its timer and returns the material index to 0.
    w.model.previousCuePoint();
    EXPECT_EQ(w.model.activeSectionIndex(), 0);
    EXPECT_NE(w.model.cueSectionStartedAt(), started);
    EXPECT_EQ(w.model.cueMaterialIndex(), 0);
}

TEST(CueNavigation, JumpToPointClosesTheOverviewAndRestartsTheTimer)
{
    CueWorld w;
    w.model.toggleCueOverview();
    ASSERT_TRUE(w.model.cueShowingOverview());
    // No point has index 8, so the jump is ignored and the overview stays open at point 0.
    w.model.jumpToCuePoint(8);
    EXPECT_TRUE(w.model.cueShowingOverview());
    EXPECT_EQ(w.model.activeSectionIndex(), 0);
    w.loop.advance(3s);
    w.model.jumpToCuePoint(2);
    EXPECT_FALSE(w.model.cueShowingOverview());
    EXPECT_EQ(w.model.activeSectionIndex(), 2);
    EXPECT_EQ(w.model.cueSectionStartedAt(), w.loop.currentDate());
    // Jumping to the current point changes nothing, so its timer keeps running.
    w.loop.advance(3s);
    w.model.jumpToCuePoint(2);
    // The timer still counts from the jump 3 s earlier.
    EXPECT_EQ(w.loop.currentDate().secondsSince(*w.model.cueSectionStartedAt()), 3);
}

TEST(CueNavigation, ScrollCueMovesMaterialsOnTheCardAndPointsInTheOverview)
{
    CueWorld w;
    std::vector<int64_t> seen;
    for (int i = 0; i < 3; ++i) {
        w.model.scrollCue(+1);
        seen.push_back(w.model.cueMaterialIndex());
    }
    // A has three materials, so the index stops at 2.
    EXPECT_EQ(seen, (std::vector<int64_t> { 1, 2, 2 }));
    w.model.nextCuePoint(); // B has no materials
    w.model.scrollCue(+1);
    EXPECT_EQ(w.model.cueMaterialIndex(), 0);
    w.model.toggleCueOverview();
    // In the overview scrollCue moves between points, from B up to A, and the overview stays open;
    // another -1 stays at 0.
    w.model.scrollCue(-1);
    EXPECT_EQ(w.model.activeSectionIndex(), 0);
    EXPECT_TRUE(w.model.cueShowingOverview());
    w.model.scrollCue(-1);
    EXPECT_EQ(w.model.activeSectionIndex(), 0);
}

TEST(CueNavigation, EditedScriptWithFewerPointsIsReadClamped)
{
    CueWorld w;
    w.model.jumpToCuePoint(4);
    // The edit leaves the stored index at 4, which clampedSectionIndex reads as 1.
    w.model.script = "# A\n# B";
    EXPECT_EQ(w.model.activeSectionIndex(), 4);
    EXPECT_EQ(w.model.clampedSectionIndex(), 1);
    // previous steps from the stored 4 to 3, not from the clamped 1.
    w.model.previousCuePoint();
    EXPECT_EQ(w.model.activeSectionIndex(), 3);
}

TEST(CueNavigation, ScriptWithoutHeadingsTogglesInAndOut)
{
    ModelWorld w;
    w.model.script = "plain text";
    // cue mode opens even without headings, and the navigation calls below keep the index at 0.
    w.model.toggleCue();
    EXPECT_EQ(w.model.readingMode(), ReadingMode::cue);
    w.model.nextCuePoint();
    w.model.scrollCue(1);
    w.model.jumpToCuePoint(0);
    EXPECT_EQ(w.model.activeSectionIndex(), 0);
    EXPECT_EQ(w.model.clampedSectionIndex(), 0);
    w.model.toggleCue();
    EXPECT_EQ(w.model.readingMode(), ReadingMode::normal);
}

TEST(CueNavigation, OperationsOutsideCueModeDoNothing)
{
    ModelWorld w;
    w.model.script = kFivePoints;
    // Cue mode was never entered, so none of these calls change anything.
    w.model.nextCuePoint();
    w.model.toggleCueOverview();
    w.model.jumpToCuePoint(2);
    w.model.scrollCue(1);
    EXPECT_EQ(w.model.activeSectionIndex(), 0);
    EXPECT_FALSE(w.model.cueShowingOverview());
    EXPECT_EQ(w.model.cueMaterialIndex(), 0);
}
