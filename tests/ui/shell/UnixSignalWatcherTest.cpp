#include "ui/UnixSignalWatcher.h"

#include "OffscreenQt.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <csignal>
#include <vector>

using namespace tavilo;

namespace {

class UnixSignalWatcherTest : public OffscreenQtTest {};

TEST_F(UnixSignalWatcherTest, ASignalReachesTheCallbackOnTheEventLoop)
{
    UnixSignalWatcher watcher;
    std::vector<int> seen;
    ASSERT_EQ(watcher.watch({ SIGUSR1, SIGUSR2 }, [&](int signal) { seen.push_back(signal); }), std::nullopt);
    std::raise(SIGUSR2);
    // The handler only writes to the pipe: nothing is called back before the loop runs.
    EXPECT_TRUE(seen.empty());
    const QDeadlineTimer deadline(5000);
    while (seen.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(seen, std::vector<int> { SIGUSR2 });
}

TEST_F(UnixSignalWatcherTest, FailuresAreReportedAndLeaveNothingInstalled)
{
    struct sigaction before {};
    ::sigaction(SIGUSR1, nullptr, &before);
    {
        UnixSignalWatcher watcher;
        // SIGKILL cannot be caught: the handler already installed for SIGUSR1 is taken back.
        const auto error = watcher.watch({ SIGUSR1, SIGKILL }, [](int) {});
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("signal %1").arg(SIGKILL))) << error->toStdString();
        struct sigaction now {};
        ::sigaction(SIGUSR1, nullptr, &now);
        EXPECT_EQ(now.sa_handler, before.sa_handler);
    }
    UnixSignalWatcher first;
    ASSERT_EQ(first.watch({ SIGUSR1 }, [](int) {}), std::nullopt);
    UnixSignalWatcher second;
    // The handler can reach only one pipe, so a second watcher is refused while the first lives.
    EXPECT_TRUE(second.watch({ SIGUSR2 }, [](int) {}));
    EXPECT_TRUE(first.watch({ SIGUSR2 }, [](int) {}));
}

} // namespace
