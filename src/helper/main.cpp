// kestrix-hosts-helper: the only part of Kestrix that runs as root, started
// through pkexec when the hosts file's directory is not writable by the user.
// It changes nothing but the hosts files of one directory fixed at build time,
// so nothing a caller passes can point it at another file.

#include "base/hostsdb/HostsLimits.h"
#include "base/platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace kestrix;

#ifdef KESTRIX_HELPER_MAX_BYTES
constexpr std::size_t kMaxBytes = KESTRIX_HELPER_MAX_BYTES;
#else
constexpr std::size_t kMaxBytes = kMaxHostsFileBytes;
#endif

const std::string kDir = KESTRIX_HELPER_HOSTS_DIR;
const std::string kHosts = kDir + "/hosts";
const std::string kBackup = kDir + "/hosts.bak";
const std::string kParked = kDir + "/Hosts.kex";

// pkexec itself ends with 126 (dialog cancelled) and 127 (not authorised), so
// the window can tell those apart from these.
enum Status {
    kDone = 0,
    kBadUsage = 1,
    kRefused = 2,
    kFailed = 3,
};

// The window shows this one line to the user as it is.
int fail(Status status, const std::string &reason)
{
    std::fprintf(stderr, "%s\n", reason.c_str());
    return status;
}

int failFile(const std::string &path, int errorCode)
{
    return fail(kFailed, path.substr(kDir.size() + 1) + ": " + std::strerror(errorCode));
}

// Reads the new hosts file from standard input and checks what would harm the
// file as a whole; the entries themselves are the window's business. Returns
// kDone, or the status already reported.
int readNewFile(std::string *content)
{
    content->resize(std::min<std::size_t>(kMaxBytes + 1, 1 << 20));
    std::size_t used = 0;
    for (;;) {
        if (used == content->size()) {
            if (used > kMaxBytes)
                return fail(kRefused,
                            "the new hosts file is larger than " + std::to_string(kMaxBytes) + " bytes");
            content->resize(std::min(used * 2, kMaxBytes + 1));
        }
        const ssize_t n = ::read(STDIN_FILENO, content->data() + used, content->size() - used);
        if (n > 0)
            used += std::size_t(n);
        else if (n == 0)
            break;
        else if (errno != EINTR)
            return fail(kFailed, std::string("standard input: ") + std::strerror(errno));
    }
    content->resize(used);
    if (used > kMaxBytes)
        return fail(kRefused, "the new hosts file is larger than " + std::to_string(kMaxBytes) + " bytes");
    if (content->find('\0') != std::string::npos)
        return fail(kRefused, "the new hosts file holds a NUL byte");

    std::size_t line = 1;
    for (std::size_t start = 0; start < used; ++line) {
        std::size_t end = content->find('\n', start);
        const std::size_t next = end == std::string::npos ? used : end + 1;
        if (end == std::string::npos)
            end = used;
        else if (end > start && (*content)[end - 1] == '\r')
            --end; // CR LF is a line break too
        if (end - start > kMaxHostsLineBytes)
            return fail(kRefused, "line " + std::to_string(line) + " of the new hosts file is longer than " +
                                      std::to_string(kMaxHostsLineBytes) + " bytes");
        start = next;
    }
    return kDone;
}

bool exists(const std::string &path, int *errorCode)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0)
        return true;
    *errorCode = errno == ENOENT ? 0 : errno;
    return false;
}

int syncDirectory()
{
    const int fd = ::open(kDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(kFailed, kDir + ": " + std::strerror(errno));
    const int rc = ::fsync(fd);
    const int e = errno;
    ::close(fd);
    if (rc != 0 && e != EINVAL)
        return fail(kFailed, kDir + ": " + std::strerror(e));
    return kDone;
}

int save()
{
    std::string content;
    if (const int status = readNewFile(&content))
        return status;
    int e = 0;
    if (exists(kHosts, &e)) {
        std::string old;
        struct stat st;
        if ((e = readFileFully(kHosts, &old, &st)))
            return failFile(kHosts, e);
        if ((e = writeCopyAtomically(kBackup, old, st)))
            return failFile(kBackup, e);
    } else if (e) {
        return failFile(kHosts, e);
    }
    if ((e = writeFileAtomically(kHosts, content, 0644)))
        return failFile(kHosts, e);
    return kDone;
}

// Renames `from` to `to` unless something has the name `to`; 0 or the error.
int renameNoReplace(const std::string &from, const std::string &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // A file system without RENAME_NOREPLACE: link refuses an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

// An older parked file beside the hosts file may be the only copy of the
// user's own: it goes to the first free Hosts.kex.N, and its name goes to
// standard output for the window to report. 0, or the error.
int keepAside()
{
    constexpr int kMostTries = 10000;
    for (int n = 1; n <= kMostTries; ++n) {
        const std::string name = "Hosts.kex." + std::to_string(n);
        const int e = renameNoReplace(kParked, kDir + "/" + name);
        if (e == 0) {
            std::printf("%s\n", name.c_str());
            return 0;
        }
        if (e != EEXIST)
            return e;
    }
    return EEXIST;
}

// A parked hosts file lets the resolver ask the name servers while Kestrix
// verifies its entries. Nothing already there is replaced or deleted.
int park()
{
    int e = 0;
    if (!exists(kHosts, &e))
        return e ? failFile(kHosts, e) : kDone;
    if (exists(kParked, &e)) {
        if ((e = keepAside()))
            return failFile(kParked, e);
    } else if (e) {
        return failFile(kParked, e);
    }
    if ((e = renameNoReplace(kHosts, kParked)))
        return failFile(kHosts, e);
    return syncDirectory();
}

// Never over a hosts file that appeared meanwhile: that one is newer.
int restore()
{
    const int e = renameNoReplace(kParked, kHosts);
    if (e == EEXIST)
        return failFile(kHosts, e);
    if (e)
        return failFile(kParked, e);
    return syncDirectory();
}

int starter()
{
    std::string content;
    if (const int status = readNewFile(&content))
        return status;
    int e = 0;
    if (exists(kHosts, &e))
        return failFile(kHosts, EEXIST);
    if (e)
        return failFile(kHosts, e);
    if ((e = writeFileAtomically(kHosts, content, 0644)))
        return failFile(kHosts, e);
    return kDone;
}

} // namespace

int main(int argc, char **argv)
{
    // New files get exactly the modes asked for, whatever the caller's umask.
    ::umask(022);
    const std::string operation = argc == 2 ? argv[1] : "";
    if (operation == "save")
        return save();
    if (operation == "park")
        return park();
    if (operation == "restore")
        return restore();
    if (operation == "starter")
        return starter();
    return fail(kBadUsage, "usage: kestrix-hosts-helper save|park|restore|starter");
}
