#include "base/platform/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kestrix {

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

int writeAll(FileSystemCalls &calls, int fd, std::string_view content)
{
    const char *p = content.data();
    size_t left = content.size();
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

std::string directoryOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters or digits for a temporary name. Only a clash with a file that
// is there needs avoiding, and linkat reports that, so the clock will do when
// the kernel has no randomness to give yet.
std::string randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        struct timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long seed = (unsigned long)now.tv_nsec ^ ((unsigned long)::getpid() << 16);
        for (unsigned char &b : bytes) {
            b = (unsigned char)seed;
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            b ^= (unsigned char)(seed >> 33);
        }
    }
    std::string s;
    for (unsigned char b : bytes)
        s += letters[b % (sizeof letters - 1)];
    return s;
}

// Owns the temporary file until it has been renamed into place, so every early
// return closes and removes it. Where the file system allows, the file has no
// name until it is complete: a process killed while writing leaves nothing
// behind. The name is a dot-name so that a leftover does not show up as a
// hosts file of its own.
class TempFile
{
public:
    TempFile(std::string dir, std::string base) : m_dir(std::move(dir)), m_base(std::move(base)) {}
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    int create()
    {
        m_fd = ::open(m_dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            // The name is given through /proc later; without it, take the old way.
            struct stat st;
            if (::stat(procPath().c_str(), &st) == 0)
                return 0;
            ::close(m_fd);
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return errno;
        }
        m_path = m_dir + "/." + m_base + ".XXXXXX";
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        if (m_fd < 0) {
            const int e = errno;
            m_path.clear(); // nothing to remove
            return e;
        }
        return 0;
    }
    int fd() const { return m_fd; }
    const std::string &path() const { return m_path; }

    // Gives an unnamed file a name in its directory, so it can be renamed
    // into place.
    int link()
    {
        if (!m_path.empty())
            return 0;
        for (int tries = 0; tries < 100; ++tries) {
            std::string name = m_dir + "/." + m_base + "." + randomSuffix();
            if (::linkat(AT_FDCWD, procPath().c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_path = std::move(name);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }
    // Returns 0 or errno; on NFS and the like, close is where a deferred write error shows up.
    int close()
    {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0 ? 0 : errno;
    }
    void release() { m_path.clear(); }

private:
    std::string procPath() const { return "/proc/self/fd/" + std::to_string(m_fd); }

    std::string m_dir;
    std::string m_base;
    std::string m_path; // empty while the file has no name
    int m_fd = -1;
};

// A bind-mounted file (the usual /etc/hosts in a container) cannot be renamed
// over, so its bytes are replaced where they are. Not atomic: the caller has
// made a backup before getting here.
int rewriteInPlace(FileSystemCalls &calls, const std::string &target, std::string_view content)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int e = writeAll(calls, fd, content);
    if (e == 0 && calls.fsync(fd) != 0)
        e = errno;
    if (::close(fd) != 0 && e == 0)
        e = errno;
    return e;
}

int syncDirectory(FileSystemCalls &calls, const std::string &dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
// theirs (`mayStayMine`); only the group may then change, which is what any
// editor does.
int giveOwner(int fd, const struct stat &old, bool mayStayMine)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return errno;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        return 0;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return 0;
    const int e = errno;
    if (e == EPERM && (mayStayMine || old.st_uid == ::geteuid()))
        return 0;
    return e;
}

// A file put in place of another in /etc must keep its SELinux label, or
// confined services may no longer read it. Without SELinux the attribute is
// simply absent.
int copySecurityContext(const std::string &from, int fd)
{
    static const char name[] = "security.selinux";
    std::string context(256, '\0');
    ssize_t n;
    while ((n = ::getxattr(from.c_str(), name, context.data(), context.size())) < 0) {
        if (errno == ENODATA || errno == ENOTSUP)
            return 0;
        if (errno != ERANGE)
            return errno;
        n = ::getxattr(from.c_str(), name, nullptr, 0);
        if (n < 0)
            return errno;
        context.resize(size_t(n) + 1);
    }
    context.resize(size_t(n));
    // A new file usually gets the same label from the policy; not setting it
    // again spares a relabel that a user might not be allowed.
    std::string current(context.size() + 1, '\0');
    if (::fgetxattr(fd, name, current.data(), current.size()) == n &&
        current.compare(0, size_t(n), context) == 0)
        return 0;
    if (::fsetxattr(fd, name, context.data(), context.size(), 0) == 0)
        return 0;
    return errno == ENOTSUP ? 0 : errno;
}

// `source`: the file this is a copy of, whose mode and owner it takes.
int writeReplacing(const std::string &path, std::string_view content, mode_t newFileMode,
                   const struct stat *source, FileSystemCalls *calls)
{
    FileSystemCalls &sys = calls ? *calls : defaultCalls();

    // Write through a symlink to the file it names, so a symlinked hosts file
    // stays a symlink instead of being replaced by a plain file.
    std::string target = path;
    struct stat link;
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const std::string dir = directoryOf(target);

    struct stat old;
    bool hasOld = false;
    if (::stat(target.c_str(), &old) == 0)
        hasOld = true;
    else if (errno != ENOENT)
        return errno;

    // Same directory, so the rename stays on one file system.
    TempFile temp(dir, nameOf(target));
    if (const int e = temp.create())
        return e;

    if (const int e = writeAll(sys, temp.fd(), content))
        return e;
    if (sys.fsync(temp.fd()) != 0)
        return errno;
    // fchmod ignores the umask, which is what we want: the mode is decided here.
    const mode_t mode = source ? source->st_mode : hasOld ? old.st_mode : newFileMode;
    if (::fchmod(temp.fd(), mode & 07777) != 0)
        return errno;
    if (source || hasOld) {
        if (const int e = giveOwner(temp.fd(), source ? *source : old, source != nullptr))
            return e;
    }
    if (hasOld) {
        if (const int e = copySecurityContext(target, temp.fd()))
            return e;
    }
    if (const int e = temp.link())
        return e;
    if (const int e = temp.close())
        return e;

    if (sys.rename(temp.path().c_str(), target.c_str()) != 0) {
        const int e = errno;
        if (e != EBUSY && e != EXDEV)
            return e;
        return rewriteInPlace(sys, target, content); // the temp file goes with `temp`
    }
    temp.release();

    return syncDirectory(sys, dir);
}

} // namespace

int writeFileAtomically(const std::string &path, std::string_view content, mode_t newFileMode,
                        FileSystemCalls *calls)
{
    return writeReplacing(path, content, newFileMode, nullptr, calls);
}

int writeCopyAtomically(const std::string &path, std::string_view content, const struct stat &source,
                        FileSystemCalls *calls)
{
    return writeReplacing(path, content, source.st_mode, &source, calls);
}

int readFileFully(const std::string &path, std::string *content, struct stat *st)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int e = ::fstat(fd, st) != 0 ? errno : 0;
    size_t used = 0;
    if (e == 0)
        content->resize(size_t(st->st_size) + 4096);
    while (e == 0) {
        if (used == content->size())
            content->resize(content->size() * 2);
        const ssize_t n = ::read(fd, content->data() + used, content->size() - used);
        if (n > 0)
            used += size_t(n);
        else if (n == 0)
            break;
        else if (errno != EINTR)
            e = errno;
    }
    ::close(fd);
    content->resize(e == 0 ? used : 0);
    return e;
}

} // namespace kestrix
