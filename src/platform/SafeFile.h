#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace kestrix {

// Outcome of a file operation that matters to the user: on failure, the
// system's own reason (strerror text) and errno, so the caller can say why.
struct FileResult
{
    bool ok = true;
    int errorCode = 0;
    QString reason;

    static FileResult success() { return {}; }
    static FileResult failure(int errorCode);
    explicit operator bool() const { return ok; }
};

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
// failure: the bytes go to a temporary file in the same directory, which is
// flushed, given the old file's mode and owner (`newFileMode` for a new file),
// renamed over the old one, and the directory is synced. When rename is
// refused because the target is a mount point (EBUSY, EXDEV), the file is
// rewritten in place instead. On failure the old file is left as it was.
FileResult writeFileSafely(const QString &path, const QByteArray &content, mode_t newFileMode = 0644,
                           FileSystemCalls *calls = nullptr);

// Reads the whole file into `content`; on failure, the system's reason.
FileResult readWholeFile(const QString &path, QByteArray *content);

// Copies `from` to `to` with writeFileSafely. A missing `from` fails with ENOENT.
FileResult copyFileSafely(const QString &from, const QString &to, FileSystemCalls *calls = nullptr);

} // namespace kestrix
