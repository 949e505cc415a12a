#include "base/platform/AtomicFile.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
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

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DyingCalls calls;
        writeFileAtomically(hosts, "127.0.0.1 new and longer\n", 0644, &calls);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write was not under way";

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
    if (::setxattr(labelled.c_str(), name, context, sizeof context, 0) != 0)
        GTEST_SKIP() << "security.* attributes cannot be set here: " << std::strerror(errno);

    ASSERT_EQ(writeFileAtomically(labelled, "new\n"), 0);
    ASSERT_EQ(writeFileAtomically(plain, "new\n"), 0);

    char got[256] = {};
    EXPECT_EQ(::getxattr(labelled.c_str(), name, got, sizeof got), ssize_t(sizeof context));
    EXPECT_STREQ(got, context);
    EXPECT_EQ(::getxattr(plain.c_str(), name, got, sizeof got), -1);
    EXPECT_EQ(readFile(m_dir.filePath("hosts")), "new\n");
}

} // namespace
} // namespace kestrix
