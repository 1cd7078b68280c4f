#include "SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavilo {

namespace {

// The whole file, write-locked. An open file description lock: it belongs to our descriptor
// rather than to the process (so no other open of the file drops it), ends with the process
// (so a crashed instance never blocks the next one), and can be tested without taking it.
struct flock wholeFileWriteLock()
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return lock;
}

} // namespace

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
    struct flock lock = wholeFileWriteLock();
    if (::fcntl(m_lockFd, F_OFD_SETLK, &lock) == 0)
        return Role::primary;
    const int error = errno;
    ::close(m_lockFd);
    m_lockFd = -1;
    if (error == EAGAIN || error == EACCES)
        return Role::secondary;
    m_error = QStringLiteral("cannot lock %1: %2")
                  .arg(QString::fromStdString(m_paths.instanceLock().string()), QString::fromLocal8Bit(std::strerror(error)));
    return Role::failed;
}

SingleInstance::Presence SingleInstance::probe()
{
    const int fd = ::open(m_paths.instanceLock().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return Presence::absent;
        m_error = QStringLiteral("cannot open %1: %2")
                      .arg(QString::fromStdString(m_paths.instanceLock().string()), QString::fromLocal8Bit(std::strerror(error)));
        return Presence::unknown;
    }
    struct flock lock = wholeFileWriteLock();
    const int status = ::fcntl(fd, F_OFD_GETLK, &lock);
    const int error = errno;
    ::close(fd);
    if (status != 0) {
        m_error = QStringLiteral("cannot test the lock on %1: %2")
                      .arg(QString::fromStdString(m_paths.instanceLock().string()), QString::fromLocal8Bit(std::strerror(error)));
        return Presence::unknown;
    }
    return lock.l_type == F_UNLCK ? Presence::absent : Presence::running;
}

} // namespace tavilo
