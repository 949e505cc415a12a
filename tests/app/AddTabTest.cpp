/*
 * Tests the add command on the window's first tab. A name, or several names one per line, is typed
 * in the host box and sent with Enter. It is looked up either by the fixture's scripted resolver
 * or by the program's real resolver against a name server on the loopback address. Each test then
 * checks the host table, both status panels, the indicator light, the report lists, warning boxes
 * and the tray. AddFixture starts the window on a given hosts file with the line up, seeds the
 * scripted answers and types like a user; each test then lets the run end with finishRun or
 * waitUntilUnlocked before checking anything.
 */
#include "app/MainWindowFixture.h"
#include "base/maintain/ReportData.h"
#include "gui/app/StatusIndicator.h"
#include "support/DnsServer.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace kestrix {
namespace {

using Light = StatusIndicator::Light;
using List = ReportData::List;
using test::writeFile;

// Panel 2 after a run whose last line was not found or could not be a server name at all; shared
// by several cases below.
const QString kNotFoundPanel = QStringLiteral("Unknown probably due typing mistake or connection failed");
// Panel 2 after a run whose last line was already in the table, whether by name, by a second
// typing of a just-added name, or by address in Find DNS mode.
const QString kKnownPanel = QStringLiteral("Server already inserted in the Hosts database");

class AddFixture : public test::MainWindowFixture
{
protected:
    void startAdding(const QByteArray &hosts = "10.0.0.1 b.example.org\n")
    {
        setLineUp(true);
        startWithHosts(hosts);
        ASSERT_TRUE(showActive());
        // Forward answers by name; a name missing here, such as nx.example.org, is asked for and
        // comes back not found.
        resolver->addressesOf = {{"a.example.org", {"192.0.2.1", "192.0.2.11"}},
                                 {"news.example.org", {"192.0.2.2"}},
                                 {"news.example.org.au", {"192.0.2.3"}},
                                 {"c.example.org", {"192.0.2.4"}},
                                 {"d.example.org", {"192.0.2.5"}}};
        resolver->nameOf = {{"192.0.2.7", "seven.example.org"}};
    }

    // Types the input and presses Enter, as the user does.
    void add(const QString &input)
    {
        // The box gets focus first, as it has when a user types in it; the parameterised test
        // expects focus back on this box when the run ends.
        ui().txtHostName->setFocus();
        ui().txtHostName->setPlainText(input);
        // Return is what starts the run; the text was set whole beforehand, so several names
        // arrive as the lines of one input.
        QTest::keyClick(ui().txtHostName, Qt::Key_Return);
    }

    // Background mode hides the window for the run and reports through the tray, as the background
    // tests check.
    void backgroundMode() { ui().chkBackground->setChecked(true); }
};

// One run of the add command and everything it leaves behind.
struct AddCase
{
    // Becomes the instantiated test's name through the name generator at the end of the suite, so
    // each label must be unique and a valid test name.
    const char *label;
    QString input = {};
    // Same default as startAdding, so kB is the one entry a case starts with unless it overrides
    // this.
    QByteArray hosts = "10.0.0.1 b.example.org\n";
    // Sets the Find DNS option, in which the input is an address and the resolver is asked for its
    // name.
    bool findDns = false;
    bool background = false;
    // What the run leaves.
    QStringList asked = {};
    // Table entries as name/address; a stored line of several names keeps all of them, comment
    // included, as its name part.
    QStringList entries = {};
    // "Servers known: N " with a trailing space, N being the table size after the run.
    QString panel1 = {};
    // Follows the last line only: its address when found, its name in Find DNS mode, or one of the
    // two fixed texts above.
    QString panel2 = {};
    QString action = {};
    // The light also follows the last line: in SameNameTwice the first line is added, but the
    // second is known, so the light ends Red.
    Light light = Light::Gray;
    // Names in the report's Add list as typed after any URL is cut; its size must also equal
    // intTotAdd.
    QStringList added = {};
    QStringList notFound = {};
    // Warning box texts in the order shown; each one is also checked for its title and icon.
    QStringList messages = {};
    QString trayTip = {}; // background mode only
    // Also the expected selection: the last line processed stays in the box, selected whole.
    QString box = {};     // the input box afterwards
};

// Runs the test below once per AddCase in the table that follows.
class AddRun : public AddFixture, public ::testing::WithParamInterface<AddCase>
{
};

TEST_P(AddRun, LeavesTheTableReportAndIndicatorAsExpected)
{
    const AddCase &c = GetParam();
    startAdding(c.hosts);
    if (c.findDns)
        ui().optFindDns->setChecked(true);
    if (c.background)
        backgroundMode();
    add(c.input);
    // Nothing is checked until the run has ended, so every value below is a final state.
    finishRun();

    EXPECT_EQ(resolver->asked, c.asked);
    EXPECT_EQ(entries(), c.entries);
    EXPECT_EQ(window->panel1(), c.panel1);
    EXPECT_EQ(window->panel2(), c.panel2);
    EXPECT_EQ(ui().lblAction->text(), c.action);
    EXPECT_EQ(addTab()->indicator()->light(), c.light);
    EXPECT_EQ(window->report().names(List::Add), c.added);
    // The totals must match the list sizes, so a name counted twice or left out of the total fails
    // here.
    EXPECT_EQ(window->report().intTotAdd(), c.added.size());
    EXPECT_EQ(window->report().names(List::NotFound), c.notFound);
    EXPECT_EQ(window->report().intTotNotFound(), c.notFound.size());
    EXPECT_EQ(boxTexts(), c.messages);
    // Every box of a run is a warning titled "Error message", so cases differ only by the box
    // texts.
    for (const auto &box : prompter.boxes()) {
        EXPECT_EQ(box.title, "Error message");
        EXPECT_EQ(box.icon, MsgIcon::Warning);
    }
    // The tray is read only in background mode; a foreground run's tray state is not part of the
    // case.
    if (c.background) {
        EXPECT_EQ(tray.tip, c.trayTip);
    }
    EXPECT_EQ(ui().txtHostName->toPlainText(), c.box);

    // The end of every run: unlocked, Save only for a changed table, Report
    // once there is something to report, OK until the next edit.
    EXPECT_FALSE(ui().cmdOK->isEnabled());
    // Each case starts from a freshly loaded, unchanged table, so Save is on exactly when this run
    // added something.
    EXPECT_EQ(ui().cmdSave->isEnabled(), !c.added.isEmpty());
    EXPECT_EQ(ui().mnuSave->isEnabled(), !c.added.isEmpty());
    // Report needs a name in either list; a run that met only known servers, as in
    // KnownInOtherCase, leaves it off.
    EXPECT_EQ(ui().cmdReport->isEnabled(), !(c.added.isEmpty() && c.notFound.isEmpty()));
    EXPECT_EQ(ui().mnuReport->isEnabled(), ui().cmdReport->isEnabled());
    for (QPushButton *b : {ui().cmdAbout, ui().cmdHelp, ui().cmdExit})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    for (QAction *a : {ui().mnuAbout, ui().mnuHelp, ui().mnuExit})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // The wait cursor set for the run must have been removed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->focusWidget(), ui().txtHostName);
    // The box text is left selected, so the next thing typed replaces it.
    EXPECT_EQ(ui().txtHostName->textCursor().selectedText(), c.box);
    EXPECT_EQ(prompter.unexpected(), 0);
}

// The default file's entry as entries() shows it. In UrlsAndEmptyLines it sits between the added
// names: "A.Example.org" before it and "c.example.org" after it.
const QString kB = QStringLiteral("b.example.org/10.0.0.1");

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Runs, AddRun,
    ::testing::Values(
        AddCase{.label = "Found", .input = "a.example.org", .asked = {"a.example.org"},
                .entries = {"a.example.org/192.0.2.1", kB}, .panel1 = "Servers known: 2 ", .panel2 = "192.0.2.1",
                .action = "Done!", .light = Light::Green, .added = {"a.example.org"}, .box = "a.example.org"},
        AddCase{.label = "NotFound", .input = "nx.example.org", .asked = {"nx.example.org"}, .entries = {kB},
                .panel1 = "Servers known: 1 ", .panel2 = kNotFoundPanel, .action = "Unknown!", .light = Light::Red,
                .notFound = {"nx.example.org"}, .box = "nx.example.org"},
        // Known by its name in any case; in the foreground the user is told.
        AddCase{.label = "KnownInOtherCase", .input = "B.Example.ORG", .entries = {kB},
                .panel1 = "Servers known: 1 ", .panel2 = kKnownPanel, .action = "Already known!",
                .light = Light::Red, .messages = {"Server B.Example.ORG already known"}, .box = "B.Example.ORG"},
        AddCase{.label = "KnownInBackgroundTellsOnlyTheTray", .input = "b.example.org", .background = true,
                .entries = {kB}, .panel1 = "Servers known: 1 ", .panel2 = kKnownPanel, .action = "Already known!",
                .light = Light::Red, .trayTip = "Server already known!", .box = "b.example.org"},
        // A line of several names knows each of them.
        AddCase{.label = "KnownOnALineOfSeveralNames", .input = "WWW.example.org\nwww\nnews.example.org",
                .hosts = "192.0.2.11 www.example.org www # web server\n", .asked = {"news.example.org"},
                .entries = {"news.example.org/192.0.2.2", "www.example.org www # web server/192.0.2.11"},
                .panel1 = "Servers known: 2 ", .panel2 = "192.0.2.2", .action = "Done!", .light = Light::Green,
                .added = {"news.example.org"},
                .messages = {"Server WWW.example.org already known", "Server www already known"},
                .box = "news.example.org"},
        // A stored name that merely begins with the typed one is another server.
        AddCase{.label = "LongerStoredNameIsAnotherServer", .input = "news.example.org",
                .hosts = "10.0.0.9 news.example.org.au\n", .asked = {"news.example.org"},
                .entries = {"news.example.org/192.0.2.2", "news.example.org.au/10.0.0.9"},
                .panel1 = "Servers known: 2 ", .panel2 = "192.0.2.2", .action = "Done!", .light = Light::Green,
                .added = {"news.example.org"}, .box = "news.example.org"},
        AddCase{.label = "SameNameTwice", .input = "a.example.org\nA.example.org", .asked = {"a.example.org"},
                .entries = {"a.example.org/192.0.2.1", kB}, .panel1 = "Servers known: 2 ", .panel2 = kKnownPanel,
                .action = "Already known!", .light = Light::Red, .added = {"a.example.org"},
                .messages = {"Server A.example.org already known"}, .box = "A.example.org"},
        // The URL is cut to its host, case kept; blank and empty lines add nothing.
        AddCase{.label = "UrlsAndEmptyLines", .input = "HTTPS://A.Example.org:443/a?b#c\n\n \t\nuser@c.example.org\n",
                .asked = {"A.Example.org", "c.example.org"},
                .entries = {"A.Example.org/192.0.2.1", kB, "c.example.org/192.0.2.4"},
                .panel1 = "Servers known: 3 ", .panel2 = "192.0.2.4", .action = "Done!", .light = Light::Green,
                .added = {"A.Example.org", "c.example.org"}, .box = "c.example.org"},
        // Text that cannot be a server name is never asked for.
        AddCase{.label = "NotAServerName", .input = "bad name.example.org", .entries = {kB},
                .panel1 = "Servers known: 1 ", .panel2 = kNotFoundPanel, .action = "Unknown!", .light = Light::Red,
                .notFound = {"bad name.example.org"}, .box = "bad name.example.org"},
        AddCase{.label = "FindDnsFound", .input = "192.0.2.7", .findDns = true, .background = true,
                .asked = {"192.0.2.7"}, .entries = {kB, "seven.example.org/192.0.2.7"},
                .panel1 = "Servers known: 2 ", .panel2 = "seven.example.org", .action = "Done!",
                .light = Light::Green, .added = {"192.0.2.7"}, .trayTip = "Done!", .box = "192.0.2.7"},
        AddCase{.label = "FindDnsKnownAddress", .input = "10.0.0.1", .findDns = true, .entries = {kB},
                .panel1 = "Servers known: 1 ", .panel2 = kKnownPanel, .action = "Already known!",
                .light = Light::Red, .messages = {"Server 10.0.0.1 already known"}, .box = "10.0.0.1"},
        AddCase{.label = "NotFoundInBackground", .input = "nx.example.org", .background = true,
                .asked = {"nx.example.org"}, .entries = {kB}, .panel1 = "Servers known: 1 ",
                .panel2 = kNotFoundPanel, .action = "Unknown!", .light = Light::Red,
                .notFound = {"nx.example.org"}, .trayTip = "Unknown!", .box = "nx.example.org"}),
    [](const auto &info) { return std::string(info.param.label); });
// clang-format on

TEST_F(AddFixture, WhileALookUpWaitsTheWindowIsLockedAndShowsTheLine)
{
    startAdding();
    // The resolver now keeps each question until releaseOne, so the window can be checked while a
    // look-up waits.
    resolver->hold = true;
    add("a.example.org\nnx.example.org\nb.example.org\nc.example.org\nd.example.org");

    // Exactly one question waits: the five lines are looked up one at a time, not all at once.
    ASSERT_EQ(resolver->held(), 1);
    EXPECT_FALSE(window->isEnabled());
    // isEnabledTo(window) ignores the disabled window itself, whose children would all report
    // disabled, and checks that each button was locked on its own.
    for (QPushButton *b :
         {ui().cmdOK, ui().cmdSave, ui().cmdReport, ui().cmdAbout, ui().cmdHelp, ui().cmdExit})
        EXPECT_FALSE(b->isEnabledTo(window.get())) << b->objectName().toStdString();
    for (QAction *a : {ui().mnuSave, ui().mnuReport, ui().mnuAbout, ui().mnuHelp, ui().mnuExit})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(addTab()->indicator()->light(), Light::Yellow);
    EXPECT_EQ(ui().lblAction->text(), "Finding Ip address...");
    // The locked window still shows the light in its colour, not greyed out.
    const QImage light = ui().imgYellow->grab().toImage();
    // The centre pixel must be clearly red over blue, by more than 80 of 255. A greyed rendering
    // would have red and blue nearly equal.
    const QColor middle = light.pixelColor(light.rect().center());
    EXPECT_GT(middle.red() - middle.blue(), 80) << middle.name().toStdString();
    // The count is of all five lines, including known ones, not of questions asked.
    EXPECT_EQ(window->panel2(), "Request 1 of 5 - Please wait...");
    // The host box shows only the line being looked up, while txtBckHostName keeps all five lines,
    // hence four line breaks.
    EXPECT_EQ(ui().txtHostName->toPlainText(), "a.example.org");
    EXPECT_EQ(ui().txtBckHostName->toPlainText().count(u'\n'), 4);

    // Esc and the title bar cannot end the program under a running command.
    window->close();
    EXPECT_EQ(quit->count(), 0);

    // Releasing the first answer starts the second line's question at once.
    ASSERT_TRUE(resolver->releaseOne());
    ASSERT_EQ(resolver->held(), 1);
    EXPECT_EQ(window->panel2(), "Request 2 of 5 - Please wait...");
    EXPECT_EQ(ui().txtHostName->toPlainText(), "nx.example.org");
    EXPECT_FALSE(window->isEnabled());
    // a.example.org reaches the report as soon as its answer arrives, before the run ends.
    EXPECT_EQ(window->report().names(List::Add), QStringList{"a.example.org"});

    // Line 3 is known: its message comes before line 4 is looked up.
    ASSERT_TRUE(resolver->releaseOne());
    EXPECT_EQ(boxTexts(), QStringList{"Server b.example.org already known"});
    EXPECT_EQ(resolver->asked, (QStringList{"a.example.org", "nx.example.org", "c.example.org"}));
    EXPECT_EQ(window->panel2(), "Request 4 of 5 - Please wait...");

    // Answers c.example.org and then d.example.org, the last line.
    while (resolver->releaseOne()) {
    }
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The run ends on d.example.org, so panel 2 keeps its address.
    EXPECT_EQ(window->panel2(), "192.0.2.5");
    EXPECT_EQ(window->report().names(List::Add),
              (QStringList{"a.example.org", "c.example.org", "d.example.org"}));
    EXPECT_EQ(window->report().names(List::NotFound), QStringList{"nx.example.org"});
}

TEST_F(AddFixture, InBackgroundModeTheRunHidesTheWindowAndReportsThroughTheTray)
{
    startAdding();
    backgroundMode();
    resolver->hold = true;
    add("a.example.org\nnx.example.org");

    // The window hides as soon as the run starts, with the tray shown in its place.
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(tray.shown);
    EXPECT_EQ(tray.tip, "Finding Ip address of a.example.org...");
    // Comparing cache keys checks that the tray holds the very picture trayPicture gives for
    // Working, not one that only looks alike.
    EXPECT_EQ(tray.icon.cacheKey(), window->trayPicture(CommandHost::TrayPicture::Working).cacheKey());
    ASSERT_TRUE(resolver->releaseOne());
    // The answer's tray state gives way at once to the next line's.
    EXPECT_EQ(tray.tip, "Finding Ip address of nx.example.org...");
    ASSERT_TRUE(resolver->releaseOne());
    // After the last line the tip gives its result, the icon shows Failed, and the window returns
    // neither minimised nor locked.
    EXPECT_EQ(tray.tip, "Unknown!");
    EXPECT_EQ(tray.icon.cacheKey(), window->trayPicture(CommandHost::TrayPicture::Failed).cacheKey());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(AddFixture, NothingToAddOrNoLineChangesNothing)
{
    startAdding();
    // Checks that nothing ran: no question, no report entry, the light still Gray and the table as
    // loaded.
    const auto expectUntouched = [&] {
        EXPECT_TRUE(resolver->asked.isEmpty());
        EXPECT_TRUE(window->isEnabled());
        EXPECT_TRUE(ui().cmdOK->isEnabled());
        EXPECT_FALSE(ui().cmdReport->isEnabled());
        EXPECT_EQ(window->report().sum(), 0);
        EXPECT_EQ(addTab()->indicator()->light(), Light::Gray);
        EXPECT_EQ(entries(), QStringList{"b.example.org/10.0.0.1"});
    };

    // With the box empty, OK shows one warning and starts nothing.
    addTab()->cmdOK_Click();
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].text, "No server specified!");
    EXPECT_EQ(prompter.boxes()[0].icon, MsgIcon::Warning);
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    expectUntouched();

    // With another tab in front Enter does nothing at all.
    ui().txtHostName->setPlainText(QStringLiteral("a.example.org"));
    // With the second tab in front, the same call does nothing and shows no box.
    ui().SSTab1->setCurrentIndex(1);
    addTab()->cmdOK_Click();
    EXPECT_EQ(prompter.boxes().size(), 1);
    expectUntouched();

    ui().SSTab1->setCurrentIndex(0);
    // With the line down, the add first asks about the connection. The scripted No means the shell
    // starts nothing and no name is looked up.
    setLineUp(false);
    prompter.script(MsgAnswer::No);
    add("a.example.org");
    ASSERT_EQ(prompter.boxes().size(), 2);
    EXPECT_EQ(prompter.boxes()[1].title, "Check Internet connection");
    EXPECT_TRUE(shell.started().isEmpty());
    expectUntouched();
}

TEST_F(AddFixture, SaveStaysOfferedAfterAFruitlessRunOnAChangedTable)
{
    // The first run adds a.example.org, which leaves the table changed and Save on.
    startAdding();
    add("a.example.org");
    finishRun();
    ASSERT_TRUE(ui().cmdSave->isEnabled());
    // nx.example.org is not found, yet Save stays on because the earlier addition is still
    // unsaved.
    add("nx.example.org");
    finishRun();
    EXPECT_TRUE(ui().cmdSave->isEnabled());
    // Saved, the next fruitless run leaves Save off.
    window->cmdSave_Click();
    add("ny.example.org");
    finishRun();
    EXPECT_FALSE(ui().cmdSave->isEnabled());
}

// The program's own resolver against a real name server on 127.0.0.1.
TEST_F(AddFixture, RealResolverAddsWhatResolvesAndSaveWritesIt)
{
    // The name server knows only mail.example.org; nx.example.org gets a not-found answer from it.
    test::DnsServer dns({"address=/mail.example.org/192.0.2.25"});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    // Points the program's own resolver at the local server instead of the machine's.
    useNameServers(dns.serverList());
    setLineUp(true);
    startWithHosts("10.0.0.1 www.example.org\n10.0.0.2 zeta.example.org\n");
    ASSERT_TRUE(showActive());

    add("www.example.org\nhttp://mail.example.org/inbox\nnx.example.org");
    // Real look-ups take time, so the test waits up to 6000 ms for the window to unlock.
    ASSERT_TRUE(waitUntilUnlocked(6000));

    EXPECT_EQ(boxTexts(), QStringList{"Server www.example.org already known"});
    EXPECT_EQ(window->report().names(List::Add), QStringList{"mail.example.org"});
    EXPECT_EQ(window->report().names(List::NotFound), QStringList{"nx.example.org"});
    // nx.example.org was the last line, so panel 2 ends on the not-found text even though
    // mail.example.org was added.
    EXPECT_EQ(window->panel2(), kNotFoundPanel);
    // Two servers from the file plus mail.example.org gives 3.
    EXPECT_EQ(window->panel1(), "Servers known: 3 ");
    window->cmdSave_Click();
    // Save keeps the existing lines as they were, then appends a marker comment and the new entry
    // as address then name.
    EXPECT_EQ(test::readFile(systemPath("hosts")),
              "10.0.0.1 www.example.org\n10.0.0.2 zeta.example.org\n# Added by Kestrix\n192.0.2.25 "
              "mail.example.org\n");
}

// An address typed in Find Ip mode names no server: it is not found without a
// query. A name typed with the final dot of its fully qualified form is the
// same server as without it.
TEST_F(AddFixture, RealResolverAsksNothingForAnAddressAndKnowsADottedName)
{
    test::DnsServer dns({"address=/stable.example.org/192.0.2.30"});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    useNameServers(dns.serverList());
    setLineUp(true);
    // start() is used without a hosts text; the single expected entry below shows that the table
    // starts empty here.
    start();
    ASSERT_TRUE(showActive());

    // An address, a name, and a URL whose host is the same name with a final dot.
    add("192.0.2.55\nstable.example.org\nhttp://stable.example.org./");
    ASSERT_TRUE(waitUntilUnlocked(6000));

    // The address is counted as not found without any question being sent.
    EXPECT_EQ(window->report().names(List::NotFound), QStringList{"192.0.2.55"});
    EXPECT_EQ(window->report().names(List::Add), QStringList{"stable.example.org"});
    EXPECT_EQ(boxTexts(), QStringList{"Server stable.example.org already known"});
    // Only one entry is made: the dotted URL is known as the name added from the line before.
    EXPECT_EQ(entries(), QStringList{"stable.example.org/192.0.2.30"});
    // The address was never sent: the name server saw the name only (with
    // the machine's search domains, maybe more than once).
    const QStringList asked = dns.askedNames();
    EXPECT_FALSE(asked.isEmpty());
    // Every query the server saw begins with the plain name, so neither the address nor the dotted
    // form was sent.
    for (const QString &name : asked)
        EXPECT_TRUE(name.startsWith(u"stable.example.org")) << name.toStdString();
}

// A name server that cannot be reached gives no word on the name: the
// window says so once, and nothing is counted as not found.
TEST_F(AddFixture, ANameServerOutOfReachIsSaidOnceAndNothingIsCountedNotFound)
{
    // A name server on a loopback port that nothing listens on, so no answer ever arrives.
    useNameServers(test::loopbackServer(test::unusedPort()));
    setLineUp(true);
    start();
    ASSERT_TRUE(showActive());
    add("mail.example.org");
    // Twelve seconds allows for the resolver's time-outs before the run gives up.
    ASSERT_TRUE(waitUntilUnlocked(12000));
    EXPECT_EQ(ui().lblAction->text(), "No answer!");
    EXPECT_EQ(window->report().names(List::NotFound), QStringList{});
    // A missing answer says nothing about the name, so neither report list nor the total counts
    // it.
    EXPECT_EQ(window->report().sum(), 0);
    const QStringList boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 1);
    // Only the start of the text is fixed; the rest of it depends on the failure.
    EXPECT_TRUE(boxes.first().startsWith("The name server did not answer (")) << boxes.first().toStdString();
    EXPECT_TRUE(entries().isEmpty());
}

} // namespace
} // namespace kestrix
