/*
 * Holds an exclusive flock on the hosts directory itself, so holders of a HostsLock for the same
 * directory exclude one another. acquire retries a non-blocking lock until its deadline, calling
 * waiting between tries; release, or the destructor, drops the lock by closing the descriptor.
 */
#include "base/hostsdb/HostsLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace kestrix {

HostsLock::HostsLock(QString dir) : m_dir(std::move(dir)) {}

HostsLock::~HostsLock()
{
    release();
}

FileResult HostsLock::acquire(std::chrono::milliseconds wait, const std::function<void()> &waiting)
{
    if (isHeld())
        return FileResult::success();
    const int fd = ::open(QFile::encodeName(m_dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FileResult::failure(errno);
    const QDeadlineTimer deadline(wait);
    for (bool first = true;; first = false) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return FileResult::success();
        }
        const int e = errno;
        // EINTR is retried like contention; any other error fails at once, and once the deadline
        // has passed the last error is returned.
        if ((e != EWOULDBLOCK && e != EINTR) || deadline.hasExpired()) {
            ::close(fd);
            return FileResult::failure(e);
        }
        if (waiting)
            waiting();
        // The first retry comes after 1 ms, so a lock freed at once is taken quickly; later
        // retries are 50 ms apart.
        QThread::msleep(first ? 1 : 50);
    }
}

void HostsLock::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd); // closing lets the lock go
    m_fd = -1;
}

} // namespace kestrix
