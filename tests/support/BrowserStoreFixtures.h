#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct sqlite3;

// The browsers' own bookmark stores, made here from nothing: the tables,
// columns and keys the readers use, laid out as the browsers lay them out.
// Every server they name lies under example.org, example.com or example.net.
namespace kestrix::test {

// Links as a browser keeps them, in its order: servers in several cases, a
// user and a port, and links that name no server (a query, a bookmarklet,
// a browser page, a local file).
inline const QStringList browserLinks{"https://www.example.org/",
                                      "https://News.Example.org/today",
                                      "place:sort=8&maxResults=10",
                                      "javascript:(function(){document.title='x'})()",
                                      "ftp://user@files.example.org:2121/pub",
                                      "chrome://settings/",
                                      "http://news.example.org/archive/",
                                      "file:///home/someone/notes.html",
                                      "https://wiki.example.net:8443/start?lang=en"};
// The names the scans give for them, repeats included.
inline const QStringList browserNames{"www.example.org", "News.Example.org", "files.example.org",
                                      "news.example.org", "wiki.example.net"};

// Firefox's places.sqlite: each link a place (moz_places) bookmarked once
// (moz_bookmarks, type 1, fk) inside the menu and toolbar folders (type 2,
// no fk), and one place that was only visited. In rollback-journal mode;
// `wal` leaves it in write-ahead-log mode.
void writePlacesDatabase(const QString &path, const QStringList &links, bool wal = false);

// A connection of the test's own to a database, as a running browser holds one.
class SqliteConnection
{
public:
    explicit SqliteConnection(const QString &path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Runs the statements; fails the test on an error.
    void exec(const QByteArray &sql);
    // Adds a bookmark for `link` as the browser does.
    void bookmark(const QString &link);

private:
    sqlite3 *m_db = nullptr;
};

// Chromium's "Bookmarks" file: the links spread over the bookmark bar (in
// folders two deep), the other bookmarks and the synced ones, with a node
// whose "url" is a number.
QByteArray chromiumBookmarksJson(const QStringList &links);
// A Firefox backup's JSON: the places root, its menu and toolbar folders,
// a separator and a folder inside a folder.
QByteArray firefoxBackupJson(const QStringList &links);
// The mozLz4 file holding `json`, compressed with liblz4.
QByteArray mozLz4(const QByteArray &json);

} // namespace kestrix::test
