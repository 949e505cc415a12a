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
    bool shortWrites = false;
    bool interrupted = false;

    ssize_t write(int fd, const void *data, size_t size) override
    {
        if (writeErrno) {
            errno = writeErrno;
            return -1;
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
    int rename(const char *from, const char *to) override
    {
        if (renameErrno) {
            errno = renameErrno;
            return -1;
        }
        return FileSystemCalls::rename(from, to);
    }
};

} // namespace kestrix::test
