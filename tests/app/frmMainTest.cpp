/*
 * Tests of the main window through the shared fixture: its controls and layout, the start with
 * splash, instance lock and hosts file reading, the save of the hosts file, the exit question,
 * keyboard routes and the status panels. Most tests call start() or startWithHosts() to load the
 * window over a temporary system directory, then drive it by clicks, keys or direct calls. They
 * read the results from the boxes the prompter recorded, the panel texts, the hosts and hosts.bak
 * files and the count on quit. SavedWindow adds a start with one unsaved server and Save enabled,
 * shared by the save and exit tests; ExitPath runs the exit question once for each scripted
 * answer.
 */
#include "app/MainWindowFixture.h"
#include "base/hostsdb/HostsLock.h"
#include "base/platform/SingleInstance.h"
#include "gui/app/frmSplash.h"
#include "support/Samples.h"
#include "support/Unprivileged.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

namespace kestrix {
namespace {

using test::readFile;
using test::writeFile;

// Named fixture for the whole-window tests; it adds nothing to the base fixture.
class MainWindow : public test::MainWindowFixture
{
};

// One row of the control table: the object name to look up, the expected caption with & before the
// mnemonic letter, and the tooltip; an empty caption means a button that shows no text.
struct ControlCase
{
    const char *name;
    const char *caption;
    const char *tooltip;
};

// Every control of the window's layout is there under its own name, with
// its caption and tooltip, and its caption fits.
TEST_F(MainWindow, ControlsHaveTheirNamesCaptionsAndTooltips)
{
    start();
    const ControlCase cases[] = {
        {"cmdSave", "&Save", "Saves modifies to the Hosts database"},
        {"cmdReport", "&Report...", "Show a screen with some information about Kestrix"},
        {"cmdHelp", "&Help", "For contextual help set focus on some object and press F1"},
        {"cmdAbout", "Abou&t...", "Show a screen with some information about Kestrix"},
        {"cmdExit", "E&xit", "Exits Kestrix"},
        {"optFindIp", "Find &Ip", "Finds Ip addresses from Dns"},
        {"optFindDns", "Find &Dns", "Finds Dns from Ip addrrsses"},
        {"cmdOK", "OK", "Adds servers to the Hosts database"},
        {"cmdDelete", "&Delete", "Deletes the selected servers from the Hosts database"},
        {"cmdVerify", "&Verify",
         " Check all selected servers in the Hosts database and correct all incorrect Ip addresses"},
        {"cmdVerifyAll", "Verify A&ll",
         "Check all servers in the Hosts database and correct all incorrect Ip addresses"},
        {"chkTop", "Always &visible", "Enables property \"Always on top\""},
        {"chkBackground", "&Finding addresses in background mode", "Finds addresses in minimized state"},
        {"chkShortcut", "Add Shortcut to the &Desktop", "Creates a Shortcut of Kestrix in the Desktop"},
        {"chkStartup", "Starts automatically with &Linux",
         "Adds a Shortcut of Kestrix in the StartUp folder"},
        {"cmdApply", "A&pply", "Enables options selected"},
        {"cmdExplorer", "", "Browse"},
        {"cmdNetscape", "", "Browse"},
        {"cmdScanBookmarks", "S&can", "Finds Ip addresses of your bookmarks"},
    };
    // control<> finds a child by object name and type; the ASSERT stops at the first control that
    // is missing or of another type.
    for (const ControlCase &c : cases) {
        auto *button = control<QAbstractButton>(c.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.tooltip)) << c.name;
        // Only buttons that have text and are not push buttons, such as the check boxes, are
        // checked against their size hint for clipping.
        if (!button->text().isEmpty() && !qobject_cast<QPushButton *>(button)) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << c.name << " is clipped";
        }
    }
    // Frame2 is expected to have no title at all.
    const std::pair<const char *, const char *> frames[] = {{"Frame1", "Functions"},
                                                            {"Frame2", ""},
                                                            {"Frame3", "Internet Explorer"},
                                                            {"Frame4", "Netscape Navigator"}};
    for (const auto &[name, title] : frames)
        EXPECT_EQ(control<QGroupBox>(name)->title(), QString::fromUtf8(title)) << name;
    EXPECT_EQ(control<QLabel>("lblExplorer")->text(), "Enter location of the Bookmark directory:");
    EXPECT_EQ(control<QLabel>("lblNetscape")->text(), "Enter path of the Bookmark.htm file:");
    EXPECT_EQ(control<QPlainTextEdit>("txtHostName")->toolTip(), "<Ctrl+Enter> for adding multiple items");
    // These controls are only looked up; their text is not checked.
    for (const char *name :
         {"lblHostName", "lblAction", "imgGray", "imgGreen", "imgRed", "imgYellow", "Picture2", "Picture3"})
        control<QLabel>(name);
    control<QLineEdit>("txtExplorer");
    control<QLineEdit>("txtNetscape");
    control<QListView>("lstDns");
    control<QPlainTextEdit>("txtBckHostName");

    auto *tabs = control<QTabWidget>("SSTab1");
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts.append(tabs->tabText(i));
    // The texts keep their &, so the Alt+A, Alt+E, Alt+O and Alt+B mnemonics are part of what is
    // compared.
    EXPECT_EQ(tabTexts, QStringList({"&Add", "&Edit", "&Options", "&Bookmarks"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(window->windowTitle(), "Kestrix");

    // Every control lies wholly inside its parent, once the window is laid out.
    window->show();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Static so the pattern is built once; matching only these prefixes skips the children Qt
        // adds to widgets by itself, whose names do not start this way.
        static const QRegularExpression designName(
            "^(cmd|opt|chk|lbl|txt|lst|img|Frame|Picture|SSTab|StatusBar)");
        // Parentless and top-level widgets have no parent rectangle to lie inside, so they are
        // skipped.
        if (!w->parentWidget() || w->isWindow() || !designName.match(w->objectName()).hasMatch())
            continue;
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << w->objectName().toStdString();
    }
}

// A box without an owner, as at start, shows the program's icon on the
// desktop's task bar like the window does.
TEST_F(MainWindow, WindowsWithoutAnIconOfTheirOwnTakeTheProgramsIcon)
{
    start();
    // Built with no parent; equal cacheKey values mean it takes the icon the program set as the
    // application's during start.
    QMessageBox box;
    EXPECT_EQ(box.windowIcon().cacheKey(), window->windowIcon().cacheKey());
}

TEST_F(MainWindow, StartsWithTheIndicatorReadyAndSaveDisabled)
{
    // The sample file holds five entries, hence the count of 5, with the panel's trailing space.
    startWithHosts(test::debianStockHosts);
    EXPECT_EQ(window->panel1(), "Servers known: 5 ");
    EXPECT_EQ(control<QLabel>("lblAction")->text(), "Ready to go...");
    // At rest only the gray light shows; the other three stay hidden.
    EXPECT_FALSE(control<QLabel>("imgGray")->isHidden());
    for (const char *light : {"imgGreen", "imgRed", "imgYellow"})
        EXPECT_TRUE(control<QLabel>(light)->isHidden()) << light;
    EXPECT_FALSE(ui().cmdSave->isEnabled());
    EXPECT_FALSE(ui().mnuSave->isEnabled());
    EXPECT_FALSE(ui().cmdReport->isEnabled());
    EXPECT_FALSE(ui().mnuReport->isEnabled());
    EXPECT_FALSE(ui().cmdApply->isEnabled());
    // mnuOpen is the popup's default action from the start.
    EXPECT_TRUE(ui().mnuPopup->defaultAction() == ui().mnuOpen);
    EXPECT_EQ(prompter.boxes().size(), 0);
}

TEST_F(MainWindow, MissingHostsFileStartsEmpty)
{
    withoutHostsFile();
    // A missing hosts file makes the window offer a starter file; the scripted No refuses it, so
    // the table stays empty.
    prompter.script(MsgAnswer::No); // no starter file wanted
    start();
    EXPECT_EQ(window->panel1(), "Servers known: 0 ");
    EXPECT_EQ(window->hostTable().count(), 0);
}

TEST_F(MainWindow, UnreadableHostsFileIsReportedAndTheTableStartsEmpty)
{
    withoutHostsFile();
    // The link to /proc/self/mem stands where the hosts file should be, so reading fails during
    // start; the error box names the path and the table starts empty.
    ASSERT_TRUE(QFile::link("/proc/self/mem", systemPath("hosts")));
    start();
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    EXPECT_TRUE(prompter.boxes()[0].text.contains(systemPath("hosts")));
    EXPECT_EQ(window->panel1(), "Servers known: 0 ");
}

TEST_F(MainWindow, SecondInstanceIsRefused)
{
    QTemporaryDir lockDir;
    SingleInstance first(lockDir.path());
    // The first lock is held in the same temporary directory, so the second instance handed to the
    // window cannot take it and Form_Load returns false after one critical box.
    ASSERT_TRUE(first.tryLock());
    SingleInstance second(lockDir.path());
    frmMainServices withLock = services();
    withLock.instance = &second;
    window = std::make_unique<frmMain>(withLock);
    EXPECT_FALSE(window->Form_Load());
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].text, "The program is already running!");
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    EXPECT_EQ(prompter.boxes()[0].icon, MsgIcon::Critical);
}

TEST_F(MainWindow, TimerShowsTheWindowAboutASecondAfterStart)
{
    start();
    // Right after start only the splash shows; at 500 ms the window is still hidden, and within
    // the next two seconds it appears as the splash goes.
    EXPECT_TRUE(window->isHidden());
    ASSERT_TRUE(window->splash());
    EXPECT_TRUE(window->splash()->isVisible());
    QTest::qWait(500);
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 2000));
    EXPECT_TRUE(!window->splash() || window->splash()->isHidden());
}

TEST_F(MainWindow, KeyOnTheSplashClosesItButNotTheWait)
{
    start();
    // A QPointer becomes null if the splash is deleted, so the check holds whether the key hides
    // it or deletes it.
    QPointer<frmSplash> splash = window->splash();
    ASSERT_TRUE(splash);
    QTest::keyClick(splash, Qt::Key_Space);
    // Runs pending deleteLater deletions so that a deleted splash shows up as a null pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!splash || splash->isHidden());
    // The key ends the splash but not the timer, so the window is still hidden.
    EXPECT_TRUE(window->isHidden());
}

TEST(Splash, NamesTheProductItsVersionAndWhereToWrite)
{
    // Built on its own, without the main window, so only its labels are checked.
    frmSplash splash;
    EXPECT_EQ(splash.lblProductName->text(), "Kestrix");
    EXPECT_EQ(splash.lblPlatform->text(), "for Linux users");
    EXPECT_EQ(splash.lblVersion->text(), "Version 2.0.0");
    EXPECT_EQ(splash.findChild<QLabel *>(QStringLiteral("lblBugs"))->text(), "Bugs reports and suggestions:");
    EXPECT_EQ(splash.findChild<QLabel *>(QStringLiteral("lblMail"))->text(), "kestrix@example.org")
        << "the address the About box gives";
}

// Adds startChanged, the start shared by the save and exit tests.
class SavedWindow : public MainWindow
{
protected:
    void startChanged()
    {
        // The comment line and the blank line let a save be seen to keep the file's own lines
        // unchanged.
        startWithHosts("127.0.0.1 localhost\n# note\n\n");
        window->hostTable().add("www.example.org", "192.0.2.7");
        // setCommandEnabled also moves the menu twin, so mnuSave is enabled along with cmdSave.
        window->setCommandEnabled(ui().cmdSave, true);
    }
};

TEST_F(SavedWindow, SaveWritesTheFileAndBacksUpTheOldOne)
{
    startChanged();
    ui().cmdSave->click();
    // The old lines stay byte for byte, and the new server follows them under a marker comment as
    // address then name; hosts.bak holds the file as it was before the save.
    EXPECT_EQ(readFile(systemPath("hosts")),
              "127.0.0.1 localhost\n# note\n\n# Added by Kestrix\n192.0.2.7 www.example.org\n");
    EXPECT_EQ(readFile(systemPath("hosts.bak")), "127.0.0.1 localhost\n# note\n\n");
    EXPECT_EQ(window->panel2(), "Modifies to the Hosts database saved");
    // A successful save clears the modified flag and disables Save on the button and in the menu.
    EXPECT_FALSE(window->hostTable().isModified());
    EXPECT_FALSE(ui().cmdSave->isEnabled());
    EXPECT_FALSE(ui().mnuSave->isEnabled());
}

// The hosts file is the machine's: a save keeps its order, its comments,
// the other tools' blocks and the indented entry, so that localhost stays
// the first name of 127.0.0.1, and adds the new server in a block of its own.
TEST_F(SavedWindow, SaveOnASharedFileChangesOnlyWhatTheRunChanged)
{
    startWithHosts(test::sharedHosts);
    // A non-negative index from findByName means the name was found.
    EXPECT_GE(window->hostTable().findByName("ci.corp.example"), 0) << "an indented line is an entry";
    window->hostTable().add("aaa.example.org", "192.0.2.30");
    window->setCommandEnabled(ui().cmdSave, true);
    ui().cmdSave->click();
    EXPECT_EQ(readFile(systemPath("hosts")),
              test::sharedHosts + "# Added by Kestrix\n192.0.2.30 aaa.example.org\n");
    EXPECT_EQ(readFile(systemPath("hosts.bak")), test::sharedHosts);
}

// Another program changes the file while the window is open: the save keeps
// its line and its removal, and the list and the count follow the file.
TEST_F(SavedWindow, SaveMergesWhatAnotherProgramWroteMeanwhile)
{
    startWithHosts(test::sharedHosts);
    HostTable &table = window->hostTable();
    table.add("aaa.example.org", "192.0.2.30");
    ASSERT_GE(table.findByName("nas.home.arpa"), 0);
    // findByName made the found entry current, so this removes nas.home.arpa, whose line the
    // expected file lacks.
    table.removeAt(table.currentEntry());
    window->setCommandEnabled(ui().cmdSave, true);
    // Stands for another program: its copy drops the tracker line and appends a registry line,
    // written to disk after start so the window's table does not know of it.
    const QByteArray theirs = QByteArray(test::sharedHosts).replace("0.0.0.0 tracker.example.net\n", "") +
                              "172.17.0.2 registry.docker.internal\n";
    writeFile(systemPath("hosts"), theirs);

    ui().cmdSave->click();
    // Expected: their file, with our removal applied and our addition appended in its own block;
    // the backup holds their version, and the panel counts their one addition and one removal.
    EXPECT_EQ(readFile(systemPath("hosts")),
              QByteArray(theirs).replace("192.0.2.10  nas.home.arpa nas\n", "") +
                  "# Added by Kestrix\n192.0.2.30 aaa.example.org\n");
    EXPECT_EQ(readFile(systemPath("hosts.bak")), theirs);
    EXPECT_EQ(window->panel2(), "Saved; another program added 1 entries, removed 1");
    const QStringList listed = entries();
    EXPECT_TRUE(listed.contains("registry.docker.internal/172.17.0.2"));
    EXPECT_FALSE(listed.contains("tracker.example.net/0.0.0.0"));
    // The list view's row count and panel 1 follow the merged entries, not the table as it was
    // before the save.
    EXPECT_EQ(ui().lstDns->model()->rowCount(), listed.size());
    EXPECT_EQ(window->panel1(), QStringLiteral("Servers known: %1 ").arg(listed.size()));
    EXPECT_FALSE(window->hostTable().isModified());
    EXPECT_FALSE(ui().cmdSave->isEnabled());
}

// Another Kestrix run holds the hosts file: the save waits for it, saying
// so, and writes only once it is let go.
TEST_F(SavedWindow, SaveWaitsForAnotherRunHoldingTheFile)
{
    startChanged();
    // A second lock on the same directory, taken with no wait, stands for another run; after 300
    // ms the timer records the panel and the file, then releases it.
    HostsLock other(systemDir.path());
    ASSERT_TRUE(other.acquire(std::chrono::milliseconds(0)));
    QString panelWhileHeld;
    QByteArray fileWhileHeld;
    QTimer::singleShot(300, [&] {
        panelWhileHeld = window->panel2();
        fileWhileHeld = readFile(systemPath("hosts"));
        other.release();
    });

    // The timer's lambda must run before the checks, so the save keeps the event loop running
    // while it waits inside the click.
    ui().cmdSave->click();

    EXPECT_EQ(panelWhileHeld, "Waiting for another Kestrix run to finish with the Hosts file");
    // Nothing was written while the lock was held.
    EXPECT_EQ(fileWhileHeld, "127.0.0.1 localhost\n# note\n\n");
    EXPECT_EQ(readFile(systemPath("hosts")),
              "127.0.0.1 localhost\n# note\n\n# Added by Kestrix\n192.0.2.7 www.example.org\n");
    EXPECT_EQ(window->panel2(), "Modifies to the Hosts database saved");
    EXPECT_TRUE(prompter.boxes().isEmpty());
}

// A file that cannot be read again at the save is not written over.
TEST_F(SavedWindow, FileThatCannotBeReadAtSaveIsNotWritten)
{
    startChanged();
    // The file is removed first so that the link can take its name.
    ASSERT_TRUE(QFile::remove(systemPath("hosts")));
    // /proc/self/mem opens as a regular file but every read at offset 0 fails.
    ASSERT_TRUE(QFile::link("/proc/self/mem", systemPath("hosts")));
    ui().cmdSave->click();
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    EXPECT_TRUE(prompter.boxes()[0].text.startsWith("The Hosts database could not be saved to "));
    // No backup exists, so the save stopped before backing up the old file.
    EXPECT_FALSE(QFile::exists(systemPath("hosts.bak")));
    // The table stays modified and Save stays enabled, so the save can be tried again.
    EXPECT_TRUE(window->hostTable().isModified());
    EXPECT_TRUE(ui().cmdSave->isEnabled());
}

TEST_F(SavedWindow, SaveIntoReadOnlyDirectoryKeepsEverything)
{
    startChanged();
    // The directory is left readable and enterable but writable by nobody, so no file can be
    // created or replaced in it.
    ASSERT_TRUE(QFile::setPermissions(systemDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                            QFileDevice::ReadOther | QFileDevice::ExeOther |
                                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    {
        // The scope of asUser covers only the click; it ends at the closing brace, before the
        // owner's write permission is given back.
        test::Unprivileged asUser;
        ui().cmdSave->click();
    }
    // Write permission is restored so that the temporary directory can be removed after the test.
    QFile::setPermissions(systemDir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    // The message carries both the file's path and the system's error text.
    EXPECT_TRUE(prompter.boxes()[0].text.contains("hosts")) << prompter.boxes()[0].text.toStdString();
    EXPECT_TRUE(prompter.boxes()[0].text.contains("Permission denied"))
        << prompter.boxes()[0].text.toStdString();
    EXPECT_EQ(readFile(systemPath("hosts")), "127.0.0.1 localhost\n# note\n\n");
    EXPECT_TRUE(window->hostTable().isModified());
    EXPECT_TRUE(ui().cmdSave->isEnabled());
    EXPECT_TRUE(ui().mnuSave->isEnabled());
    // A failed save must not leave the success message in panel 2.
    EXPECT_NE(window->panel2(), "Modifies to the Hosts database saved");
}

// One answer to the exit question, with whether the program is expected to quit and whether the
// server is expected in the saved file.
struct ExitCase
{
    const char *name;
    MsgAnswer answer;
    bool quits;
    bool saved;
};

class ExitPath : public SavedWindow, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(ExitPath, AsksToSaveAChangedTable)
{
    startChanged();
    // The scripted answer is the one the next box gets.
    prompter.script(GetParam().answer);
    ui().cmdExit->click();
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].text, "Save changes to the Hosts database?");
    EXPECT_EQ(prompter.boxes()[0].title, "Confirmation request");
    EXPECT_EQ(prompter.boxes()[0].icon, MsgIcon::Question);
    EXPECT_EQ(prompter.boxes()[0].buttons, MsgButtons::YesNoCancel);
    // Yes and No both end in quit; only Cancel keeps the program running.
    EXPECT_EQ(quit->count(), GetParam().quits ? 1 : 0);
    const QByteArray hosts = readFile(systemPath("hosts"));
    EXPECT_EQ(hosts.contains("www.example.org"), GetParam().saved);
    // A backup exists only when Yes led to a save.
    EXPECT_EQ(QFile::exists(systemPath("hosts.bak")), GetParam().saved);
    // After Cancel the changes stay pending and can still be saved.
    if (!GetParam().quits) {
        EXPECT_TRUE(window->hostTable().isModified());
        EXPECT_TRUE(ui().cmdSave->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitPath,
                         ::testing::Values(ExitCase{"yes", MsgAnswer::Yes, true, true},
                                           ExitCase{"no", MsgAnswer::No, true, false},
                                           ExitCase{"cancel", MsgAnswer::Cancel, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SavedWindow, FailedSaveAtExitKeepsTheProgramRunning)
{
    startChanged();
    // A directory where the hosts file should be cannot be replaced, for root too.
    QFile::remove(systemPath("hosts"));
    // The Yes answer leads to a save that fails here, so two boxes are expected: the question and
    // then the error.
    ASSERT_TRUE(QDir(systemDir.path()).mkdir("hosts"));
    prompter.script(MsgAnswer::Yes);
    ui().cmdExit->click();
    ASSERT_EQ(prompter.boxes().size(), 2);
    EXPECT_EQ(prompter.boxes()[1].title, "Error message");
    EXPECT_EQ(quit->count(), 0);
    EXPECT_TRUE(window->hostTable().isModified());
}

TEST_F(MainWindow, UnchangedTableExitsWithoutAQuestion)
{
    startWithHosts(test::debianStockHosts);
    // With an unmodified table, Exit quits at once and asks nothing.
    ui().cmdExit->click();
    EXPECT_EQ(prompter.boxes().size(), 0);
    EXPECT_EQ(quit->count(), 1);
}

TEST_F(SavedWindow, EscAndTheTitleBarRunTheExitPath)
{
    startChanged();
    ASSERT_TRUE(showActive());
    prompter.script(MsgAnswer::Cancel);
    // Escape in the text box raises the same question as the Exit button.
    QTest::keyClick(ui().txtHostName, Qt::Key_Escape);
    EXPECT_EQ(prompter.boxes().size(), 1);

    prompter.script(MsgAnswer::Cancel);
    // close() returns false because the close was refused after Cancel, and the window stays
    // visible.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(prompter.boxes().size(), 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(quit->count(), 0);

    prompter.script(MsgAnswer::No);
    // With No the close goes ahead and quit fires once.
    window->close();
    EXPECT_EQ(quit->count(), 1);
}

TEST_F(MainWindow, EnterRunsTheAddCommandAndCtrlEnterStartsANewLine)
{
    start();
    ASSERT_TRUE(showActive());
    QSignalSpy ok(ui().cmdOK, &QPushButton::clicked);
    ui().txtHostName->setFocus();
    QTest::keyClicks(ui().txtHostName, "www.example.org");
    // Ctrl+Return starts a new line in the box instead of clicking OK.
    QTest::keyClick(ui().txtHostName, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(ui().txtHostName, "news.example.org");
    EXPECT_EQ(ok.count(), 0);
    // A plain Return clicks OK once and leaves both lines in the box.
    QTest::keyClick(ui().txtHostName, Qt::Key_Return);
    EXPECT_EQ(ok.count(), 1);
    EXPECT_EQ(ui().txtHostName->toPlainText(), "www.example.org\nnews.example.org");
    // Enter on the keypad clicks OK as well.
    QTest::keyClick(ui().txtHostName, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(ok.count(), 2);
}

// Every way to the tab strip empties panel 2: a click (on the tab in front
// too), the tabs' mnemonics and Ctrl+Tab.
TEST_F(MainWindow, ChangingTabEmptiesPanelTwoOnly)
{
    startWithHosts(test::debianStockHosts);
    ASSERT_TRUE(showActive());
    auto *bar = ui().SSTab1->tabBar();
    // In order: a click on tab 1, a second click on the same tab now in front, Alt+O to Options,
    // Ctrl+Tab from the focused widget to the next tab, and Alt+A back to Add.
    const std::function<void()> changes[] = {
        [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center()); },
        [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center()); },
        [&] { QTest::keyClick(window.get(), Qt::Key_O, Qt::AltModifier); },
        [&] { QTest::keyClick(window->focusWidget(), Qt::Key_Tab, Qt::ControlModifier); },
        [&] { QTest::keyClick(window.get(), Qt::Key_A, Qt::AltModifier); }};
    const int expectedTab[] = {1, 1, 2, 3, 0};
    for (size_t i = 0; i < std::size(changes); ++i) {
        // Panel 2 is filled before each change, so each change must empty it on its own.
        window->setPanel2("something");
        changes[i]();
        EXPECT_EQ(ui().SSTab1->currentIndex(), expectedTab[i]) << i;
        EXPECT_EQ(window->panel2(), "") << i;
    }
    // Panel 1 keeps the count throughout.
    EXPECT_EQ(window->panel1(), "Servers known: 5 ");
}

// The bookmark prompts sit below their frame's line, which this desktop
// draws under the title, clear of the boxes below them; all of it stays
// inside the frames and the tab.
TEST_F(MainWindow, BookmarkPromptsClearTheirFramesLine)
{
    start();
    // The Bookmarks tab is made current before show, so its frames are laid out when they are
    // measured.
    ui().SSTab1->setCurrentIndex(3);
    window->show();
    const struct
    {
        QGroupBox *frame;
        QLabel *prompt;
        QLineEdit *text;
    } frames[] = {{ui().Frame3, ui().lblExplorer, ui().txtExplorer},
                  {ui().Frame4, ui().lblNetscape, ui().txtNetscape}};
    for (const auto &f : frames) {
        EXPECT_GE(f.prompt->y(), f.frame->contentsRect().top()) << f.frame->objectName().toStdString();
        // The prompt ends above its text box, so the two do not overlap.
        EXPECT_LT(f.prompt->geometry().bottom(), f.text->y()) << f.frame->objectName().toStdString();
        // childrenRect covers every child of the frame, so nothing sticks out of it.
        EXPECT_TRUE(f.frame->rect().contains(f.frame->childrenRect())) << f.frame->objectName().toStdString();
    }
    // The frames are stacked without overlap, with the Scan button below both.
    EXPECT_LT(ui().Frame3->geometry().bottom(), ui().Frame4->y());
    EXPECT_LT(ui().Frame4->geometry().bottom(), ui().cmdScanBookmarks->y());
    EXPECT_TRUE(ui().cmdScanBookmarks->parentWidget()->rect().contains(ui().cmdScanBookmarks->geometry()));
}

// The commands' longest messages fit in panel 2 beside a seven-digit count.
TEST_F(MainWindow, LongestStatusMessagesFitBesideTheCount)
{
    start();
    window->show();
    auto *count = control<QLabel>("Panel1");
    auto *panel = control<QLabel>("Panel2");
    // A seven-digit count, 1048576, in the panel's full text with its trailing space.
    const QString bigCount = QStringLiteral("Servers known: 1048576 ");
    EXPECT_GE(count->contentsRect().width(), count->fontMetrics().horizontalAdvance(bigCount));
    for (const QString &message :
         {QStringLiteral("Unknown probably due typing mistake or connection failed"),
          QStringLiteral("Check of all entries in the Hosts database aborted by the user"),
          QStringLiteral("Request 9999 of 9999 - Please wait..."),
          QStringLiteral("Saved; another program added 99999 entries, removed 99999"),
          QStringLiteral("Done! A Hosts file left set aside is kept as /etc/Hosts.kex.1"),
          QStringLiteral("Waiting for another Kestrix run to finish with the Hosts file"),
          QStringLiteral("Stopped: the name server did not answer")}) {
        window->setPanel2(message);
        QCoreApplication::processEvents();
        // contentsRect leaves out the label's frame and margins, so the text must fit in the space
        // it is drawn in.
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(message))
            << message.toStdString();
        EXPECT_EQ(panel->toolTip(), QString()) << "a message that fits needs no tooltip";
    }
    // What runs past the edge, as a long server name does, shows whole on hover.
    const QString longName =
        QStringLiteral("Finding Ip address of a-very-long-server-name.of-a-content-network.example.org...");
    window->setPanel2(longName);
    // A message wider than the panel is set as the panel's tooltip too.
    EXPECT_EQ(panel->toolTip(), longName);
}

TEST_F(MainWindow, ButtonsAndMenuTwinsAreEnabledTogether)
{
    start();
    // Each window button paired with the menu action that does the same command.
    const std::pair<QPushButton *, QAction *> twins[] = {{ui().cmdSave, ui().mnuSave},
                                                         {ui().cmdReport, ui().mnuReport},
                                                         {ui().cmdAbout, ui().mnuAbout},
                                                         {ui().cmdHelp, ui().mnuHelp},
                                                         {ui().cmdExit, ui().mnuExit}};
    // The sequence true, false, true checks that enabling after a disable works too, not only the
    // first change.
    for (bool enabled : {true, false, true}) {
        for (const auto &[button, action] : twins) {
            window->setCommandEnabled(button, enabled);
            EXPECT_EQ(button->isEnabled(), enabled) << button->objectName().toStdString();
            EXPECT_EQ(action->isEnabled(), enabled) << action->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace kestrix
