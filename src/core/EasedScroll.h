#pragma once

#include "base/MainLoop.h"

#include <functional>

namespace tavilo {

// The ease-out timing curve: progress over normalised time t in [0, 1] along the cubic Bézier
// from (0, 0) to (1, 1) with control points (0, 0) and (0.58, 1). Fast at first, settling
// gently. t outside [0, 1] is held at the ends.
double easeOutProgress(double t);

// A scroll offset that glides to each new target over a fixed duration on the ease-out curve.
// It is a function of the main loop's clock, so a late frame draws where the glide should be
// by then instead of lagging behind.
class EasedScroll {
public:
    explicit EasedScroll(Duration duration)
        : m_duration(duration)
    {
    }

    double offsetAt(MonotonicTime now) const;
    double target() const { return m_to; }
    bool isMoving(MonotonicTime now) const { return m_moving && now < m_start + m_duration; }

    // Glides from wherever the offset is at `now` (also in the middle of a glide) to target.
    // A target equal to the current one changes nothing.
    void glideTo(double target, MonotonicTime now);
    // Puts the offset at target at once.
    void jumpTo(double target);

private:
    Duration m_duration;
    double m_from = 0;
    double m_to = 0;
    MonotonicTime m_start {};
    bool m_moving = false;
};

// Runs `frame` every 16 ms while a glide moves, so a view redraws it and then rests. start()
// after each glideTo(); a start while frames are already coming adds nothing.
class GlideFrames {
public:
    static constexpr Duration kFramePeriod = std::chrono::milliseconds(16);

    GlideFrames(MainLoop& loop, const EasedScroll& scroll, std::function<void()> frame)
        : m_loop(loop)
        , m_scroll(scroll)
        , m_frame(std::move(frame))
    {
    }

    void start();

private:
    MainLoop& m_loop;
    const EasedScroll& m_scroll;
    std::function<void()> m_frame;
    TimerHandle m_next;
};

} // namespace tavilo
