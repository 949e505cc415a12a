#pragma once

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

} // namespace kestrix
