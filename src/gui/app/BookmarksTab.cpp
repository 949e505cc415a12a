/*
 * Builds the Bookmarks tab and runs its scan. cmdScanBookmarks_Click checks that there is a
 * location and a line, locks the window, and clears the list and the pass. It then runs the
 * favourites walk, the bookmark-file read, or both; these fill lstBookmarks through the pass's
 * signals. If anything was collected, it opens a progress window and starts the look-up pass.
 * pass() makes the pass object lazily and wires its signals to the status panels, the list and the
 * tray. end, reached through the pass's finished signal, writes the closing message, releases the
 * lock and closes the progress window.
 */
#include "gui/app/BookmarksTab.h"

#include "base/bookmarks/BookmarkPass.h"
#include "base/bookmarks/BrowserProfiles.h"
#include "base/platform/Directories.h"
#include "base/platform/Prompter.h"
#include "base/platform/SettingsWriter.h"
#include "gui/app/CommandHost.h"
#include "gui/app/PassProgress.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/Layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <array>

namespace kestrix {

BookmarksTab::BookmarksTab(CommandHost &host) : m_host(host)
{
    setObjectName(QStringLiteral("tabBookmarks"));
}

BookmarksTab::~BookmarksTab() = default;

// Positions are given in twips and turned into pixels by tw; both frames come from one lambda, so
// they are built the same way.
void BookmarksTab::setupUi(const Placer &tab)
{
    const Twips &tw = tab.tw;
    // Each frame call overwrites this, so only Frame4's growth is left when the scan button is
    // moved.
    int grown = 0; // how far the last frame grew
    // Builds one frame with its caption, prompt, line edit, browse button and browser picture, and
    // returns the frame; the new line edit and button are handed back through the `text` and
    // `browse` references.
    const auto bookmarkFrame = [&](const char *frameName, const QString &caption, int frameTop,
                                   const char *labelName, const QString &prompt, const char *textName,
                                   const char *browseName, const QString &browseWhat, const char *pictureName,
                                   const QColor &colour, QLineEdit *&text, QToolButton *&browse) {
        auto *frame = tab.at(named(new QGroupBox(caption, this), frameName), 120, frameTop, 4692, 972);
        // This desktop draws the frame's title above its line, not on it: the
        // prompt goes below the line, and what follows it further down, in a
        // frame as much taller.
        const int drop = std::max(0, frame->contentsRect().top() + 2 - tw.y(240));
        const Placer inFrame{tw, -drop};
        QLabel *label = named(new QLabel(prompt, frame), labelName);
        label->move(tw.x(630), tw.y(240) + drop);
        label->adjustSize();
        text = inFrame.at(named(new QLineEdit(frame), textName), 630, 480, 3372, 372);
        browse = inFrame.at(named(new QToolButton(frame), browseName, QStringLiteral("Browse")), 4080, 480,
                            492, 375);
        browse->setIcon(Icons::folder());
        // A picture button, and both have the tip "Browse": a screen reader
        // would take the frame's title for a name and give both one description.
        browse->setAccessibleName(browseWhat);
        browse->setAccessibleDescription(browseWhat);
        // Ties the prompt to its line edit, so the label names the box it describes.
        label->setBuddy(text);
        QLabel *picture = inFrame.at(named(new QLabel(frame), pictureName), 120, 420, 432, 432);
        // The picture is drawn square, at the smaller of the label's two sides.
        picture->setPixmap(Icons::browser(colour, std::min(picture->width(), picture->height())));
        frame->resize(frame->width(), frame->height() + drop);
        grown = drop;
        return frame;
    };
    Frame3 = bookmarkFrame("Frame3", QStringLiteral("Internet Explorer"), 480, "lblExplorer",
                           QStringLiteral("Enter location of the Bookmark directory:"), "txtExplorer",
                           "cmdExplorer", QStringLiteral("Browse for the favourites folder"), "Picture3",
                           QColor(0x20, 0x60, 0xc0), txtExplorer, cmdExplorer);
    Frame4 = bookmarkFrame("Frame4", QStringLiteral("Netscape Navigator"), 1680, "lblNetscape",
                           QStringLiteral("Enter path of the Bookmark.htm file:"), "txtNetscape",
                           "cmdNetscape", QStringLiteral("Browse for the bookmark file"), "Picture2",
                           QColor(0x10, 0x80, 0x70), txtNetscape, cmdNetscape);
    cmdScanBookmarks = tab.at(button(this, "cmdScanBookmarks", QStringLiteral("S&can"),
                                     QStringLiteral("Finds Ip addresses of your bookmarks")),
                              3600, 2760, 1095, 375);
    // Frame4 is the last frame built, so moving by its growth keeps the button below the frames
    // however the desktop draws titles.
    cmdScanBookmarks->move(cmdScanBookmarks->x(), cmdScanBookmarks->y() + grown);
    cmdScanBookmarks->setAutoDefault(false);
    lstBookmarks = tab.at(named(new QListWidget(this), "lstBookmarks"), 2880, 2760, 612, 240);
    // Kept in order by the scans, which sort without regard to case.
    lstBookmarks->hide();
    fitToContents(Frame3);
    fitToContents(Frame4);
    connectSignals();
}

void BookmarksTab::connectSignals()
{
    connect(cmdExplorer, &QToolButton::clicked, this, &BookmarksTab::cmdExplorer_Click);
    connect(cmdNetscape, &QToolButton::clicked, this, &BookmarksTab::cmdNetscape_Click);
    connect(cmdScanBookmarks, &QPushButton::clicked, this, &BookmarksTab::cmdScanBookmarks_Click);
}

// Made once, with this tab as its Qt parent. The connections are made only at that point, so each
// signal has exactly one handler however often pass() is called.
BookmarkPass &BookmarksTab::pass()
{
    if (m_pass)
        return *m_pass;
    m_pass = new BookmarkPass(m_host.hostTable(), m_host.report(), m_host.resolver(), this);
    connect(m_pass, &BookmarkPass::folderEntered, this, [this](const QString &folder) {
        m_host.setPanel2(QStringLiteral("Scanning: ") + folder);
        // The walk's one chance to repaint; the window is locked meanwhile.
        QCoreApplication::processEvents();
    });
    connect(m_pass, &BookmarkPass::fileFound, this, [this](qsizetype count, const QString &path) {
        // Panel 1 counts the shortcut files as the walk finds them; panel 2 shows the file's path.
        m_host.setPanel1(QStringLiteral("Explorer Url file n° %1").arg(count));
        m_host.setPanel2(path);
    });
    connect(m_pass, &BookmarkPass::nameRead, this,
            [this](BookmarkPass::Source source, qsizetype number, const QString &name) {
                m_host.setPanel1((source == BookmarkPass::Source::Favourites
                                      ? QStringLiteral("Explorer bookmark n° %1")
                                      : QStringLiteral("Netscape bookmark n° %1"))
                                     .arg(number));
                m_host.setPanel2(name);
            });
    // Names go in at the row the pass gives, so the list follows the pass's order rather than
    // arrival order.
    connect(m_pass, &BookmarkPass::collected, this,
            [this](qsizetype row, const QString &name) { lstBookmarks->insertItem(int(row), name); });
    // The item number is used directly as a list row, so the row being looked up is the one
    // highlighted.
    connect(m_pass, &LookupPass::itemStarted, this,
            [this](qsizetype item) { lstBookmarks->setCurrentRow(int(item)); });
    connect(m_pass, &BookmarkPass::added, this, [this](const QString &name) { m_host.setPanel2(name); });
    connect(m_pass, &LookupPass::lookedUp, this,
            [this](const QString &, bool found) { m_host.reportLookupInTray(found); });
    // end releases the lock and closes the progress, so every pass that finishes leaves the window
    // usable.
    connect(m_pass, &LookupPass::finished, this, &BookmarksTab::end);
    return *m_pass;
}

std::array<std::pair<QString, QLineEdit *>, 2> BookmarksTab::locations() const
{
    return {{{QStringLiteral("Explorer"), txtExplorer}, {QStringLiteral("Netscape"), txtNetscape}}};
}

// Settings entries with other keys are ignored. If a key appears twice, the later value wins. The
// loaded value is also stored as the box's tag, which is what the write at exit compares against.
void BookmarksTab::LoadLocations(const QList<IniEntry> &settings)
{
    for (const IniEntry &entry : settings) {
        for (const auto &[key, location] : locations()) {
            if (entry.key == key) {
                location->setText(entry.value);
                setTag(location, entry.value);
            }
        }
    }
}

// Only a box whose text differs from its tag is written, under section Bookmarks, so locations
// left unchanged do not touch the settings file.
void BookmarksTab::WriteBookmarkLocations(SettingsWriter &settings) const
{
    for (const auto &[key, location] : locations()) {
        if (location->text() != tagOf(location))
            settings.write(QStringLiteral("Bookmarks"), key, location->text());
    }
}

void BookmarksTab::cmdExplorer_Click()
{
    const QString folder =
        m_host.prompter().pickFolder(m_host.mainWindow(), QStringLiteral("Select a folder:"));
    // An empty answer, as from a cancelled picker, leaves the box as it was.
    if (!folder.isEmpty())
        txtExplorer->setText(folder);
}

void BookmarksTab::cmdNetscape_Click()
{
    OpenFileRequest request;
    request.title = QStringLiteral("Open Netscape Bookmark file");
    request.fileName = QStringLiteral("bookmark");
    request.defaultSuffix = QStringLiteral("htm");
    // Browsers on this platform export "bookmarks.html", which the first
    // filter does not show; their own stores have names of their own.
    const QString browserFilter =
        QStringLiteral("Browser bookmarks (places.sqlite Bookmarks *.jsonlz4 *.json *.html *.htm)");
    request.filters = {QStringLiteral("Bookmark File (bookmark.htm)"), browserFilter,
                       QStringLiteral("All Files (*)")};
    // The sidebar offers the profile folders of the browsers found here;
    // in one, the browsers' filter shows the store.
    for (const BrowserProfile &profile : FindBrowserProfiles(QDir::homePath(), UserConfigDir()))
        request.places << profile.folder;
    request.placesFilter = browserFilter;
    const QString path = m_host.prompter().pickFile(m_host.mainWindow(), request);
    if (!path.isEmpty())
        txtNetscape->setText(path);
}

void BookmarksTab::cmdScanBookmarks_Click()
{
    // A set lock means a scan or pass is already running, for example a second click arriving
    // during the walk's processEvents; the click is dropped.
    if (m_lock)
        return;
    const bool explorer = !txtExplorer->text().isEmpty();
    const bool netscape = !txtNetscape->text().isEmpty();
    // Checked before ConfirmConnected, so the user is not offered a connection when there is
    // nothing to scan.
    if (!explorer && !netscape) {
        m_host.prompter().warn(
            m_host.mainWindow(),
            QStringLiteral("No Explorer bookmark folder or Netscape Bookmark.htm path specified!"));
        return;
    }
    if (!m_host.ConfirmConnected())
        return;

    // Locked before either scan, because the favourites walk repaints and handles events while it
    // runs.
    m_lock.emplace(m_host, QList<QPushButton *>{cmdScanBookmarks}, WindowLock::Cursor::Normal);
    lstBookmarks->clear();
    // List, pass and the unread message are emptied first, so nothing from an earlier scan is
    // looked up or reported again.
    pass().clear();
    m_unread.clear();
    if (explorer)
        ScanExplorerBookmarks();
    if (netscape)
        ScanNetscapeBookmarks();
    m_host.ShowCount();
    // A bookmark file that could not be read stays reported.
    m_host.setPanel2(m_unread);

    // Nothing collected: unlock(false) puts the commands back as they were before the click, and
    // no pass is started.
    if (lstBookmarks->count() == 0) {
        unlock(false);
        m_host.prompter().warn(m_host.mainWindow(),
                               QStringLiteral("No bookmarks to add to the Hosts database!"));
        return;
    }
    m_host.setPanel2(QStringLiteral("Finding bookmarks Ip address..."));
    // The progress window is made before the pass starts, so it exists when the pass's first
    // signals arrive.
    m_progress = std::make_unique<PassProgress>(
        m_host, pass(), QStringLiteral("Verifying bookmarks - Please wait..."), ownerTag, this);
    CheckBookmarks();
}

void BookmarksTab::ScanExplorerBookmarks()
{
    // Emplaced only when absent, so when both scans run they share one wait cursor; unlock ends
    // it.
    if (!m_wait)
        m_wait.emplace();
    m_host.setPanel2(QStringLiteral("Scanning Internet Explorer bookmarks - Please wait..."));
    pass().scanFavourites(txtExplorer->text());
}

void BookmarksTab::ScanNetscapeBookmarks()
{
    if (!m_wait)
        m_wait.emplace();
    m_host.setPanel2(QStringLiteral("Scanning Netscape bookmarks - Please wait..."));
    const QString path = txtNetscape->text();
    QString reason;
    // On failure the reason is kept in m_unread as well as shown, because the click handler writes
    // panel 2 again after ShowCount and must repeat it.
    if (!pass().scanBookmarkFile(path, &reason)) {
        m_unread = QStringLiteral("Could not read ") + path + QStringLiteral(": ") + reason;
        m_host.setPanel2(m_unread);
    }
}

void BookmarksTab::CheckBookmarks()
{
    // The pass keeps at most the host's lookupsInFlight() look-ups running at once.
    pass().start(m_host.lookupsInFlight());
}

void BookmarksTab::end(bool stopped)
{
    // Stopped by the user: panel 2 keeps what the Abort handler wrote.
    if (!stopped)
        m_host.setPanel2(
            QStringLiteral("Done! %1 bookmarks added to the Hosts file").arg(m_pass->addedCount()));
    // Unlocking comes before the progress window is closed; the no-answer warning comes last, once
    // the window is usable again.
    unlock(true);
    m_progress->close();
    if (m_pass->stoppedForNoAnswer())
        m_host.tellNoAnswer(m_pass->trouble());
}

// Expects m_lock to be set. The wait cursor ends here whichever way the scan ended.
void BookmarksTab::unlock(bool passRan)
{
    m_wait.reset();
    // With nothing collected, no pass ran: every command is as it was.
    if (passRan)
        m_lock->releaseAfterRun();
    m_lock.reset();
}

} // namespace kestrix
