#include "SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavilo {

SingleInstance::SingleInstance(AppPaths paths)
    : m_paths(std::move(paths))
{
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

SingleInstance::Role SingleInstance::claim()
{
    std::error_code ec;
    std::filesystem::create_directories(m_paths.runtimeDir, ec);
    ::chmod(m_paths.runtimeDir.c_str(), 0700);
    m_lockFd = ::open(m_paths.instanceLock().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        const int error = errno;
        m_error = QStringLiteral("cannot open %1: %2")
                      .arg(QString::fromStdString(m_paths.instanceLock().string()), QString::fromLocal8Bit(std::strerror(error)));
        return Role::failed;
    }
    // The lock lives as long as the process, so a crashed instance never blocks the next one.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        return Role::primary;
    ::close(m_lockFd);
    m_lockFd = -1;
    return Role::secondary;
}

} // namespace tavilo
