#include "app/MainWindowFixture.h"
#include "base/bookmarks/BookmarkPass.h"
#include "base/maintain/LookupPipeline.h"
#include "base/maintain/ReportData.h"
#include "gui/maintain/FrmPercent.h"
#include "support/DnsServer.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>

namespace kestrix {
namespace {

using List = ReportData::List;
using test::readFile;
using test::writeFile;

const QString kDoneSelected = QStringLiteral("Done! All selected entries in the Hosts database verified");
const QString kDoneAll = QStringLiteral("Done! All entries in the Hosts database verified");
const QString kAborted = QStringLiteral("Check of all entries in the Hosts database aborted by the user");

const QByteArray kFive = "192.0.2.1 a.example.org\n192.0.2.2 b.example.org\n192.0.2.3 c.example.org\n"
                         "192.0.2.4 d.example.org\n192.0.2.5 e.example.org\n";

class VerifyFixture : public test::MainWindowFixture
{
protected:
    void startVerifying(const QByteArray &hosts = kFive)
    {
        setLineUp(true);
        startWithHosts(hosts);
        ASSERT_TRUE(showActive());
        resolver->addressesOf = {{"a.example.org", {"192.0.2.1"}},
                                 {"b.example.org", {"192.0.2.2"}},
                                 {"c.example.org", {"192.0.2.3"}},
                                 {"d.example.org", {"192.0.2.4"}},
                                 {"e.example.org", {"192.0.2.5"}}};
    }

    bool parked() const
    {
        return QFile::exists(systemPath("Hosts.kex")) && !QFile::exists(systemPath("hosts"));
    }
    bool inPlace() const
    {
        return QFile::exists(systemPath("hosts")) && !QFile::exists(systemPath("Hosts.kex"));
    }

    void verifyAll()
    {
        prompter.script(MsgAnswer::Yes);
        ui().cmdVerifyAll->click();
        // The first item is shown from the event loop's next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    // The program's own c-ares resolver, asking `dns` only.
    void startOnNameServer(const test::DnsServer &dns, const QByteArray &hosts)
    {
        useNameServers(dns.serverList());
        setLineUp(true);
        startWithHosts(hosts);
    }

    FrmPercent *dialog() const { return progressDialogOf(editTab()); }
    double progressValue() const { return progressOf(editTab())->value(); }

    // Presses Abort while the pass waits for an answer. Every look-up still
    // in flight answers while the question is open; `answer` is the user's.
    void abort(MsgAnswer answer)
    {
        prompter.script(answer);
        prompter.whileOpen = [this](const ScriptedPrompter::Box &) {
            while (resolver->releaseOne()) {
            }
        };
        QTest::mouseClick(dialog()->cmdAbort, Qt::LeftButton);
        prompter.whileOpen = {};
    }

    QList<QPushButton *> lockSet() const
    {
        return {ui().cmdDelete, ui().cmdVerify, ui().cmdVerifyAll, ui().cmdSave,
                ui().cmdReport, ui().cmdAbout,  ui().cmdHelp,      ui().cmdExit};
    }

    void expectLocked() { MainWindowFixture::expectLocked(lockSet()); }
    void expectUnlocked(bool saveOffered) { MainWindowFixture::expectUnlocked(lockSet(), saveOffered); }
};

// --- Verify (the selected servers) ---

TEST_F(VerifyFixture, VerifyRewritesOnlyTheSelectedServerThatMoved)
{
    const QByteArray hosts = "192.0.2.1 a.example.org\n10.0.0.9 b.example.org\n10.0.0.8 c.example.org\n";
    startVerifying(hosts);
    select({0, 1});
    resolver->hold = true;
    ui().cmdVerify->click();

    ASSERT_EQ(resolver->held(), 2);
    EXPECT_TRUE(parked()) << "the system must not answer from the hosts file";
    expectLocked();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(window->panel2(), "Finding Ip address of a.example.org...");
    ASSERT_TRUE(resolver->releaseOne());
    EXPECT_EQ(window->panel2(), "Finding Ip address of b.example.org...");
    ASSERT_TRUE(resolver->releaseOne());

    EXPECT_TRUE(inPlace());
    EXPECT_EQ(readFile(systemPath("hosts")), hosts) << "verifying changes the table, not the file";
    EXPECT_EQ(entries(),
              (QStringList{"a.example.org/192.0.2.1", "b.example.org/192.0.2.2", "c.example.org/10.0.0.8"}));
    EXPECT_EQ(window->report().names(List::Verify), (QStringList{"a.example.org", "b.example.org"}));
    EXPECT_EQ(window->report().intTotVerify(), 2);
    EXPECT_EQ(window->report().intTotNotFound(), 0);
    EXPECT_TRUE(window->hostTable().isModified());
    expectUnlocked(true);
    EXPECT_EQ(window->panel2(), kDoneSelected);
    EXPECT_TRUE(prompter.boxes().isEmpty());
}

// One selected server stored at 192.0.2.1, and what the name service says of it.
struct EntryCase
{
    const char *label;
    QStringList answer; // empty: not found
    bool modifiedBefore;
    QString entryAfter;
    List listedIn;
    bool modifiedAfter;
};

class VerifyEntry : public VerifyFixture, public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P(VerifyEntry, LeavesTheEntryAndSaveAsExpected)
{
    const EntryCase &c = GetParam();
    startVerifying("192.0.2.1 a.example.org\n");
    resolver->addressesOf = {};
    if (!c.answer.isEmpty())
        resolver->addressesOf.insert("a.example.org", c.answer);
    if (c.modifiedBefore) {
        window->hostTable().setModified(true);
        window->setCommandEnabled(ui().cmdSave, true);
    }
    select({0});
    ui().cmdVerify->click();
    ASSERT_TRUE(waitUntilUnlocked());

    EXPECT_EQ(entries(), QStringList{c.entryAfter});
    EXPECT_EQ(window->report().names(c.listedIn), QStringList{"a.example.org"});
    EXPECT_EQ(window->report().sum(), 1);
    EXPECT_EQ(window->hostTable().isModified(), c.modifiedAfter);
    expectUnlocked(c.modifiedAfter);
    EXPECT_EQ(window->panel2(), kDoneSelected) << "also when the server was not found";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyEntry,
    ::testing::Values(
        EntryCase{"Unchanged", {"192.0.2.1"}, false, "a.example.org/192.0.2.1", List::Verify, false},
        EntryCase{"UnchangedAfterAnEarlierChange", {"192.0.2.1"}, true, "a.example.org/192.0.2.1", List::Verify, true},
        // A name served by several addresses in turn: the stored one is still among them.
        EntryCase{"StoredAddressAmongSeveral", {"192.0.2.7", "192.0.2.1"}, false, "a.example.org/192.0.2.1", List::Verify, false},
        EntryCase{"MovedTakesTheFirstAddress", {"192.0.2.7", "192.0.2.8"}, false, "a.example.org/192.0.2.7", List::Verify, true},
        EntryCase{"NotFoundLeftAsItWas", {}, false, "a.example.org/192.0.2.1", List::NotFound, false}),
    [](const auto &info) { return std::string(info.param.label); });
// clang-format on

TEST_F(VerifyFixture, VerifyWithNothingSelectedParksAndRestoresThenSaysSo)
{
    startVerifying();
    ui().cmdVerify->click();
    ASSERT_TRUE(waitUntilUnlocked());

    EXPECT_EQ(window->hostsPlacement().foundName(), "hosts") << "the file was parked and put back";
    EXPECT_TRUE(inPlace());
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].text, "No items selected");
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    EXPECT_EQ(prompter.boxes()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(window->report().sum(), 0);
    EXPECT_TRUE(resolver->asked.isEmpty());
    expectUnlocked(false);
}

// A selection of deliberate lines has nothing to ask: the file is not even
// parked. Mixed with a real entry, only that one is asked for.
TEST_F(VerifyFixture, VerifyLeavesSelectedOverridesAlone)
{
    startVerifying("0.0.0.0 ads.example.org\n192.0.2.1 a.example.org\n127.0.1.1 myhost.example.org\n");
    resolver->addressesOf.insert("ads.example.org", {"192.0.2.66"});
    resolver->addressesOf.insert("myhost.example.org", {"192.0.2.77"});
    const auto directoryChanged = [this, before = test::modificationTimeNs(systemDir.path())] {
        return test::modificationTimeNs(systemDir.path()) != before;
    };
    select({1, 2}); // ads, myhost: the list is sorted
    ui().cmdVerify->click();
    ASSERT_TRUE(waitUntilUnlocked());
    EXPECT_TRUE(resolver->asked.isEmpty());
    EXPECT_FALSE(directoryChanged()) << "nothing to ask, nothing to park";
    EXPECT_EQ(window->panel2(), kDoneSelected);
    EXPECT_EQ(window->report().sum(), 0);
    EXPECT_TRUE(prompter.boxes().isEmpty());

    select({0, 1, 2});
    ui().cmdVerify->click();
    ASSERT_TRUE(waitUntilUnlocked());
    EXPECT_EQ(resolver->asked, QStringList{"a.example.org"});
    EXPECT_EQ(window->report().names(List::Verify), QStringList{"a.example.org"});
    EXPECT_EQ(window->panel2(), kDoneSelected);
    EXPECT_EQ(entries(), (QStringList{"a.example.org/192.0.2.1", "ads.example.org/0.0.0.0",
                                      "myhost.example.org/127.0.1.1"}));
    EXPECT_FALSE(window->hostTable().isModified());
}

TEST_F(VerifyFixture, VerifyInBackgroundModeReportsEachServerInTheTray)
{
    startVerifying();
    resolver->addressesOf.remove("c.example.org");
    ui().chkBackground->setChecked(true);
    select({0, 2});
    resolver->hold = true;
    ui().cmdVerify->click();
    EXPECT_TRUE(window->isHidden());
    finishRun();

    EXPECT_EQ(tray.tipHistory,
              (QStringList{"Ready to go...", "Finding Ip address of a.example.org...", "Done!",
                           "Finding Ip address of c.example.org...", "Unknown!", "Ready to go..."}));
    const qint64 yellow = window->trayPicture(CommandHost::TrayPicture::Working).cacheKey();
    EXPECT_EQ(tray.iconHistory,
              (QList<qint64>{window->windowIcon().cacheKey(), yellow,
                             window->trayPicture(CommandHost::TrayPicture::Found).cacheKey(), yellow,
                             window->trayPicture(CommandHost::TrayPicture::Failed).cacheKey(),
                             window->trayPicture(CommandHost::TrayPicture::Ready).cacheKey()}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

// The checks that come before anything is locked or parked.
TEST_F(VerifyFixture, BothCommandsStopAtAnEmptyTableOrADownLine)
{
    setLineUp(false);
    start();
    for (QPushButton *command : {ui().cmdVerify, ui().cmdVerifyAll}) {
        prompter.clear();
        command->click();
        ASSERT_EQ(prompter.boxes().size(), 1);
        EXPECT_EQ(prompter.boxes()[0].text, "No server known!");
        EXPECT_EQ(prompter.boxes()[0].icon, MsgIcon::Warning);
    }

    window->hostTable().add(QStringLiteral("a.example.org"), QStringLiteral("192.0.2.1"));
    writeFile(systemPath("hosts"), "192.0.2.1 a.example.org\n");
    for (QPushButton *command : {ui().cmdVerify, ui().cmdVerifyAll}) {
        prompter.clear();
        prompter.script(MsgAnswer::No);
        command->click();
        ASSERT_EQ(prompter.boxes().size(), 1);
        EXPECT_EQ(prompter.boxes()[0].title, "Check Internet connection");
        EXPECT_TRUE(inPlace());
        EXPECT_TRUE(window->isEnabled());
    }

    setLineUp(true);
    prompter.clear();
    window->setPanel2(QStringLiteral("before"));
    prompter.script(MsgAnswer::No);
    ui().cmdVerifyAll->click();
    EXPECT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].text, "Verify all entries in the Hosts database?");
    EXPECT_EQ(prompter.boxes()[0].title, "Confirmation request");
    EXPECT_EQ(window->panel2(), "before");
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(resolver->asked.isEmpty());
    EXPECT_EQ(window->report().sum(), 0);
}

// --- Verify All and its progress dialog ---

// A window taken down while Verify All waits for answers (the program ends
// by a signal) takes the pass and its lock down with it cleanly.
TEST_F(VerifyFixture, TheWindowGoesWhileVerifyAllWaits)
{
    startVerifying("192.0.2.1 a.example.org\n192.0.2.2 b.example.org\n");
    resolver->hold = true;
    verifyAll();
    ASSERT_NE(dialog(), nullptr);
    QPointer<FrmPercent> shown = dialog();
    window.reset();
    EXPECT_TRUE(shown.isNull()) << "the progress dialog goes with the window";
}

TEST_F(VerifyFixture, VerifyAllOfOneServerShowsItInTheDialogThenClosesIt)
{
    startVerifying("192.0.2.1 a.example.org\n");
    ui().chkTop->setChecked(true);
    resolver->hold = true;
    verifyAll();

    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(dialog()->windowTitle(), "Verifying all entries - Please wait...");
    EXPECT_TRUE(dialog()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog()->ownerTag(), "called by cmdVerifyAll");
    EXPECT_EQ(dialog()->Frame1->title(), "Server 1 of 1");
    EXPECT_EQ(dialog()->lblHostName->text(), "a.example.org");
    EXPECT_EQ(dialog()->cursor().shape(), Qt::WaitCursor);
    // The main window is locked, the dialog's Abort is not.
    expectLocked();
    EXPECT_TRUE(dialog()->cmdAbort->isEnabled());
    EXPECT_EQ(window->panel2(), "Finding Ip address...");
    EXPECT_TRUE(parked());

    finishRun();
    EXPECT_EQ(progressValue(), 0.0);
    EXPECT_EQ(window->panel2(), kDoneAll);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(inPlace());
    expectUnlocked(false);
    EXPECT_EQ(window->report().names(List::Verify), QStringList{"a.example.org"});
}

// The bar shows the share of the servers before the one just verified, so
// it never reaches 100 before the dialog closes.
// A name longer than the frame is cut in its middle, inside the frame, and
// shown whole in the tooltip; a short one is shown as it is.
TEST_F(VerifyFixture, TheDialogFitsALongNameInItsFrame)
{
    start();
    FrmPercent dialog;
    const QString longName = QStringLiteral("a-very-long-server-name-of-sixty-characters.example.org.test");
    ASSERT_EQ(longName.size(), 60);
    for (const QString &name : {QStringLiteral("a.example.org"), longName}) {
        dialog.setHostName(name);
        const QString shown = dialog.lblHostName->text();
        EXPECT_EQ(shown == name, name.size() < 30) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(name.left(3)) && shown.endsWith(name.right(3))) << shown.toStdString();
        EXPECT_EQ(dialog.lblHostName->toolTip(), name);
        EXPECT_LE(dialog.lblHostName->geometry().right(), dialog.Frame1->contentsRect().right());
        EXPECT_GE(dialog.lblHostName->width(), dialog.lblHostName->fontMetrics().horizontalAdvance(shown));
    }
}

TEST_F(VerifyFixture, VerifyAllMovesTheBarAfterEachServer)
{
    startVerifying("192.0.2.1 a.example.org\n192.0.2.2 b.example.org\n192.0.2.3 c.example.org\n"
                   "192.0.2.4 d.example.org\n");
    resolver->hold = true;
    verifyAll();
    QList<double> values;
    QList<int> bar;
    while (resolver->held() > 0) {
        resolver->releaseOne();
        values << progressValue();
        if (dialog())
            bar << dialog()->PrbVerAll->value();
    }
    ASSERT_TRUE(waitUntilUnlocked());
    EXPECT_EQ(values, (QList<double>{0, 25, 50, 75}));
    EXPECT_EQ(bar, (QList<int>{0, 25, 50}));
    EXPECT_EQ(window->report().intTotVerify(), 4);
    EXPECT_FALSE(window->hostTable().isModified());
    expectUnlocked(false);
}

// Abort during the look-up of the third of five servers; the answers still
// in flight arrive while the question is open.
TEST_F(VerifyFixture, AbortAnsweredNoKeepsWhatWasVerifiedAndStopsThere)
{
    startVerifying();
    resolver->hold = true;
    verifyAll();
    resolver->releaseOne();
    resolver->releaseOne();
    ASSERT_EQ(dialog()->Frame1->title(), "Server 3 of 5");
    abort(MsgAnswer::No);
    ASSERT_TRUE(waitUntilUnlocked());

    EXPECT_EQ(prompter.boxes().last().text, "Continue verifying all entries in the Hosts database?");
    EXPECT_EQ(prompter.boxes().last().title, "Confirmation request");
    EXPECT_EQ(window->report().names(List::Verify), (QStringList{"a.example.org", "b.example.org"}));
    EXPECT_EQ(window->report().sum(), 2);
    EXPECT_EQ(window->panel2(), kAborted);
    EXPECT_TRUE(inPlace());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(resolver->held(), 0);
    expectUnlocked(false);
}

// A name server that does not answer stops Verify All at once: what was
// verified before stays, nothing is taken for unknown, one message says why,
// and the hosts file is back in place.
TEST_F(VerifyFixture, ANameServerThatDoesNotAnswerStopsVerifyAllWithOneMessage)
{
    startVerifying();
    resolver->unanswered = {"c.example.org", "d.example.org"};
    verifyAll();
    ASSERT_TRUE(waitUntilUnlocked());

    EXPECT_EQ(window->report().names(List::Verify), (QStringList{"a.example.org", "b.example.org"}));
    EXPECT_EQ(window->report().sum(), 2);
    EXPECT_EQ(window->panel2(), "Stopped: the name server did not answer");
    ASSERT_EQ(prompter.boxes().size(), 2); // the confirmation, then the message
    EXPECT_EQ(
        prompter.boxes().last().text,
        "The name server did not answer (Timeout while contacting DNS servers). The command was stopped; "
        "no server was taken for unknown.");
    EXPECT_TRUE(inPlace());
    EXPECT_EQ(dialog(), nullptr);
    expectUnlocked(false);
}

TEST_F(VerifyFixture, AbortAnsweredYesGoesOnFromTheInterruptedServer)
{
    startVerifying();
    resolver->hold = true;
    verifyAll();
    resolver->releaseOne();
    resolver->releaseOne();
    abort(MsgAnswer::Yes);
    EXPECT_EQ(window->report().sum(), 2) << "nothing is applied inside the Abort handler";
    ASSERT_TRUE(waitUntilUnlocked());

    EXPECT_EQ(
        window->report().names(List::Verify),
        (QStringList{"a.example.org", "b.example.org", "c.example.org", "d.example.org", "e.example.org"}));
    EXPECT_EQ(resolver->asked.size(), 5) << "nothing is looked up twice";
    EXPECT_EQ(window->panel2(), kDoneAll);
    EXPECT_TRUE(inPlace());
    EXPECT_EQ(dialog(), nullptr);
}

// The dialog's Abort serves the pass its progress was made for, whichever
// command's it is.
TEST_F(VerifyFixture, AbortHoldsAndResumesThePassItServes)
{
    startVerifying();
    BookmarkPass bookmarks(window->hostTable(), window->report(), window->resolver());
    const QString file = programDir.filePath("bookmarks.html");
    writeFile(
        file,
        "<DT><A HREF=\"http://x1.example.org/\">x1</A>\n<DT><A HREF=\"http://x2.example.org/\">x2</A>\n");
    ASSERT_TRUE(bookmarks.scanBookmarkFile(file));
    QStringList applied;
    QObject::connect(&bookmarks, &LookupPass::itemDone,
                     [&](qsizetype item) { applied << QString::number(item); });
    resolver->hold = true;

    PassProgress progress(*window, bookmarks, QStringLiteral("Verifying bookmarks - Please wait..."),
                          BookmarksTab::ownerTag);
    const auto abortIn = [&](FrmPercent *dialog) { dialog->cmdAbort->click(); };
    bookmarks.start(32);
    prompter.whileOpen = [&](const ScriptedPrompter::Box &) {
        EXPECT_TRUE(bookmarks.isHeld());
        resolver->releaseOne();
    };
    prompter.script(MsgAnswer::Yes);
    abortIn(progress.dialog());
    EXPECT_TRUE(applied.isEmpty());
    resolver->releaseOne();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bookmarks.isRunning(); }));
    EXPECT_EQ(applied, (QStringList{"0", "1"}));

    // No: the same pass stops, and the main window says so.
    applied.clear();
    bookmarks.start(32);
    prompter.script(MsgAnswer::No);
    abortIn(progress.dialog());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bookmarks.isRunning(); }));
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_EQ(window->panel2(), kAborted);
    prompter.whileOpen = {};
}

TEST_F(VerifyFixture, VerifyAllInBackgroundModeCountsInTheTrayTip)
{
    QByteArray hosts;
    for (int i = 1; i <= 12; ++i)
        hosts += "192.0.2." + QByteArray::number(i) + " s" + QByteArray::number(i).rightJustified(2, '0') +
                 ".example.org\n";
    startVerifying(hosts);
    ui().chkBackground->setChecked(true);
    resolver->hold = true;
    verifyAll();
    resolver->releaseOne();
    resolver->releaseOne();

    EXPECT_EQ(tray.tip, "Finding Ip address of s03.example.org (3 of 12)...");
    EXPECT_EQ(tray.icon.cacheKey(), window->trayPicture(CommandHost::TrayPicture::Working).cacheKey());
    EXPECT_TRUE(window->isHidden());
    EXPECT_FALSE(dialog()->isVisible()) << "nothing of it on screen";

    // Brought back from the tray before the pass ends, the window shows the
    // progress, and its Abort.
    emit tray.clicked(TrayIcon::Click::Left);
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(dialog()->isVisible());
    EXPECT_EQ(dialog()->lblHostName->text(), "s03.example.org");
    EXPECT_TRUE(dialog()->cmdAbort->isEnabled());
    finishRun();
    EXPECT_EQ(tray.tip, "Ready to go...");
    EXPECT_EQ(tray.icon.cacheKey(), window->trayPicture(CommandHost::TrayPicture::Ready).cacheKey());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->report().names(List::NotFound).size(), 12);
}

// Without a tray, nothing would bring a hidden window back: background mode
// leaves it reachable, with its progress and Abort.
TEST_F(VerifyFixture, VerifyAllInBackgroundModeWithoutATrayKeepsItsAbort)
{
    tray.available = false;
    startVerifying("192.0.2.1 a.example.org\n192.0.2.2 b.example.org\n");
    ui().chkBackground->setChecked(true);
    resolver->hold = true;
    verifyAll();
    EXPECT_FALSE(window->isHidden());
    EXPECT_FALSE(tray.shown);
    // Here (not Wayland) it goes to the task bar, and shows its progress as
    // the user brings it back from there.
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(dialog()->isVisible());
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    EXPECT_TRUE(dialog()->isVisible());
    finishRun();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

// One look-up at a time or many at once: the user sees the same run.
class VerifyAllWindow : public VerifyFixture, public ::testing::WithParamInterface<int>
{
};

TEST_P(VerifyAllWindow, GivesTheSameRunWhateverTheNumberInFlight)
{
    const int inFlight = GetParam();
    writeFile(programDir.filePath("Kestrix.ini"),
              "[Options]\nLookupsInFlight=" + QByteArray::number(inFlight) + "\n");
    startVerifying("192.0.2.1 a.example.org\n10.0.0.2 b.example.org\n192.0.2.3 c.example.org\n"
                   "192.0.2.4 d.example.org\n192.0.2.5 e.example.org\n10.0.0.6 f.example.org\n");
    ASSERT_EQ(window->lookupsInFlight(), inFlight);
    resolver->addressesOf.remove("c.example.org");
    resolver->addressesOf.insert("d.example.org", {"192.0.2.40", "192.0.2.4"});
    resolver->addressesOf.insert("f.example.org", {"192.0.2.6"});
    resolver->hold = true;
    verifyAll();
    EXPECT_EQ(resolver->held(), std::min(inFlight, 6));

    // Each server as it is reported, with the bar at that moment. The dialog
    // shows the server in hand from the next turn of the event loop: answers
    // that come in one turn (those that came while the Abort question
    // waited) are counted on the bar, but only the last is named.
    QStringList seen;
    QObject::connect(&window->report(), &ReportData::appended,
                     [&](ReportData::List, qsizetype, const QString &name) {
                         seen << name + " " + QString::number(progressValue());
                     });
    resolver->releaseOne();
    resolver->releaseOne();
    EXPECT_EQ(dialog()->Frame1->title(), "Server 3 of 6");
    EXPECT_EQ(dialog()->lblHostName->text(), "c.example.org");
    abort(MsgAnswer::Yes);
    EXPECT_EQ(seen.size(), 2) << "nothing is applied inside the Abort handler";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            resolver->releaseOne();
            return window->isEnabled();
        },
        2000));

    EXPECT_EQ(seen, (QStringList{"a.example.org 0", "b.example.org 0", "c.example.org 16.6667",
                                 "d.example.org 33.3333", "e.example.org 50", "f.example.org 66.6667"}));
    EXPECT_NEAR(progressValue(), 500.0 / 6, 1e-9);
    EXPECT_EQ(
        window->report().names(List::Verify),
        (QStringList{"a.example.org", "b.example.org", "d.example.org", "e.example.org", "f.example.org"}));
    EXPECT_EQ(window->report().names(List::NotFound), QStringList{"c.example.org"});
    EXPECT_EQ(entries(),
              (QStringList{"a.example.org/192.0.2.1", "b.example.org/192.0.2.2", "c.example.org/192.0.2.3",
                           "d.example.org/192.0.2.4", "e.example.org/192.0.2.5", "f.example.org/192.0.2.6"}));
    EXPECT_EQ(resolver->asked.size(), 6);
    EXPECT_EQ(window->panel2(), kDoneAll);
    expectUnlocked(true);
}

INSTANTIATE_TEST_SUITE_P(InFlight, VerifyAllWindow, ::testing::Values(1, 32));

TEST_F(VerifyFixture, AnUnusableLookupsInFlightSettingIsReportedAndTheDefaultKept)
{
    writeFile(programDir.filePath("Kestrix.ini"), "[Options]\nLookupsInFlight=0\n");
    startWithHosts("192.0.2.1 a.example.org\n");
    EXPECT_EQ(window->lookupsInFlight(), 1024);
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_TRUE(prompter.boxes()[0].text.startsWith("The LookupsInFlight setting was not used"));
}

// An old parked file next to the hosts file is a leftover: parking replaces it.
TEST_F(VerifyFixture, AnOldParkedFileGivesWayToTheHostsFile)
{
    writeFile(systemPath("Hosts.kex"), "10.9.9.9 old.example.org\n");
    startVerifying("192.0.2.1 a.example.org\n");
    resolver->hold = true;
    verifyAll();
    EXPECT_EQ(readFile(systemPath("Hosts.kex")), "192.0.2.1 a.example.org\n");
    abort(MsgAnswer::No);
    ASSERT_TRUE(waitUntilUnlocked());
    EXPECT_TRUE(inPlace()) << "also after Abort";
    EXPECT_EQ(readFile(systemPath("hosts")), "192.0.2.1 a.example.org\n");
}

// With no hosts file there is nothing to park or put back.
TEST_F(VerifyFixture, WithoutAHostsFileNothingIsRenamed)
{
    withoutHostsFile();
    setLineUp(true);
    prompter.script(MsgAnswer::No); // no starter file wanted
    start();
    window->hostTable().add(QStringLiteral("a.example.org"), QStringLiteral("192.0.2.1"));
    resolver->addressesOf = {{"a.example.org", {"192.0.2.1"}}};
    verifyAll();
    ASSERT_TRUE(waitUntilUnlocked());
    EXPECT_EQ(QDir(systemDir.path()).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(window->panel2(), kDoneAll);
}

// The program's own resolver against a real name server: some servers have
// moved, some are gone, the rest are where the table says.
TEST_F(VerifyFixture, RealResolverVerifiesTwoHundredServers)
{
    QStringList config;
    QByteArray hosts;
    QStringList expected;
    QStringList gone;
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("s%1.example.org").arg(i, 3, 10, QLatin1Char('0'));
        const QString stored = QStringLiteral("10.0.%1.%2").arg(i / 100).arg(i % 100 + 1);
        const QString served =
            i % 10 == 3 ? QStringLiteral("10.1.%1.%2").arg(i / 100).arg(i % 100 + 1) : stored;
        hosts += (stored + u' ' + name + u'\n').toUtf8();
        if (i % 20 == 7) {
            gone << name;
            expected << name + u'/' + stored;
            continue;
        }
        config << QStringLiteral("address=/%1/%2").arg(name, served);
        expected << name + u'/' + served;
    }
    test::DnsServer dns(config);
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    startOnNameServer(dns, hosts);
    ASSERT_EQ(window->lookupsInFlight(), 1024);

    verifyAll();
    ASSERT_TRUE(waitUntilUnlocked(20000));
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(window->report().names(List::NotFound), gone);
    EXPECT_EQ(window->report().intTotVerify(), 190);
    EXPECT_EQ(window->report().intTotNotFound(), 10);
    EXPECT_EQ(window->panel2(), kDoneAll);
    EXPECT_TRUE(window->hostTable().isModified());
    EXPECT_TRUE(inPlace());
}

// Block lists and the machine's own names are deliberate lines: a real name
// server that knows those names better is never asked, and a save keeps
// every such line as it was while the moved server is rewritten.
TEST_F(VerifyFixture, VerifyAllNeverAsksForOverridesAndSaveKeepsTheirLines)
{
    const QByteArray hosts = "127.0.0.1 localhost\n"
                             "127.0.1.1 myhost.example.org myhost\n"
                             "::1 ip6-localhost ip6-loopback\n"
                             "\n# blocked\n"
                             "0.0.0.0 ads.example.org\n"
                             "0.0.0.0 tracker.example.org\n"
                             ":: ads6.example.org\n"
                             "\n"
                             "10.0.0.9 moved.example.org\n"
                             "192.0.2.5 stable.example.org\n";
    test::DnsServer dns({"address=/ads.example.org/192.0.2.66", "address=/tracker.example.org/192.0.2.67",
                         "address=/ads6.example.org/192.0.2.68", "address=/myhost.example.org/192.0.2.77",
                         "address=/moved.example.org/192.0.2.9", "address=/stable.example.org/192.0.2.5"});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    startOnNameServer(dns, hosts);

    // The dialog counts the two servers only; both answers may come in one
    // turn, in which case it never gets to show the second.
    QStringList shown;
    QObject::connect(&window->report(), &ReportData::appended,
                     [&] { shown << dialog()->Frame1->title() + " " + dialog()->lblHostName->text(); });
    verifyAll();
    ASSERT_TRUE(waitUntilUnlocked(20000));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], "Server 1 of 2 moved.example.org");
    EXPECT_TRUE(shown[1] == "Server 1 of 2 moved.example.org" ||
                shown[1] == "Server 2 of 2 stable.example.org")
        << shown[1].toStdString();
    QStringList asked = dns.askedNames();
    asked.removeDuplicates(); // an A query, and maybe an AAAA one
    EXPECT_EQ(asked, (QStringList{"moved.example.org", "stable.example.org"}));
    EXPECT_EQ(window->report().names(List::Verify), (QStringList{"moved.example.org", "stable.example.org"}));
    EXPECT_EQ(window->report().intTotNotFound(), 0);
    EXPECT_EQ(window->panel2(), kDoneAll);
    EXPECT_TRUE(inPlace());

    ui().cmdSave->click();
    QByteArray expected = hosts;
    expected.replace("10.0.0.9 moved", "192.0.2.9 moved");
    EXPECT_EQ(readFile(systemPath("hosts")), expected);
}

} // namespace
} // namespace kestrix
