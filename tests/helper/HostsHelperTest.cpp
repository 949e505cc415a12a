/*
 * Runs the built hosts helper program as a child process against a test directory, then checks the
 * files, their modes and owners, the exit status and the messages it prints. The fixture wipes and
 * recreates that directory in SetUp, which loops also call directly to reset between cases. run
 * feeds the input on stdin, closes it and collects status, stderr and stdout. framed builds input
 * the way the program would, from the hosts file's identity and content at that moment, so a frame
 * made after a test has arranged its files describes exactly that state. files snapshots every
 * entry so the tests can compare the directory before and after.
 */
#include "base/hostsdb/HostsHelper.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {
namespace {

using test::inodeOf;
using test::modeOf;
using test::readFile;
using test::writeFile;

// Both come from the build: the directory the helper acts on, and the byte limit on a new hosts
// file, which overCap exceeds and TakesContentRightAtTheLimits meets exactly.
const QString kDir = QStringLiteral(KESTRIX_TEST_HOSTS_DIR);
constexpr int kCap = KESTRIX_TEST_MAX_BYTES;

// status stays -1 when the program did not start, did not finish in time or did not exit normally,
// so every status check fails then.
struct Outcome
{
    int status = -1;
    QByteArray stderrText;
    QByteArray stdoutText;
};

// Builds the line the helper is expected to print for a failed system call: the file name, a colon
// and a space, then the C library text for errorCode, read in the local encoding as the helper's
// stderr is.
QString reasonFor(const char *file, int errorCode)
{
    return QString::fromLatin1(file) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errorCode));
}

// The helper acts on a directory fixed when it was built, so each test starts
// that directory afresh.
class HostsHelperTest : public ::testing::Test
{
protected:
    // Removing before creating makes sure nothing from an earlier test, or from an earlier case of
    // a loop, remains; loops call SetUp again for that reason.
    void SetUp() override
    {
        QDir(kDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(kDir));
    }

    static QString path(const QString &name) { return kDir + u'/' + name; }

    // Gives an empty Outcome, with status -1, when the process does not start within 30 seconds,
    // runs past 120 seconds or crashes. Closing the write channel gives the child end of file, so
    // a child that reads stdin to its end sees where the input stops.
    static Outcome run(const QString &program, const QStringList &args, const QByteArray &input)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForStarted(30000))
            return {};
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return {};
        return {p.exitCode(), p.readAllStandardError(), p.readAllStandardOutput()};
    }
    static Outcome helper(const QStringList &args, const QByteArray &input = {})
    {
        return run(QStringLiteral(KESTRIX_TEST_HELPER), args, input);
    }

    // What the program sends for `content`: the frame, made against the file
    // at `base` (the hosts file) as it is now.
    static QByteArray framed(const QByteArray &content, const QString &base = path("hosts"))
    {
        // With no file at base, the frame is made from an empty identity and empty content; the
        // create tests rely on this for a missing hosts file.
        struct stat st;
        if (::stat(QFile::encodeName(base).constData(), &st) != 0)
            return HostsHelper::frame(content, {}, {});
        // Identity and current bytes tie the frame to this very file: a frame that does not match
        // the hosts file makes the helper refuse with status 4, as the "made from another file"
        // case shows.
        return HostsHelper::frame(content, FileIdentity::of(st), readFile(base));
    }

    // Every entry of the directory, hidden ones included, with its content.
    static QMap<QString, QByteArray> files()
    {
        QMap<QString, QByteArray> all;
        const QStringList names =
            QDir(kDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // Subdirectories are listed too, such as Hosts.kex.2 in the park test, where readFile is
        // expected to give empty content.
        for (const QString &name : names)
            all.insert(name, readFile(path(name)));
        return all;
    }
};

// The ASSERT here returns only from this function when stat fails, not from the calling test.
void expectOwner(const QString &file, uid_t uid, gid_t gid)
{
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid) << file.toStdString();
    EXPECT_EQ(st.st_gid, gid) << file.toStdString();
}

TEST_F(HostsHelperTest, SaveBacksUpOldFileAndKeepsItsModeAndOwner)
{
    // Changing owner takes root, so the owner part is checked only when running as root; mode is
    // checked always.
    const bool root = ::geteuid() == 0;
    writeFile(path("hosts"), "127.0.0.1 old.example\n");
    writeFile(path("hosts.bak"), "127.0.0.1 older.example\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path("hosts")).constData(), 0640), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path("hosts.bak")).constData(), 0600), 0);
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(path("hosts")).constData(), 4321, 4322), 0);
    }

    // The frame is made after chmod and chown, from the file as it now is; the expected 0640 on
    // hosts.bak, which had 0600, shows the backup takes the hosts file's mode.
    const Outcome out = helper({"save"}, framed("127.0.0.1 new.example\n"));

    EXPECT_EQ(out.status, 0) << out.stderrText.constData();
    EXPECT_EQ(out.stderrText, "");
    const QMap<QString, QByteArray> expected{{"hosts", "127.0.0.1 new.example\n"},
                                             {"hosts.bak", "127.0.0.1 old.example\n"}};
    EXPECT_EQ(files(), expected);
    for (const char *name : {"hosts", "hosts.bak"}) {
        EXPECT_EQ(modeOf(path(name)), 0640u) << name;
        if (root)
            expectOwner(path(name), 4321, 4322);
    }
}

TEST_F(HostsHelperTest, SaveAndStarterCreateMissingHostsWithMode0644)
{
    // A restrictive umask shows that 0644 comes from the helper and not from the inherited umask;
    // the old umask is put back after both runs.
    const mode_t oldUmask = ::umask(077); // the helper sets its own
    for (const char *operation : {"save", "starter"}) {
        SCOPED_TRACE(operation);
        // A fresh directory, so the second operation also starts with no hosts file.
        SetUp();
        const Outcome out = helper({operation}, framed("127.0.0.1 localhost\n"));
        EXPECT_EQ(out.status, 0) << out.stderrText.constData();
        EXPECT_EQ(files(), (QMap<QString, QByteArray>{{"hosts", "127.0.0.1 localhost\n"}}));
        EXPECT_EQ(modeOf(path("hosts")), 0644u);
    }
    ::umask(oldUmask);
}

TEST_F(HostsHelperTest, SaveWritesNothingWhenTheBackupFails)
{
    writeFile(path("hosts"), "127.0.0.1 old.example\n");
    const ino_t before = inodeOf(path("hosts"));
    // A directory named hosts.bak makes the backup fail with EISDIR; status 3 and the unchanged
    // inode show hosts was neither rewritten nor replaced.
    ASSERT_TRUE(QDir(kDir).mkdir("hosts.bak"));

    const Outcome out = helper({"save"}, framed("127.0.0.1 new.example\n"));

    EXPECT_EQ(out.status, 3);
    EXPECT_EQ(QString::fromLocal8Bit(out.stderrText), reasonFor("hosts.bak", EISDIR) + u'\n');
    EXPECT_EQ(readFile(path("hosts")), "127.0.0.1 old.example\n");
    EXPECT_EQ(inodeOf(path("hosts")), before);
}

TEST_F(HostsHelperTest, ParkAndRestoreMoveTheSameFile)
{
    writeFile(path("hosts"), "127.0.0.1 mine\n");
    const ino_t inode = inodeOf(path("hosts"));

    // Park moves hosts to Hosts.kex and prints nothing when no older parked file had to be kept.
    Outcome out = helper({"park"});
    EXPECT_EQ(out.status, 0) << out.stderrText.constData();
    EXPECT_EQ(out.stdoutText, "");
    EXPECT_EQ(files(), (QMap<QString, QByteArray>{{"Hosts.kex", "127.0.0.1 mine\n"}}));

    // Nothing to park: nothing happens, and that is no failure.
    out = helper({"park"});
    EXPECT_EQ(out.status, 0) << out.stderrText.constData();
    EXPECT_EQ(files(), (QMap<QString, QByteArray>{{"Hosts.kex", "127.0.0.1 mine\n"}}));

    // The same inode after restore shows the file was moved by rename both ways, not copied.
    out = helper({"restore"});
    EXPECT_EQ(out.status, 0) << out.stderrText.constData();
    EXPECT_EQ(files(), (QMap<QString, QByteArray>{{"hosts", "127.0.0.1 mine\n"}}));
    EXPECT_EQ(inodeOf(path("hosts")), inode);
}

// An older parked file may be the only copy of the user's own: it is kept
// under the first free number, which the helper names for the window.
TEST_F(HostsHelperTest, ParkKeepsAnOlderParkedFileAside)
{
    writeFile(path("hosts"), "127.0.0.1 mine\n");
    writeFile(path("Hosts.kex"), "127.0.0.1 stale\n");
    writeFile(path("Hosts.kex.1"), "127.0.0.1 kept before\n");
    // Number 1 is a file and number 2 a directory, so the first free number is 3: the stale
    // Hosts.kex goes there and its name is printed on stdout.
    ASSERT_TRUE(QDir(kDir).mkdir("Hosts.kex.2"));

    const Outcome out = helper({"park"});

    EXPECT_EQ(out.status, 0) << out.stderrText.constData();
    EXPECT_EQ(out.stdoutText, "Hosts.kex.3\n");
    const QMap<QString, QByteArray> expected{{"Hosts.kex", "127.0.0.1 mine\n"},
                                             {"Hosts.kex.1", "127.0.0.1 kept before\n"},
                                             {"Hosts.kex.2", {}},
                                             {"Hosts.kex.3", "127.0.0.1 stale\n"}};
    EXPECT_EQ(files(), expected);
}

// Every refusal leaves the files as they were and says why in one line, with
// a status pkexec never uses itself.
struct Refusal
{
    // One row of the refusal table: hostsThere and parkedThere say whether hosts and Hosts.kex
    // exist before the run, status is the expected exit status and reason the expected stderr line
    // without its newline.
    const char *name;
    QStringList args;
    QByteArray input;
    // What becomes of the frame on its way; none: the input is sent unframed.
    std::function<QByteArray(QByteArray)> onTheWay;
    bool hostsThere;
    bool parkedThere;
    int status;
    QString reason;
};

QByteArray overlongLine()
{
    return "127.0.0.1 a\n# fine\n" + QByteArray(65537, 'x') + "\n127.0.0.1 b\n";
}

// Appends whole 25-byte lines until the size passes kCap, so the result is always over the cap by
// 1 to 25 bytes.
QByteArray overCap()
{
    QByteArray bytes;
    while (bytes.size() <= kCap)
        bytes += "127.0.0.1 server.example\n";
    return bytes;
}

// Passes the frame on unchanged: a case using it sends a correct frame, so only the content itself
// can be refused.
QByteArray asSent(QByteArray frame)
{
    return frame;
}

TEST_F(HostsHelperTest, RefusalsLeaveTheFilesAsTheyWere)
{
    const QString usage = QStringLiteral("usage: kestrix-hosts-helper save|park|restore|starter");
    const QString tooLarge = QStringLiteral("the new hosts file is larger than %1 bytes").arg(kCap);
    // Worked sizes: "cut short" frames 24 bytes (two 12-byte lines) and drops 5, leaving 19; "one
    // byte more" adds one to 12, giving 13. "empty, not asked for" shows a frame of empty content
    // carries a "\nempty\n" marker whose removal the helper refuses.
    const Refusal cases[] = {
        {"NUL byte",
         {"save"},
         QByteArray("127.0.0.1 a\0b\n", 14),
         asSent,
         true,
         false,
         2,
         "the new hosts file holds a NUL byte"},
        {"over-long line",
         {"save"},
         overlongLine(),
         asSent,
         true,
         false,
         2,
         "line 3 of the new hosts file is longer than 65536 bytes"},
        {"over the cap", {"save"}, overCap(), asSent, true, false, 2, tooLarge},
        {"starter over the cap", {"starter"}, overCap(), asSent, false, false, 2, tooLarge},
        {"starter with a NUL byte",
         {"starter"},
         QByteArray("\0", 1),
         asSent,
         false,
         false,
         2,
         "the new hosts file holds a NUL byte"},
        {"starter over a hosts file",
         {"starter"},
         "127.0.0.1 a\n",
         asSent,
         true,
         false,
         3,
         reasonFor("hosts", EEXIST)},
        {"restore over a hosts file", {"restore"}, {}, {}, true, true, 3, reasonFor("hosts", EEXIST)},
        {"restore with nothing parked", {"restore"}, {}, {}, true, false, 3, reasonFor("Hosts.kex", ENOENT)},
        {"no argument", {}, "127.0.0.1 a\n", asSent, true, true, 1, usage},
        {"extra argument", {"save", "/tmp"}, "127.0.0.1 a\n", asSent, true, true, 1, usage},
        {"unknown operation", {"delete"}, {}, {}, true, true, 1, usage},
        {"an option", {"--help"}, {}, {}, true, true, 1, usage},
        // A caller that dies, or anything else that is not a whole frame.
        {"unframed",
         {"save"},
         "127.0.0.1 a\n",
         {},
         true,
         false,
         2,
         "the new hosts file came without its header; nothing was written"},
        {"nothing at all",
         {"save"},
         {},
         {},
         true,
         false,
         2,
         "the new hosts file came without its header; nothing was written"},
        {"cut short",
         {"save"},
         "127.0.0.1 a\n127.0.0.1 b\n",
         [](QByteArray f) { return f.chopped(5); },
         true,
         false,
         2,
         "the new hosts file came with 19 bytes, not the 24 announced; nothing was written"},
        {"cut in the header",
         {"save"},
         "127.0.0.1 a\n",
         [](QByteArray f) { return f.left(30); },
         true,
         false,
         2,
         "the new hosts file came without its header; nothing was written"},
        {"one byte more",
         {"save"},
         "127.0.0.1 a\n",
         [](QByteArray f) { return f + "x"; },
         true,
         false,
         2,
         "the new hosts file came with 13 bytes, not the 12 announced; nothing was written"},
        {"bytes changed",
         {"save"},
         "127.0.0.1 a\n",
         [](QByteArray f) { return f.replace("127.0.0.1 a", "127.0.0.1 b"); },
         true,
         false,
         2,
         "the new hosts file did not arrive as it was sent; nothing was written"},
        {"empty, not asked for",
         {"save"},
         {},
         [](QByteArray f) { return f.replace("\nempty\n", "\n"); },
         true,
         false,
         2,
         "the new hosts file is empty, and no one asked for an empty one; nothing was written"},
        {"made from another file",
         {"save"},
         "127.0.0.1 a\n",
         [](QByteArray) { return HostsHelper::frame("127.0.0.1 a\n", {}, {}); },
         true,
         false,
         4,
         "hosts: another program changed it meanwhile; nothing was written"},
    };
    // Each case starts fresh with hosts.bak always present, plus hosts and Hosts.kex as the case
    // asks; the directory after the run must equal the snapshot before.
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        writeFile(path("hosts.bak"), "127.0.0.1 older\n");
        if (c.hostsThere)
            writeFile(path("hosts"), "127.0.0.1 old\n");
        if (c.parkedThere)
            writeFile(path("Hosts.kex"), "127.0.0.1 parked\n");
        const QMap<QString, QByteArray> before = files();

        // The frame is made after the files are written, so it matches the hosts file present;
        // cases without onTheWay send their input bytes unframed.
        const Outcome out = helper(c.args, c.onTheWay ? c.onTheWay(framed(c.input)) : c.input);

        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(QString::fromLocal8Bit(out.stderrText), c.reason + u'\n');
        EXPECT_EQ(files(), before);
    }
}

TEST_F(HostsHelperTest, TakesContentRightAtTheLimits)
{
    // A CR LF line break is not part of the line either.
    QByteArray content = QByteArray(65536, 'a') + "\r\n" + QByteArray(65536, 'b') + "\n";
    // Fills up with lines of at most 60000 bytes, newline included, until the size is exactly
    // kCap; for example, 10000 bytes short gives 9999 'c' and a newline.
    while (content.size() < kCap) {
        const qsizetype n = std::min<qsizetype>(kCap - content.size(), 60000);
        content += QByteArray(n - 1, 'c') + "\n";
    }
    ASSERT_EQ(content.size(), kCap);

    const Outcome out = helper({"save"}, framed(content));

    EXPECT_EQ(out.status, 0) << out.stderrText.constData();
    EXPECT_EQ(readFile(path("hosts")), content);
}

// A container's /etc/hosts is often a file bind-mounted over another: rename
// cannot replace it, so the helper rewrites it in place once the backup is made.
TEST_F(HostsHelperTest, SaveRewritesABindMountedHostsFileInPlace)
{
    // First probes whether a private mount namespace may be made here; without one no bind mount
    // is possible and the test is skipped.
    if (run("unshare", {"-m", "sh", "-c", "mount --make-rprivate /"}, {}).status != 0)
        GTEST_SKIP() << "unshare -m is not permitted here, so no hosts file can be bind-mounted";
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString source = elsewhere.filePath("hosts");
    writeFile(source, "10.0.0.1 mounted\n");
    writeFile(path("hosts"), "127.0.0.1 underneath\n");

    // In a new mount namespace, source is bound over the test hosts file and the helper is exec'd
    // there, so only it sees the mount; the frame is made from source because that is the file the
    // helper finds at hosts.
    const Outcome out =
        run("unshare",
            {"-m", "sh", "-c", "mount --make-rprivate / && mount --bind \"$1\" \"$2\" && exec \"$3\" save",
             "sh", source, path("hosts"), KESTRIX_TEST_HELPER},
            framed("10.0.0.2 new\n", source));

    EXPECT_EQ(out.status, 0) << out.stderrText.constData();
    // Outside the namespace the bound source holds the new content, the file underneath is
    // untouched, and hosts.bak holds the mounted file's old content.
    EXPECT_EQ(readFile(source), "10.0.0.2 new\n");
    const QMap<QString, QByteArray> expected{{"hosts", "127.0.0.1 underneath\n"},
                                             {"hosts.bak", "10.0.0.1 mounted\n"}};
    EXPECT_EQ(files(), expected);
}

// The hosts file may be a symlink, but root follows it only where no one else
// can re-point it: else a user could have root write any file.
TEST_F(HostsHelperTest, FollowsASymlinkOnlyWhereRootAloneCanChangeIt)
{
    // Following such a link is refused only to root, so the test needs an effective uid of 0.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root owns the places a trusted link leads through";
    QTemporaryDir open;
    ASSERT_TRUE(QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7777)));
    const QString secret = path("secret");
    writeFile(secret, "root alone\n");
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    // The user's own link, in a place they may write, re-pointed at the secret.
    ASSERT_TRUE(QFile::link(secret, open.filePath("hosts")));
    // The chain runs hosts, then open/hosts, then secret; open is a step others may change, so the
    // helper must refuse with status 2 and leave secret untouched.
    ASSERT_TRUE(QFile::link(open.filePath("hosts"), path("hosts")));

    Outcome out = helper({"save"}, framed("127.0.0.1 mine\n"));
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(out.stderrText,
              "hosts is a symbolic link through a place that others than root may change; nothing "
              "was written\n");
    EXPECT_EQ(readFile(secret), "root alone\n");

    // A link that root alone could have made is followed, and stays a link;
    // that takes a test directory that lies in places root alone may change.
    for (QString dir = kDir; dir != QStringLiteral("/"); dir = QFileInfo(dir).path()) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0) << dir.toStdString();
        if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            GTEST_SKIP() << "the build tree lies in " << dir.toStdString()
                         << ", which others than root may change";
    }
    ASSERT_TRUE(QFile::remove(path("hosts")));
    ASSERT_TRUE(QDir(kDir).mkdir("real"));
    writeFile(path("real/hosts"), "127.0.0.1 old\n");
    // A relative target, resolved from kDir; after the save real/hosts holds the new content and
    // hosts is still a link.
    ASSERT_TRUE(QFile::link("real/hosts", path("hosts")));
    out = helper({"save"}, framed("127.0.0.1 new\n"));
    EXPECT_EQ(out.status, 0) << out.stderrText.constData();
    EXPECT_EQ(readFile(path("real/hosts")), "127.0.0.1 new\n");
    EXPECT_TRUE(QFileInfo(path("hosts")).isSymLink());
}

TEST_F(HostsHelperTest, SaveRemovesWhatAKilledSaveLeftBehind)
{
    writeFile(path("hosts"), "127.0.0.1 old\n");
    // Names shaped like the temporaries of an interrupted save, a dot, the file name and a suffix,
    // must be gone after a successful save, leaving only hosts and hosts.bak.
    writeFile(path(".hosts.Ab12Cd"), "127.0.0.1 half");
    writeFile(path(".hosts.bak.Ab12Cd"), "127.0.0.1 half");

    const Outcome out = helper({"save"}, framed("127.0.0.1 new\n"));

    EXPECT_EQ(out.status, 0) << out.stderrText.constData();
    const QMap<QString, QByteArray> expected{{"hosts", "127.0.0.1 new\n"}, {"hosts.bak", "127.0.0.1 old\n"}};
    EXPECT_EQ(files(), expected);
}

} // namespace
} // namespace kestrix
