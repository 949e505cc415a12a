#include "platform/SafeFile.h"

#include "platform/HugePages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

FileResult FileResult::failure(int errorCode)
{
    FileResult r;
    r.ok = false;
    r.errorCode = errorCode;
    r.reason = QString::fromLocal8Bit(std::strerror(errorCode));
    return r;
}

ssize_t FileSystemCalls::write(int fd, const void *data, size_t size)
{
    return ::write(fd, data, size);
}

int FileSystemCalls::fsync(int fd)
{
    return ::fsync(fd);
}

int FileSystemCalls::rename(const char *from, const char *to)
{
    return ::rename(from, to);
}

namespace {

FileSystemCalls &defaultCalls()
{
    static FileSystemCalls calls;
    return calls;
}

// Returns 0, or the errno of the write that failed.
int writeAll(FileSystemCalls &calls, int fd, const QByteArray &content)
{
    const char *p = content.constData();
    size_t left = size_t(content.size());
    while (left > 0) {
        const ssize_t n = calls.write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A zero-byte write of a non-empty buffer would loop forever; the
        // disk is as good as full.
        if (n == 0)
            return ENOSPC;
        p += n;
        left -= size_t(n);
    }
    return 0;
}

// Owns the temporary file until it has been renamed into place, so every early
// return closes and removes it.
class TempFile
{
public:
    explicit TempFile(QByteArray path) : m_path(std::move(path)) {}
    ~TempFile()
    {
        closeFd();
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool create()
    {
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        if (m_fd < 0)
            m_path.clear(); // nothing to remove
        return m_fd >= 0;
    }
    int fd() const { return m_fd; }
    const QByteArray &path() const { return m_path; }
    // Returns 0 or errno; on NFS and the like, close is where a deferred write error shows up.
    int close()
    {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0 ? 0 : errno;
    }
    void release() { m_path.clear(); }

private:
    void closeFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QByteArray m_path;
    int m_fd = -1;
};

// A bind-mounted file (the usual /etc/hosts in a container) cannot be renamed
// over, so its bytes are replaced where they are. Not atomic: the caller has
// made a backup before getting here.
int rewriteInPlace(FileSystemCalls &calls, const QByteArray &target, const QByteArray &content)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int e = writeAll(calls, fd, content);
    if (e == 0 && calls.fsync(fd) != 0)
        e = errno;
    if (::close(fd) != 0 && e == 0)
        e = errno;
    return e;
}

int syncDirectory(FileSystemCalls &calls, const QByteArray &dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int e = 0;
    // Some file systems cannot sync a directory at all (EINVAL); the rename
    // has happened, so that is no reason to report failure.
    if (calls.fsync(fd) != 0 && errno != EINVAL)
        e = errno;
    ::close(fd);
    return e;
}

// The old file's owner is kept so that a root-owned hosts file stays
// root-owned. A user who may not chown can still save a file that is already
// theirs; only the group may then change, which is what any editor does.
int keepOwner(int fd, const struct stat &old)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return errno;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        return 0;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return 0;
    const int e = errno;
    if (e == EPERM && old.st_uid == ::geteuid())
        return 0;
    return e;
}

} // namespace

FileResult writeFileSafely(const QString &path, const QByteArray &content, mode_t newFileMode,
                           FileSystemCalls *calls)
{
    FileSystemCalls &sys = calls ? *calls : defaultCalls();

    // Write through a symlink to the file it names, so a symlinked hosts file
    // stays a symlink instead of being replaced by a plain file.
    QString targetPath = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            targetPath = canonical;
    }
    const QFileInfo targetInfo(targetPath);
    const QByteArray target = QFile::encodeName(targetPath);
    const QByteArray dir = QFile::encodeName(targetInfo.absolutePath());

    struct stat old;
    bool hasOld = false;
    if (::stat(target.constData(), &old) == 0)
        hasOld = true;
    else if (errno != ENOENT)
        return FileResult::failure(errno);

    // Same directory, so the rename stays on one file system; a dot-name so a
    // leftover from a crash does not show up as a hosts file of its own.
    TempFile temp(dir + "/." + QFile::encodeName(targetInfo.fileName()) + ".XXXXXX");
    if (!temp.create())
        return FileResult::failure(errno);

    if (const int e = writeAll(sys, temp.fd(), content))
        return FileResult::failure(e);
    if (sys.fsync(temp.fd()) != 0)
        return FileResult::failure(errno);
    // fchmod ignores the umask, which is what we want: the mode is decided here.
    if (::fchmod(temp.fd(), hasOld ? (old.st_mode & 07777) : newFileMode) != 0)
        return FileResult::failure(errno);
    if (hasOld) {
        if (const int e = keepOwner(temp.fd(), old))
            return FileResult::failure(e);
    }
    if (const int e = temp.close())
        return FileResult::failure(e);

    if (sys.rename(temp.path().constData(), target.constData()) != 0) {
        const int e = errno;
        if (e != EBUSY && e != EXDEV)
            return FileResult::failure(e);
        if (const int e2 = rewriteInPlace(sys, target, content))
            return FileResult::failure(e2);
        return FileResult::success(); // the temp file goes with `temp`
    }
    temp.release();

    if (const int e = syncDirectory(sys, dir))
        return FileResult::failure(e);
    return FileResult::success();
}

namespace {

// Reads an open file to its end straight into `out`, sized by the file's
// size when it is known. Returns 0, or the errno of the read that failed.
int readToEnd(int fd, off_t sizeHint, QByteArray *out)
{
    qsizetype used = 0;
    out->resize(qsizetype(sizeHint > 0 ? sizeHint : 0) + 65536);
    adviseHugePages(out->data(), size_t(out->size()));
    for (;;) {
        if (used == out->size())
            out->resize(out->size() * 2);
        const ssize_t n = ::read(fd, out->data() + used, size_t(out->size() - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            out->clear();
            return error;
        }
        if (n == 0) {
            out->resize(used);
            return 0;
        }
        used += n;
    }
}

// Opens `path` for reading and reads it whole; `st` gets its status.
FileResult readOpened(const QString &path, QByteArray *content, struct stat *st)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileResult::failure(errno);
    int error = ::fstat(fd, st) != 0 ? errno : 0;
    if (error == 0)
        error = readToEnd(fd, st->st_size, content);
    ::close(fd);
    return error ? FileResult::failure(error) : FileResult::success();
}

} // namespace

FileResult readWholeFile(const QString &path, QByteArray *content)
{
    struct stat st;
    return readOpened(path, content, &st);
}

FileResult copyFileSafely(const QString &from, const QString &to, FileSystemCalls *calls)
{
    QByteArray bytes;
    struct stat st;
    FileResult read = readOpened(from, &bytes, &st);
    if (!read)
        return read;
    return writeFileSafely(to, bytes, st.st_mode & 07777, calls);
}

} // namespace kestrix
