#include "RepeatWhileHeld.h"

namespace tavilo {

RepeatWhileHeld::RepeatWhileHeld(MainLoop& loop, std::function<void()> action)
    : m_loop(loop)
    , m_action(std::move(action))
{
}

void RepeatWhileHeld::press()
{
    m_pressed = true;
    m_repeatTask = m_loop.schedule(kFirstDelay, [this] { repeat(); });
}

void RepeatWhileHeld::repeat()
{
    // Scheduled before the action runs, so an action that releases the button cancels it.
    m_repeatTask = m_loop.schedule(kInterval, [this] { repeat(); });
    m_action();
}

void RepeatWhileHeld::release()
{
    const bool wasPressed = m_pressed;
    cancel();
    if (wasPressed)
        m_action();
}

void RepeatWhileHeld::cancel()
{
    m_pressed = false;
    m_repeatTask.cancel();
}

} // namespace tavilo
