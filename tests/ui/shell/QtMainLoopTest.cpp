// The main loop on Qt's event loop: timers fire once, in the order of their delays, not
// before them, never once cancelled, and a task may schedule the next.

#include "ui/QtMainLoop.h"

#include "OffscreenQt.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

class QtMainLoopTest : public OffscreenQtTest {
protected:
    QtMainLoop loop;

    template<typename Done>
    void runUntil(Done done, int milliseconds = 5000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
};

TEST_F(QtMainLoopTest, TimersFireOnceInTheOrderOfTheirDelays)
{
    std::string fired;
    const MonotonicTime start = loop.now();
    MonotonicTime lastAt = start;
    TimerHandle late = loop.schedule(30ms, [&] {
        fired += "c";
        lastAt = loop.now();
    });
    TimerHandle early = loop.schedule(5ms, [&] { fired += "a"; });
    TimerHandle cancelled = loop.schedule(10ms, [&] { fired += "x"; });
    TimerHandle chained = loop.schedule(15ms, [&] {
        fired += "b";
        // Scheduled from inside a task, as the prompter schedules its next frame.
        chained = loop.schedule(1ms, [&] { fired += "B"; });
    });
    cancelled = TimerHandle();
    runUntil([&] { return fired.size() >= 4; });
    // Nothing more fires afterwards.
    runUntil([] { return false; }, 60);
    EXPECT_EQ(fired, "abBc");
    EXPECT_GE(lastAt - start, toDuration(0.030));
}

} // namespace
