/*
 * Tests the atomic writer, the checked replacement and stale-temporary cleanup by swapping in
 * system-call objects whose overrides kill the process, run another program's write at a chosen
 * moment, or fail with a chosen errno. Each test works in a fresh temporary directory and judges
 * the result by the file's bytes, the outcome fields, and a listing that includes hidden names,
 * since a leftover temporary is a dot-file. Where the writer must die mid-write, it runs in a
 * forked child so that only the child is killed.
 */
#include "base/platform/AtomicFile.h"

#include "support/FaultyCalls.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kestrix {
namespace {

using test::readFile;
using test::writeFile;

class AtomicFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::string path(const char *name) const { return QFile::encodeName(m_dir.filePath(name)).toStdString(); }
    // Hidden and system entries are listed too; without QDir::Hidden a leftover ".hosts.XXXXXX"
    // temporary would go unseen.
    QStringList entries() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

// Writes a little, then the process dies as if killed from outside.
struct DyingCalls : FileSystemCalls
{
    // The first call writes at most 4 bytes, so the new file is left part-written; any later call
    // raises SIGKILL, which cannot be caught, so no cleanup in the writer can run.
    ssize_t write(int fd, const void *data, size_t size) override
    {
        if (m_written)
            ::raise(SIGKILL);
        m_written = true;
        return FileSystemCalls::write(fd, data, std::min<size_t>(size, 4));
    }
    bool m_written = false;
};

TEST_F(AtomicFileTest, KilledWhileWritingLeavesNoTemporaryFile)
{
    const std::string hosts = path("hosts");
    writeFile(m_dir.filePath("hosts"), "127.0.0.1 old\n");

    // The SIGKILL ends only the child; the parent stays alive to inspect the directory afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DyingCalls calls;
        // If the writer returns without calling write twice, the child exits normally and the
        // WIFSIGNALED assertion below fails with its message.
        writeFileAtomically(hosts, "127.0.0.1 new and longer\n", 0644, &calls);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write was not under way";

    // After the kill, only the original file may remain, still holding its old bytes.
    EXPECT_EQ(entries(), QStringList{"hosts"});
    EXPECT_EQ(readFile(m_dir.filePath("hosts")), "127.0.0.1 old\n");
}

TEST_F(AtomicFileTest, KeepsTheSecurityContext)
{
    static const char name[] = "security.selinux";
    static const char context[] = "system_u:object_r:net_conf_t:s0";
    const std::string labelled = path("hosts");
    const std::string plain = path("hosts.bak");
    writeFile(m_dir.filePath("hosts"), "old\n");
    writeFile(m_dir.filePath("hosts.bak"), "old\n");
    // The value's size includes its terminating NUL, which is why getxattr must report exactly
    // sizeof context. The test is skipped where the filesystem or user cannot set security.*
    // attributes.
    if (::setxattr(labelled.c_str(), name, context, sizeof context, 0) != 0)
        GTEST_SKIP() << "security.* attributes cannot be set here: " << std::strerror(errno);

    ASSERT_EQ(writeFileAtomically(labelled, "new\n"), 0);
    // The unlabelled file is the control: replacing it must not add a label.
    ASSERT_EQ(writeFileAtomically(plain, "new\n"), 0);

    char got[256] = {};
    EXPECT_EQ(::getxattr(labelled.c_str(), name, got, sizeof got), ssize_t(sizeof context));
    EXPECT_STREQ(got, context);
    EXPECT_EQ(::getxattr(plain.c_str(), name, got, sizeof got), -1);
    EXPECT_EQ(readFile(m_dir.filePath("hosts")), "new\n");
}

// The file as a save reads it before making the new content from it.
struct Read
{
    FileIdentity identity;
    std::string content;
};

// The identity is set only when the read succeeds, so a missing file gives a default identity and
// empty content, the same base as requestFor(hosts, {}, ...).
Read readNow(const std::string &path)
{
    Read r;
    struct stat st;
    if (readFileFully(path, &r.content, &st) == 0)
        r.identity = FileIdentity::of(st);
    return r;
}

void append(const std::string &path, const char *text)
{
    // O_APPEND keeps the same file and writes at its end, standing for another program's append
    // rather than a rewrite that swaps the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text, std::strlen(text)), ssize_t(std::strlen(text)));
    ::close(fd);
}

// Another program's write while the new file is written (its sync), or in
// the instant between the last check and the swap.
struct SlippingIn : test::FaultyCalls
{
    std::function<void()> whileWritten;
    std::function<void()> write;
    // The hook runs once and is then cleared, so later fsync calls during the same replacement do
    // not write again.
    int fsync(int fd) override
    {
        if (whileWritten) {
            whileWritten();
            whileWritten = nullptr;
        }
        return FaultyCalls::fsync(fd);
    }
    // The swap is the last step, so a write here falls after every check replaceChecked has
    // already made.
    int exchange(const char *from, const char *to) override
    {
        if (write) {
            write();
            write = nullptr;
        }
        return FaultyCalls::exchange(from, to);
    }
};

// The base identity and content are what the replacement compares with the file on disk, and the
// content is the base handed to a remerge.
CheckedReplace requestFor(const std::string &path, const Read &base, std::string content)
{
    CheckedReplace r;
    r.path = path;
    r.content = std::move(content);
    r.base = base.identity;
    r.baseContent = base.content;
    return r;
}

TEST_F(AtomicFileTest, CheckedReplaceBringsInWhatOthersWroteMeanwhile)
{
    const std::string hosts = path("hosts");
    const QString hostsName = m_dir.filePath("hosts");
    struct Case
    {
        const char *name;
        std::function<void()> before; // after the read, before the replacement starts
        std::function<void()> during; // while the new file is written
        std::function<void()> slip;   // between the last check and the swap
        bool remerges;
        int error;
        QByteArray after;
    };
    // As the expectations show, an append at any of the three moments is kept after "mine"; a
    // rewrite gives kFileChanged and keeps "b\n" unless a remerge is set, in which case the merged
    // "b\nmine\n" is written.
    const Case cases[] = {
        {"untouched", {}, {}, {}, false, 0, "a\nmine\n"},
        {"appended before", [&] { append(hosts, "theirs\n"); }, {}, {}, false, 0, "a\nmine\ntheirs\n"},
        {"appended while written", {}, [&] { append(hosts, "theirs\n"); }, {}, false, 0, "a\nmine\ntheirs\n"},
        {"appended in the instant",
         {},
         {},
         [&] { append(hosts, "theirs\n"); },
         false,
         0,
         "a\nmine\ntheirs\n"},
        {"rewritten before", [&] { writeFileAtomically(hosts, "b\n"); }, {}, {}, false, kFileChanged, "b\n"},
        {"rewritten in the instant",
         {},
         {},
         [&] { writeFileAtomically(hosts, "b\n"); },
         false,
         kFileChanged,
         "b\n"},
        {"rewritten before, merged",
         [&] { writeFileAtomically(hosts, "b\n"); },
         {},
         {},
         true,
         0,
         "b\nmine\n"},
        {"rewritten while written, merged",
         {},
         [&] { writeFileAtomically(hosts, "b\n"); },
         {},
         true,
         0,
         "b\nmine\n"},
        {"rewritten in the instant, merged",
         {},
         {},
         [&] { writeFileAtomically(hosts, "b\n"); },
         true,
         0,
         "b\nmine\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from "a\n", so no case sees what an earlier one wrote.
        writeFile(hostsName, "a\n");
        const Read base = readNow(hosts);
        CheckedReplace request = requestFor(hosts, base, "a\nmine\n");
        if (c.remerges) {
            // Stands for the three-way merge: the run's line goes on the end.
            request.remerge = [](std::string_view onDisk, std::string *content) {
                *content = std::string(onDisk) + "mine\n";
                return true;
            };
        }
        if (c.before)
            c.before();
        SlippingIn calls;
        calls.whileWritten = c.during;
        calls.write = c.slip;
        ReplaceOutcome outcome;

        EXPECT_EQ(replaceChecked(request, &outcome, &calls), c.error);
        EXPECT_EQ(readFile(hostsName), c.after);
        if (c.error == 0) {
            // outcome.written is checked only on success, where it must equal the bytes now on
            // disk.
            EXPECT_EQ(QByteArray::fromStdString(outcome.written), c.after);
        }
        // Whether the case succeeds or fails, no temporary file may be left behind.
        EXPECT_EQ(entries(), QStringList{"hosts"});
    }
}

TEST_F(AtomicFileTest, CheckedReplaceOfAMissingFileNeverReplacesOneThatAppeared)
{
    const std::string hosts = path("hosts");
    SlippingIn calls;
    calls.whileWritten = [&] { writeFile(m_dir.filePath("hosts"), "theirs\n"); };
    ReplaceOutcome outcome;
    // An empty base says the file was absent when read; a file that appears while the new one is
    // synced must be reported as kFileChanged and left with "theirs".
    EXPECT_EQ(replaceChecked(requestFor(hosts, {}, "mine\n"), &outcome, &calls), kFileChanged);
    EXPECT_EQ(readFile(m_dir.filePath("hosts")), "theirs\n");
    EXPECT_EQ(entries(), QStringList{"hosts"});
}

// A bind-mounted file is rewritten where it is: never cut before the new
// bytes are sure to fit, and put back when the rewrite fails half-way.
TEST_F(AtomicFileTest, InPlaceRewriteNeverLosesTheOldFile)
{
    const std::string hosts = path("hosts");
    const QByteArray old = "127.0.0.1 localhost\n192.0.2.1 old.example\n";
    const std::string longer = std::string(old.constData()) + "192.0.2.2 new.example\n";
    struct Case
    {
        const char *name;
        std::function<void(test::FaultyCalls &)> fault;
        int error;
        ReplaceOutcome::OldFile oldFile;
        QByteArray after;
    };
    const Case cases[] = {
        {"room enough", [](test::FaultyCalls &) {}, 0, ReplaceOutcome::OldFile::Replaced,
         QByteArray(longer.c_str())},
        {"full disk", [](test::FaultyCalls &c) { c.fallocateErrno = ENOSPC; }, ENOSPC,
         ReplaceOutcome::OldFile::Replaced, old},
        {"no reservation, then a failed write",
         [](test::FaultyCalls &c) {
             c.fallocateErrno = EOPNOTSUPP;
             c.failAfterBytes = 25;
         },
         ENOSPC, ReplaceOutcome::OldFile::PutBack, old},
        {"failed sync", [](test::FaultyCalls &c) { c.fsyncErrno = EIO; }, EIO,
         ReplaceOutcome::OldFile::Replaced, old},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_dir.filePath("hosts"), old);
        const Read base = readNow(hosts);
        test::FaultyCalls calls;
        // Refusing every rename with EBUSY, as on a mount point, makes replaceChecked rewrite the
        // file in place.
        calls.renameErrno = EBUSY; // a mount point
        c.fault(calls);
        // The temporary file's own write must go through: it is the mount
        // point alone that is refused.
        const long failAfter = calls.failAfterBytes;
        // Worked numbers: old is 42 bytes and longer is 64, so a failAfterBytes of 25 becomes 89,
        // letting the temporary's 64 bytes through and failing the in-place rewrite 25 bytes in. A
        // negative value is left unchanged.
        if (failAfter >= 0)
            calls.failAfterBytes = long(longer.size()) + failAfter;
        ReplaceOutcome outcome;
        const int e = replaceChecked(requestFor(hosts, base, longer), &outcome, &calls);
        EXPECT_EQ(e, c.error);
        EXPECT_EQ(outcome.oldFile, c.oldFile);
        EXPECT_EQ(readFile(m_dir.filePath("hosts")), c.after);
    }
}

TEST_F(AtomicFileTest, RemovesOnlyTheStaleTemporariesOfTheFileNamed)
{
    // Of these, the expected listing keeps only the two-character and eight-character suffixes,
    // the other file's temporary and the real file; the six-character ones, ".Hosts.zzzzzz" among
    // them, must go.
    for (const char *name : {".hosts.Ab12Cd", ".Hosts.zzzzzz", ".hosts.bak.Q1w2E3", ".hosts.toolong1",
                             ".hosts.ab", "hosts", ".other.Ab12Cd"})
        writeFile(m_dir.filePath(name), "x\n");
    const std::string dir = QFile::encodeName(m_dir.path()).toStdString();
    removeStaleTemporaries(dir, "hosts");
    // ".hosts.bak.Q1w2E3" belongs to "hosts.bak", so the first call alone must leave it.
    removeStaleTemporaries(dir, "hosts.bak");
    QStringList left = entries();
    // Sorting makes the comparison independent of the order in which entries are listed.
    left.sort();
    EXPECT_EQ(left, (QStringList{".hosts.ab", ".hosts.toolong1", ".other.Ab12Cd", "hosts"}));
}

} // namespace
} // namespace kestrix
