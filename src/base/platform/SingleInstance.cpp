#include "base/platform/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrix {

SingleInstance::SingleInstance(QString lockDir)
{
    if (lockDir.isEmpty())
        lockDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (lockDir.isEmpty())
        lockDir = QDir::tempPath();
    QDir().mkpath(lockDir);

    m_lock = std::make_unique<QLockFile>(QDir(lockDir).filePath(QStringLiteral("kestrix.lock")));
    // The lock is held for the whole session and never refreshed, so it must
    // not go stale by age: where the file system has no flock to back it up, a
    // running Kestrix would lose it after the default 30 s. A lock whose
    // process is gone is still taken over, by the PID check.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryLock()
{
    return m_lock->tryLock(0);
}

} // namespace kestrix
