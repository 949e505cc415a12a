#pragma once

#include "base/platform/SafeFile.h"

#include <algorithm>
#include <cerrno>

namespace kestrix::test {

// Fails one kind of call with a chosen errno, and can dribble writes out a few
// bytes at a time with an EINTR in between, as a slow pipe or signal would.
struct FaultyCalls : FileSystemCalls
{
    int writeErrno = 0;
    int fsyncErrno = 0;
    int renameErrno = 0;
    int fallocateErrno = 0;
    // Fails one write once this many bytes have gone through (-1: never), as
    // a disk that fills up while others free space again.
    long failAfterBytes = -1;
    bool shortWrites = false;
    bool interrupted = false;

    ssize_t write(int fd, const void *data, size_t size) override
    {
        if (writeErrno) {
            errno = writeErrno;
            return -1;
        }
        if (failAfterBytes >= 0) {
            if (size_t(failAfterBytes) < size) {
                size = size_t(failAfterBytes);
                if (size == 0) {
                    failAfterBytes = -1;
                    errno = ENOSPC;
                    return -1;
                }
            }
            failAfterBytes -= long(size);
        }
        if (shortWrites) {
            interrupted = !interrupted;
            if (interrupted) {
                errno = EINTR;
                return -1;
            }
            size = std::min<size_t>(size, 3);
        }
        return FileSystemCalls::write(fd, data, size);
    }
    int fsync(int fd) override
    {
        if (fsyncErrno) {
            errno = fsyncErrno;
            return -1;
        }
        return FileSystemCalls::fsync(fd);
    }
    int fallocate(int fd, int mode, off_t offset, off_t length) override
    {
        if (fallocateErrno) {
            errno = fallocateErrno;
            return -1;
        }
        return FileSystemCalls::fallocate(fd, mode, offset, length);
    }
    int rename(const char *from, const char *to) override
    {
        if (renameErrno) {
            errno = renameErrno;
            return -1;
        }
        return FileSystemCalls::rename(from, to);
    }
    // A mount point refuses both alike.
    int exchange(const char *from, const char *to) override
    {
        if (renameErrno) {
            errno = renameErrno;
            return -1;
        }
        return FileSystemCalls::exchange(from, to);
    }
};

} // namespace kestrix::test
