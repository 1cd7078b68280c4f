// The spring the settings preview moves with: it obeys the damped-spring equation, overshoots
// as much as its damping allows, comes to rest exactly on the target, and a new target
// mid-flight keeps its position and speed.

#include "core/SpringValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tavilo;

namespace {

MonotonicTime at(double seconds)
{
    return MonotonicTime {} + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

struct SpringCase {
    double response;
    double damping;
};

class SpringValueTest : public testing::TestWithParam<SpringCase> { };

} // namespace

TEST_P(SpringValueTest, FollowsTheSpringEquationAndRestsOnTheTarget)
{
    const auto [response, damping] = GetParam();
    SpringValue spring(response, damping);
    spring.jumpTo(0);
    spring.springTo(100, at(1));
    EXPECT_DOUBLE_EQ(spring.valueAt(at(1)), 0);
    EXPECT_TRUE(spring.isMoving(at(1)));

    // x'' = -ω²(x - target) - 2ζω x', checked by finite differences along the way.
    const double omega = 2 * std::numbers::pi / response;
    const double h = 1e-4;
    for (double t : { 1.02, 1.1, 1.2, 1.35 }) {
        const double x = spring.valueAt(at(t)) - 100;
        const double v = (spring.valueAt(at(t + h)) - spring.valueAt(at(t - h))) / (2 * h);
        const double a = (spring.valueAt(at(t + h)) - 2 * (x + 100) + spring.valueAt(at(t - h))) / (h * h);
        EXPECT_NEAR(a, -omega * omega * x - 2 * std::min(damping, 1.0) * omega * v, 0.02 * omega * omega * 100) << t;
        EXPECT_NEAR(spring.velocityAt(at(t)), v, 0.01 * std::abs(v) + 0.01) << t;
    }

    // Overshoot of a step from rest: e^(-πζ/√(1-ζ²)) of the distance, none when critically damped.
    double highest = 0;
    double t = 1;
    for (; spring.isMoving(at(t)); t += 0.001)
        highest = std::max(highest, spring.valueAt(at(t)));
    const double overshoot = damping < 1 ? 100 * std::exp(-std::numbers::pi * damping / std::sqrt(1 - damping * damping)) : 0;
    EXPECT_NEAR(highest, 100 + overshoot, 0.05 + overshoot * 0.02);
    EXPECT_LT(t - 1, 3 * response) << "comes to rest within a few periods";
    EXPECT_EQ(spring.valueAt(at(t)), 100);
    EXPECT_EQ(spring.velocityAt(at(t)), 0);
}

INSTANTIATE_TEST_SUITE_P(Styles, SpringValueTest,
    testing::Values(SpringCase { 0.38, 0.82 }, SpringCase { 0.24, 0.9 }, SpringCase { 0.3, 1.0 }));

TEST(SpringValue, ANewTargetMidFlightKeepsPositionAndSpeed)
{
    SpringValue spring(0.38, 0.82);
    spring.jumpTo(20);
    spring.springTo(40, at(0));
    const double value = spring.valueAt(at(0.1));
    const double velocity = spring.velocityAt(at(0.1));
    ASSERT_GT(velocity, 0);
    spring.springTo(10, at(0.1));
    EXPECT_NEAR(spring.valueAt(at(0.1)), value, 1e-9);
    EXPECT_NEAR(spring.velocityAt(at(0.1)), velocity, 1e-9);
    EXPECT_EQ(spring.target(), 10);
    EXPECT_EQ(spring.valueAt(at(5)), 10);

    // The same target again, or a jump, leaves nothing moving.
    spring.springTo(10, at(5));
    EXPECT_FALSE(spring.isMoving(at(5)));
    spring.springTo(30, at(6));
    spring.jumpTo(12);
    EXPECT_FALSE(spring.isMoving(at(6)));
    EXPECT_EQ(spring.valueAt(at(6)), 12);
}
