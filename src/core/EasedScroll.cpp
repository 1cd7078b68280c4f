#include "EasedScroll.h"

#include <algorithm>
#include <cmath>

namespace tavilo {

namespace {

// One coordinate of the cubic Bézier from 0 to 1 with control values c1 and c2, at parameter s.
double bezier(double s, double c1, double c2)
{
    const double r = 1 - s;
    return 3 * r * r * s * c1 + 3 * r * s * s * c2 + s * s * s;
}

double bezierSlope(double s, double c1, double c2)
{
    const double r = 1 - s;
    return 3 * r * r * c1 + 6 * r * s * (c2 - c1) + 3 * s * s * (1 - c2);
}

} // namespace

double easeOutProgress(double t)
{
    constexpr double x1 = 0, x2 = 0.58, y1 = 0, y2 = 1;
    if (!(t > 0))
        return 0;
    if (t >= 1)
        return 1;
    // Find the curve parameter whose x is t: Newton's method from t, which converges in a few
    // steps on this curve, with bisection to fall back on where the slope is flat.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(s, x1, x2) - t;
        if (std::abs(error) < 1e-9)
            return bezier(s, y1, y2);
        const double slope = bezierSlope(s, x1, x2);
        if (std::abs(slope) < 1e-6)
            break;
        s -= error / slope;
    }
    double low = 0, high = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(s, x1, x2);
        if (std::abs(x - t) < 1e-9)
            break;
        (x < t ? low : high) = s;
        s = (low + high) / 2;
    }
    return bezier(s, y1, y2);
}

double EasedScroll::offsetAt(MonotonicTime now) const
{
    if (!m_moving || m_duration <= Duration::zero())
        return m_to;
    const double t = toSeconds(now - m_start) / toSeconds(m_duration);
    return m_from + (m_to - m_from) * easeOutProgress(t);
}

void EasedScroll::glideTo(double target, MonotonicTime now)
{
    if (target == m_to)
        return;
    m_from = offsetAt(now);
    m_to = target;
    m_start = now;
    m_moving = true;
}

void EasedScroll::jumpTo(double target)
{
    m_from = m_to = target;
    m_moving = false;
}

void GlideFrames::start()
{
    if (m_next.isPending())
        return;
    m_next = m_loop.schedule(kFramePeriod, [this] {
        m_frame();
        if (m_scroll.isMoving(m_loop.now()))
            start();
    });
}

} // namespace tavilo
