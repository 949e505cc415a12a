#include "base/hostsdb/HostsPlacement.h"

#include "base/platform/FileLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

namespace {

const QString kHostsName = QStringLiteral("Hosts");
const QString kParkedName = QStringLiteral("Hosts.kex");

// Renames `from` to `to` unless something already has the name `to`: the
// file being put back must never overwrite a hosts file written meanwhile.
FileResult renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return FileResult::success();
    if (errno != EINVAL && errno != ENOSYS)
        return FileResult::failure(errno);

    // A file system without the atomic test: look first. The window between
    // the look and the rename is as narrow as we can make it here.
    struct stat st;
    if (::lstat(dst.constData(), &st) == 0)
        return FileResult::failure(EEXIST);
    if (::rename(src.constData(), dst.constData()) != 0)
        return FileResult::failure(errno);
    return FileResult::success();
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Gives the older parked file `old` the first free name Hosts.kex.N of `dir`,
// never one that something already has, whatever the case of its name.
FileResult keepAside(const QString &dir, const QString &old, QString *keptAs)
{
    constexpr int kMostTries = 10000;
    for (int n = 1; n <= kMostTries; ++n) {
        const QString name = kParkedName + u'.' + QString::number(n);
        if (!findFileNoCase(dir, name).isEmpty())
            continue;
        const QString target = QDir(dir).filePath(name);
        const FileResult renamed = renameNoReplace(old, target);
        if (renamed) {
            *keptAs = target;
            return renamed;
        }
        if (renamed.errorCode != EEXIST)
            return renamed;
    }
    return FileResult::failure(EEXIST);
}

} // namespace

HostsPlacement::Check HostsPlacement::check(const QString &dir, FileResult *result)
{
    if (result)
        *result = FileResult::success();

    m_keptAside.clear();
    const QString hosts = findFileNoCase(dir, kHostsName);
    if (!hosts.isEmpty()) {
        m_found = fileName(hosts);
        const QString old = findFileNoCase(dir, kParkedName);
        if (!old.isEmpty() && !viaHelper(dir))
            keepAside(dir, old, &m_keptAside);
        return Check::InPlace;
    }
    m_found.clear();

    const QString parked = findFileNoCase(dir, kParkedName);
    if (parked.isEmpty())
        return Check::Absent;

    // The name the file had before an interrupted run parked it is lost with
    // that run; a file made anew gets the lower-case name.
    const FileResult renamed = viaHelper(dir)
                                   ? m_helper->run(HostsHelper::Operation::Restore).asFileResult()
                                   : renameNoReplace(parked, QDir(dir).filePath(kHostsName.toLower()));
    if (result)
        *result = renamed;
    return Check::Unparked;
}

FileResult HostsPlacement::park(const QString &dir)
{
    // Already set aside: the Hosts.kex there is the user's own file, not a
    // leftover to clear away.
    if (m_parked)
        return FileResult::success();

    m_keptAside.clear();
    const QString hosts = findFileNoCase(dir, kHostsName);
    m_found = fileName(hosts);
    if (hosts.isEmpty())
        return FileResult::success();

    if (viaHelper(dir)) {
        const HostsHelper::Outcome parked = m_helper->run(HostsHelper::Operation::Park);
        // The helper names on its output the file it kept aside, even when
        // the park itself then failed; it is one of its own directory, so a
        // plain name and nothing else.
        const QString kept = parked.output;
        if (!kept.isEmpty() && !kept.contains(u'/'))
            m_keptAside = QDir(dir).filePath(kept);
        if (!parked.done())
            return parked.asFileResult();
        // The helper knows only the name "hosts" and does nothing without
        // it: what counts is what lies there now.
        m_parked = !findFileNoCase(dir, kParkedName).isEmpty() && findFileNoCase(dir, kHostsName).isEmpty();
        return FileResult::success();
    }

    const QString old = findFileNoCase(dir, kParkedName);
    if (!old.isEmpty()) {
        const FileResult kept = keepAside(dir, old, &m_keptAside);
        if (!kept)
            return kept;
    }

    // Whatever else has the name (a directory, or a file made meanwhile)
    // stays as it is, and so does the hosts file.
    const FileResult parked = renameNoReplace(hosts, QDir(dir).filePath(kParkedName));
    if (!parked)
        return parked;
    m_parked = true;
    return FileResult::success();
}

QString HostsPlacement::parkedPath(const QString &dir)
{
    const QString found = findFileNoCase(dir, kParkedName);
    return found.isEmpty() ? QDir(dir).filePath(kParkedName) : found;
}

FileResult HostsPlacement::restore(const QString &dir)
{
    if (!m_parked)
        return FileResult::success();

    const QString parked = findFileNoCase(dir, kParkedName);
    if (parked.isEmpty())
        return FileResult::failure(ENOENT);

    // Any hosts file that has appeared, whatever the case of its name, is the
    // one the system reads now; putting ours beside it would leave two.
    if (!findFileNoCase(dir, kHostsName).isEmpty())
        return FileResult::failure(EEXIST);

    // The helper puts the file back as "hosts", the only name it parks.
    const FileResult renamed = viaHelper(dir) ? m_helper->run(HostsHelper::Operation::Restore).asFileResult()
                                              : renameNoReplace(parked, QDir(dir).filePath(m_found));
    if (renamed)
        m_parked = false;
    return renamed;
}

} // namespace kestrix
