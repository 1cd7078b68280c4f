#pragma once

#include "base/MainLoop.h"

namespace tavilo {

// A value that follows its target like a damped spring: `response` is the period of the
// undamped oscillation in seconds, `dampingFraction` how much of the overshoot is taken out
// (1 and above: none). It is a function of the main loop's clock, so a late frame draws where
// the spring is by then; a new target mid-flight keeps the position and the speed it has.
class SpringValue {
public:
    // Below this distance from the target, and slower than this per second, the value rests.
    static constexpr double kRestDistance = 0.01;

    SpringValue(double responseSeconds, double dampingFraction);

    double valueAt(MonotonicTime now) const;
    double velocityAt(MonotonicTime now) const;
    double target() const { return m_target; }
    bool isMoving(MonotonicTime now) const;

    // Springs from where the value is at `now` towards `target`; the same target changes nothing.
    void springTo(double target, MonotonicTime now);
    // Puts the value at `target` at once, at rest.
    void jumpTo(double target);

private:
    // Displacement from the target and its rate of change, `seconds` after the start.
    struct State {
        double displacement;
        double velocity;
    };
    State stateAfter(double seconds) const;

    double m_omega;   // undamped angular frequency
    double m_damping; // damping fraction
    double m_target = 0;
    double m_startDisplacement = 0;
    double m_startVelocity = 0;
    MonotonicTime m_start {};
    double m_restAfter = 0; // seconds after m_start when the value is at rest
};

} // namespace tavilo
