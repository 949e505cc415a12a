#pragma once

#include "base/platform/SafeFile.h"

#include <QString>
#include <chrono>
#include <functional>

namespace kestrix {

// The lock every Kestrix run takes on a hosts file before it reads it for a
// change and holds until the change is saved or the file put back: the
// window and the command line, of any user, whatever their runtime
// directory. It is a flock on the file's directory, which a user may take
// with a read-only descriptor on /etc; the kernel lets it go with the
// process, however that ends.
class HostsLock
{
public:
    explicit HostsLock(QString dir);
    ~HostsLock();
    HostsLock(const HostsLock &) = delete;
    HostsLock &operator=(const HostsLock &) = delete;

    // Takes the lock, waiting up to `wait` while another run holds it;
    // `waiting` is called at once when it must wait, then now and then while
    // it does (a window keeps painting). Fails with EWOULDBLOCK when the wait
    // ran out, or with the reason the directory could not be opened.
    FileResult acquire(std::chrono::milliseconds wait, const std::function<void()> &waiting = {});
    void release();
    bool isHeld() const { return m_fd >= 0; }

private:
    QString m_dir;
    int m_fd = -1;
};

} // namespace kestrix
