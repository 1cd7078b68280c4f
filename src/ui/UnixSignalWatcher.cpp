#include "UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavilo {

namespace {

// The write end of the active watcher's pipe, for the handler; -1 when none is active.
std::atomic<int> g_signalWriteFd { -1 };
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reaches the pipe through an atomic");

void onSignal(int signal)
{
    const int saved = errno;
    const int fd = g_signalWriteFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a signal the loop has yet to read; this one may be lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

QString systemError(const QString& what, int error)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject* parent)
    : QObject(parent)
{
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    restore();
}

std::optional<QString> UnixSignalWatcher::watch(std::initializer_list<int> signalNumbers, std::function<void(int)> onSignalCallback)
{
    if (m_readFd >= 0)
        return QStringLiteral("this signal watcher is already watching");
    int fds[2];
    // Non-blocking on both ends: the handler must never wait, and the loop reads until empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int error = errno;
        return systemError(QStringLiteral("cannot create the signal pipe"), error);
    }
    int noWatcher = -1;
    if (!g_signalWriteFd.compare_exchange_strong(noWatcher, fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return QStringLiteral("another signal watcher is already active");
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_onSignal = std::move(onSignalCallback);
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readPendingSignals(); });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : signalNumbers) {
        Installed installed { signal, {} };
        if (::sigaction(signal, &action, &installed.previous) != 0) {
            const int error = errno;
            restore();
            return systemError(QStringLiteral("cannot install the handler for signal %1").arg(signal), error);
        }
        m_installed.push_back(installed);
    }
    return std::nullopt;
}

void UnixSignalWatcher::readPendingSignals()
{
    unsigned char buffer[64];
    while (true) {
        const ssize_t got = ::read(m_readFd, buffer, sizeof buffer);
        if (got <= 0) {
            // Empty (EAGAIN) is the normal end; nothing else can happen to a pipe we hold both ends of.
            if (got < 0 && errno == EINTR)
                continue;
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (m_onSignal)
                m_onSignal(buffer[i]);
        }
    }
}

void UnixSignalWatcher::restore()
{
    // Handlers first, so no signal arrives for a pipe that is going away.
    for (auto it = m_installed.rbegin(); it != m_installed.rend(); ++it)
        ::sigaction(it->signal, &it->previous, nullptr);
    m_installed.clear();
    m_notifier.reset();
    if (m_writeFd >= 0) {
        g_signalWriteFd.store(-1);
        ::close(m_writeFd);
        m_writeFd = -1;
    }
    if (m_readFd >= 0) {
        ::close(m_readFd);
        m_readFd = -1;
    }
}

} // namespace tavilo
