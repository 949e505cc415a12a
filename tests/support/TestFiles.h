#pragma once

#include "support/QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace kestrix::test {

// Writes bytes to a file, creating or truncating it; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
// The whole file, or a null QByteArray when it cannot be read.
QByteArray readFile(const QString &path);

// The permission bits of the file itself (not of a link's target); -1 when
// it is not there.
mode_t modeOf(const QString &path);
// The file's inode: a file replaced by rename has a new one. 0 when it is not there.
ino_t inodeOf(const QString &path);
// The last modification time, in nanoseconds: a directory's changes when a
// file in it is made, renamed or removed. -1 when it is not there.
qint64 modificationTimeNs(const QString &path);

// What desktop-file-validate says about a desktop entry: empty when it
// accepts the file, else its complaints (or why it could not run).
QString desktopFileProblems(const QString &path);

} // namespace kestrix::test
