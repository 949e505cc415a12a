// What the system makes of a hosts file Kestrix saved. A reverse look-up of
// an address takes the first line that holds it, so 127.0.0.1 must still
// answer "localhost" after a save, whatever other tool put that address
// further down; and an entry written with blanks in front must still be
// there, as the system's reader takes it. getent reads the saved file in a
// mount namespace of its own, where it lies over /etc/hosts and the name
// service is told to read files only: the machine's /etc is never touched
// and no look-up leaves for a name server.

#include "base/hostsdb/HostsFile.h"
#include "support/Samples.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kestrix {
namespace {

using test::readFile;
using test::writeFile;

struct Answer
{
    int exitCode = -1;
    QString output; // getent's line, its blanks made single
    QString error;  // why the namespace could not be made
};

class SystemLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeFile(path("nsswitch.conf"), "hosts: files\n");
    }

    QString dir() const { return m_dir.path(); }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // Runs `getent hosts key` with `hosts` over /etc/hosts. Outside root, a
    // user namespace gives the mount namespace its right to bind. A name
    // service cache daemon would answer from the real files, so its socket
    // directory is hidden too.
    Answer getent(const QString &hosts, const QString &key) const
    {
        static const QString script =
            QStringLiteral("set -e\n"
                           "mount --bind \"$1\" /etc/hosts\n"
                           "mount --bind \"$2\" /etc/nsswitch.conf\n"
                           "if [ -d /var/run/nscd ]; then mount -t tmpfs none /var/run/nscd; fi\n"
                           "exec getent hosts \"$3\"\n");
        QStringList arguments;
        if (::geteuid() != 0)
            arguments << QStringLiteral("--map-root-user");
        arguments << QStringLiteral("--mount") << QStringLiteral("--propagation") << QStringLiteral("private")
                  << QStringLiteral("sh") << QStringLiteral("-c") << script << QStringLiteral("sh") << hosts
                  << path("nsswitch.conf") << key;
        QProcess unshare;
        unshare.start(QStringLiteral("unshare"), arguments);
        Answer answer;
        if (!unshare.waitForFinished(30000) || unshare.exitStatus() != QProcess::NormalExit) {
            answer.error = QStringLiteral("unshare did not run: ") + unshare.errorString();
            return answer;
        }
        answer.exitCode = unshare.exitCode();
        answer.output = QString::fromUtf8(unshare.readAllStandardOutput()).simplified();
        answer.error = QString::fromUtf8(unshare.readAllStandardError()).trimmed();
        return answer;
    }

    // Whether this machine lets the test make a mount namespace and bind in it.
    bool canBindOverEtc(QString *why) const
    {
        writeFile(path("empty"), {});
        const Answer probe = getent(path("empty"), QStringLiteral("localhost"));
        // getent's 2 is "not found": the mounts were made, and the empty file
        // knows no host.
        if (probe.exitCode == 2 && probe.output.isEmpty())
            return true;
        *why = probe.error;
        return false;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(SystemLookup, SavedFileStillAnswersLocalhostAndTheIndentedEntry)
{
    QString why;
    if (!canBindOverEtc(&why))
        GTEST_SKIP() << "no private mount namespace for getent (needs root or user namespaces): "
                     << why.toStdString();

    const QByteArray realHosts = readFile(QStringLiteral("/etc/hosts"));
    // The stock lines first, a container tool's block that also maps
    // 127.0.0.1 further down, and a line indented by hand.
    writeFile(path("hosts"), test::sharedHosts);
    HostsFile::LoadResult loaded = HostsFile::load(dir());
    ASSERT_TRUE(loaded.found);
    HostTable table;
    table.reset(std::move(loaded.content));
    // "backup" sorts before "localhost" and "kubernetes": a writer that sorts
    // the whole file would put it, and the container's 127.0.0.1, first.
    table.add(QStringLiteral("backup.example.org"), QStringLiteral("192.0.2.5"));
    table.add(QStringLiteral("nas.example.org"), QStringLiteral("192.0.2.40"));
    ASSERT_TRUE(HostsFile::save(dir(), table));

    struct Case
    {
        const char *key;
        const char *line;
    };
    for (const Case &c :
         {Case{"127.0.0.1", "127.0.0.1 localhost"}, Case{"ci.corp.example", "10.20.0.7 ci.corp.example"},
          Case{"backup.example.org", "192.0.2.5 backup.example.org"},
          Case{"nas.example.org", "192.0.2.40 nas.example.org"}}) {
        SCOPED_TRACE(c.key);
        const Answer answer = getent(path("hosts"), QString::fromLatin1(c.key));
        EXPECT_EQ(answer.exitCode, 0) << answer.error.toStdString();
        EXPECT_EQ(answer.output.toStdString(), c.line);
    }
    EXPECT_EQ(readFile(QStringLiteral("/etc/hosts")), realHosts);
}

} // namespace
} // namespace kestrix
