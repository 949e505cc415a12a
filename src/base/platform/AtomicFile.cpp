#include "base/platform/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <thread>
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

int FileSystemCalls::exchange(const char *from, const char *to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
}

int FileSystemCalls::fallocate(int fd, int mode, off_t offset, off_t length)
{
    return ::fallocate(fd, mode, offset, length);
}

std::string errorText(int errorCode)
{
    if (errorCode == kFileChanged)
        return "another program changed it meanwhile";
    return std::strerror(errorCode);
}

FileIdentity FileIdentity::of(const struct stat &st)
{
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool FileIdentity::operator==(const FileIdentity &other) const
{
    if (exists != other.exists)
        return false;
    if (!exists)
        return true;
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

namespace {

// How long after a swap the file handed back is looked at once more: a
// writer that opened it just before writes within that time, even on a busy
// machine, and a save is not held up noticeably.
constexpr std::chrono::milliseconds kSettleGrace{20};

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

// Reads an open file from its first byte to its end.
int readOpenFile(int fd, std::string *content, struct stat *st)
{
    if (::fstat(fd, st) != 0)
        return errno;
    content->resize(size_t(st->st_size) + 4096);
    size_t used = 0;
    for (;;) {
        if (used == content->size())
            content->resize(content->size() * 2);
        const ssize_t n = ::pread(fd, content->data() + used, content->size() - used, off_t(used));
        if (n > 0) {
            used += size_t(n);
        } else if (n == 0) {
            content->resize(used);
            return 0;
        } else if (errno != EINTR) {
            const int e = errno;
            content->clear();
            return e;
        }
    }
}

// Writes `content` over the open file from its first byte and cuts it to
// length last, so no reader ever finds it emptied.
int overwrite(FileSystemCalls &calls, int fd, std::string_view content)
{
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return errno;
    if (const int e = writeAll(calls, fd, content))
        return e;
    if (::ftruncate(fd, off_t(content.size())) != 0)
        return errno;
    return calls.fsync(fd) == 0 ? 0 : errno;
}

// A bind-mounted file (the usual /etc/hosts in a container) cannot be renamed
// over, so its bytes are replaced where they are. The blocks the new content
// needs are reserved first, so that a full disk fails before anything has
// changed; a write that fails half-way all the same puts `old` back, which
// fits in the blocks it had. The caller has made a backup before getting here.
int rewriteInPlace(FileSystemCalls &calls, int fd, std::string_view content, std::string_view old,
                   ReplaceOutcome::OldFile *oldFile)
{
    *oldFile = ReplaceOutcome::OldFile::Replaced;
    if (content.size() > old.size() &&
        calls.fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(content.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return errno;
    const int e = overwrite(calls, fd, content);
    if (e == 0)
        return 0;
    *oldFile =
        overwrite(calls, fd, old) == 0 ? ReplaceOutcome::OldFile::PutBack : ReplaceOutcome::OldFile::Damaged;
    return e;
}

// Rewrites the file at `target` in place; `check`, when given, first looks
// at the bytes found there and may refuse (its error) or change `content`.
int rewriteFileInPlace(FileSystemCalls &calls, const std::string &target, const std::string &content,
                       ReplaceOutcome::OldFile *oldFile,
                       const std::function<int(const struct stat &, const std::string &)> &check = {})
{
    *oldFile = ReplaceOutcome::OldFile::Replaced;
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno;
    std::string old;
    struct stat st;
    int e = readOpenFile(fd, &old, &st);
    if (e == 0 && check)
        e = check(st, old);
    if (e == 0)
        e = rewriteInPlace(calls, fd, content, old, oldFile);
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

// Where a write of `path` goes: a symlink is written through to the file it
// names, so that a symlinked hosts file stays a symlink.
std::string targetOf(const std::string &path)
{
    struct stat link;
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

// Fills a new temporary file beside `target` with `content`, synced and
// named, ready to take the target's place. `old`: the file it replaces, whose
// mode, owner and security context it takes; `source`: the file it is a copy
// of, whose mode and owner it takes instead.
int writeTemporary(FileSystemCalls &sys, TempFile &temp, const std::string &target, std::string_view content,
                   mode_t newFileMode, const struct stat *old, const struct stat *source)
{
    if (const int e = temp.create())
        return e;
    if (const int e = writeAll(sys, temp.fd(), content))
        return e;
    if (sys.fsync(temp.fd()) != 0)
        return errno;
    // fchmod ignores the umask, which is what we want: the mode is decided here.
    const mode_t mode = source ? source->st_mode : old ? old->st_mode : newFileMode;
    if (::fchmod(temp.fd(), mode & 07777) != 0)
        return errno;
    if (source || old) {
        if (const int e = giveOwner(temp.fd(), source ? *source : *old, source != nullptr))
            return e;
    }
    if (old) {
        if (const int e = copySecurityContext(target, temp.fd()))
            return e;
    }
    return temp.link();
}

// `source`: the file this is a copy of, whose mode and owner it takes.
int writeReplacing(const std::string &path, std::string_view content, mode_t newFileMode,
                   const struct stat *source, FileSystemCalls *calls)
{
    FileSystemCalls &sys = calls ? *calls : defaultCalls();
    const std::string target = targetOf(path);
    const std::string dir = directoryOf(target);

    struct stat old;
    bool hasOld = false;
    if (::stat(target.c_str(), &old) == 0)
        hasOld = true;
    else if (errno != ENOENT)
        return errno;

    // Same directory, so the rename stays on one file system.
    TempFile temp(dir, nameOf(target));
    if (const int e =
            writeTemporary(sys, temp, target, content, newFileMode, hasOld ? &old : nullptr, source))
        return e;
    if (const int e = temp.close())
        return e;

    if (sys.rename(temp.path().c_str(), target.c_str()) != 0) {
        const int e = errno;
        if (e != EBUSY && e != EXDEV)
            return e;
        ReplaceOutcome::OldFile oldFile;
        return rewriteFileInPlace(sys, target, std::string(content),
                                  &oldFile); // the temp file goes with `temp`
    }
    temp.release();

    return syncDirectory(sys, dir);
}

// What a file is now: its identity and, when `content` is given, its bytes.
// A missing file is a state too.
int stateOf(const std::string &path, FileIdentity *identity, std::string *content)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            return errno;
        *identity = {};
        if (content)
            content->clear();
        return 0;
    }
    struct stat st;
    int e = 0;
    if (content)
        e = readOpenFile(fd, content, &st);
    else if (::fstat(fd, &st) != 0)
        e = errno;
    ::close(fd);
    if (e == 0)
        *identity = FileIdentity::of(st);
    return e;
}

// Appends `bytes` to the file at `path`, but only while it is still the file
// `inode` names; synced. 0, ESTALE when another file has the name now, or the
// error.
int appendTo(const std::string &path, ino_t inode, std::string_view bytes, FileSystemCalls &calls)
{
    if (bytes.empty())
        return 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    int e = ::fstat(fd, &st) != 0 ? errno : st.st_ino != inode ? ESTALE : 0;
    if (e == 0)
        e = writeAll(calls, fd, bytes);
    if (e == 0 && calls.fsync(fd) != 0)
        e = errno;
    if (::close(fd) != 0 && e == 0)
        e = errno;
    return e;
}

// The state a checked replacement expects to find, and what it does with
// another.
class Replacement
{
public:
    Replacement(const CheckedReplace &request, FileSystemCalls &sys)
        : m_request(request), m_sys(sys), m_content(request.content), m_expected(request.base),
          m_expectedContent(request.baseContent)
    {
    }

    int run(ReplaceOutcome *outcome)
    {
        const std::string target = targetOf(m_request.path);
        const std::string dir = directoryOf(target);
        // A round starts over with the whole content, merged anew with a
        // file another program replaced or rewrote; one that does so faster
        // than it can be saved is given up on.
        constexpr int kMostRounds = 16;
        for (int round = 0; round < kMostRounds; ++round) {
            struct stat old;
            const bool hasOld = ::stat(target.c_str(), &old) == 0;
            TempFile temp(dir, nameOf(target));
            if (const int e = writeTemporary(m_sys, temp, target, m_content, m_request.newFileMode,
                                             hasOld ? &old : nullptr, nullptr))
                return e;
            struct stat written;
            if (::fstat(temp.fd(), &written) != 0)
                return errno;
            if (const int e = temp.close())
                return e;

            // Lines appended meanwhile go on the end of ours; anything else
            // is merged in a new round.
            const Catch caught = catchUp(target, temp.path(), written.st_ino);
            if (caught.error)
                return caught.error;
            if (!caught.ready)
                continue;

            if (!m_expected.exists) {
                // Nothing to swap with: the name must still be free. Where
                // rename cannot promise that, link can; the temporary name
                // then goes with `temp`.
                if (::renameat2(AT_FDCWD, temp.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
                    0) {
                    temp.release();
                } else if (errno != EINVAL || ::link(temp.path().c_str(), target.c_str()) != 0) {
                    if (errno != EEXIST)
                        return errno;
                    continue; // a file appeared: the next round brings it in
                }
                outcome->written = m_content;
                return syncDirectory(m_sys, dir);
            }
            const int e = exchange(temp.path(), target);
            if (e == EBUSY || e == EXDEV)
                return inPlace(target, outcome);
            if (e == EINVAL || e == ENOSYS) {
                // No swapping on this file system: a plain rename, right
                // after the check, is the best there is.
                if (m_sys.rename(temp.path().c_str(), target.c_str()) != 0)
                    return errno;
                temp.release();
                outcome->written = m_content;
                return syncDirectory(m_sys, dir);
            }
            if (e)
                return e;

            // The temporary name holds the file replaced: what was written
            // to it in the instant before the swap is not lost.
            const int settled = settle(target, temp.path(), written.st_ino);
            if (settled == 0) {
                outcome->written = m_content;
                return syncDirectory(m_sys, dir); // `temp` removes the old file
            }
            if (settled != kFileChanged)
                return settled;
            // Replaced or rewritten in that instant: theirs goes back, ours
            // is handed back by the swap, and a new round merges the two.
            if (const int e2 = exchange(temp.path(), target))
                return e2;
            if (const int e2 = syncDirectory(m_sys, dir))
                return e2;
            if (const int e2 = keepAppendedToOurs(temp.path(), target))
                return e2;
            FileIdentity theirs;
            std::string theirContent;
            if (const int e2 = stateOf(target, &theirs, &theirContent))
                return e2;
            if (!bringIn(theirs, theirContent))
                return kFileChanged;
        }
        return kFileChanged;
    }

private:
    struct Catch
    {
        int error = 0;
        bool ready = false; // the file in place is the expected one, and ours has all of it
    };

    // Compares the file in place with the expected one until they agree:
    // lines appended to it are appended to ours at `temp` too.
    Catch catchUp(const std::string &target, const std::string &temp, ino_t ours)
    {
        constexpr int kMostLooks = 100;
        for (int look = 0; look < kMostLooks; ++look) {
            FileIdentity now;
            if (const int e = stateOf(target, &now, nullptr))
                return {e};
            if (now == m_expected)
                return {0, true};
            std::string onDisk;
            if (const int e = stateOf(target, &now, &onDisk))
                return {e};
            if (!appended(now, onDisk)) {
                if (!bringIn(now, onDisk))
                    return {kFileChanged};
                return {0, false};
            }
            const std::string_view tail = std::string_view(onDisk).substr(m_expectedContent.size());
            if (const int e = appendTo(temp, ours, tail, m_sys))
                return {e};
            takeAppended(now, onDisk);
        }
        return {kFileChanged};
    }

    // After the swap: the file handed back must be the expected one, or that
    // one with lines appended, which go on the end of ours, now in place, as
    // long as it grows. kFileChanged when it is another.
    //
    // A writer that opened the old file just before the swap may write to it
    // a moment later; once the file is as expected it is looked at once more
    // after kSettleGrace, so that such a line is not lost with it.
    int settle(const std::string &target, const std::string &replacedPath, ino_t ours)
    {
        constexpr int kMostLooks = 100;
        bool graced = false;
        for (int look = 0; look < kMostLooks; ++look) {
            FileIdentity replaced;
            if (const int e = stateOf(replacedPath, &replaced, nullptr))
                return e;
            if (sameBytes(replaced, m_expected)) {
                if (graced)
                    return 0;
                graced = true;
                std::this_thread::sleep_for(kSettleGrace);
                continue;
            }
            std::string content;
            if (const int e = stateOf(replacedPath, &replaced, &content))
                return e;
            if (!appended(replaced, content))
                return kFileChanged;
            const std::string_view tail = std::string_view(content).substr(m_expectedContent.size());
            const int e = appendTo(target, ours, tail, m_sys);
            // Another program's file took the name from ours already: it is
            // theirs now.
            if (e == ESTALE)
                return 0;
            if (e)
                return e;
            takeAppended(replaced, content);
        }
        return 0;
    }

    // Ours was in place for an instant before it was handed back: what was
    // appended to it then goes on the end of the file in place now.
    int keepAppendedToOurs(const std::string &oursPath, const std::string &target)
    {
        FileIdentity ours;
        std::string content;
        if (const int e = stateOf(oursPath, &ours, &content))
            return e;
        if (content.size() <= m_content.size() || content.compare(0, m_content.size(), m_content) != 0)
            return 0;
        FileIdentity now;
        if (const int e = stateOf(target, &now, nullptr))
            return e;
        const int e = appendTo(target, now.inode, std::string_view(content).substr(m_content.size()), m_sys);
        return e == ESTALE ? 0 : e;
    }

    // Brings the content up to date with `onDisk`, which the file holds
    // instead of the expected bytes; true when it could.
    bool bringIn(const FileIdentity &identity, const std::string &onDisk)
    {
        if (appended(identity, onDisk)) {
            takeAppended(identity, onDisk);
            return true;
        }
        std::string merged;
        if (!m_request.remerge || !m_request.remerge(onDisk, &merged))
            return false;
        m_content = std::move(merged);
        m_expected = identity;
        m_expectedContent = onDisk;
        return true;
    }

    // Lines appended to what the content was made from go after it, as they
    // went after the old lines.
    void takeAppended(const FileIdentity &identity, const std::string &onDisk)
    {
        m_content.append(onDisk, m_expectedContent.size());
        m_expected = identity;
        m_expectedContent = onDisk;
    }

    int exchange(const std::string &from, const std::string &to)
    {
        return m_sys.exchange(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }

    // The expected file grown by whole lines, and ours ends with a whole line
    // for them to follow.
    bool appended(const FileIdentity &identity, std::string_view onDisk) const
    {
        const std::string_view was = m_expectedContent;
        return identity.exists && m_expected.exists && identity.device == m_expected.device &&
               identity.inode == m_expected.inode && onDisk.size() >= was.size() &&
               onDisk.substr(0, was.size()) == was && (was.empty() || was.back() == '\n') &&
               (m_content.empty() || m_content.back() == '\n');
    }

    // The same file with the same bytes: a rename changes only its change time.
    static bool sameBytes(const FileIdentity &a, const FileIdentity &b)
    {
        FileIdentity same = a;
        same.changed = b.changed;
        return same == b;
    }

    int inPlace(const std::string &target, ReplaceOutcome *outcome)
    {
        outcome->inPlace = true;
        const int e = rewriteFileInPlace(m_sys, target, m_content, &outcome->oldFile,
                                         [this](const struct stat &st, const std::string &old) {
                                             const FileIdentity now = FileIdentity::of(st);
                                             return now == m_expected || bringIn(now, old) ? 0 : kFileChanged;
                                         });
        if (e == 0)
            outcome->written = m_content;
        return e;
    }

    const CheckedReplace &m_request;
    FileSystemCalls &m_sys;
    std::string m_content;
    FileIdentity m_expected;
    std::string m_expectedContent;
};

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
    const int e = readOpenFile(fd, content, st);
    ::close(fd);
    return e;
}

int replaceChecked(const CheckedReplace &request, ReplaceOutcome *outcome, FileSystemCalls *calls)
{
    *outcome = {};
    return Replacement(request, calls ? *calls : defaultCalls()).run(outcome);
}

std::string replaceFailureText(int errorCode, ReplaceOutcome::OldFile oldFile)
{
    const std::string text = errorText(errorCode);
    switch (oldFile) {
    case ReplaceOutcome::OldFile::Replaced:
        return text + "; it was left as it was";
    case ReplaceOutcome::OldFile::PutBack:
        return text + "; it was rewritten half-way, then put back as it was";
    case ReplaceOutcome::OldFile::Damaged:
        return text + "; it may be incomplete, and its old content is in the backup";
    }
    return text;
}

void removeStaleTemporaries(const std::string &dir, const std::string &name)
{
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return;
    const std::string prefix = "." + name + ".";
    while (const struct dirent *entry = ::readdir(d)) {
        const std::string_view found = entry->d_name;
        if (found.size() != prefix.size() + 6 ||
            ::strncasecmp(found.data(), prefix.c_str(), prefix.size()) != 0)
            continue;
        const std::string_view suffix = found.substr(prefix.size());
        if (!std::all_of(suffix.begin(), suffix.end(), [](char c) { return std::isalnum((unsigned char)c); }))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(d), entry->d_name, 0);
    }
    ::closedir(d);
}

} // namespace kestrix
