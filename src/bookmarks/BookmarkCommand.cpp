/*
 * Gathers server names from Explorer .url files under a folder and from a Netscape bookmark file.
 * It skips names the host table already knows, as well as case-insensitive repeats, and keeps the
 * rest in lstBookmarks sorted without regard to case. It then runs a lookup pass over that list
 * and adds each name that resolves to the host table. lock() disables the window and a fixed set
 * of commands for the whole run, and unlock() restores them. The frmMain click handlers at the end
 * simply forward to this object.
 */
#include "bookmarks/BookmarkCommand.h"

#include "app/frmMain.h"
#include "bookmarks/BookmarkNames.h"
#include "bookmarks/FindFileZW.h"
#include "hostsdb/HostTable.h"
#include "maintain/LookupPipeline.h"
#include "maintain/ReportData.h"
#include "platform/Prompter.h"
#include "resolve/Resolver.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace kestrix {

namespace {

// The whole file, or nothing when it cannot be read.
std::optional<QByteArray> readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = file.readAll();
    // An error after readAll means a partial read, which is treated as nothing read.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

// Where a name goes in a list sorted without regard to case: after the
// names that compare equal.
int sortedRow(const QListWidget *list, const QString &name)
{
    // This is a binary search for the upper bound. For example, with the list "a", "B", "c" and
    // the name "b": middle 1 compares "B" as equal, so low becomes 2. Middle 2 then finds "c"
    // greater, so high becomes 2, and the result is row 2.
    int low = 0;
    int high = list->count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (QString::compare(list->item(middle)->text(), name, Qt::CaseInsensitive) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

BookmarkCommand::BookmarkCommand(frmMain &window) : QObject(&window), m_window(window) {}

void BookmarkCommand::cmdExplorer_Click()
{
    const QString folder = m_window.prompter().pickFolder(&m_window, QStringLiteral("Select a folder:"));
    if (!folder.isEmpty())
        m_window.txtExplorer->setText(folder);
}

void BookmarkCommand::cmdNetscape_Click()
{
    OpenFileRequest request;
    request.title = QStringLiteral("Open Netscape Bookmark file");
    request.fileName = QStringLiteral("bookmark");
    request.defaultSuffix = QStringLiteral("htm");
    // Browsers on this platform export "bookmarks.html", which the first
    // filter does not show.
    request.filters = {QStringLiteral("Bookmark File (bookmark.htm)"), QStringLiteral("All Files (*)")};
    const QString path = m_window.prompter().pickFile(&m_window, request);
    if (!path.isEmpty())
        m_window.txtNetscape->setText(path);
}

void BookmarkCommand::cmdScanBookmarks_Click()
{
    frmMain &w = m_window;
    // m_running is set by lock() and cleared by unlock(), so a click while a scan or pass runs
    // does nothing.
    if (m_running)
        return;
    const bool explorer = !w.txtExplorer->text().isEmpty();
    const bool netscape = !w.txtNetscape->text().isEmpty();
    if (!explorer && !netscape) {
        w.prompter().warn(
            &w, QStringLiteral("No Explorer bookmark folder or Netscape Bookmark.htm path specified!"));
        return;
    }
    // When not connected, the command ends here; the user runs it again once the line is up.
    if (!w.ConfirmConnected())
        return;

    lock();
    w.lstBookmarks->clear();
    m_collected.clear();
    // Cleared so that a previous run's read failure is not shown again.
    m_unread.clear();
    if (explorer)
        ScanExplorerBookmarks();
    if (netscape)
        ScanNetscapeBookmarks();
    w.ShowCount();
    // A bookmark file that could not be read stays reported.
    w.setPanel2(m_unread);

    // With nothing collected, unlock(false) puts every command back to its enabled state from
    // before lock().
    if (w.lstBookmarks->count() == 0) {
        unlock(false);
        w.prompter().warn(&w, QStringLiteral("No bookmarks to add to the Hosts database!"));
        return;
    }
    w.setPanel2(QStringLiteral("Finding bookmarks Ip address..."));
    w.openPassProgress(QStringLiteral("Verifying bookmarks - Please wait..."), ownerTag);
    CheckBookmarks();
}

void BookmarkCommand::ScanExplorerBookmarks()
{
    frmMain &w = m_window;
    if (!m_wait)
        m_wait.emplace();
    w.setPanel2(QStringLiteral("Scanning Internet Explorer bookmarks - Please wait..."));
    // The loop below reads strUrlFiles as StartSearch leaves it, filled by
    // FindFileZW1_FastFoundFile.
    strUrlFiles.clear();
    w.FindFileZW1->setFilePattern(QStringLiteral("*.url"));
    w.FindFileZW1->setStartPathSearch(w.txtExplorer->text());
    w.FindFileZW1->StartSearch();

    for (qsizetype i = 0; i < strUrlFiles.size(); ++i) {
        // An unreadable .url file is skipped without a message. Its number is still used, so the
        // numbering has a gap.
        const std::optional<QByteArray> content = readWhole(strUrlFiles.at(i));
        if (!content)
            continue;
        const QString number = QStringLiteral("Explorer bookmark n° %1").arg(i + 1);
        ForEachFavouriteName(*content, [&](const QString &name) {
            w.setPanel1(number);
            w.setPanel2(name);
            collect(name);
        });
    }
}

void BookmarkCommand::FindFileZW1_CurrentDirectory(const QString &DirectoryName)
{
    m_window.setPanel2(QStringLiteral("Scanning: ") + DirectoryName);
    // The walk's one chance to repaint; the window is locked meanwhile.
    QCoreApplication::processEvents();
}

void BookmarkCommand::FindFileZW1_FastFoundFile(const QString &FileName, const QString &FilePath)
{
    // Panel 1 counts the files found so far.
    strUrlFiles.append(FilePath + FileName);
    m_window.setPanel1(QStringLiteral("Explorer Url file n° %1").arg(strUrlFiles.size()));
    m_window.setPanel2(FilePath + FileName);
}

void BookmarkCommand::FindFileZW1_SearchFinish(qint64 NumberFileFound)
{
    // The walk's count is the last word on what it found.
    strUrlFiles.resize(std::min(strUrlFiles.size(), qsizetype(NumberFileFound)));
}

void BookmarkCommand::ScanNetscapeBookmarks()
{
    frmMain &w = m_window;
    if (!m_wait)
        m_wait.emplace();
    w.setPanel2(QStringLiteral("Scanning Netscape bookmarks - Please wait..."));
    const QString path = w.txtNetscape->text();
    const std::optional<QByteArray> content = readWhole(path);
    if (!content) {
        // cmdScanBookmarks_Click shows m_unread again after ShowCount, so the message is not
        // overwritten.
        m_unread = QStringLiteral("Could not read ") + path;
        w.setPanel2(m_unread);
        return;
    }
    // This counts names handed over, not lines of the file.
    qsizetype lines = 0;
    ForEachBookmarkName(*content, [&](const QString &name) {
        ++lines;
        w.setPanel1(QStringLiteral("Netscape bookmark n° %1").arg(lines));
        w.setPanel2(name);
        collect(name);
    });
}

void BookmarkCommand::collect(const QString &name)
{
    frmMain &w = m_window;
    // Names the host table already holds never enter the list.
    if (w.hostTable().knowsName(name))
        return;
    // The case-folded form is the duplicate key, so "Example.org" and "example.ORG" are collected
    // once, under the spelling seen first.
    const QString folded = name.toCaseFolded();
    if (m_collected.contains(folded))
        return;
    m_collected.insert(folded);
    w.lstBookmarks->insertItem(sortedRow(w.lstBookmarks, name), name);
}

void BookmarkCommand::CheckBookmarks()
{
    frmMain &w = m_window;
    const qsizetype total = w.lstBookmarks->count();
    // applyAnswer counts the names added, and end reports the total.
    m_added = 0;

    LookupPipeline::Steps steps;
    // The steps address rows of lstBookmarks by index, so the list must not change while the pass
    // runs.
    steps.nameOf = [this](qsizetype i) { return m_window.lstBookmarks->item(int(i))->text(); };
    steps.starting = [this](qsizetype i) { m_window.lstBookmarks->setCurrentRow(int(i)); };
    steps.apply = [this](qsizetype i, const LookupAnswer &answer) { applyAnswer(i, answer); };
    steps.finished = [this](bool stopped) { end(stopped); };
    w.pass(ownerTag).start(0, total, w.lookupsInFlight(), w.progressSteps(total, std::move(steps)));
}

void BookmarkCommand::applyAnswer(qsizetype item, const LookupAnswer &answer)
{
    frmMain &w = m_window;
    const QString name = w.lstBookmarks->item(int(item))->text();
    // An empty text, including a noAnswer result, counts as not found and adds nothing to the
    // table.
    const bool found = !answer.text.isEmpty();
    if (found) {
        // The table sets the modified flag, and panel 1 follows its count.
        w.hostTable().add(name, answer.text);
        w.setPanel2(name);
        ++m_added;
    }
    // Every looked-up name is reported, found or not.
    w.reportLookup(name, ReportData::List::Add, found);
}

void BookmarkCommand::end(bool stopped)
{
    // Stopped by the user: panel 2 keeps what the Abort handler wrote.
    if (!stopped)
        m_window.setPanel2(QStringLiteral("Done! %1 bookmarks added to the Hosts file").arg(m_added));
    // After a pass, Save is enabled only if the table was modified; the other locked commands are
    // enabled.
    unlock(true);
}

void BookmarkCommand::lock()
{
    frmMain &w = m_window;
    m_running = true;
    m_enabledBefore.clear();
    // The states are recorded in lockSet order, because unlock(false) restores them by the same
    // index.
    for (QPushButton *command : lockSet())
        m_enabledBefore.append(command->isEnabled());
    w.setEnabled(false);
    for (QPushButton *command : lockSet())
        w.setCommandEnabled(command, false);
}

void BookmarkCommand::unlock(bool passRan)
{
    frmMain &w = m_window;
    // m_wait lives from the first scan until this reset.
    m_wait.reset();
    w.setEnabled(true);
    const QList<QPushButton *> commands = lockSet();
    for (qsizetype i = 0; i < commands.size(); ++i) {
        QPushButton *command = commands.at(i);
        // With nothing collected, no pass ran: every command is as it was.
        const bool enabled =
            passRan ? command != w.cmdSave || w.hostTable().isModified() : m_enabledBefore.at(i);
        w.setCommandEnabled(command, enabled);
    }
    m_running = false;
}

QList<QPushButton *> BookmarkCommand::lockSet() const
{
    const frmMain &w = m_window;
    // The order must stay the same between lock and unlock, since m_enabledBefore is read back by
    // position.
    return {w.cmdScanBookmarks, w.cmdSave, w.cmdReport, w.cmdHelp, w.cmdAbout, w.cmdExit};
}

void frmMain::cmdExplorer_Click()
{
    m_bookmarks->cmdExplorer_Click();
}

void frmMain::cmdNetscape_Click()
{
    m_bookmarks->cmdNetscape_Click();
}

void frmMain::cmdScanBookmarks_Click()
{
    m_bookmarks->cmdScanBookmarks_Click();
}

} // namespace kestrix
