// kestrix-hosts-helper: the only part of Kestrix that runs as root, started
// through pkexec when the hosts file's directory is not writable by the user.
// It changes nothing but the hosts files of one directory fixed at build time,
// so nothing a caller passes can point it at another file.

#include "base/hostsdb/HelperFrame.h"
#include "base/hostsdb/HostsLimits.h"
#include "base/platform/AtomicFile.h"
#include "base/platform/Sha256.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    kChanged = 4, // the hosts file is no longer the one the new one was made from
};

// The window shows this one line to the user as it is.
int fail(Status status, const std::string &reason)
{
    std::fprintf(stderr, "%s\n", reason.c_str());
    return status;
}

std::string nameOf(const std::string &path)
{
    return path.substr(kDir.size() + 1);
}

int failFile(const std::string &path, int errorCode)
{
    return fail(kFailed, nameOf(path) + ": " + std::strerror(errorCode));
}

// Nothing the caller's terminal or end does may stop a write half-way: the
// helper leaves the caller's session, so Ctrl+C and a hang-up never reach
// it, and holds back every signal it can. The caller's death shows as a
// frame cut short, which is refused.
void shelter()
{
    ::setsid();
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, nullptr);
    // Writes to a caller that is gone fail with EPIPE instead.
    ::signal(SIGPIPE, SIG_IGN);
}

// Reads standard input to its end: the frame, nothing more.
int readInput(std::string *input)
{
    const std::size_t most = kMaxBytes + HelperFrame::kMaxHeaderBytes + 2;
    input->resize(std::min<std::size_t>(most + 1, 1 << 20));
    std::size_t used = 0;
    for (;;) {
        if (used == input->size()) {
            if (used > most)
                return fail(kRefused,
                            "the new hosts file is larger than " + std::to_string(kMaxBytes) + " bytes");
            input->resize(std::min(used * 2, most + 1));
        }
        const ssize_t n = ::read(STDIN_FILENO, input->data() + used, input->size() - used);
        if (n > 0)
            used += std::size_t(n);
        else if (n == 0)
            break;
        else if (errno != EINTR)
            return fail(kFailed, std::string("standard input: ") + std::strerror(errno));
    }
    input->resize(used);
    return kDone;
}

// Reads the new hosts file, framed, and checks what would harm the file as a
// whole; the entries themselves are the program's business. Returns kDone,
// or the status already reported.
int readNewFile(HelperFrame::Frame *frame)
{
    std::string input;
    if (const int status = readInput(&input))
        return status;
    std::string reason;
    if (!HelperFrame::parse(input, frame, &reason))
        return fail(kRefused, reason + "; nothing was written");
    const std::string &content = frame->content;
    if (content.size() > kMaxBytes)
        return fail(kRefused, "the new hosts file is larger than " + std::to_string(kMaxBytes) + " bytes");
    if (content.find('\0') != std::string::npos)
        return fail(kRefused, "the new hosts file holds a NUL byte");

    std::size_t line = 1;
    for (std::size_t start = 0; start < content.size(); ++line) {
        std::size_t end = content.find('\n', start);
        const std::size_t next = end == std::string::npos ? content.size() : end + 1;
        if (end == std::string::npos)
            end = content.size();
        else if (end > start && content[end - 1] == '\r')
            --end; // CR LF is a line break too
        if (end - start > kMaxHostsLineBytes)
            return fail(kRefused, "line " + std::to_string(line) + " of the new hosts file is longer than " +
                                      std::to_string(kMaxHostsLineBytes) + " bytes");
        start = next;
    }
    return kDone;
}

// A directory or file that only root may change.
bool isRootsAlone(const struct stat &st)
{
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Where `path` leads, one name at a time. A symlink is followed only when the
// file it leads to and every directory on the way are root's alone: anyone
// else could re-point it at a file that root alone may write. A path without
// a symlink is taken as it is. 0, or the error; `real` gets the file's path
// without symlinks.
int resolveTrusted(const std::string &path, std::string *real)
{
    std::vector<std::string> names;
    auto push = [&names](const std::string &p) {
        std::vector<std::string> parts;
        for (size_t at = 0; at <= p.size();) {
            const size_t end = std::min(p.find('/', at), p.size());
            if (end > at)
                parts.push_back(p.substr(at, end - at));
            at = end + 1;
        }
        names.insert(names.end(), parts.rbegin(), parts.rend());
    };
    push(path);
    std::string at; // "" stands for the root
    struct stat st;
    if (::lstat("/", &st) != 0)
        return errno;
    bool trusted = isRootsAlone(st);
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (name == ".")
            continue;
        if (name == "..") {
            at = at.substr(0, at.rfind('/') == std::string::npos ? 0 : at.rfind('/'));
            continue;
        }
        const std::string next = at + "/" + name;
        if (::lstat(next.c_str(), &st) != 0) {
            if (errno != ENOENT || !names.empty())
                return errno;
            at = next; // a file still to be made
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > 40)
                return ELOOP;
            std::string target(PATH_MAX, '\0');
            const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
            if (n < 0)
                return errno;
            target.resize(size_t(n));
            if (target.front() == '/')
                at.clear();
            push(target);
            continue;
        }
        trusted = trusted && isRootsAlone(st);
        at = next;
    }
    if (links > 0 && !trusted)
        return EPERM;
    *real = at;
    return 0;
}

int failUntrusted(const std::string &path, int errorCode)
{
    if (errorCode == EPERM)
        return fail(kRefused, nameOf(path) +
                                  " is a symbolic link through a place that others than root may change; "
                                  "nothing was written");
    return failFile(path, errorCode);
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

// The file the caller's new file was made from, as the frame names it, or
// that file with lines appended since: the bytes it held then. False when
// the file on disk is another.
bool baseBytes(const HelperFrame::Frame &frame, const FileIdentity &now, const std::string &onDisk,
               std::string *bytes)
{
    if (!frame.base.exists || !now.exists)
        return frame.base.exists == now.exists;
    if (now.device != frame.base.device || now.inode != frame.base.inode || now.size < frame.base.size)
        return false;
    const std::string_view was = std::string_view(onDisk).substr(0, size_t(frame.base.size));
    if (sha256Hex(was) != frame.baseSha256)
        return false;
    *bytes = std::string(was);
    return true;
}

int replace(const std::string &target, const HelperFrame::Frame &frame, const std::string &baseContent)
{
    CheckedReplace request;
    request.path = target;
    request.content = frame.content;
    request.base = frame.base;
    request.baseContent = baseContent;
    ReplaceOutcome outcome;
    const int e = replaceChecked(request, &outcome);
    if (e == kFileChanged)
        return fail(kChanged, "hosts: another program changed it meanwhile; nothing was written");
    if (e)
        return fail(kFailed, "hosts: " + replaceFailureText(e, outcome.oldFile));
    return kDone;
}

int save()
{
    HelperFrame::Frame frame;
    if (const int status = readNewFile(&frame))
        return status;
    std::string target, backup;
    if (const int e = resolveTrusted(kHosts, &target))
        return failUntrusted(kHosts, e);
    if (const int e = resolveTrusted(kBackup, &backup))
        return failUntrusted(kBackup, e);
    removeStaleTemporaries(kDir, "hosts");
    removeStaleTemporaries(kDir, "hosts.bak");

    std::string old;
    struct stat st;
    FileIdentity now;
    if (const int e = readFileFully(target, &old, &st)) {
        if (e != ENOENT)
            return failFile(kHosts, e);
    } else {
        now = FileIdentity::of(st);
    }
    std::string baseContent;
    if (!baseBytes(frame, now, old, &baseContent))
        return fail(kChanged, "hosts: another program changed it meanwhile; nothing was written");
    if (now.exists) {
        if (const int e = writeCopyAtomically(backup, old, st))
            return failFile(kBackup, e);
    }
    return replace(target, frame, baseContent);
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
    HelperFrame::Frame frame;
    if (const int status = readNewFile(&frame))
        return status;
    std::string target;
    if (const int e = resolveTrusted(kHosts, &target))
        return failUntrusted(kHosts, e);
    int e = 0;
    if (exists(target, &e) || frame.base.exists)
        return failFile(kHosts, EEXIST);
    if (e)
        return failFile(kHosts, e);
    return replace(target, frame, {});
}

} // namespace

int main(int argc, char **argv)
{
    shelter();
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
