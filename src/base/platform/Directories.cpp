/*
 * Gives the program's directories, each from an environment variable where usable, else a fixed
 * fallback.
 */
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

QString UserConfigDir()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative or unset XDG_CONFIG_HOME falls back to ~/.config.
    return QDir::isAbsolutePath(config) ? config : QDir::homePath() + QStringLiteral("/.config");
}

} // namespace kestrix
