#pragma once

#include <sys/types.h>

namespace kestrix::test {

// While it lives, a test run as root acts as the unprivileged user "nobody",
// so that file permissions (a read-only directory) apply as they do for a
// desktop user. Does nothing when the tests do not run as root.
class Unprivileged
{
public:
    Unprivileged();
    ~Unprivileged();
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

private:
    bool m_switched = false;
};

} // namespace kestrix::test
