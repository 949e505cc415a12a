/*
 * Tests HostsHelper, which starts a helper program through a launcher and reports an Outcome with
 * a status and a reason. With a launcher from test::StandInLauncher set to a mode, the Outcome
 * follows the mode: Act gives Done, Dismiss gives Cancelled, and Refuse and Fail give Failed, each
 * with its own reason. The launcher's call list shows the helper path and the operation name.
 * Further tests cover a launcher that cannot start, a four-mebibyte Save that must arrive whole,
 * and isNeededFor, which wants the helper only for its own directory, directly or through a link,
 * when that directory is not writable and the helper is installed and executable.
 */
#include "base/hostsdb/HostsHelper.h"

#include "privileged/StandInLauncher.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using Mode = test::StandInLauncher::Mode;
using Status = HostsHelper::Outcome::Status;

// Read and execute for all, write for none; on a directory this stops files in it from being
// created, removed or renamed.
const QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::ExeOther;
// kReadOnly plus write for owner, group and others; set on base at the start, and on etc and other
// in the writable case.
const QFileDevice::Permissions kOpenToAll =
    kReadOnly | QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

struct OutcomeCase
{
    const char *name;
    Mode mode;
    Status status;
    const char *reason;
};

class HelperOutcome : public ::testing::TestWithParam<OutcomeCase>
{
};

TEST_P(HelperOutcome, FollowsTheExitStatus)
{
    const OutcomeCase &c = GetParam();
    QTemporaryDir hostsDir;
    test::StandInLauncher standIn(hostsDir.path());
    standIn.setMode(c.mode);

    const HostsHelper::Outcome outcome = standIn.helper().run(HostsHelper::Operation::Park);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.reason, c.reason);
    // Exactly one launcher call is logged: the helper path, a space, then "park" for
    // Operation::Park.
    EXPECT_EQ(standIn.calls(), QStringList{standIn.helperPath() + " park"});
}

INSTANTIATE_TEST_SUITE_P(Statuses, HelperOutcome,
                         ::testing::Values(OutcomeCase{"done", Mode::Act, Status::Done, ""},
                                           OutcomeCase{"dismissed", Mode::Dismiss, Status::Cancelled,
                                                       "the authorisation was cancelled"},
                                           OutcomeCase{"not_authorised", Mode::Refuse, Status::Failed,
                                                       "the authorisation was refused"},
                                           OutcomeCase{"helper_refused", Mode::Fail, Status::Failed,
                                                       test::StandInLauncher::failReason}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HostsHelper, LauncherThatCannotStartIsAFailureThatSaysWhy)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("no-such-launcher");
    // The launcher path names nothing, so starting it fails before any helper can run.
    const HostsHelper helper(missing, dir.filePath("helper"), dir.path());
    const HostsHelper::Outcome outcome =
        helper.run(HostsHelper::Operation::Save, HostsHelper::frame("127.0.0.1 localhost\n", {}, {}));
    EXPECT_EQ(outcome.status, Status::Failed);
    EXPECT_TRUE(outcome.reason.startsWith(missing + " could not be started: "))
        << outcome.reason.toStdString();
}

// Far more than a pipe holds: all of it must reach the helper before the
// wait ends.
TEST(HostsHelper, LargeFileReachesTheHelperWhole)
{
    QTemporaryDir hostsDir;
    test::StandInLauncher standIn(hostsDir.path());
    QByteArray big;
    for (int i = 0; big.size() < 4 * 1024 * 1024; ++i)
        big += "192.0.2." + QByteArray::number(i % 250) + " host" + QByteArray::number(i) + ".example.org\n";

    EXPECT_TRUE(standIn.helper().run(HostsHelper::Operation::Save, HostsHelper::frame(big, {}, {})).done());
    // The launcher must have received every byte, and the written hosts file must hold all of it
    // too.
    EXPECT_EQ(standIn.lastInput(), big);
    EXPECT_EQ(test::readFile(hostsDir.filePath("hosts")), big);
}

// Where the checked directory lies: the helpers directory, a symbolic link to it, or an unrelated
// directory.
enum class Place { HelpersDir, LinkToIt, OtherDir };
// Whether the helper path exists and is executable.
enum class Installed { Yes, Missing, NotExecutable };

struct NeedCase
{
    const char *name;
    bool writable;
    Place place;
    Installed installed;
    bool needed;
};

class HelperNeeded : public ::testing::TestWithParam<NeedCase>
{
};

TEST_P(HelperNeeded, OnlyForItsOwnDirectoryWhenTheUserMayNotWrite)
{
    const NeedCase &c = GetParam();
    QTemporaryDir base;
    // base is opened to all before its subdirectories are made; etc and other then get their own
    // mode for each case.
    ASSERT_TRUE(QFile::setPermissions(base.path(), kOpenToAll));
    QDir(base.path()).mkdir("etc");
    QDir(base.path()).mkdir("other");
    const QString helpersDir = base.filePath("etc");
    // A symbolic link to etc, so through_a_link checks that isNeededFor treats the link as the
    // helpers directory itself.
    ASSERT_TRUE(QFile::link(helpersDir, base.filePath("link")));
    const QString dir = c.place == Place::HelpersDir ? helpersDir
                        : c.place == Place::LinkToIt ? base.filePath("link")
                                                     : base.filePath("other");
    // Both directories get the same mode, so another_dir differs from read_only_helpers_dir only
    // in place.
    for (const char *name : {"etc", "other"})
        ASSERT_TRUE(QFile::setPermissions(base.filePath(name), c.writable ? kOpenToAll : kReadOnly));

    test::StandInLauncher standIn(helpersDir);
    QString helperPath = standIn.helperPath();
    // Missing points at a path that is never created; NotExecutable at a script with only read
    // bits, so it exists but cannot be run.
    if (c.installed == Installed::Missing) {
        helperPath = base.filePath("missing");
    } else if (c.installed == Installed::NotExecutable) {
        helperPath = base.filePath("plain");
        test::writeFile(helperPath, "#!/bin/sh\n");
        ASSERT_TRUE(QFile::setPermissions(helperPath, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    }
    // Built with the same launcher and helpers directory in every case, so only helperPath varies
    // between the installed cases.
    const HostsHelper helper(standIn.launcher(), helperPath, helpersDir);

    // The question is asked inside the scope of test::Unprivileged, and the answer depends on
    // whether the directory may be written there.
    test::Unprivileged asUser;
    EXPECT_EQ(helper.isNeededFor(dir), c.needed);
}

// needed is true in just two rows: a read-only helpers directory, reached directly or through the
// link, with the helper installed and executable.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperNeeded,
    ::testing::Values(NeedCase{"read_only_helpers_dir", false, Place::HelpersDir, Installed::Yes, true},
                      NeedCase{"through_a_link", false, Place::LinkToIt, Installed::Yes, true},
                      NeedCase{"writable", true, Place::HelpersDir, Installed::Yes, false},
                      NeedCase{"another_dir", false, Place::OtherDir, Installed::Yes, false},
                      NeedCase{"not_installed", false, Place::HelpersDir, Installed::Missing, false},
                      NeedCase{"not_executable", false, Place::HelpersDir, Installed::NotExecutable, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrix
