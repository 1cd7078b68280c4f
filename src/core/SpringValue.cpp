/*
 * Evaluates a damped spring in closed form from the start time, start displacement and start
 * velocity, so any moment can be sampled without stepping. springTo rebases the spring on the
 * value and velocity it has at that moment and works out when it comes to rest; valueAt,
 * velocityAt and isMoving compare elapsed time against that rest time.
 */
#include "SpringValue.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavilo {

// Response is floored at 1 ms and damping at 0.05 so omega stays finite and the motion always
// decays; a 0.5 s response gives omega ≈ 12.57 rad/s.
SpringValue::SpringValue(double responseSeconds, double dampingFraction)
    : m_omega(2 * std::numbers::pi / std::max(responseSeconds, 1e-3))
    , m_damping(std::max(dampingFraction, 0.05))
{
}

SpringValue::State SpringValue::stateAfter(double t) const
{
    const double x0 = m_startDisplacement;
    const double v0 = m_startVelocity;
    // Damping of exactly 1 takes the critical branch, so wd below is never zero.
    if (m_damping < 1) {
        // Underdamped: a decaying oscillation.
        const double decay = m_damping * m_omega;
        const double wd = m_omega * std::sqrt(1 - m_damping * m_damping);
        const double a = x0;
        // b is chosen so that the velocity at t = 0 equals v0.
        const double b = (v0 + decay * x0) / wd;
        const double e = std::exp(-decay * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        // The second component is the time derivative of the first.
        return { e * (a * c + b * s), e * ((b * wd - decay * a) * c - (a * wd + decay * b) * s) };
    }
    // Critically damped (overdamping is treated as critical: no overshoot either way).
    const double a = x0;
    // b makes the velocity at t = 0 equal v0, since the derivative at zero is b - omega·a.
    const double b = v0 + m_omega * x0;
    const double e = std::exp(-m_omega * t);
    return { e * (a + b * t), e * (b - m_omega * (a + b * t)) };
}

double SpringValue::valueAt(MonotonicTime now) const
{
    const double t = toSeconds(now - m_start);
    // After the rest time the value snaps exactly to the target instead of keeping a tiny residue.
    if (t >= m_restAfter)
        return m_target;
    // A time before the start is treated as the start.
    return m_target + stateAfter(std::max(t, 0.0)).displacement;
}

double SpringValue::velocityAt(MonotonicTime now) const
{
    const double t = toSeconds(now - m_start);
    if (t >= m_restAfter)
        return 0;
    return stateAfter(std::max(t, 0.0)).velocity;
}

bool SpringValue::isMoving(MonotonicTime now) const
{
    return toSeconds(now - m_start) < m_restAfter;
}

void SpringValue::springTo(double target, MonotonicTime now)
{
    // An exact comparison: a target differing only by rounding still restarts the spring.
    if (target == m_target)
        return;
    // Both are sampled before the start is rebased, because they depend on the old start and
    // target.
    const double value = valueAt(now);
    const double velocity = velocityAt(now);
    m_target = target;
    m_start = now;
    m_startDisplacement = value - target;
    m_startVelocity = velocity;
    // Rest once the envelope of the motion is below what anyone could see.
    const double decay = std::min(m_damping, 1.0) * m_omega;
    const double frequency = m_damping < 1 ? m_omega * std::sqrt(1 - m_damping * m_damping) : m_omega;
    // An upper bound on the size of the motion, used to find when the decaying envelope falls
    // below the rest distance.
    const double amplitude = std::abs(m_startDisplacement)
        + std::abs(m_startVelocity + decay * m_startDisplacement) / frequency;
    m_restAfter = 0;
    if (amplitude > kRestDistance) {
        // Solves amplitude·e^(-decay·t) = kRestDistance; with amplitude 100 and critical damping
        // at omega 12.57, t ≈ ln(10000) / 12.57 ≈ 0.73 s before the check below.
        m_restAfter = std::log(amplitude / kRestDistance) / decay;
        // A critically damped envelope carries a factor of t; step until it has settled too.
        while (m_damping >= 1 && std::abs(stateAfter(m_restAfter).displacement) > kRestDistance)
            m_restAfter += 0.05;
    }
}

// m_start is left as it was; a zero rest time makes every later time report the target and no
// motion.
void SpringValue::jumpTo(double target)
{
    m_target = target;
    m_startDisplacement = 0;
    m_startVelocity = 0;
    m_restAfter = 0;
}

} // namespace tavilo
