/*
 * File helpers for tests: reading and writing whole files, reading a file's mode, inode and
 * modification time through POSIX stat, and running desktop-file-validate. A missing file gives
 * the sentinel values the header declares instead of failing.
 */
#include "support/TestFiles.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kestrix::test {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_* here returns only from this function, not from the calling test; callers can check
    // HasFailure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    // An empty file can read back as a null array, which the header reserves for an unreadable
    // file, so it becomes empty but not null.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    // lstat reports a symlink itself, and the 07777 mask drops the file-type bits.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_ino;
}

qint64 modificationTimeNs(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

QString desktopFileProblems(const QString &path)
{
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validate.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not run: ") + validate.errorString();
    const QString said = QString::fromLocal8Bit(validate.readAll()).trimmed();
    // A failing run with no output still returns a non-empty message, so an empty result means
    // only acceptance.
    if (validate.exitStatus() != QProcess::NormalExit || validate.exitCode() != 0)
        return said.isEmpty() ? QStringLiteral("desktop-file-validate failed") : said;
    return said;
}

} // namespace kestrix::test
