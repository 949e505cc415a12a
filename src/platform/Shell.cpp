/*
 * Starts a program as a detached process; returns whether it started.
 */
#include "platform/Shell.h"

#include <QProcess>

namespace kestrix {

bool SystemShell::startProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace kestrix
