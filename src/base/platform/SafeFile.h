#pragma once

#include "base/platform/AtomicFile.h"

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

// Replaces the file at `path` with `content` as writeFileAtomically does: on
// failure the old file is left as it was.
FileResult writeFileSafely(const QString &path, const QByteArray &content, mode_t newFileMode = 0644,
                           FileSystemCalls *calls = nullptr);

// Reads the whole file into `content`; on failure, the system's reason.
// `st`, when given, gets the status of the file read.
FileResult readWholeFile(const QString &path, QByteArray *content, struct stat *st = nullptr);

// Copies `from` to `to` safely; the copy takes the mode and owner of `from`.
// A missing `from` fails with ENOENT.
FileResult copyFileSafely(const QString &from, const QString &to, FileSystemCalls *calls = nullptr);

// Writes `content`, read from the file whose status is `source`, to `to`
// safely, as a copy of that file.
FileResult copyContentSafely(const QByteArray &content, const struct stat &source, const QString &to,
                             FileSystemCalls *calls = nullptr);

} // namespace kestrix
