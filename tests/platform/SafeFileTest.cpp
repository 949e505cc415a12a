/*
 * Tests writeFileSafely and copyFileSafely on real files in a temporary directory, with
 * FaultyCalls injecting errno values or short writes into the writer's calls. The tests pin down
 * replacing content while keeping an old file's mode, owner and symlink. They also cover falling
 * back to rewriting the same inode when rename cannot replace the target, and they check that
 * every failure leaves the old content and no temporary file behind. FileResult carries ok, an
 * errno value and a strerror reason text.
 */
#include "base/platform/SafeFile.h"

#include "support/FaultyCalls.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {
namespace {

using test::FaultyCalls;
using test::inodeOf;
using test::modeOf;
using test::readFile;
using test::writeFile;

class SafeFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Everything in the directory, hidden files included: a leftover temp
    // file is exactly what must not be there.
    QStringList entries() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_dir;
};

TEST_F(SafeFileTest, ReplacesContentAndKeepsOrSetsMode)
{
    struct Case
    {
        const char *name;
        int oldMode; // -1: no old file
        mode_t newFileMode;
        mode_t expected;
    };
    // An existing file keeps its mode whatever newFileMode says, so 0600 stays 0600 and 0664 stays
    // 0664; only a new file takes newFileMode.
    const Case cases[] = {
        {"new file gets the default mode", -1, 0644, 0644},
        {"new file gets the mode asked for", -1, 0640, 0640},
        {"old file keeps its private mode", 0600, 0644, 0600},
        {"old file keeps its open mode", 0664, 0600, 0664},
    };
    // A strict umask must not narrow the mode the writer chose.
    const mode_t oldUmask = ::umask(077);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own file named after the row, so an old file from an earlier row
        // cannot leak in.
        const QString file = path(QString::fromLatin1(c.name).replace(u' ', u'_'));
        if (c.oldMode >= 0) {
            writeFile(file, "127.0.0.1 old.example\n");
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(c.oldMode)), 0);
        }
        const FileResult r = writeFileSafely(file, "10.0.0.1 new.example\n", c.newFileMode);
        EXPECT_TRUE(r.ok) << r.reason.toStdString();
        EXPECT_EQ(readFile(file), "10.0.0.1 new.example\n");
        EXPECT_EQ(modeOf(file), c.expected);
    }
    ::umask(oldUmask);
}

TEST_F(SafeFileTest, KeepsOwnerOfOldFile)
{
    // Giving a file to another user needs root, so this test only runs as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file away";
    const QString file = path("hosts");
    writeFile(file, "old\n");
    // The owner and group ids need not belong to real accounts; the replacement must carry both
    // over.
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 4321, 4322), 0);

    ASSERT_TRUE(writeFileSafely(file, "new\n").ok);

    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
}

TEST_F(SafeFileTest, InjectedFaults)
{
    struct Case
    {
        const char *name;
        FaultyCalls calls;
        bool ok;
        bool inPlace; // the same inode was rewritten instead of replaced
    };
    // Builds a FaultyCalls with one setting changed, which keeps each table row to one line.
    auto calls = [](auto set) {
        FaultyCalls c;
        set(c);
        return c;
    };
    // EBUSY and EXDEV from rename must still succeed with the same inode, so the writer falls back
    // to rewriting the target in place, while other rename errors and write and fsync errors fail.
    // Short and interrupted writes must be carried to completion and still replace the file.
    Case cases[] = {
        {"disk full", calls([](FaultyCalls &c) { c.writeErrno = ENOSPC; }), false, false},
        {"fsync fails", calls([](FaultyCalls &c) { c.fsyncErrno = EIO; }), false, false},
        // Stands in for an unwritable directory, which root would not notice.
        {"rename refused", calls([](FaultyCalls &c) { c.renameErrno = EACCES; }), false, false},
        {"target is a mount point", calls([](FaultyCalls &c) { c.renameErrno = EBUSY; }), true, true},
        {"target on another device", calls([](FaultyCalls &c) { c.renameErrno = EXDEV; }), true, true},
        {"short and interrupted writes", calls([](FaultyCalls &c) { c.shortWrites = true; }), true, false},
    };
    const QByteArray oldContent = "127.0.0.1 localhost\n";
    const QByteArray newContent = "127.0.0.1 localhost\n10.1.2.3 printer.lan\n10.1.2.4 nas.lan\n";
    const QString file = path("hosts");
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, oldContent);
        const ino_t before = inodeOf(file);

        const FileResult r = writeFileSafely(file, newContent, 0644, &c.calls);

        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(readFile(file), newContent);
            EXPECT_EQ(inodeOf(file) == before, c.inPlace);
        } else {
            // Each failing row sets exactly one errno and leaves the others zero, so OR-ing them
            // yields that one value.
            const int expected = c.calls.writeErrno | c.calls.fsyncErrno | c.calls.renameErrno;
            EXPECT_EQ(r.errorCode, expected);
            EXPECT_EQ(r.reason, QString::fromLocal8Bit(std::strerror(expected)));
            EXPECT_EQ(readFile(file), oldContent);
        }
        // Afterwards the directory holds only the target, so no temporary file is left on success
        // or on failure.
        EXPECT_EQ(entries(), QStringList{"hosts"});
    }
}

TEST_F(SafeFileTest, UnwritableDirectoryFailsAndLeavesOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores directory permissions";
    const QString file = path("hosts");
    writeFile(file, "old\n");
    const QByteArray dir = QFile::encodeName(m_dir.path());
    // Mode 0555 stops a non-root user from creating a temporary file beside the target; the mode
    // is restored before the checks so the temporary directory can still be removed.
    ASSERT_EQ(::chmod(dir.constData(), 0555), 0);

    const FileResult r = writeFileSafely(file, "new\n");
    ::chmod(dir.constData(), 0755);

    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorCode, EACCES);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(readFile(file), "old\n");
    EXPECT_EQ(entries(), QStringList{"hosts"});
}

TEST_F(SafeFileTest, SymlinkStaysSymlink)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("etc"));
    const QString real = path("etc/hosts.real");
    const QString link = path("hosts");
    writeFile(real, "old\n");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));

    // Writing through the link must change the file it points to and keep its 0640 mode; the link
    // must stay in place, and no temporary file may be left in etc.
    const FileResult r = writeFileSafely(link, "new\n");

    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), "new\n");
    EXPECT_EQ(modeOf(real), 0640u);
    EXPECT_EQ(QDir(path("etc")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"hosts.real"});
}

TEST_F(SafeFileTest, CopyKeepsSourceModeForNewFile)
{
    const QString from = path("hosts");
    const QString to = path("hosts.bak");
    writeFile(from, "127.0.0.1 localhost\n");
    ASSERT_EQ(::chmod(QFile::encodeName(from).constData(), 0600), 0);

    const FileResult r = copyFileSafely(from, to);

    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(readFile(to), "127.0.0.1 localhost\n");
    // A new copy takes the source's 0600 mode instead of a default.
    EXPECT_EQ(modeOf(to), 0600u);
}

TEST_F(SafeFileTest, CopyOfMissingFileFailsWithEnoent)
{
    const FileResult r = copyFileSafely(path("missing"), path("copy"));

    EXPECT_FALSE(r.ok);
    // FileResult also converts to bool, with the same answer as ok.
    EXPECT_FALSE(bool(r));
    EXPECT_EQ(r.errorCode, ENOENT);
    EXPECT_EQ(r.reason, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(QFileInfo::exists(path("copy")));
}

} // namespace
} // namespace kestrix
