#include "app/MainWindowFixture.h"
#include "support/Unprivileged.h"

#include <QFile>

namespace kestrix {
namespace {

using test::readFile;
using test::writeFile;

const QByteArray kTwoEntries = "127.0.0.1 localhost\n192.0.2.7 www.example.org\n";

class PlacementAtStartup : public test::MainWindowFixture
{
};

TEST_F(PlacementAtStartup, ParkedFileIsPutBackAndLoadedWithoutAQuestion)
{
    withoutHostsFile();
    writeFile(systemPath("Hosts.kex"), kTwoEntries);
    start();
    EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();
    EXPECT_EQ(readFile(systemPath("hosts")), kTwoEntries);
    EXPECT_FALSE(QFile::exists(systemPath("Hosts.kex")));
    EXPECT_EQ(window->hostTable().count(), 2);
}

struct NoHostsCase
{
    const char *name;
    MsgAnswer answer;
    const char *starterName; // null: no starter file in the program directory
    QByteArray copied;       // null: no hosts file made
    qsizetype entries;
    bool missingReported;
};

class NoHostsFile : public test::MainWindowFixture, public ::testing::WithParamInterface<NoHostsCase>
{
};

TEST_P(NoHostsFile, OffersTheStarterDatabase)
{
    const NoHostsCase &c = GetParam();
    withoutHostsFile();
    if (c.starterName)
        writeFile(programDir.filePath(QLatin1String(c.starterName)), kTwoEntries);
    prompter.script(c.answer);
    start();

    ASSERT_GE(prompter.boxes().size(), 1);
    const auto &question = prompter.boxes()[0];
    EXPECT_EQ(question.title, "Search of the Hosts file");
    EXPECT_EQ(question.text, "There is no Hosts file in system dir. Would you like to copy Kestrix Hosts "
                             "database in this directory?");
    EXPECT_EQ(question.buttons, MsgButtons::YesNo);
    EXPECT_TRUE(!window->splash() || window->splash()->isHidden());

    if (c.missingReported) {
        ASSERT_EQ(prompter.boxes().size(), 2);
        EXPECT_EQ(prompter.boxes()[1].title, "Error message");
        EXPECT_TRUE(prompter.boxes()[1].text.contains(programDir.filePath("hosts"))) << boxList();
    } else {
        EXPECT_EQ(prompter.boxes().size(), 1) << boxList();
    }
    EXPECT_EQ(readFile(systemPath("hosts")), c.copied);
    EXPECT_EQ(window->hostTable().count(), c.entries);
    EXPECT_EQ(quit->count(), 0);
    EXPECT_EQ(prompter.unexpected(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoHostsFile,
    ::testing::Values(NoHostsCase{"yes", MsgAnswer::Yes, "hosts", kTwoEntries, 2, false},
                      NoHostsCase{"yes_starter_in_capitals", MsgAnswer::Yes, "HOSTS", kTwoEntries, 2, false},
                      NoHostsCase{"no", MsgAnswer::No, "hosts", {}, 0, false},
                      NoHostsCase{"yes_without_starter", MsgAnswer::Yes, nullptr, {}, 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlacementAtStartup, StarterThatCannotBeCopiedIsReportedWithTarget)
{
    withoutHostsFile();
    writeFile(programDir.filePath("hosts"), kTwoEntries);
    const auto readable =
        QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(programDir.path(), readable | QFileDevice::WriteOwner));
    ASSERT_TRUE(
        QFile::setPermissions(programDir.filePath("hosts"), QFileDevice::ReadOwner | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(systemDir.path(), readable));
    prompter.script(MsgAnswer::Yes);
    {
        test::Unprivileged asUser;
        start();
    }
    QFile::setPermissions(systemDir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_EQ(prompter.boxes().size(), 2) << boxList();
    EXPECT_EQ(prompter.boxes()[1].title, "Error message");
    EXPECT_TRUE(prompter.boxes()[1].text.contains(systemPath("hosts"))) << boxList();
    EXPECT_TRUE(prompter.boxes()[1].text.contains("Permission denied")) << boxList();
    EXPECT_FALSE(QFile::exists(systemPath("hosts")));
    EXPECT_EQ(window->hostTable().count(), 0);
}

TEST_F(PlacementAtStartup, ParkAndRestoreAroundLookups)
{
    startWithHosts(kTwoEntries);
    window->DisableHostsFile();
    EXPECT_FALSE(QFile::exists(systemPath("hosts")));
    EXPECT_EQ(readFile(systemPath("Hosts.kex")), kTwoEntries);

    window->RestoreHostsFile();
    EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();
    EXPECT_EQ(readFile(systemPath("hosts")), kTwoEntries);
    EXPECT_FALSE(QFile::exists(systemPath("Hosts.kex")));
}

// The look-ups must go on when the file cannot be set aside, and nothing is
// said or put back afterwards.
TEST_F(PlacementAtStartup, FileThatCannotBeParkedIsLeftQuietly)
{
    startWithHosts(kTwoEntries);
    ASSERT_TRUE(QFile::setPermissions(systemDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                            QFileDevice::ReadOther | QFileDevice::ExeOther));
    {
        test::Unprivileged asUser;
        window->DisableHostsFile();
        window->RestoreHostsFile();
    }
    QFile::setPermissions(systemDir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();
    EXPECT_FALSE(window->hostsPlacement().isParked());
    EXPECT_EQ(readFile(systemPath("hosts")), kTwoEntries);
}

TEST_F(PlacementAtStartup, RestoreThatFailsNamesTheParkedFile)
{
    startWithHosts(kTwoEntries);
    window->DisableHostsFile();
    writeFile(systemPath("hosts"), "192.0.2.9 new.example.org\n");

    window->RestoreHostsFile();
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    EXPECT_TRUE(prompter.boxes()[0].text.contains(systemPath("Hosts.kex"))) << boxList();
    EXPECT_TRUE(prompter.boxes()[0].text.contains("File exists")) << boxList();
    EXPECT_EQ(readFile(systemPath("Hosts.kex")), kTwoEntries);
    EXPECT_EQ(readFile(systemPath("hosts")), "192.0.2.9 new.example.org\n");
}

} // namespace
} // namespace kestrix
