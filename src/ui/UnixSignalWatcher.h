#pragma once

#include <QObject>
#include <QString>

#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace tavilo {

// Brings Unix signals such as SIGTERM into the Qt event loop: the handler only writes the
// signal's number to a pipe, and the loop reads it and calls back on the main thread, where
// anything may be done. One watcher at a time per process, since the handler has no other way
// to find the pipe. The signals' previous handlers come back when it is destroyed.
class UnixSignalWatcher final : public QObject {
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;
    UnixSignalWatcher(const UnixSignalWatcher&) = delete;
    UnixSignalWatcher& operator=(const UnixSignalWatcher&) = delete;

    // Installs handlers for `signalNumbers` that end in `onSignal(number)` on the main thread. On
    // failure nothing stays installed and the reason comes back, such as "cannot install the
    // handler for signal 15: Invalid argument".
    std::optional<QString> watch(std::initializer_list<int> signalNumbers, std::function<void(int signal)> onSignal);

private:
    void readPendingSignals();
    void restore();

    struct Installed {
        int signal;
        struct sigaction previous;
    };

    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<Installed> m_installed;
    std::function<void(int)> m_onSignal;
};

} // namespace tavilo
