/*
 * Lowers the effective group and then the effective user of a root test run, and gives both back
 * when destroyed.
 */
#include "support/Unprivileged.h"

#include <unistd.h>

namespace kestrix::test {

namespace {
constexpr uid_t nobody = 65534;
}

Unprivileged::Unprivileged()
{
    if (geteuid() != 0)
        return;
    // Group first: once the effective user is no longer root, setegid would be refused.
    m_switched = setegid(nobody) == 0 && seteuid(nobody) == 0;
}

Unprivileged::~Unprivileged()
{
    if (!m_switched)
        return;
    [[maybe_unused]] const int uid = seteuid(0);
    [[maybe_unused]] const int gid = setegid(0);
}

} // namespace kestrix::test
