#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// Safe replacement of a file without Qt, so that the privileged hosts helper
// shares it with the program. Results are 0 or an errno value.
namespace kestrix {

// The few system calls the safe writer makes, so tests can make any one of
// them fail (a full disk, a rename refused on a mount point) without root.
struct FileSystemCalls
{
    virtual ~FileSystemCalls() = default;
    virtual ssize_t write(int fd, const void *data, size_t size);
    virtual int fsync(int fd);
    virtual int rename(const char *from, const char *to);
    // Swaps the two names (renameat2's RENAME_EXCHANGE).
    virtual int exchange(const char *from, const char *to);
    virtual int fallocate(int fd, int mode, off_t offset, off_t length);
};

// The error a checked replacement gives when the file is no longer the one
// the new content was made from, and could not be brought up to date.
inline constexpr int kFileChanged = 0x10000;

// The system's words for an error of this file, kFileChanged included.
std::string errorText(int errorCode);

// One state of a file: what changes when anyone writes it or puts another
// file in its place.
struct FileIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
    struct timespec changed = {};

    static FileIdentity of(const struct stat &st);
    bool operator==(const FileIdentity &other) const;
};

// Replaces the file at `path` with `content` so that the old file survives any
// failure: the bytes go to a temporary file in the same directory (unnamed
// until it is complete, where the file system allows), which is flushed, given
// the old file's mode, owner and SELinux context (`newFileMode` for a new
// file), renamed over the old one, and the directory is synced. When rename is
// refused because the target is a mount point (EBUSY, EXDEV), the file is
// rewritten in place instead. A symlink is written through. On failure the
// old file is left as it was.
int writeFileAtomically(const std::string &path, std::string_view content, mode_t newFileMode = 0644,
                        FileSystemCalls *calls = nullptr);

// As writeFileAtomically, for a copy of the file described by `source`: the
// result takes its mode, and its owner where the caller may give it away,
// whether or not `path` was there before.
int writeCopyAtomically(const std::string &path, std::string_view content, const struct stat &source,
                        FileSystemCalls *calls = nullptr);

// Reads the whole file into `content`; `st` gets its status.
int readFileFully(const std::string &path, std::string *content, struct stat *st);

// A replacement that loses nothing another program wrote meanwhile.
struct CheckedReplace
{
    std::string path;
    std::string content;
    // The file `content` was made from, as it was read; a missing one when
    // the file is to be made.
    FileIdentity base;
    std::string baseContent;
    // Makes the content anew from what the file holds now, when it is no
    // longer `baseContent`; false when it cannot, and the replacement then
    // fails with kFileChanged. Without it, only lines appended to the base
    // are carried over, after `content`.
    std::function<bool(std::string_view onDisk, std::string *content)> remerge;
    mode_t newFileMode = 0644;
};

// What a checked replacement did besides succeeding or failing.
struct ReplaceOutcome
{
    enum class OldFile {
        Replaced, // done; or, on failure, the file was not touched
        PutBack,  // an in-place rewrite failed half-way and the old bytes were written back
        Damaged,  // an in-place rewrite failed and so did putting the old bytes back
    };
    OldFile oldFile = OldFile::Replaced;
    bool inPlace = false;
    // What the file holds now, when the replacement succeeded.
    std::string written;
};

// Replaces the file at `request.path` with the request's content, as
// writeFileAtomically does, but only while it is still the file the content
// was made from: just before the swap its identity is compared with the
// base's, and the swap itself (renameat2's RENAME_EXCHANGE) hands back the
// file it replaced, so that a write that slipped in between is seen. What
// changed meanwhile is brought in (request.remerge, or lines appended) and
// the swap repeated; what cannot be brought in is put back and the result is
// kFileChanged. In place (a bind-mounted file), the new length is reserved
// before a byte is written, the old bytes are overwritten and the file is cut
// to length last; a rewrite that fails half-way writes the old bytes back.
// A symlink is written through. Returns 0, an errno value or kFileChanged.
int replaceChecked(const CheckedReplace &request, ReplaceOutcome *outcome, FileSystemCalls *calls = nullptr);

// The words a failed replacement is reported with, saying what the file
// holds now.
std::string replaceFailureText(int errorCode, ReplaceOutcome::OldFile oldFile);

// Removes the temporary files that a save of `name` in `dir` killed before
// its end left behind (".name.XXXXXX", any case); the caller holds the lock
// that keeps other saves of the directory out.
void removeStaleTemporaries(const std::string &dir, const std::string &name);

} // namespace kestrix
