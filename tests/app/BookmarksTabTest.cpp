/*
 * Tests the bookmarks command. It reads server names from a favourites folder of shortcut files
 * and from a bookmark file, which may be a browser export or a browser's own store. It lists the
 * names that are not yet known in lstBookmarks, looks each one up and enters the found ones in the
 * host table. Progress is shown in a dialog in the foreground and through the tray in background
 * mode. BookmarkFixture writes the sources into a temporary folder, points the two boxes at them,
 * seeds the scripted resolver, and reads back the collected list and the lock state. Tests either
 * hold the resolver to step through a run or use a local name server with the real resolver, then
 * check the report, panels, table and Save and Report state.
 */
#include "gui/app/BookmarksTab.h"

#include "app/MainWindowFixture.h"
#include "base/bookmarks/BookmarkPass.h"
#include "base/maintain/ReportData.h"
#include "gui/maintain/FrmPercent.h"
#include "support/BookmarkFixtures.h"
#include "support/BrowserStoreFixtures.h"
#include "support/DnsServer.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"
#include "support/Unprivileged.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace kestrix {
namespace {

using List = ReportData::List;
using test::writeFile;

// Panel 2 after the user ends a run from the progress dialog.
const QString kAborted = QStringLiteral("Check of all entries in the Hosts database aborted by the user");

// A bookmark file as a browser exports it, one link per line.
QByteArray bookmarkFile(const QStringList &servers)
{
    QByteArray text = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n";
    for (const QString &server : servers)
        text += "    <DT><A HREF=\"https://" + server.toUtf8() + "/index.html\" ADD_DATE=\"1\">" +
                server.toUtf8() + "</A>\n";
    return text + "</DL><p>\n";
}

// A favourites shortcut file linking to a server.
QByteArray shortcut(const QString &url)
{
    // A shortcut file with Windows CRLF line ends and a single URL line.
    return "[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n";
}

class BookmarkFixture : public test::MainWindowFixture
{
protected:
    // An empty hosts file by default, so every name read is new unless a test seeds the table.
    void startScanning(const QByteArray &hosts = {})
    {
        setLineUp(true);
        startWithHosts(hosts);
        ASSERT_TRUE(showActive());
    }

    QString sourcePath(const QString &name) const { return sources.filePath(name); }

    // Points the Netscape box at a bookmark file linking these servers.
    void useBookmarkFile(const QStringList &servers)
    {
        writeFile(sourcePath("bookmarks.html"), bookmarkFile(servers));
        ui().txtNetscape->setText(sourcePath("bookmarks.html"));
    }

    // Points the Explorer box at a favourites folder of these files (path -> content).
    void useFavourites(const QList<std::pair<QString, QByteArray>> &files)
    {
        // Every path given is placed under one Favorites folder inside the temporary directory.
        const QString root = sourcePath("Favorites");
        QDir().mkpath(root);
        for (const auto &[path, content] : files) {
            // Creates subfolders first, so paths such as "A/One.url" can be written.
            QDir().mkpath(QFileInfo(root + u'/' + path).path());
            writeFile(root + u'/' + path, content);
        }
        ui().txtExplorer->setText(root);
    }

    void resolves(const QStringList &servers)
    {
        int n = 1;
        for (const QString &server : servers)
            resolver->addressesOf.insert(server, {QStringLiteral("192.0.2.%1").arg(n++)});
    }

    void scan()
    {
        ui().cmdScanBookmarks->click();
        // The first item is shown from the event loop's next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    BookmarksTab *command() const { return bookmarksTab(); }
    // Null whenever no progress dialog exists, as before a run, after it and in some background
    // runs.
    FrmPercent *dialog() const { return progressDialogOf(bookmarksTab()); }
    double progressValue() const { return progressOf(bookmarksTab())->value(); }

    QStringList collected() const
    {
        QStringList names;
        for (int i = 0; i < ui().lstBookmarks->count(); ++i)
            names << ui().lstBookmarks->item(i)->text();
        return names;
    }

    // The buttons this command locks for a run. expectUnlocked also takes whether Save should be
    // offered afterwards.
    QList<QPushButton *> lockSet() const
    {
        return {ui().cmdScanBookmarks, ui().cmdSave,  ui().cmdReport,
                ui().cmdHelp,          ui().cmdAbout, ui().cmdExit};
    }

    void expectLocked() { MainWindowFixture::expectLocked(lockSet()); }
    void expectUnlocked(bool saveOffered) { MainWindowFixture::expectUnlocked(lockSet(), saveOffered); }

    // Holds every source file a test writes and is removed with the fixture.
    QTemporaryDir sources;
};

TEST_F(BookmarkFixture, BrowseButtonsFillTheBoxesOnlyWhenSomethingIsChosen)
{
    // A home with a Firefox and a Chromium profile, which the file dialog offers.
    test::ScopedEnv env;
    // A fake home with one Firefox and one Chromium profile; the environment is restored when env
    // goes out of scope.
    QTemporaryDir home;
    env.set("HOME", home.path().toLocal8Bit());
    env.unset("XDG_CONFIG_HOME");
    QDir(home.path()).mkpath(".mozilla/firefox/ab12.default-release");
    writeFile(home.filePath(".mozilla/firefox/profiles.ini"), "[Profile0]\nPath=ab12.default-release\n");
    test::writePlacesDatabase(home.filePath(".mozilla/firefox/ab12.default-release/places.sqlite"), {});
    QDir(home.path()).mkpath(".config/chromium/Default");
    writeFile(home.filePath(".config/chromium/Default/Bookmarks"), test::chromiumBookmarksJson({}));

    startScanning();
    ui().txtExplorer->setText("typed");
    ui().txtNetscape->setText("typed.htm");
    // The prompter has no path scripted yet, so both pickers come back empty and the typed texts
    // stay.
    ui().cmdExplorer->click(); // cancelled
    ui().cmdNetscape->click(); // cancelled
    EXPECT_EQ(ui().txtExplorer->text(), "typed");
    EXPECT_EQ(ui().txtNetscape->text(), "typed.htm");

    // Each scripted path answers the next picker, so both boxes take the chosen paths.
    prompter.scriptPath("/home/u/Favorites");
    ui().cmdExplorer->click();
    prompter.scriptPath("/home/u/bookmarks.html");
    ui().cmdNetscape->click();
    EXPECT_EQ(ui().txtExplorer->text(), "/home/u/Favorites");
    EXPECT_EQ(ui().txtNetscape->text(), "/home/u/bookmarks.html");

    EXPECT_EQ(prompter.folderPickers(), (QStringList{"Select a folder:", "Select a folder:"}));
    ASSERT_EQ(prompter.fileDialogs().size(), 2);
    // The first request is the Netscape dialog opened while nothing was scripted; both requests
    // are made the same way.
    const OpenFileRequest &request = prompter.fileDialogs().first();
    EXPECT_EQ(request.title, "Open Netscape Bookmark file");
    EXPECT_EQ(request.fileName, "bookmark");
    EXPECT_EQ(request.defaultSuffix, "htm");
    EXPECT_EQ(request.filters,
              (QStringList{"Bookmark File (bookmark.htm)",
                           "Browser bookmarks (places.sqlite Bookmarks *.jsonlz4 *.json *.html *.htm)",
                           "All Files (*)"}));
    // The profile folders found under the fake home are offered as places: Firefox through
    // profiles.ini, Chromium by its Default folder.
    EXPECT_EQ(request.places, (QStringList{home.filePath(".mozilla/firefox/ab12.default-release"),
                                           home.filePath(".config/chromium/Default")}));
    // The places use the browser filter, the second entry of the list.
    EXPECT_EQ(request.placesFilter, request.filters.at(1));
    EXPECT_TRUE(prompter.boxes().isEmpty());
}

TEST_F(BookmarkFixture, WithoutASourceOrALineNothingIsScanned)
{
    startScanning();
    // The source check comes before the connection check: with no path set, only the source
    // warning appears.
    setLineUp(false);
    scan();
    ASSERT_EQ(prompter.boxes().size(), 1) << "no connection check: " << boxList();
    EXPECT_EQ(prompter.boxes().first().text,
              "No Explorer bookmark folder or Netscape Bookmark.htm path specified!");
    EXPECT_EQ(prompter.boxes().first().title, "Error message");
    EXPECT_EQ(prompter.boxes().first().icon, MsgIcon::Warning);

    prompter.clear();
    useBookmarkFile({"a.example.org"});
    // With a source set, the line is checked before any scan, and the scripted No ends the command
    // before anything is read.
    prompter.script(MsgAnswer::No);
    scan();
    EXPECT_EQ(boxTexts(), QStringList{"You have no active Web connection. Would you connect now?"});
    EXPECT_TRUE(collected().isEmpty()) << "the line is checked before any scan";
    EXPECT_TRUE(resolver->asked.isEmpty());
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(BookmarkFixture, NothingCollectedSaysSoAndLeavesTheWindowAsItWas)
{
    startScanning("192.0.2.9 known.example.org\n");
    // None of these yields a new server. readme.txt is not a shortcut, Known.url names a known
    // server in another case, and the file link has no server.
    useFavourites({{"readme.txt", "URL=https://text.example.org/\r\n"},
                   {"Known.url", shortcut("https://KNOWN.example.org/")},
                   {"Local.url", shortcut("file:///C:/page.htm")}});
    useBookmarkFile({"known.example.org"});
    scan();

    // Nothing was collected, so the command warns and stops without locking anything or opening a
    // dialog.
    EXPECT_EQ(boxTexts(), QStringList{"No bookmarks to add to the Hosts database!"});
    EXPECT_EQ(prompter.boxes().first().icon, MsgIcon::Warning);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->panel1(), "Servers known: 1 ");
    EXPECT_EQ(window->panel2(), "");
    EXPECT_TRUE(resolver->asked.isEmpty());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(ui().cmdScanBookmarks->isEnabled());
    EXPECT_FALSE(ui().cmdReport->isEnabled()) << "nothing to report yet";
    EXPECT_FALSE(ui().cmdSave->isEnabled());
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(BookmarkFixture, SevenNamesOfWhichFiveResolveAreEnteredAndReported)
{
    // One server is known before the scan and is expected to be dropped from the collected list.
    startScanning("192.0.2.99 known.example.org\n");
    const QStringList found = {"a.example.org", "c.example.org", "d.example.org", "f.example.org",
                               "g.example.org"};
    resolves(found);
    // a.example.org also appears in the bookmark file and is collected once. Two.URL, despite its
    // upper-case extension, gives b.example.org, with user and port cut off.
    useFavourites({{"One.url", shortcut("https://a.example.org/x")},
                   {"Two.URL", shortcut("http://user@b.example.org:8080/")}});
    useBookmarkFile({"c.example.org", "known.example.org", "d.example.org", "e.example.org", "a.example.org",
                     "f.example.org", "g.example.org"});
    resolver->hold = true;
    scan();

    // The seven new names in alphabetical order, favourites and bookmark file merged, with
    // known.example.org dropped.
    EXPECT_EQ(collected(), (QStringList{"a.example.org", "b.example.org", "c.example.org", "d.example.org",
                                        "e.example.org", "f.example.org", "g.example.org"}));
    expectLocked();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(dialog()->windowTitle(), "Verifying bookmarks - Please wait...");
    EXPECT_EQ(dialog()->ownerTag(), "called by cmdScanBookmarks");
    EXPECT_EQ(dialog()->Frame1->title(), "Server 1 of 7");
    EXPECT_EQ(dialog()->lblHostName->text(), "a.example.org");
    EXPECT_EQ(window->panel2(), "Finding bookmarks Ip address...");
    EXPECT_EQ(window->panel1(), "Servers known: 1 ");
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Panel 1 counts each server as it is entered.
    QStringList counts;
    // appended fires once per answered name, found or not, so this records panel 1 after each of
    // the seven.
    QObject::connect(&window->report(), &ReportData::appended, [&] { counts << window->panel1(); });
    finishRun();

    EXPECT_EQ(entries(), (QStringList{"a.example.org/192.0.2.1", "c.example.org/192.0.2.2",
                                      "d.example.org/192.0.2.3", "f.example.org/192.0.2.4",
                                      "g.example.org/192.0.2.5", "known.example.org/192.0.2.99"}));
    // Panel 1 rises only when a name is entered: a gives 2, b is not found (2), c 3, d 4, e not
    // found (4), f 5 and g 6.
    EXPECT_EQ(counts,
              (QStringList{"Servers known: 2 ", "Servers known: 2 ", "Servers known: 3 ", "Servers known: 4 ",
                           "Servers known: 4 ", "Servers known: 5 ", "Servers known: 6 "}));
    EXPECT_EQ(window->panel2(), "Done! 5 bookmarks added to the Hosts file");
    EXPECT_EQ(window->report().names(List::Add), found);
    EXPECT_EQ(window->report().names(List::NotFound), (QStringList{"b.example.org", "e.example.org"}));
    EXPECT_EQ(window->report().intTotAdd(), 5);
    EXPECT_EQ(window->report().intTotNotFound(), 2);
    EXPECT_TRUE(window->hostTable().isModified());
    EXPECT_EQ(dialog(), nullptr);
    // The run does not clear the list; only the next scan replaces it.
    EXPECT_EQ(collected().size(), 7) << "the collected names stay until the next scan";
    expectUnlocked(true);
    EXPECT_EQ(prompter.boxes().size(), 0) << boxList();
}

// Save is offered after a pass that found nothing only when the table was
// changed before it.
class NoneResolve : public BookmarkFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(NoneResolve, ClosesWithZeroAndOffersSaveOnlyForEarlierChanges)
{
    const bool changedBefore = GetParam();
    startScanning("192.0.2.1 old.example.org\n");
    if (changedBefore) {
        // Changes the table directly and turns Save on, as an earlier command would leave them.
        window->hostTable().add("new.example.org", "192.0.2.2");
        window->setCommandEnabled(ui().cmdSave, true);
    }
    useBookmarkFile({"x.example.org", "y.example.org"});
    scan();
    finishRun();
    // Neither name resolves, so the run ends with zero added and both counted as not found.
    EXPECT_EQ(window->panel2(), "Done! 0 bookmarks added to the Hosts file");
    EXPECT_EQ(window->report().intTotNotFound(), 2);
    // Save is on only when the earlier change is still unsaved.
    expectUnlocked(changedBefore);
}

INSTANTIATE_TEST_SUITE_P(ChangedBefore, NoneResolve, ::testing::Bool());

TEST_F(BookmarkFixture, FourNamesInTheForegroundCountInTheDialogAndTheBar)
{
    startScanning();
    resolves({"a.example.org"});
    useBookmarkFile({"a.example.org", "b.example.org", "c.example.org", "d.example.org"});
    resolver->hold = true;
    scan();
    QStringList seen;
    // At each answer, records the dialog's title, its host label and the progress value.
    QObject::connect(&window->report(), &ReportData::appended, [&] {
        seen << dialog()->Frame1->title() + " " + dialog()->lblHostName->text() + " " +
                    QString::number(progressValue());
    });
    QList<int> bar;
    while (resolver->releaseOne())
        if (dialog())
            bar << dialog()->PrbVerAll->value();
    ASSERT_TRUE(waitUntilUnlocked());
    EXPECT_EQ(seen, (QStringList{"Server 1 of 4 a.example.org 0", "Server 2 of 4 b.example.org 0",
                                 "Server 3 of 4 c.example.org 25", "Server 4 of 4 d.example.org 50"}));
    EXPECT_EQ(bar, (QList<int>{0, 25, 50}));
    EXPECT_EQ(progressValue(), 75.0);
    EXPECT_EQ(window->panel2(), "Done! 1 bookmarks added to the Hosts file");
}

TEST_F(BookmarkFixture, BackgroundModeCountsAgainstTheCollectedNamesInTheTrayTip)
{
    // Three known servers, which must not change the count of 7 in the tray tip.
    startScanning("192.0.2.1 s1.example.org\n192.0.2.2 s2.example.org\n192.0.2.3 s3.example.org\n");
    ui().chkBackground->setChecked(true);
    resolves({"b.example.org"});
    useBookmarkFile({"a.example.org", "b.example.org", "c.example.org", "d.example.org", "e.example.org",
                     "f.example.org", "g.example.org"});
    resolver->hold = true;
    scan();
    EXPECT_TRUE(window->isHidden());
    // Either no dialog exists or it stays hidden, so a background run offers no abort.
    EXPECT_TRUE(dialog() == nullptr || !dialog()->isVisible()) << "no dialog, no way to stop";
    EXPECT_EQ(tray.tip, "Finding Ip address of a.example.org (1 of 7)...");
    resolver->releaseOne();
    EXPECT_EQ(tray.tip, "Finding Ip address of b.example.org (2 of 7)...");
    EXPECT_EQ(tray.icon.cacheKey(), window->trayPicture(CommandHost::TrayPicture::Working).cacheKey());
    // a.example.org was not found, so "Unknown!" passed through the tray before the next question
    // replaced it.
    EXPECT_TRUE(tray.tipHistory.contains("Unknown!"));
    resolver->releaseOne();
    // b.example.org resolves, so "Done!" appears in the history.
    EXPECT_TRUE(tray.tipHistory.contains("Done!"));
    finishRun();
    // At the end the tray goes back to Ready and the window reappears.
    EXPECT_EQ(tray.tip, "Ready to go...");
    EXPECT_EQ(tray.icon.cacheKey(), window->trayPicture(CommandHost::TrayPicture::Ready).cacheKey());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->panel2(), "Done! 1 bookmarks added to the Hosts file");
}

TEST_F(BookmarkFixture, AbortAnsweredNoDuringTheThirdOfFiveKeepsTheFirstTwo)
{
    startScanning();
    resolves({"a.example.org", "b.example.org", "c.example.org", "d.example.org", "e.example.org"});
    useBookmarkFile({"a.example.org", "b.example.org", "c.example.org", "d.example.org", "e.example.org"});
    resolver->hold = true;
    scan();
    // Two answers come back, so the third name's question is the one waiting.
    resolver->releaseOne();
    resolver->releaseOne();
    ASSERT_EQ(dialog()->Frame1->title(), "Server 3 of 5");
    // The answers still in flight arrive while the question is open.
    prompter.script(MsgAnswer::No);
    // While that box is open, every held answer arrives, so c, d and e are answered during the
    // question; none of them is entered.
    prompter.whileOpen = [this](const ScriptedPrompter::Box &) {
        while (resolver->releaseOne()) {
        }
    };
    QTest::mouseClick(dialog()->cmdAbort, Qt::LeftButton);
    prompter.whileOpen = {};
    ASSERT_TRUE(waitUntilUnlocked());

    EXPECT_EQ(entries(), (QStringList{"a.example.org/192.0.2.1", "b.example.org/192.0.2.2"}));
    EXPECT_EQ(window->report().names(List::Add), (QStringList{"a.example.org", "b.example.org"}));
    // The report holds only the two names answered before the abort.
    EXPECT_EQ(window->report().sum(), 2);
    EXPECT_EQ(window->panel2(), kAborted);
    EXPECT_EQ(dialog(), nullptr);
    expectUnlocked(true);
}

TEST_F(BookmarkFixture, NamesAreLookedUpInAlphabeticalOrderWithoutRegardToCase)
{
    startScanning();
    // Mixed case is used on purpose: a plain byte order would put the capitals first.
    useBookmarkFile({"zeta.example.org", "beta.example.org", "Alpha.example.org", "Gamma.example.org"});
    scan();
    finishRun();
    const QStringList order = {"Alpha.example.org", "beta.example.org", "Gamma.example.org",
                               "zeta.example.org"};
    EXPECT_EQ(collected(), order);
    // Names are looked up in the same case-insensitive order in which they are listed.
    EXPECT_EQ(resolver->asked, order);
}

// A name is dropped when the table has an entry of that very name, or a
// line that names it among several, or the scans collected it before, case
// aside; a longer known name drops nothing.
TEST_F(BookmarkFixture, CollectsEachNewServerOnceInTheCaseFirstRead)
{
    startScanning("192.0.2.1 files.example.org\n192.0.2.2 News.example.org\n"
                  "192.0.2.11 www.example.org www # web server\n");
    // Favourites are read before the bookmark file, so "Mail.example.org" and "shop.example.org"
    // keep the case of their first reading. The ftp link gives files.example, which is not the
    // known files.example.org.
    useFavourites({{"A/One.url", shortcut("https://Mail.example.org/")},
                   {"A/Two.url", shortcut("https://news.EXAMPLE.org/today")},
                   {"B.url", "[DEFAULT]\r\nBASEURL=http://shop.example.org/\r\n[InternetShortcut]\r\n"
                             "URL=http://shop.example.org/cart\r\n"},
                   {"C.url", shortcut("ftp://files.example:2121/pub")},
                   {"D.url", shortcut("file:///C:/page.htm")}});
    useBookmarkFile(
        {"mail.example.org", "files.example.org", "Shop.example.org", "web.example.org", "WWW.example.org"});
    scan();
    finishRun();
    EXPECT_EQ(collected(),
              (QStringList{"files.example", "Mail.example.org", "shop.example.org", "web.example.org"}));
    // Four collected names, four questions: no name is asked for twice.
    EXPECT_EQ(resolver->asked.size(), 4) << "each server is looked up once";
}

// The scans' progress texts, with the hourglass left for the command to take away.
TEST_F(BookmarkFixture, ScansNumberFilesAndLinesInPanelOne)
{
    startScanning("192.0.2.1 k1.example.org\n192.0.2.2 k2.example.org\n192.0.2.3 k3.example.org\n"
                  "192.0.2.4 k4.example.org\n192.0.2.5 k5.example.org\n");
    // 4.url holds a BASEURL, a URL and an IconFile line, and all three hosts are read.
    useFavourites(
        {{"1.url", shortcut("http://one.example.org/")},
         {"2.url", shortcut("http://two.example.org/")},
         {"3.url", shortcut("http://three.example.org/")},
         {"4.url", "[DEFAULT]\r\nBASEURL=http://four.example.org/\r\n[InternetShortcut]\r\n"
                   "URL=http://www.four.example.org/\r\nIconFile=http://icons.example.org/4.ico\r\n"}});
    // Runs only the favourites scan, without look-ups, so its progress texts and the hourglass can
    // be checked.
    command()->ScanExplorerBookmarks();
    EXPECT_EQ(command()->pass().urlFiles().size(), 4);
    EXPECT_EQ(window->panel1(), "Explorer bookmark n° 4");
    // Panel 2 shows the last host read, the icon server of the fourth file.
    EXPECT_EQ(window->panel2(), "icons.example.org");
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    QStringList links;
    // Every fourth link is one of k1 to k5, all known; the other 15 are new.
    for (int i = 1; i <= 20; ++i)
        links << (i % 4 == 0 ? QStringLiteral("k%1.example.org").arg(i / 4)
                             : QStringLiteral("n%1.example.org").arg(i));
    useBookmarkFile(links);
    command()->ScanNetscapeBookmarks();
    EXPECT_EQ(window->panel1(), "Netscape bookmark n° 20");
    EXPECT_EQ(window->panel2(), "k5.example.org") << "shown before it is found known";
    EXPECT_EQ(collected().size(), 6 + 15);
}

TEST_F(BookmarkFixture, UnreadableSourcesArePassedOverAndTheBookmarkFileNamed)
{
    startScanning();
    const QString missing = sourcePath("gone/bookmarks.html");
    useFavourites({{"Broken.url", shortcut("http://broken.example.org/")}});
    // Takes every permission off Broken.url.
    QFile::setPermissions(sourcePath("Favorites/Broken.url"), {});
    // The source folders stay open to other users, so the unprivileged user can reach the files
    // and fail only on reading Broken.url.
    QFile::setPermissions(sources.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(sourcePath("Favorites"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther);
    ui().txtNetscape->setText(missing);
    {
        // File permissions bind only a user without privileges. If the file still opens, the test
        // cannot show an unreadable file and is skipped.
        test::Unprivileged asUser;
        if (QFile(sourcePath("Favorites/Broken.url")).open(QIODevice::ReadOnly))
            GTEST_SKIP() << "cannot make a file unreadable here";
        scan();
    }
    EXPECT_EQ(boxTexts(), QStringList{"No bookmarks to add to the Hosts database!"});
    // The missing bookmark file is named in panel 2 together with the system's reason.
    EXPECT_EQ(window->panel2(), "Could not read " + missing + ": No such file or directory");
    // The unreadable shortcut is still counted among the files found.
    EXPECT_EQ(command()->pass().urlFiles().size(), 1) << "found, though not readable";

    // The command goes on with what the favourites gave.
    prompter.clear();
    // Good.url is added next to the unreadable file, and its server is collected despite the other
    // file.
    useFavourites({{"Good.url", shortcut("http://good.example.org/")}});
    {
        test::Unprivileged asUser;
        scan();
    }
    finishRun();
    EXPECT_EQ(collected(), QStringList{"good.example.org"});
    // The resolver has no answer for good.example.org, so nothing is added, yet no box appears.
    EXPECT_EQ(window->panel2(), "Done! 0 bookmarks added to the Hosts file");
    EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();
}

// A favourites folder and a browser's export, looked up by the real resolver.
TEST_F(BookmarkFixture, RealResolverAddsTheServersOfAFavouritesFolderAndABookmarkExport)
{
    const QStringList unknown = {"broken.example.net", "search.example.com"};
    const QStringList collectedNames = {
        "after-rule.example.net", "archive.example.org", "broken.example.net", "Docs.Example.com",
        "files.example.org",      "icons.example.com",   "news.example.org",   "search.example.com",
        "Weather.Example.com",    "www.example.org"};
    // "local=" makes the server answer not found for names in these domains that have no address
    // line below.
    QStringList config = {"local=/example.com/", "local=/example.net/"};
    QStringList expected = {"www.example.com/192.0.2.200"}; // known before
    int n = 1;
    for (const QString &name : collectedNames) {
        if (unknown.contains(name))
            continue;
        const QString address = QStringLiteral("192.0.2.%1").arg(n++);
        config << QStringLiteral("address=/%1/%2").arg(name.toLower(), address);
        expected << name + u'/' + address;
    }
    expected.sort(Qt::CaseInsensitive);
    test::DnsServer dns(config);
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    useNameServers(dns.serverList());
    startScanning("192.0.2.200 www.example.com\n");

    test::writeFavouritesTree(sourcePath("Favorites"));
    ui().txtExplorer->setText(sourcePath("Favorites"));
    writeFile(sourcePath("bookmarks.html"), test::firefoxBookmarkFile);
    ui().txtNetscape->setText(sourcePath("bookmarks.html"));
    scan();
    ASSERT_TRUE(waitUntilUnlocked(20000));

    EXPECT_EQ(collected(), collectedNames);
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(window->report().names(List::NotFound), unknown);
    // Ten collected minus the two unknown gives 8 added.
    EXPECT_EQ(window->panel2(), "Done! 8 bookmarks added to the Hosts file");
    EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();

    ui().cmdSave->click();
    const QByteArray saved = test::readFile(systemPath("hosts"));
    EXPECT_TRUE(saved.contains("192.0.2.1 after-rule.example.net\n")) << saved.toStdString();
    // Save writes each name in the case it was collected in.
    EXPECT_TRUE(saved.contains(" Weather.Example.com\n")) << saved.toStdString();
}

// Links that name no server are not collected, and an address collected
// from a link is not found without a query: the name server is asked for
// the one real server only, by its name without the final dot.
TEST_F(BookmarkFixture, RealResolverAsksOnlyForTheServersOfLinks)
{
    test::DnsServer dns({"address=/stable.example.org/192.0.2.30"});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    useNameServers(dns.serverList());
    startScanning();

    // An address link, two browser pages, a script link with an inline icon, and a server name
    // with a final dot.
    writeFile(sourcePath("bookmarks.html"),
              "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
              "    <DT><A HREF=\"http://192.0.2.99/\" ADD_DATE=\"1\">Router</A>\n"
              "    <DT><A HREF=\"chrome://settings/\" ADD_DATE=\"1\">Settings</A>\n"
              "    <DT><A HREF=\"chrome://extensions/\" ADD_DATE=\"1\">Extensions</A>\n"
              "    <DT><A HREF=\"javascript:(function(){alert(1)})()\" ADD_DATE=\"1\" "
              "ICON=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQ//8AAAAA\">Alert</A>\n"
              "    <DT><A HREF=\"https://stable.example.org./news\" ADD_DATE=\"1\">Stable</A>\n"
              "</DL><p>\n");
    ui().txtNetscape->setText(sourcePath("bookmarks.html"));
    // An about: link with no server, and the same server as the dotted link but without the dot.
    useFavourites(
        {{"About.url", shortcut("about://blank")}, {"Stable.url", shortcut("http://stable.example.org/")}});
    scan();
    ASSERT_TRUE(waitUntilUnlocked(10000));

    // The browser, script and about: links give nothing. The dotted and plain links give one
    // server, and the address is kept as collected.
    EXPECT_EQ(collected(), (QStringList{"192.0.2.99", "stable.example.org"}));
    EXPECT_EQ(entries(), QStringList{"stable.example.org/192.0.2.30"});
    EXPECT_EQ(window->report().names(List::Add), QStringList{"stable.example.org"});
    // The address is counted as not found without a query, as the check of the server's questions
    // below confirms.
    EXPECT_EQ(window->report().names(List::NotFound), QStringList{"192.0.2.99"});
    EXPECT_EQ(window->panel2(), "Done! 1 bookmarks added to the Hosts file");
    const QStringList asked = dns.askedNames();
    EXPECT_FALSE(asked.isEmpty());
    for (const QString &name : asked)
        EXPECT_TRUE(name.startsWith(u"stable.example.org")) << name.toStdString();
}

struct StoreCase
{
    const char *name;
    // Builds the store's bytes for each test run; when null, a places.sqlite database is written
    // instead.
    QByteArray (*content)(); // null: a places.sqlite
};

class BrowserStore : public BookmarkFixture, public ::testing::WithParamInterface<StoreCase>
{
};

// A browser's own store in the bookmark file box, under a name that says
// nothing of its format: its servers are collected as an export's, looked up
// by the real resolver, and the found ones entered.
TEST_P(BrowserStore, RealResolverAddsTheServersOfTheStore)
{
    test::DnsServer dns({"local=/example.net/", "address=/www.example.org/192.0.2.1",
                         "address=/news.example.org/192.0.2.2", "address=/files.example.org/192.0.2.3"});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    useNameServers(dns.serverList());
    startScanning("192.0.2.200 www.example.org\n");

    // The file name has no extension, so the store's format must come from its content.
    const QString store = sourcePath("store");
    if (GetParam().content)
        writeFile(store, GetParam().content());
    else
        test::writePlacesDatabase(store, test::browserLinks);
    // A copy of the store's bytes, to show afterwards that scanning left the store unchanged.
    const QByteArray before = test::readFile(store);
    ui().txtNetscape->setText(store);
    scan();
    ASSERT_TRUE(waitUntilUnlocked(20000));

    // www.example.org is known; the second news.example.org is a repeat.
    EXPECT_EQ(collected(), (QStringList{"files.example.org", "News.Example.org", "wiki.example.net"}));
    EXPECT_EQ(entries(), (QStringList{"files.example.org/192.0.2.3", "News.Example.org/192.0.2.2",
                                      "www.example.org/192.0.2.200"}));
    EXPECT_EQ(window->report().names(List::NotFound), QStringList{"wiki.example.net"});
    EXPECT_EQ(window->panel2(), "Done! 2 bookmarks added to the Hosts file");
    EXPECT_TRUE(prompter.boxes().isEmpty()) << boxList();
    EXPECT_EQ(test::readFile(store), before);
    // No SQLite journal or WAL file may be left beside the store.
    EXPECT_FALSE(QFile::exists(store + "-journal") || QFile::exists(store + "-wal"));
}

// One run per store format, each named by its name field.
INSTANTIATE_TEST_SUITE_P(
    Formats, BrowserStore,
    ::testing::Values(
        StoreCase{"Places", nullptr},
        StoreCase{"ChromiumJson", [] { return test::chromiumBookmarksJson(test::browserLinks); }},
        StoreCase{"MozLz4", [] { return test::mozLz4(test::firefoxBackupJson(test::browserLinks)); }}),
    [](const ::testing::TestParamInfo<StoreCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrix
