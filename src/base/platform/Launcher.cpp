/*
 * Builds freedesktop launcher files and places them in, or removes them from, a folder.
 * desktopEntryText fills a fixed template: the name and working directory go through
 * escapeDesktopString, and the target goes through quoteExecArgument, which itself ends in
 * escapeDesktopString. fCreateShellLink writes that text with writeFileSafely at the path
 * shellLinkPath gives, and deleteShellLink unlinks the same path. desktopAsksForTrust and
 * markTrusted stand apart: the caller uses the first, on XDG_CURRENT_DESKTOP, to decide whether to
 * call the second on a launcher it made.
 */
#include "base/platform/Launcher.h"

#include "base/platform/Shell.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

QString escapeDesktopString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += c;
        }
    }
    // Only a leading blank needs \s, and the loop never changes blanks, so the check can wait
    // until after it; " a" becomes "\sa".
    if (out.startsWith(u' '))
        out.replace(0, 1, QLatin1String("\\s"));
    return out;
}

QString quoteExecArgument(const QString &argument)
{
    // Exec escapes come first and string escapes second, so the backslashes added here are doubled
    // again. For example, a\b becomes "a\\b" here and "a\\\\b" after escapeDesktopString. The
    // opening quote also means the \s rule never applies to this result.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return escapeDesktopString(quoted);
}

QByteArray desktopEntryText(const QString &name, const QString &target, const QString &workingDir)
{
    const QString text =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=%1\n"
                       "Comment=Keeps the hosts file filled with the servers you visit\n"
                       "Exec=%2\n"
                       "Path=%3\n"
                       "Icon=kestrix\n"
                       "Terminal=false\n"
                       "Categories=Network;\n")
            .arg(escapeDesktopString(name), quoteExecArgument(target), escapeDesktopString(workingDir));
    // Desktop entries are UTF-8 whatever the locale.
    return text.toUtf8();
}

QString shellLinkPath(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name + QStringLiteral(".desktop"));
}

FileResult fCreateShellLink(const QString &folder, const QString &name, const QString &target,
                            const QString &workingDir)
{
    // An empty folder would resolve to the current directory, so it is refused before anything is
    // made.
    if (folder.isEmpty())
        return FileResult::failure(EINVAL);
    // mkpath also succeeds when the folder already exists; when it fails without setting errno,
    // EACCES stands in as the reason.
    if (!QDir().mkpath(folder))
        return FileResult::failure(errno ? errno : EACCES);
    const QString path = shellLinkPath(folder, name);
    // The mode given here applies only to a file the write creates.
    FileResult written = writeFileSafely(path, desktopEntryText(name, target, workingDir), 0755);
    if (!written)
        return written;
    // A launcher that was already there keeps its old mode through the write.
    if (::chmod(QFile::encodeName(path).constData(), 0755) != 0)
        return FileResult::failure(errno);
    return written;
}

FileResult deleteShellLink(const QString &folder, const QString &name)
{
    // An empty folder names no launcher, so there is nothing to remove and no error.
    if (folder.isEmpty())
        return FileResult::success();
    const QByteArray path = QFile::encodeName(shellLinkPath(folder, name));
    // ENOENT counts as success, so removing the same launcher twice never fails.
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return FileResult::failure(errno);
    return FileResult::success();
}

bool desktopAsksForTrust(const QString &currentDesktop)
{
    // Each ':'-separated entry is compared without regard to case, and one match is enough:
    // "ubuntu:GNOME" gives true. Empty parts are skipped, so "::" gives false.
    static const QStringList trusting = {QStringLiteral("GNOME"), QStringLiteral("Unity"),
                                         QStringLiteral("Budgie"), QStringLiteral("X-Cinnamon"),
                                         QStringLiteral("Cinnamon")};
    const QStringList desktops = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString &desktop : desktops) {
        if (trusting.contains(desktop, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void markTrusted(Shell &shell, const QString &launcher)
{
    // The result of startProgram is not checked, and gio runs detached, so its exit status is
    // never seen.
    shell.startProgram(QStringLiteral("gio"), {QStringLiteral("set"), launcher,
                                               QStringLiteral("metadata::trusted"), QStringLiteral("true")});
}

} // namespace kestrix
