#pragma once

#include "base/AppPaths.h"

#include <QString>

namespace tavilo {

// Tavilo runs once per user session. The first instance holds a lock file for as long as it
// lives and answers on the instance socket (InstanceServer); a later `tavilo` finds the lock
// held and hands its request to the running one (InstanceClient) instead of starting.
class SingleInstance final {
public:
    enum class Role { primary, secondary, failed };
    enum class Presence { running, absent, unknown };

    explicit SingleInstance(AppPaths paths);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the instance lock if it is free. Main thread, before the app is built.
    Role claim();

    // Whether a running instance holds the lock, found without taking it, so that a command
    // sent while Tavilo is starting never turns the starting one away.
    Presence probe();

    // Why claim() failed or probe() could not tell.
    const QString& errorText() const { return m_error; }

private:
    AppPaths m_paths;
    int m_lockFd = -1;
    QString m_error;
};

} // namespace tavilo
