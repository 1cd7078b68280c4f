/*
 * Timing checks, on a manually advanced loop, for a press-and-hold repeater and for the banner
 * that briefly shows the title of a chosen script.
 */
#include "desktop/RepeatWhileHeld.h"
#include "desktop/ScriptBanner.h"

#include "core/ModelWorld.h"

#include <gtest/gtest.h>

using namespace tavilo;
using namespace std::chrono_literals;

// Steps come at 0.280 s and then every 0.085 s, so the ninth falls at 0.280 + 8 × 0.085 = 0.960;
// release adds one step and stops the timer.
TEST(RepeatWhileHeld, HoldingForOneSecondRepeatsNineTimesPlusOneOnRelease)
{
    ManualLoop loop;
    std::vector<double> times;
    const auto start = loop.now();
    RepeatWhileHeld button(loop, [&] { times.push_back(toSeconds(loop.now() - start)); });
    button.press();
    loop.advance(1s);
    ASSERT_EQ(times.size(), 9u);
    EXPECT_DOUBLE_EQ(times[0], 0.280);
    EXPECT_DOUBLE_EQ(times[1], 0.365);
    EXPECT_DOUBLE_EQ(times[8], 0.960);
    button.release();
    EXPECT_EQ(times.size(), 10u);
    loop.advance(1s);
    EXPECT_EQ(times.size(), 10u);
}

// The 300 ms hold passed 280 ms, so it stepped once from the timer; cancel then adds no release
// step.
TEST(RepeatWhileHeld, AShortClickStepsOnceAndACancelledHoldNotAtAll)
{
    ManualLoop loop;
    int steps = 0;
    RepeatWhileHeld button(loop, [&] { ++steps; });
    button.press();
    loop.advance(200ms);
    button.release();
    EXPECT_EQ(steps, 1);
    button.press();
    loop.advance(300ms);
    button.cancel();
    loop.advance(1s);
    EXPECT_EQ(steps, 2);
    button.release(); // not pressed: nothing
    EXPECT_EQ(steps, 2);
}

// The banner hides 1.5 s after the latest selection: the second choice at 1 s keeps it shown until
// 2.5 s.
TEST(ScriptBanner, ShowsTheTitleAndANewerChoiceRestartsItsTime)
{
    ModelWorld w;
    ScriptBanner banner(w.loop, w.model);
    const Uuid first = w.library.add("First", "one");
    const Uuid second = w.library.add("Second", "two");
    EXPECT_FALSE(banner.visible()());
    w.model.selectScript(first);
    EXPECT_TRUE(banner.visible()());
    EXPECT_EQ(banner.title(), "First");
    w.loop.advance(1s);
    w.model.selectScript(second);
    EXPECT_EQ(banner.title(), "Second");
    w.loop.advance(1499ms);
    EXPECT_TRUE(banner.visible()());
    w.loop.advance(1ms);
    EXPECT_FALSE(banner.visible()());
}
