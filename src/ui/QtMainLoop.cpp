#include "QtMainLoop.h"

#include <QMetaObject>
#include <QTimerEvent>

#include <algorithm>
#include <unordered_map>

namespace tavilo {

// Holds the scheduled tasks by the id of their Qt timer. A timer is the object's own, not a
// QTimer: the prompter schedules one every frame, and this spares each an object, a
// connection and a deferred deletion.
class QtMainLoop::Timers final : public QObject {
public:
    void add(int id, std::shared_ptr<TimerState> state) { m_waiting.emplace(id, std::move(state)); }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        killTimer(event->timerId());
        const auto it = m_waiting.find(event->timerId());
        if (it == m_waiting.end())
            return;
        // Out of the table before it runs: the task may schedule again and be given this id.
        const std::shared_ptr<TimerState> state = std::move(it->second);
        m_waiting.erase(it);
        runTimerState(state);
    }

private:
    std::unordered_map<int, std::shared_ptr<TimerState>> m_waiting;
};

QtMainLoop::QtMainLoop()
    : m_timers(new Timers)
{
}

QtMainLoop::~QtMainLoop()
{
    delete m_timers;
}

void QtMainLoop::post(Task task)
{
    QMetaObject::invokeMethod(m_timers, std::move(task), Qt::QueuedConnection);
}

TimerHandle QtMainLoop::schedule(Duration delay, Task task)
{
    auto state = std::make_shared<TimerState>();
    state->task = std::move(task);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay + std::chrono::microseconds(999));
    const int id = m_timers->startTimer(std::chrono::milliseconds(std::max<std::chrono::milliseconds::rep>(0, ms.count())),
        Qt::PreciseTimer);
    if (id != 0)
        m_timers->add(id, state);
    else
        post([state] { runTimerState(state); }); // early rather than never
    return TimerHandle(state);
}

} // namespace tavilo
