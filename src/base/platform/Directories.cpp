#include "base/platform/Directories.h"

#include <QDir>

namespace kestrix {

QString GetWindowsDir()
{
    const QString dir = qEnvironmentVariable("windir");
    return dir.isEmpty() ? QStringLiteral("/etc") : dir;
}

QString GetProgramDir()
{
    return QDir::currentPath();
}

} // namespace kestrix
