#pragma once

#include "base/MainLoop.h"

#include <functional>

namespace tavilo {

// A button that repeats its action while held: 280 ms after the press, then every 85 ms, and
// once more when it is released, as an ordinary click would.
class RepeatWhileHeld {
public:
    static constexpr Duration kFirstDelay = std::chrono::milliseconds(280);
    static constexpr Duration kInterval = std::chrono::milliseconds(85);

    RepeatWhileHeld(MainLoop& loop, std::function<void()> action);

    void press();
    // Released over the button: the repeats stop and the action runs once more.
    void release();
    // Released elsewhere, or the button went away: the repeats stop, nothing more runs.
    void cancel();

    bool isPressed() const { return m_pressed; }

private:
    void repeat();

    MainLoop& m_loop;
    std::function<void()> m_action;
    TimerHandle m_repeatTask;
    bool m_pressed = false;
};

} // namespace tavilo
