#pragma once

namespace tavilo {

// Where the scroll lead sits in the laid-out text: the line holding it (its top and height,
// line spacing included) and how far along the used width of that line it is, from 0 to 1.
struct LeadLine {
    double top = 0;
    double height = 0;
    double along = 0;
};

// How far along a line of `usedWidth` points a character at `x` is, clamped to [0, 1].
double alongLine(double x, double usedWidth);

// How far below the top edge the line being read is placed: `anchorFraction` of the height,
// but never so low that the line and the one after it would not fit.
double readingAnchor(double viewHeight, double lineHeight, double anchorFraction);

// The scroll offset that puts the lead at the anchor. It moves smoothly through a line as the
// reading moves along it, rather than in line steps, and never above the top of the text.
double leadScrollTarget(const LeadLine& lead, double viewHeight, double anchorFraction);

// After a jump of more than three quarters of the height, the scroll offset to start gliding
// from: one line (or a quarter height, if less) short of the target, on the side it came
// from. Otherwise the offset as it is.
double farJumpStart(double scrollY, double targetY, double viewHeight, double lineHeight);

// One step of the exponential approach after `dt` seconds: rate 20 per second, and a step
// never longer than 0.05 s, so late or irregular updates do not overshoot. No movement for a
// negative step.
double approachStep(double scrollY, double targetY, double dt);

// The vertical scroll of the following view: a target derived from the lead position and an
// offset that glides to it by the time that passed. The target only moves down, except right
// after a reset (back to the top) or while a relocation is allowed (after a reread or a new
// layout), which lasts until the scroll has settled.
class FollowScroll {
public:
    static constexpr double kApproachRate = 20;
    static constexpr double kLongestStep = 0.05;
    static constexpr double kFarJumpFraction = 0.75;
    static constexpr double kSettleDistance = 0.5;

    // `now` in seconds of the monotonic clock: the first step measures its time from it.
    explicit FollowScroll(double now)
        : m_lastTick(now)
    {
    }

    // A new script: back to the top, and no relocation pending.
    void reset();
    // The next target may lie above the current one.
    void allowRelocation() { m_relocating = true; }

    // Aims at the lead position and glides for the time since the previous step.
    void step(const LeadLine& lead, double viewHeight, double anchorFraction, double now);

    double scrollY() const { return m_scrollY; }
    double targetY() const { return m_targetY; }
    bool relocating() const { return m_relocating; }
    bool settled() const { return m_scrollY == m_targetY; }

private:
    double m_scrollY = 0;
    double m_targetY = 0;
    double m_lastTick;
    bool m_relocating = false;
};

} // namespace tavilo
