/*
 * Turns the lead's place in the text into a vertical scroll offset and glides toward it. Each step
 * derives a target with leadScrollTarget and keeps it from rising unless a relocation is allowed.
 * It then moves a far-off offset close to the target with farJumpStart and eases the rest with
 * approachStep, snapping once within kSettleDistance.
 */
#include "FollowScroll.h"

#include <algorithm>
#include <cmath>

namespace tavilo {

double alongLine(double x, double usedWidth)
{
    return std::clamp(x / std::max(usedWidth, 1.0), 0.0, 1.0);
}

double readingAnchor(double viewHeight, double lineHeight, double anchorFraction)
{
    const double margin = std::max(viewHeight - 2 * lineHeight, 0.0);
    return std::min(margin, viewHeight * anchorFraction);
}

double leadScrollTarget(const LeadLine& lead, double viewHeight, double anchorFraction)
{
    const double anchor = readingAnchor(viewHeight, lead.height, anchorFraction);
    return std::max(lead.top + lead.along * lead.height - anchor, 0.0);
}

double farJumpStart(double scrollY, double targetY, double viewHeight, double lineHeight)
{
    // The negated comparison treats a NaN distance as near and leaves the offset unchanged; with a
    // view of 800 the distance must exceed 600.
    if (!(std::abs(targetY - scrollY) > FollowScroll::kFarJumpFraction * viewHeight))
        return scrollY;
    const double lead = std::min(0.25 * viewHeight, lineHeight);
    return targetY < scrollY ? targetY + lead : targetY - lead;
}

double approachStep(double scrollY, double targetY, double dt)
{
    if (!(dt > 0))
        return scrollY;
    const double step = std::min(dt, FollowScroll::kLongestStep);
    // With the longest step of 0.05 s, 1 − e^−1 ≈ 0.63 of the remaining distance is covered; a 2 s
    // gap is clamped to that same share.
    return scrollY + (1 - std::exp(-FollowScroll::kApproachRate * step)) * (targetY - scrollY);
}

void FollowScroll::reset()
{
    m_scrollY = 0;
    m_targetY = 0;
    m_relocating = false;
}

void FollowScroll::step(const LeadLine& lead, double viewHeight, double anchorFraction, double now)
{
    double target = leadScrollTarget(lead, viewHeight, anchorFraction);
    // The view never scrolls back on its own.
    if (!m_relocating)
        target = std::max(target, m_targetY);
    m_targetY = target;

    // The first dt is measured from the time given to the constructor; reset does not touch
    // m_lastTick.
    const double dt = now - m_lastTick;
    m_lastTick = now;
    m_scrollY = farJumpStart(m_scrollY, m_targetY, viewHeight, lead.height);
    m_scrollY = approachStep(m_scrollY, m_targetY, dt);
    // Relocation ends only here, so an upward target stays allowed until the offset has settled on
    // it.
    if (std::abs(m_targetY - m_scrollY) < kSettleDistance) {
        m_scrollY = m_targetY;
        m_relocating = false;
    }
}

} // namespace tavilo
