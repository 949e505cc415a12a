/*
 * Forwards to Qt: startDetached runs the program with its arguments without waiting, and openUrl
 * hands the address to the desktop.
 */
#include "base/platform/Shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace kestrix {

bool SystemShell::startProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool SystemShell::openDocument(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace kestrix
