/*
 * Qt-facing wrappers around the AtomicFile byte writers plus a plain POSIX reader, all reporting
 * through FileResult. Paths are converted with QFile::encodeName, and resultOf turns the writers'
 * errno codes into results, with 0 meaning success. copyFileSafely reads the source with
 * readOpened, keeping its stat, and passes both to copyContentSafely so the copy can take the
 * source's mode and owner.
 */
#include "base/platform/SafeFile.h"

#include "base/platform/HugePages.h"

#include <QFile>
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
    // The reason is errorText's message for the code, decoded as local 8-bit text.
    r.reason = QString::fromLocal8Bit(errorText(errorCode).c_str());
    return r;
}

namespace {

FileResult resultOf(int errorCode)
{
    return errorCode ? FileResult::failure(errorCode) : FileResult::success();
}

std::string localPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

std::string_view bytesOf(const QByteArray &content)
{
    return {content.constData(), size_t(content.size())};
}

// Reads an open file to its end straight into `out`, sized by the file's
// size when it is known. Returns 0, or the errno of the read that failed.
int readToEnd(int fd, off_t sizeHint, QByteArray *out)
{
    qsizetype used = 0;
    // The buffer starts 64 KiB above the known size, so the final read that returns 0 needs no
    // growth. A 100-byte file gets 65636 bytes, reads 100, then 0, and is cut back to 100. A size
    // of 0, as /proc files report, starts at 65536.
    out->resize(qsizetype(sizeHint > 0 ? sizeHint : 0) + 65536);
    adviseHugePages(out->data(), size_t(out->size()));
    for (;;) {
        // When the buffer is full it doubles in size, so the number of reallocations grows only
        // with the logarithm of the file's length.
        if (used == out->size())
            out->resize(out->size() * 2);
        const ssize_t n = ::read(fd, out->data() + used, size_t(out->size() - used));
        if (n < 0) {
            // An interrupted read is simply retried.
            if (errno == EINTR)
                continue;
            const int error = errno;
            // On an error no partial content is left behind.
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
    // The status comes from the open descriptor, so the size hint and st describe the file
    // actually read; the descriptor is closed on every path after open.
    int error = ::fstat(fd, st) != 0 ? errno : 0;
    if (error == 0)
        error = readToEnd(fd, st->st_size, content);
    ::close(fd);
    return error ? FileResult::failure(error) : FileResult::success();
}

} // namespace

FileResult writeFileSafely(const QString &path, const QByteArray &content, mode_t newFileMode,
                           FileSystemCalls *calls)
{
    return resultOf(writeFileAtomically(localPath(path), bytesOf(content), newFileMode, calls));
}

FileResult readWholeFile(const QString &path, QByteArray *content, struct stat *st)
{
    struct stat own;
    // A local stat takes the status when the caller wants none.
    return readOpened(path, content, st ? st : &own);
}

FileResult copyFileSafely(const QString &from, const QString &to, FileSystemCalls *calls)
{
    QByteArray bytes;
    struct stat st;
    FileResult read = readOpened(from, &bytes, &st);
    if (!read)
        return read;
    return copyContentSafely(bytes, st, to, calls);
}

FileResult copyContentSafely(const QByteArray &content, const struct stat &source, const QString &to,
                             FileSystemCalls *calls)
{
    return resultOf(writeCopyAtomically(localPath(to), bytesOf(content), source, calls));
}

} // namespace kestrix
