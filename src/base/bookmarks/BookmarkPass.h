#pragma once

#include "base/maintain/LookupPass.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace kestrix {

class FindFileZW;
class HostTable;
class ReportData;

// The bookmarks without a window: the server names of a favourites folder
// and a bookmark file are collected, those the table does not know are
// looked up, and the ones found are entered into the table. Each look-up
// goes into the report's add list, or its not-found list.
class BookmarkPass : public LookupPass
{
    Q_OBJECT

public:
    enum class Source { Favourites, BookmarkFile };

    BookmarkPass(HostTable &hosts, ReportData &report, Resolver &resolver, QObject *parent = nullptr);

    // Forgets what the scans collected.
    void clear();
    // The two scans add what they find to names(). The bookmark file may be
    // an export or a browser's own store (ForEachStoreName); one that cannot
    // be read collects nothing and returns false with the reason. A store
    // that fails part way keeps what it gave before.
    void scanFavourites(const QString &folder);
    bool scanBookmarkFile(const QString &path, QString *reason = nullptr);

    // The collected names, sorted without regard to case.
    const QStringList &names() const { return m_names; }
    // The favourites files the latest walk found, in the order it found them.
    const QStringList &urlFiles() const { return m_urlFiles; }

    // Looks up every collected name.
    void start(int inFlight);
    // How many names the latest pass entered into the table.
    qsizetype addedCount() const { return m_added; }

signals:
    // The folder walk's reports: a folder it enters, a file it finds (the
    // `count`th).
    void folderEntered(const QString &folder);
    void fileFound(qsizetype count, const QString &path);
    // A name read from a source, the `number`th of its file or of the bookmark file.
    void nameRead(kestrix::BookmarkPass::Source source, qsizetype number, const QString &name);
    // A name taken at `row` of names().
    void collected(qsizetype row, const QString &name);
    // A name found and entered into the table.
    void added(const QString &name);

private:
    // Drops a name the host table knows or the scans collected already, and
    // files the rest at their sorted place.
    void collect(const QString &name);
    void apply(qsizetype item, const LookupAnswer &answer);

    HostTable &m_hosts;
    ReportData &m_report;
    FindFileZW *m_finder;
    QStringList m_urlFiles;
    QStringList m_names;
    QSet<QString> m_collected; // m_names, case-folded
    qsizetype m_added = 0;
};

} // namespace kestrix
