/*
 * Tests how the main window handles the hosts file in the system directory: the parked copy
 * Hosts.kex, numbered Hosts.kex.N copies kept aside from earlier runs, the starter database
 * offered when there is no hosts file, and parking and restoring around look-ups. The plain suite
 * calls start() or the DisableHostsFile and RestoreHostsFile pair directly, while two
 * parameterised suites cover the verify commands and the answers to the starter question. Each
 * test arranges files or permissions, runs start-up or a command, and checks the prompter's boxes,
 * the files and the number of table rows.
 */
#include "app/MainWindowFixture.h"
#include "support/Unprivileged.h"

#include <QFile>

namespace kestrix {
namespace {

using test::readFile;
using test::writeFile;

// Two entries, so a hosts file loaded from this gives two table rows.
const QByteArray kTwoEntries = "127.0.0.1 localhost\n192.0.2.7 www.example.org\n";

class PlacementAtStartup : public test::MainWindowFixture
{
};

// An interrupted run's parked file beside a hosts file made since is kept,
// and the user is told once where.
TEST_F(PlacementAtStartup, OlderParkedFileBesideTheHostsFileIsKeptAsideAndNamed)
{
    writeFile(systemPath("hosts"), kTwoEntries);
    writeFile(systemPath("Hosts.kex"), "192.0.2.9 old.example.org\n");
    // Hosts.kex.1 is already taken, so the parked file must move to the next free number, .2, and
    // leave .1 as it is.
    writeFile(systemPath("Hosts.kex.1"), "192.0.2.8 older.example.org\n");
    start();

    ASSERT_EQ(prompter.boxes().size(), 1) << boxList();
    const auto &box = prompter.boxes()[0];
    EXPECT_EQ(box.title, "Search of the Hosts file");
    EXPECT_EQ(box.icon, MsgIcon::Information);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    EXPECT_EQ(box.text, QStringLiteral("A Hosts file set aside by an earlier run was found beside the Hosts "
                                       "file in system dir. It is kept as %1.")
                            .arg(systemPath("Hosts.kex.2")));
    // Either there is no splash or it is hidden, so the box is not covered by it.
    EXPECT_TRUE(!window->splash() || window->splash()->isHidden());
    EXPECT_EQ(readFile(systemPath("Hosts.kex.2")), "192.0.2.9 old.example.org\n");
    EXPECT_EQ(readFile(systemPath("Hosts.kex.1")), "192.0.2.8 older.example.org\n");
    EXPECT_FALSE(QFile::exists(systemPath("Hosts.kex")));
    EXPECT_EQ(window->hostTable().count(), 2);

    // Told once: the next start finds nothing to say.
    window.reset();
    start();
    EXPECT_EQ(prompter.boxes().size(), 1) << boxList();
}

// all chooses Verify All, which asks first, over Verify on one selected row.
struct ParkNoteCase
{
    const char *name;
    bool all;
};

class OlderParkedFileAtPark : public test::MainWindowFixture,
                              public ::testing::WithParamInterface<ParkNoteCase>
{
};

// One left beside the hosts file during the run: the verify command keeps it
// aside as it parks, and panel 2 names it, again at the end in place of the
// closing text, as the look-ups' own messages take panel 2 meanwhile.
TEST_P(OlderParkedFileAtPark, IsKeptAsideAndNamedInPanel2)
{
    const ParkNoteCase &c = GetParam();
    // With the line up the commands run their look-ups; the resolver below gives the addresses
    // already in the file, so the hosts content does not change.
    setLineUp(true);
    startWithHosts(kTwoEntries);
    ASSERT_TRUE(showActive());
    resolver->addressesOf = {{"www.example.org", {"192.0.2.7"}}, {"localhost", {"127.0.0.1"}}};
    // The older parked file appears only after start-up, so it is the command's own park that must
    // move it aside.
    writeFile(systemPath("Hosts.kex"), "192.0.2.9 old.example.org\n");
    const QString note =
        QStringLiteral("A Hosts file left set aside is kept as %1").arg(systemPath("Hosts.kex.1"));
    // Look-ups are held unanswered so that the files can be checked in the middle of the run.
    resolver->hold = true;
    if (c.all) {
        // Verify All asks a question, answered Yes; that box is the only one counted at the end.
        prompter.script(MsgAnswer::Yes);
        ui().cmdVerifyAll->click();
        EXPECT_EQ(window->panel2(), note);
    } else {
        select({1});
        ui().cmdVerify->click();
    }
    // During the run the current hosts file is parked as Hosts.kex and the older one has been
    // moved to .1.
    EXPECT_EQ(readFile(systemPath("Hosts.kex")), kTwoEntries);
    EXPECT_EQ(readFile(systemPath("Hosts.kex.1")), "192.0.2.9 old.example.org\n");

    finishRun();
    // At the end the note follows "Done! " in panel 2, and the hosts file is put back unchanged.
    EXPECT_EQ(window->panel2(), "Done! " + note);
    EXPECT_EQ(readFile(systemPath("hosts")), kTwoEntries);
    EXPECT_EQ(readFile(systemPath("Hosts.kex.1")), "192.0.2.9 old.example.org\n");
    EXPECT_FALSE(QFile::exists(systemPath("Hosts.kex")));
    EXPECT_EQ(prompter.boxes().size(), c.all ? 1 : 0) << boxList();
}

INSTANTIATE_TEST_SUITE_P(Commands, OlderParkedFileAtPark,
                         ::testing::Values(ParkNoteCase{"verify", false}, ParkNoteCase{"verify_all", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A parked file with no hosts file beside it is put back and loaded without any box.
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

// One answer to the starter question and what it must leave: the hosts file's content, the row
// count, and whether a second box reports a missing starter.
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
    // The starter is written under the case's name; "HOSTS" in capitals must still be found.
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

    // Yes without a starter gives a second, error box naming the starter's path in the program
    // directory.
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

// "no" leaves no hosts file and an empty table; each "yes" with a starter copies it and loads two
// rows.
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
    // The starter is made readable only and the system directory made unwritable, so the copy
    // itself fails.
    ASSERT_TRUE(QFile::setPermissions(programDir.path(), readable | QFileDevice::WriteOwner));
    ASSERT_TRUE(
        QFile::setPermissions(programDir.filePath("hosts"), QFileDevice::ReadOwner | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(systemDir.path(), readable));
    prompter.script(MsgAnswer::Yes);
    {
        test::Unprivileged asUser;
        start();
    }
    // Write access is given back so that the temporary directory can be removed afterwards.
    QFile::setPermissions(systemDir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_EQ(prompter.boxes().size(), 2) << boxList();
    EXPECT_EQ(prompter.boxes()[1].title, "Error message");
    // The error names the target in the system directory and carries "Permission denied"; no file
    // is made and the table stays empty.
    EXPECT_TRUE(prompter.boxes()[1].text.contains(systemPath("hosts"))) << boxList();
    EXPECT_TRUE(prompter.boxes()[1].text.contains("Permission denied")) << boxList();
    EXPECT_FALSE(QFile::exists(systemPath("hosts")));
    EXPECT_EQ(window->hostTable().count(), 0);
}

TEST_F(PlacementAtStartup, ParkAndRestoreAroundLookups)
{
    startWithHosts(kTwoEntries);
    // Parking moves the hosts file to Hosts.kex, and restoring moves it back without a box.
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
    // A read-only system directory makes the park fail; the window is then not parked, so the
    // restore does nothing and says nothing.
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
    // A new hosts file appears while the old one is parked, so the restore must not overwrite it.
    // It reports "File exists", names Hosts.kex, and keeps both files as they are.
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
