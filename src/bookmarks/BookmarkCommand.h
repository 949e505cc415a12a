#pragma once

#include "app/WindowHelpers.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QPushButton;

namespace kestrix {

class frmMain;
struct LookupAnswer;

// The "&Bookmarks" tab: the server names of the user's favourites folder and
// bookmark file are collected, looked up, and the ones found are entered
// into the host table. The window is locked from the first scan to the end
// of the pass, since the folder walk lets the window repaint.
class BookmarkCommand : public QObject
{
    Q_OBJECT

public:
    static inline const QString ownerTag = QStringLiteral("called by cmdScanBookmarks");

    explicit BookmarkCommand(frmMain &window);

    void cmdExplorer_Click();
    void cmdNetscape_Click();
    void cmdScanBookmarks_Click();

    // The two scans add what they find to lstBookmarks.
    void ScanExplorerBookmarks();
    void ScanNetscapeBookmarks();
    // The pass over lstBookmarks. The pipeline keeps its position, so a
    // pass held by Abort goes on where it stopped.
    void CheckBookmarks();

    // The favourites folder walk's reports.
    void FindFileZW1_CurrentDirectory(const QString &DirectoryName);
    void FindFileZW1_FastFoundFile(const QString &FileName, const QString &FilePath);
    void FindFileZW1_SearchFinish(qint64 NumberFileFound);

    // The favourites files the latest walk found, in the order it found them.
    const QStringList &urlFiles() const { return strUrlFiles; }

private:
    // Drops a name the host table knows or the scans collected already, and
    // files the rest in lstBookmarks at their sorted place.
    void collect(const QString &name);
    void lock();
    // After a pass the commands come back as the pass leaves them; when
    // nothing was collected, as they were before.
    void unlock(bool passRan);
    QList<QPushButton *> lockSet() const;
    void applyAnswer(qsizetype item, const LookupAnswer &answer);
    void end(bool stopped);

    frmMain &m_window;
    QStringList strUrlFiles;
    QSet<QString> m_collected; // the names of lstBookmarks, case-folded
    QString m_unread;          // "Could not read" and the bookmark file's path
    QList<bool> m_enabledBefore;
    bool m_running = false; // from the first scan to the end of the pass
    qsizetype m_added = 0;
    std::optional<WaitCursor> m_wait;
};

} // namespace kestrix
