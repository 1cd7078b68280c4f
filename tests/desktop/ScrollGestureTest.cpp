/*
 * Tests the scroll gesture recognizer and the bindings that route its callbacks to the model. The
 * recognizer turns raw scroll events into continuous vertical deltas, one vertical or horizontal
 * step per gesture, and an axis lock. The bindings route those callbacks to the model according to
 * the reading mode. Each event carries its deltas, a time, began and ended phase flags, and a
 * natural-scrolling flag.
 */
#include "desktop/ScrollGestureRecognizer.h"

#include "core/ModelWorld.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavilo;

namespace {

// Records every callback the recognizer makes, in order.
struct Recorder {
    ScrollGestureRecognizer recognizer;
    std::vector<double> continuous;
    std::vector<GestureDirection> horizontal;
    std::vector<int64_t> vertical;

    Recorder()
    {
        recognizer.onContinuousVertical = [this](double d) { continuous.push_back(d); };
        recognizer.onHorizontalStep = [this](GestureDirection d) { horizontal.push_back(d); };
        recognizer.onVerticalStep = [this](int64_t s) { vertical.push_back(s); };
    }

    // Wheel events carry no phase: only their spacing in time groups them.
    void wheel(double dx, double dy, double time, bool inverted = false)
    {
        recognizer.handle({ dx, dy, time, false, false, inverted });
    }
};

TEST(ScrollGesture, WheelEventsCloseTogetherAreOneGestureWithOneStep)
{
    Recorder r;
    // Ten events 0.1 s apart form one gesture: each reports −10 with its sign turned, yet the step
    // fires only once.
    for (int i = 0; i < 10; ++i)
        r.wheel(0, 10, 1.0 + i * 0.1);
    EXPECT_EQ(r.vertical, (std::vector<int64_t> { 1 })); // −1 × 40 < 0: +1
    EXPECT_EQ(r.continuous.size(), 10u);
    EXPECT_EQ(r.continuous.front(), -10);
    // A pause longer than 0.15 s starts a new gesture, which may step again.
    for (int i = 0; i < 4; ++i)
        r.wheel(0, 10, 2.2 + i * 0.1);
    // The second run starts at 2.2 s, 0.3 s after the last event at 1.9 s, so it counts as a new
    // gesture and steps again.
    EXPECT_EQ(r.vertical.size(), 2u);
}

TEST(ScrollGesture, NaturalScrollingTurnsTheSign)
{
    Recorder r;
    for (int i = 0; i < 4; ++i)
        r.wheel(0, 10, i * 0.01, true);
    EXPECT_EQ(r.continuous.front(), 10);
    EXPECT_EQ(r.vertical, (std::vector<int64_t> { -1 }));
}

// A first event with equal deltas leaves the axis open and reports nothing; the second tie locks
// the vertical axis, and only its −4 is reported.
TEST(ScrollGesture, ADiagonalTieLocksToVertical)
{
    Recorder r;
    r.wheel(4, 4, 0);
    EXPECT_EQ(r.recognizer.axis(), ScrollGestureRecognizer::Axis::undetermined);
    r.wheel(4, 4, 0.01);
    EXPECT_EQ(r.recognizer.axis(), ScrollGestureRecognizer::Axis::vertical);
    EXPECT_EQ(r.continuous, (std::vector<double> { -4 }));
}

// Once the gesture is locked horizontal, the small vertical deltas are ignored, and 59 further
// sideways events add no second step.
TEST(ScrollGesture, ALongSidewaysSwipeStepsOnceAndNeverScrolls)
{
    Recorder r;
    r.recognizer.handle({ -3, 0, 0, true, false, true });
    for (int i = 1; i < 60; ++i)
        r.recognizer.handle({ -30, 1, i * 0.016, false, false, true });
    r.recognizer.handle({ 0, 0, 1.0, false, true, true });
    EXPECT_EQ(r.horizontal, (std::vector<GestureDirection> { GestureDirection::left }));
    EXPECT_TRUE(r.continuous.empty());
    EXPECT_TRUE(r.vertical.empty());
    // The ended phase resets: the next stroke is a gesture of its own even without a pause.
    r.recognizer.handle({ 45, 0, 1.001, false, false, true });
    EXPECT_EQ(r.horizontal.size(), 2u);
    EXPECT_EQ(r.horizontal.back(), GestureDirection::right);
}

// In normal mode a continuous delta turns on manual scrolling, vertical steps do nothing, and a
// right swipe raises the speed to 85. Turning off gesture control stops swipes but not hand
// scrolling.
TEST(GestureMapping, NormalModeScrollsAndSwipesSpeedOnlyWithGestureControl)
{
    ModelWorld w;
    ScrollGestureRecognizer recognizer;
    bindGesturesToModel(recognizer, w.model);
    recognizer.onContinuousVertical(-12);
    EXPECT_TRUE(w.model.manualScrollEnabled());
    EXPECT_EQ(w.model.manualScrollDeltaPoints(), -12);
    recognizer.onVerticalStep(1); // nothing in normal mode
    recognizer.onHorizontalStep(GestureDirection::right);
    EXPECT_EQ(w.model.speedPointsPerSecond(), 85);

    w.model.gestureControlEnabled = false;
    recognizer.onHorizontalStep(GestureDirection::right);
    EXPECT_EQ(w.model.speedPointsPerSecond(), 85);
    recognizer.onContinuousVertical(7); // scrolling by hand stays
    EXPECT_EQ(w.model.manualScrollDeltaPoints(), 7);
}

// In cue mode a vertical step moves to the next material and continuous deltas leave hand
// scrolling untouched. A right swipe moves to the next section only while gesture control is on.
TEST(GestureMapping, CueModeStepsThroughPointsAndMaterial)
{
    ModelWorld w;
    w.model.script = "# A\n> a1\n> a2\n# B\n> b1";
    w.model.enterCue();
    ScrollGestureRecognizer recognizer;
    bindGesturesToModel(recognizer, w.model);
    recognizer.onVerticalStep(1);
    EXPECT_EQ(w.model.cueMaterialIndex(), 1);
    const Uuid manualToken = w.model.manualScrollToken();
    recognizer.onContinuousVertical(30); // no hand scrolling of cards
    EXPECT_EQ(w.model.manualScrollToken(), manualToken);
    recognizer.onHorizontalStep(GestureDirection::right);
    EXPECT_EQ(w.model.activeSectionIndex(), 1);
    w.model.gestureControlEnabled = false;
    recognizer.onHorizontalStep(GestureDirection::left);
    EXPECT_EQ(w.model.activeSectionIndex(), 1);
}

} // namespace
