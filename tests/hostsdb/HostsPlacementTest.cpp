/*
 * These tests cover HostsPlacement, which moves a directory's hosts file aside under a parked name
 * and puts it back. Both the hosts name and the parked name match in any case. In these cases the
 * parked file is always named "Hosts.kex", while restore brings back the case recorded by
 * foundName(). A leftover parked file is moved to the next free numbered name, reported by
 * keptAside(). check() is the startup path that puts back a parked file left by an interrupted
 * run. lay() builds each starting directory and snapshot() lists the result for comparison.
 */
#include "base/hostsdb/HostsPlacement.h"

#include "support/TestFiles.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>

namespace kestrix {
namespace {

using test::readFile;
using test::writeFile;

// A directory's entries as "name=content" for files and "name/" for
// directories, hidden ones included, sorted: what a test lays out
// and what it expects to find afterwards.
void lay(const QString &dir, const QStringList &entries)
{
    // An entry ending in '/' becomes a directory. Any other entry is split at its first '=' into a
    // file name and contents, so the contents may themselves hold '='.
    for (const QString &entry : entries) {
        if (entry.endsWith(u'/')) {
            ASSERT_TRUE(QDir(dir).mkdir(entry.chopped(1)));
        } else {
            const qsizetype eq = entry.indexOf(u'=');
            writeFile(QDir(dir).filePath(entry.left(eq)), entry.mid(eq + 1).toLocal8Bit());
        }
    }
}

// Hidden and system entries are listed too, so a ".hosts" file shows up.
QStringList snapshot(const QString &dir)
{
    QStringList out;
    const QFileInfoList infos = QDir(dir).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : infos) {
        if (info.isDir())
            out.append(info.fileName() + u'/');
        else
            out.append(info.fileName() + u'=' + QString::fromLocal8Bit(readFile(info.filePath())));
    }
    // A plain sort is case-sensitive, so "HOSTS.KEX.2" comes before "Hosts.kex.1", which comes
    // before "hosts"; the expected lists in the cases follow that order.
    out.sort();
    return out;
}

// One startup case: the directory before, the state check() should report, the name found, whether
// it succeeded, and the directory after.
struct CheckCase
{
    const char *name;
    QStringList before;
    HostsPlacement::Check check;
    QString found;
    bool ok;
    QStringList after;
    QString kept; // the name an older parked file was kept under; empty: none
};

class CheckAtStartup : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(CheckAtStartup, BringsBackAParkedFileOnly)
{
    const CheckCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    lay(dir.path(), c.before);

    HostsPlacement placement;
    // result starts as a failure, so the test can tell that check() really wrote it.
    FileResult result = FileResult::failure(EIO);
    EXPECT_EQ(placement.check(dir.path(), &result), c.check);
    EXPECT_EQ(bool(result), c.ok) << result.reason.toStdString();
    EXPECT_EQ(placement.foundName(), c.found);
    // After check() nothing is parked, whatever it found.
    EXPECT_FALSE(placement.isParked());
    EXPECT_EQ(snapshot(dir.path()), c.after);
    EXPECT_EQ(placement.keptAside(), c.kept.isEmpty() ? QString() : dir.filePath(c.kept));
}

// Unparking renames the parked file to lowercase "hosts", whatever case it was parked in. With
// both files present, numbers already used in any case count as taken, and so does a directory:
// with .1 and .2 as files and .3 as a directory, the parked file gets .4. In unpark_refused,
// check() still reports Unparked but fails, leaving both entries as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckAtStartup,
    ::testing::Values(
        CheckCase{"only_hosts", {"hosts=A"}, HostsPlacement::Check::InPlace, "hosts", true, {"hosts=A"}, ""},
        CheckCase{
            "hosts_in_capitals", {"HOSTS=A"}, HostsPlacement::Check::InPlace, "HOSTS", true, {"HOSTS=A"}, ""},
        CheckCase{"only_parked", {"Hosts.kex=P"}, HostsPlacement::Check::Unparked, "", true, {"hosts=P"}, ""},
        CheckCase{"parked_in_lower_case",
                  {"hosts.KEX=P"},
                  HostsPlacement::Check::Unparked,
                  "",
                  true,
                  {"hosts=P"},
                  ""},
        // An interrupted run's parked file beside a hosts file made since:
        // both may be the user's, so neither is lost.
        CheckCase{"both",
                  {"Hosts.kex=P", "hosts=A"},
                  HostsPlacement::Check::InPlace,
                  "hosts",
                  true,
                  {"Hosts.kex.1=P", "hosts=A"},
                  "Hosts.kex.1"},
        CheckCase{"both_beside_files_kept_before",
                  {"hosts.KEX=P", "Hosts.kex.1=K1", "HOSTS.KEX.2=K2", "Hosts.kex.3/", "hosts=A"},
                  HostsPlacement::Check::InPlace,
                  "hosts",
                  true,
                  {"HOSTS.KEX.2=K2", "Hosts.kex.1=K1", "Hosts.kex.3/", "Hosts.kex.4=P", "hosts=A"},
                  "Hosts.kex.4"},
        CheckCase{"neither", {}, HostsPlacement::Check::Absent, "", true, {}, ""},
        CheckCase{"hidden_hosts_is_missing",
                  {".hosts=H"},
                  HostsPlacement::Check::Absent,
                  "",
                  true,
                  {".hosts=H"},
                  ""},
        // A directory in the way is no hosts file, and the parked file
        // cannot take its name: it must stay where it is, untouched.
        CheckCase{"unpark_refused",
                  {"Hosts.kex=P", "hosts/"},
                  HostsPlacement::Check::Unparked,
                  "",
                  false,
                  {"Hosts.kex=P", "hosts/"},
                  ""}),
    [](const auto &info) { return std::string(info.param.name); });

// One round trip: the directory before, the name park() should find, whether it parks, the
// directory while parked and after restore.
struct ParkCase
{
    const char *name;
    QStringList before;
    QString found;
    bool parked;
    QStringList whileParked;
    QStringList restored;
    QString kept; // the name an older parked file was kept under; empty: none
};

class ParkAndRestore : public ::testing::TestWithParam<ParkCase>
{
};

TEST_P(ParkAndRestore, PutsTheFileBackUnderItsOwnName)
{
    const ParkCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    lay(dir.path(), c.before);

    HostsPlacement placement;
    // park() succeeds even with no hosts file; isParked() then says whether anything was moved.
    ASSERT_TRUE(placement.park(dir.path()));
    EXPECT_EQ(placement.foundName(), c.found);
    EXPECT_EQ(placement.isParked(), c.parked);
    EXPECT_EQ(snapshot(dir.path()), c.whileParked);
    EXPECT_EQ(placement.keptAside(), c.kept.isEmpty() ? QString() : dir.filePath(c.kept));

    // restore() must leave nothing parked and put the file back under foundName().
    ASSERT_TRUE(placement.restore(dir.path()));
    EXPECT_FALSE(placement.isParked());
    EXPECT_EQ(snapshot(dir.path()), c.restored);
}

// A leftover "Hosts.kex", in any case, goes to the next free number: with .1 a file and .2 a
// directory, it becomes .3. It then stays under that number after restore. With no hosts file, the
// stray parked file is left alone and nothing is kept aside.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParkAndRestore,
    ::testing::Values(
        ParkCase{"lower_case", {"hosts=A"}, "hosts", true, {"Hosts.kex=A"}, {"hosts=A"}, ""},
        ParkCase{"capitals_keep_their_name", {"HOSTS=A"}, "HOSTS", true, {"Hosts.kex=A"}, {"HOSTS=A"}, ""},
        ParkCase{"old_parked_file_kept_aside",
                 {"Hosts.kex=OLD", "hosts=A"},
                 "hosts",
                 true,
                 {"Hosts.kex.1=OLD", "Hosts.kex=A"},
                 {"Hosts.kex.1=OLD", "hosts=A"},
                 "Hosts.kex.1"},
        ParkCase{"old_parked_file_in_other_case_kept_aside",
                 {"hosts.KEX=OLD", "hosts=A"},
                 "hosts",
                 true,
                 {"Hosts.kex.1=OLD", "Hosts.kex=A"},
                 {"Hosts.kex.1=OLD", "hosts=A"},
                 "Hosts.kex.1"},
        ParkCase{"old_parked_file_takes_the_next_free_number",
                 {"Hosts.kex=OLD", "Hosts.kex.1=K1", "Hosts.kex.2/", "hosts=A"},
                 "hosts",
                 true,
                 {"Hosts.kex.1=K1", "Hosts.kex.2/", "Hosts.kex.3=OLD", "Hosts.kex=A"},
                 {"Hosts.kex.1=K1", "Hosts.kex.2/", "Hosts.kex.3=OLD", "hosts=A"},
                 "Hosts.kex.3"},
        ParkCase{"no_hosts_file_leaves_a_stray_parked_file",
                 {"Hosts.kex=OLD"},
                 "",
                 false,
                 {"Hosts.kex=OLD"},
                 {"Hosts.kex=OLD"},
                 ""}),
    [](const auto &info) { return std::string(info.param.name); });

// readOnly makes the directory unwritable and runs the calls as an unprivileged user; errorCode is
// what park() must report.
struct ParkFailureCase
{
    const char *name;
    QStringList before;
    bool readOnly;
    int errorCode;
};

class ParkFailure : public ::testing::TestWithParam<ParkFailureCase>
{
};

TEST_P(ParkFailure, LeavesNothingParkedToRestore)
{
    const ParkFailureCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    lay(dir.path(), c.before);
    const QStringList before = snapshot(dir.path());

    HostsPlacement placement;
    FileResult parked;
    FileResult restored;
    {
        // The optional keeps the unprivileged scope only for read-only cases, and the braces end
        // it before the permissions are set back.
        std::optional<test::Unprivileged> asUser;
        if (c.readOnly) {
            // Readable and searchable by the unprivileged user, writable by no one.
            ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                              QFileDevice::ReadOther |
                                                              QFileDevice::ExeOther));
            asUser.emplace();
        }
        parked = placement.park(dir.path());
        restored = placement.restore(dir.path());
    }
    // Write permission is given back so that snapshot() and the temporary directory's cleanup can
    // work.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A failed park leaves nothing parked, so the restore that follows succeeds with nothing to do
    // and the directory is as it started.
    EXPECT_FALSE(parked);
    EXPECT_EQ(parked.errorCode, c.errorCode) << parked.reason.toStdString();
    EXPECT_FALSE(placement.isParked());
    EXPECT_TRUE(restored);
    EXPECT_EQ(snapshot(dir.path()), before);
}

// Both read-only cases fail with EACCES, also when an old parked file would have had to move
// first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParkFailure,
    ::testing::Values(ParkFailureCase{"read_only_directory", {"hosts=A"}, true, EACCES},
                      ParkFailureCase{
                          "old_parked_file_cannot_go", {"Hosts.kex=OLD", "hosts=A"}, true, EACCES},
                      // No parked file, so nothing is kept aside; nor is the directory replaced.
                      ParkFailureCase{"directory_in_the_way", {"Hosts.kex/", "hosts=A"}, false, EEXIST}),
    [](const auto &info) { return std::string(info.param.name); });

// The parameter is the name, in some case, under which a new hosts file appears while ours is
// parked.
class RestoreRefused : public ::testing::TestWithParam<const char *>
{
};

// A hosts file written while ours was parked, under any case of the name,
// is never overwritten: both stay, and ours can still be put back later.
TEST_P(RestoreRefused, WhenAHostsFileHasAppeared)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("hosts"), "A");
    HostsPlacement placement;
    ASSERT_TRUE(placement.park(dir.path()));
    const QString newcomer = QLatin1String(GetParam());
    writeFile(dir.filePath(newcomer), "NEW");

    // restore() refuses with EEXIST and stays parked, so it can be called again.
    const FileResult refused = placement.restore(dir.path());
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.errorCode, EEXIST);
    EXPECT_TRUE(placement.isParked());
    QStringList both{"Hosts.kex=A", newcomer + "=NEW"};
    both.sort();
    EXPECT_EQ(snapshot(dir.path()), both);

    // Once the newcomer is gone, the same object can restore the parked file under its original
    // name.
    ASSERT_TRUE(QFile::remove(dir.filePath(newcomer)));
    EXPECT_TRUE(placement.restore(dir.path()));
    EXPECT_EQ(snapshot(dir.path()), QStringList({"hosts=A"}));
}

INSTANTIATE_TEST_SUITE_P(Names, RestoreRefused, ::testing::Values("hosts", "Hosts"));

// Parking twice must not take the parked hosts file for an old leftover.
TEST(HostsPlacement, ParkingAgainKeepsTheParkedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("hosts"), "A");
    HostsPlacement placement;
    // A second park on an already parked file succeeds and leaves the parked file in place rather
    // than moving it to a numbered name.
    ASSERT_TRUE(placement.park(dir.path()));
    EXPECT_TRUE(placement.park(dir.path()));
    EXPECT_TRUE(placement.isParked());
    ASSERT_TRUE(placement.restore(dir.path()));
    EXPECT_EQ(snapshot(dir.path()), QStringList({"hosts=A"}));
}

} // namespace
} // namespace kestrix
