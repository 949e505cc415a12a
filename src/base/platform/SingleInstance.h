#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace kestrix {

// One running Kestrix per user: a lock file `kestrix.lock` in the user's
// runtime directory. A lock left behind by a crashed process is taken over.
class SingleInstance
{
public:
    // `lockDir` defaults to QStandardPaths::RuntimeLocation.
    explicit SingleInstance(QString lockDir = {});
    ~SingleInstance();

    // True when this process now holds the lock (false: another instance runs).
    bool tryLock();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace kestrix
