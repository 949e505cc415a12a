/*
 * Drives the main window through test::MainWindowFixture, with HostsHelper wired to a launcher
 * from test::StandInLauncher whose helper directory is the fixture's system directory. Each test
 * makes that directory read-only, then clicks Save, Exit or Verify, or starts the window, inside a
 * test::Unprivileged scope. It then checks which helper operations ran (save, park, restore,
 * starter), what the helper was given, the files left behind, the table, the status panel and any
 * message boxes. The launcher's mode chooses each outcome, and each parameter table pairs a mode
 * with what the window must do next; one test shows that a writable directory never reaches the
 * launcher.
 */
#include "app/MainWindowFixture.h"
#include "base/hostsdb/HostsHelper.h"
#include "privileged/StandInLauncher.h"
#include "support/Unprivileged.h"

#include <QFile>
#include <QMetaObject>

namespace kestrix {
namespace {

using Mode = test::StandInLauncher::Mode;
using test::readFile;
using test::writeFile;

// The Hosts file before the edit; its comment and blank line must survive a save unchanged.
const QByteArray kOld = "127.0.0.1 localhost\n# note\n\n";
// kOld after startChanged() adds one entry: the program appends it below its own marker line.
const QByteArray kChanged = "127.0.0.1 localhost\n# note\n\n# Added by Kestrix\n192.0.2.7 www.example.org\n";
const QByteArray kTwoEntries = "127.0.0.1 localhost\n192.0.2.7 www.example.org\n";
// Status panel text after a save that happened; kNotSaved is shown when the password dialog was
// dismissed.
const QString kSaved = QStringLiteral("Modifies to the Hosts database saved");
const QString kNotSaved = QStringLiteral("Modifies to the Hosts database not saved");

// The same mode as in the helper test: read and execute for all, write for none.
const QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::ExeOther;

// The window with its system directory as the helper's own, which the user
// may not write once lockSystemDir() has run.
class PrivilegedWindow : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The launcher is given systemDir as the helper's own directory, so HostsHelper needs it
        // once that directory is read-only.
        standIn = std::make_unique<test::StandInLauncher>(systemDir.path());
        helper = std::make_unique<HostsHelper>(standIn->helper());
        // The fixture member hostsHelper points at the object, while helper owns it for the rest
        // of the test.
        hostsHelper = helper.get();
    }

    void TearDown() override
    {
        // Owner write comes back before the fixture's TearDown, because files in the directory
        // cannot be removed while it is read-only.
        QFile::setPermissions(systemDir.path(), kReadOnly | QFileDevice::WriteOwner);
        MainWindowFixture::TearDown();
    }

    // The program directory stays readable for the user start-up runs as.
    void lockSystemDir()
    {
        // systemDir becomes read-only for everyone, owner included.
        ASSERT_TRUE(QFile::setPermissions(systemDir.path(), kReadOnly));
        // programDir keeps owner write, so only systemDir is closed.
        ASSERT_TRUE(QFile::setPermissions(programDir.path(), kReadOnly | QFileDevice::WriteOwner));
    }

    void startChanged()
    {
        startWithHosts(kOld);
        window->hostTable().add("www.example.org", "192.0.2.7");
        window->setCommandEnabled(ui().cmdSave, true);
    }

    QString call(const char *operation) const
    {
        // The call line the launcher is expected to log: helper path, a space, then the operation.
        return standIn->helperPath() + u' ' + QLatin1String(operation);
    }

    std::unique_ptr<test::StandInLauncher> standIn;
    std::unique_ptr<HostsHelper> helper;
};

struct SaveCase
{
    const char *name;
    Mode mode;
    const char *reason; // null: no box
};

class SaveThroughHelper : public PrivilegedWindow, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P(SaveThroughHelper, SendsTheTableAndReportsTheOutcome)
{
    const SaveCase &c = GetParam();
    // Only Act writes the file; every other mode leaves kOld on disk, the table modified and Save
    // enabled.
    const bool saved = c.mode == Mode::Act;
    startChanged();
    // Locked only after startChanged(), so the start-up read is not affected and only the save
    // meets the read-only directory.
    lockSystemDir();
    standIn->setMode(c.mode);
    {
        test::Unprivileged asUser;
        // Only the click runs inside asUser's scope; the checks after the block run outside it.
        ui().cmdSave->click();
    }

    EXPECT_EQ(standIn->calls(), QStringList{call("save")});
    // The helper receives the whole new file, kChanged, not just the added entry.
    EXPECT_EQ(standIn->lastInput(), kChanged);
    EXPECT_EQ(readFile(systemPath("hosts")), saved ? kChanged : kOld);
    // hosts.bak appears only when the save happened.
    EXPECT_EQ(QFile::exists(systemPath("hosts.bak")), saved);
    EXPECT_EQ(entries(), (QStringList{"localhost/127.0.0.1", "www.example.org/192.0.2.7"}));
    EXPECT_EQ(window->hostTable().isModified(), !saved);
    EXPECT_EQ(ui().cmdSave->isEnabled(), !saved);
    EXPECT_EQ(ui().mnuSave->isEnabled(), !saved);
    // No busy cursor is left set, whatever the outcome.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Refuse and Fail each raise one error box naming the hosts path and the Outcome's reason;
    // Dismiss shows no box and sets kNotSaved.
    if (c.reason) {
        ASSERT_EQ(prompter.boxes().size(), 1) << boxList();
        EXPECT_EQ(prompter.boxes()[0].title, "Error message");
        EXPECT_EQ(prompter.boxes()[0].text, QStringLiteral("The Hosts database could not be saved to %1: %2")
                                                .arg(systemPath("hosts"), QLatin1String(c.reason)));
        EXPECT_NE(window->panel2(), kSaved);
    } else {
        EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();
        EXPECT_EQ(window->panel2(), saved ? kSaved : kNotSaved);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SaveThroughHelper,
    ::testing::Values(SaveCase{"done", Mode::Act, nullptr}, SaveCase{"dismissed", Mode::Dismiss, nullptr},
                      SaveCase{"not_authorised", Mode::Refuse, "the authorisation was refused"},
                      SaveCase{"helper_refused", Mode::Fail, test::StandInLauncher::failReason}),
    [](const auto &info) { return std::string(info.param.name); });

// What another program wrote meanwhile is merged before the helper is
// given the file, and the table follows what the helper wrote.
TEST_F(PrivilegedWindow, TheHelperIsGivenTheMergedFile)
{
    startChanged();
    // Between start and save, another program appends an entry to the file on disk.
    const QByteArray theirs = kOld + "172.17.0.2 registry.docker.internal\n";
    writeFile(systemPath("hosts"), theirs);
    lockSystemDir();
    standIn->setMode(Mode::Act);
    {
        test::Unprivileged asUser;
        ui().cmdSave->click();
    }
    // The program's marker and entry go after the line the other program wrote, not after kOld.
    const QByteArray merged = theirs + "# Added by Kestrix\n192.0.2.7 www.example.org\n";
    EXPECT_EQ(standIn->lastInput(), merged);
    EXPECT_EQ(readFile(systemPath("hosts")), merged);
    // The backup is the file as found on disk at save time, theirs, not kOld.
    EXPECT_EQ(readFile(systemPath("hosts.bak")), theirs);
    // The table also picks up the entry the other program wrote.
    EXPECT_EQ(entries(), (QStringList{"localhost/127.0.0.1", "registry.docker.internal/172.17.0.2",
                                      "www.example.org/192.0.2.7"}));
    EXPECT_FALSE(window->hostTable().isModified());
}

struct ExitCase
{
    const char *name;
    Mode mode;
    bool quits;
    qsizetype boxes; // the question, and an error box after a failure
};

class ExitThroughHelper : public PrivilegedWindow, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(ExitThroughHelper, OnlyASaveThatHappenedLetsTheProgramEnd)
{
    const ExitCase &c = GetParam();
    startChanged();
    lockSystemDir();
    standIn->setMode(c.mode);
    // Exit asks whether to save first; the scripted Yes sends the save to the helper.
    prompter.script(MsgAnswer::Yes);
    {
        test::Unprivileged asUser;
        ui().cmdExit->click();
    }
    // Exactly one save per Exit click, whatever its outcome.
    EXPECT_EQ(standIn->operations(), QStringList{"save"});
    // One box is the question; Fail adds an error box, while Dismiss adds none.
    EXPECT_EQ(prompter.boxes().size(), c.boxes) << boxList();
    // quit must stay at 0 unless the save really happened.
    EXPECT_EQ(quit->count(), c.quits ? 1 : 0);
    EXPECT_EQ(readFile(systemPath("hosts")), c.quits ? kChanged : kOld);
    // After a failed or dismissed save, the edit stays in the table for a later try.
    if (!c.quits) {
        EXPECT_TRUE(window->hostTable().isModified());
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ExitThroughHelper,
                         ::testing::Values(ExitCase{"done", Mode::Act, true, 1},
                                           ExitCase{"dismissed", Mode::Dismiss, false, 1},
                                           ExitCase{"helper_refused", Mode::Fail, false, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// The title bar still works while the password dialog is up; closing then
// must not start a second save.
TEST_F(PrivilegedWindow, CloseWhileSavingIsIgnored)
{
    startChanged();
    lockSystemDir();
    // Queued, so close() runs only when the event loop turns, which is while the click's save is
    // still waiting for the helper.
    QMetaObject::invokeMethod(
        window.get(), [this] { window->close(); }, Qt::QueuedConnection);
    {
        test::Unprivileged asUser;
        ui().cmdSave->click();
    }
    // Still one save, no box and no quit: the close was dropped and the save ended as kSaved.
    EXPECT_EQ(standIn->operations(), QStringList{"save"});
    EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();
    EXPECT_EQ(quit->count(), 0);
    EXPECT_EQ(window->panel2(), kSaved);
}

struct VerifyCase
{
    const char *name;
    Mode park;
    Mode restore;
    QStringList operations;
    bool parkedAfter;
    const char *reason; // of the box reporting a failed restore; null: none
};

class VerifyThroughHelper : public PrivilegedWindow, public ::testing::WithParamInterface<VerifyCase>
{
};

// A file that cannot be parked is left quietly, as ever; one that cannot be
// put back is reported.
TEST_P(VerifyThroughHelper, ParksAndRestoresAroundTheLookups)
{
    const VerifyCase &c = GetParam();
    setLineUp(true);
    startWithHosts(kTwoEntries);
    ASSERT_TRUE(showActive());
    resolver->addressesOf = {{"www.example.org", {"192.0.2.8"}}};
    select({1});
    // hold keeps the lookup pending, so the parked state can be checked before releaseOne() lets
    // it finish.
    resolver->hold = true;
    lockSystemDir();
    standIn->setMode(c.park);
    {
        test::Unprivileged asUser;
        ui().cmdVerify->click();
    }
    // Exactly one lookup is waiting, and the park call came before it.
    ASSERT_EQ(resolver->held(), 1);
    EXPECT_EQ(standIn->operations(), QStringList{"park"});
    const bool parked = c.park == Mode::Act;
    EXPECT_EQ(window->hostsPlacement().isParked(), parked);
    // A parked file is gone from hosts and sits unchanged in Hosts.kex; an unparked one stays as
    // hosts.
    EXPECT_EQ(QFile::exists(systemPath("hosts")), !parked);
    EXPECT_EQ(readFile(systemPath(parked ? "Hosts.kex" : "hosts")), kTwoEntries);

    // The restore mode is set only now, so park and restore can have different outcomes.
    standIn->setMode(c.restore);
    {
        test::Unprivileged asUser;
        // Releasing the lookup runs the restore inside asUser's scope.
        ASSERT_TRUE(resolver->releaseOne());
    }
    ASSERT_TRUE(waitUntilUnlocked());
    // A park that did not happen is never followed by a restore call.
    EXPECT_EQ(standIn->operations(), c.operations);
    EXPECT_EQ(window->hostsPlacement().isParked(), c.parkedAfter);
    EXPECT_EQ(readFile(systemPath(c.parkedAfter ? "Hosts.kex" : "hosts")), kTwoEntries);
    // Only one of hosts and Hosts.kex exists at the end.
    EXPECT_EQ(QFile::exists(systemPath(c.parkedAfter ? "hosts" : "Hosts.kex")), false);
    // The entry takes the looked-up address in every case, even when the park failed.
    EXPECT_EQ(entries(), (QStringList{"localhost/127.0.0.1", "www.example.org/192.0.2.8"}));
    // Only a failed or dismissed restore shows a box, naming Hosts.kex as where the file still is.
    if (c.reason) {
        ASSERT_EQ(prompter.boxes().size(), 1) << boxList();
        EXPECT_EQ(prompter.boxes()[0].text,
                  QStringLiteral("The Hosts file could not be put back: %1. It is still set aside as %2; "
                                 "Kestrix puts it back at its next start if no Hosts file is there by then.")
                      .arg(QLatin1String(c.reason), systemPath("Hosts.kex")));
    } else {
        EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();
    }
}

// Unlike a dismissed save, a dismissed restore is reported, because the file is left set aside.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, VerifyThroughHelper,
    ::testing::Values(VerifyCase{"both_done", Mode::Act, Mode::Act, {"park", "restore"}, false, nullptr},
                      VerifyCase{"park_refused", Mode::Fail, Mode::Act, {"park"}, false, nullptr},
                      VerifyCase{"park_dismissed", Mode::Dismiss, Mode::Act, {"park"}, false, nullptr},
                      VerifyCase{"restore_refused",
                                 Mode::Act,
                                 Mode::Fail,
                                 {"park", "restore"},
                                 true,
                                 test::StandInLauncher::failReason},
                      VerifyCase{"restore_dismissed",
                                 Mode::Act,
                                 Mode::Dismiss,
                                 {"park", "restore"},
                                 true,
                                 "the authorisation was cancelled"}),
    [](const auto &info) { return std::string(info.param.name); });

// The helper keeps an older parked file aside as it parks and names it; the
// window tells the user where, as when it parks itself.
TEST_F(PrivilegedWindow, ParkThroughTheHelperNamesTheOlderFileItKeptAside)
{
    setLineUp(true);
    startWithHosts(kTwoEntries);
    ASSERT_TRUE(showActive());
    resolver->addressesOf = {{"www.example.org", {"192.0.2.7"}}};
    // An older Hosts.kex is already there when the helper parks.
    writeFile(systemPath("Hosts.kex"), kOld);
    select({1});
    lockSystemDir();
    standIn->setMode(Mode::Act);
    {
        test::Unprivileged asUser;
        ui().cmdVerify->click();
        // finishRun() completes the lookups inside the same scope, so the restore also runs as the
        // user.
        finishRun();
    }
    EXPECT_EQ(standIn->operations(), (QStringList{"park", "restore"}));
    EXPECT_EQ(readFile(systemPath("hosts")), kTwoEntries);
    // The older file is kept as Hosts.kex.1, and the newly parked one is moved back to hosts.
    EXPECT_EQ(readFile(systemPath("Hosts.kex.1")), kOld);
    EXPECT_FALSE(QFile::exists(systemPath("Hosts.kex")));
    // The panel names Hosts.kex.1 instead of showing a box.
    EXPECT_EQ(
        window->panel2(),
        QStringLiteral("Done! A Hosts file left set aside is kept as %1").arg(systemPath("Hosts.kex.1")));
    EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();
}

struct StartupCase
{
    const char *name;
    Mode mode;
    qsizetype entries;
    const char *reason; // of the error box; null: none
};

class UnparkThroughHelper : public PrivilegedWindow, public ::testing::WithParamInterface<StartupCase>
{
};

TEST_P(UnparkThroughHelper, PutsBackWhatAnInterruptedRunLeftParked)
{
    const StartupCase &c = GetParam();
    // There is no hosts file, only a Hosts.kex from an earlier run, so start() must try to restore
    // it.
    withoutHostsFile();
    writeFile(systemPath("Hosts.kex"), kTwoEntries);
    lockSystemDir();
    standIn->setMode(c.mode);
    {
        test::Unprivileged asUser;
        start();
    }
    EXPECT_EQ(standIn->operations(), QStringList{"restore"});
    // The table holds the two entries only when the restore happened.
    EXPECT_EQ(window->hostTable().count(), c.entries);
    // Hosts.kex remains exactly when the restore failed or was dismissed.
    EXPECT_EQ(QFile::exists(systemPath("Hosts.kex")), c.reason != nullptr);
    // At start-up a dismissed restore is reported too, with the cancel reason.
    if (c.reason) {
        ASSERT_EQ(prompter.boxes().size(), 1) << boxList();
        EXPECT_EQ(prompter.boxes()[0].text,
                  QStringLiteral("The Hosts file set aside as %1 could not be put back: %2")
                      .arg(systemPath("Hosts.kex"), QLatin1String(c.reason)));
    } else {
        EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();
        EXPECT_EQ(readFile(systemPath("hosts")), kTwoEntries);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, UnparkThroughHelper,
    ::testing::Values(StartupCase{"done", Mode::Act, 2, nullptr},
                      StartupCase{"helper_refused", Mode::Fail, 0, test::StandInLauncher::failReason},
                      StartupCase{"dismissed", Mode::Dismiss, 0, "the authorisation was cancelled"}),
    [](const auto &info) { return std::string(info.param.name); });

class StarterThroughHelper : public PrivilegedWindow, public ::testing::WithParamInterface<StartupCase>
{
};

// A dismissed password dialog is the user's no: nothing more is said.
TEST_P(StarterThroughHelper, CopiesTheStarterDatabase)
{
    const StartupCase &c = GetParam();
    // No hosts file and a starter copy in programDir: start() offers to copy it, and the script
    // answers Yes.
    withoutHostsFile();
    writeFile(programDir.filePath("hosts"), kTwoEntries);
    lockSystemDir();
    standIn->setMode(c.mode);
    prompter.script(MsgAnswer::Yes);
    {
        test::Unprivileged asUser;
        start();
    }
    // The starter operation is given the starter file's text as its input.
    EXPECT_EQ(standIn->operations(), QStringList{"starter"});
    EXPECT_EQ(standIn->lastInput(), kTwoEntries);
    // When nothing was copied, readFile must give an empty array for hosts.
    EXPECT_EQ(readFile(systemPath("hosts")), c.entries ? kTwoEntries : QByteArray());
    EXPECT_EQ(window->hostTable().count(), c.entries);
    // The first box is the search question; a second one appears only for Fail, as a dismissal
    // says nothing more.
    ASSERT_EQ(prompter.boxes().size(), c.reason ? 2 : 1) << boxList();
    EXPECT_EQ(prompter.boxes()[0].title, "Search of the Hosts file");
    if (c.reason) {
        EXPECT_EQ(prompter.boxes()[1].text,
                  QStringLiteral("The Kestrix Hosts database could not be copied to %1: %2")
                      .arg(systemPath("hosts"), QLatin1String(c.reason)));
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, StarterThroughHelper,
                         ::testing::Values(StartupCase{"done", Mode::Act, 2, nullptr},
                                           StartupCase{"helper_refused", Mode::Fail, 0,
                                                       test::StandInLauncher::failReason},
                                           StartupCase{"dismissed", Mode::Dismiss, 0, nullptr}),
                         [](const auto &info) { return std::string(info.param.name); });

// Where the user may write, the program writes itself, as it always has.
TEST_F(PrivilegedWindow, WritableDirectoryNeverStartsTheLauncher)
{
    // systemDir is never locked here, so the user can write to it.
    withoutHostsFile();
    writeFile(systemPath("Hosts.kex"), kOld);
    start();
    window->hostTable().add("www.example.org", "192.0.2.7");
    window->setCommandEnabled(ui().cmdSave, true);
    ui().cmdSave->click();
    // DisableHostsFile parks and RestoreHostsFile puts back, both without the helper.
    window->DisableHostsFile();
    EXPECT_TRUE(window->hostsPlacement().isParked());
    window->RestoreHostsFile();

    // No launcher call at all across the start, the save, the park and the restore.
    EXPECT_TRUE(standIn->calls().isEmpty()) << standIn->calls().join(u'|').toStdString();
    EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();
    // hosts.bak holds kOld: start() put Hosts.kex back as hosts, and the later save backed that
    // up.
    EXPECT_EQ(readFile(systemPath("hosts")), kChanged);
    EXPECT_EQ(readFile(systemPath("hosts.bak")), kOld);
}

} // namespace
} // namespace kestrix
