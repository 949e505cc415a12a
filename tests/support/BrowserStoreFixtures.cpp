#include "support/BrowserStoreFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <lz4.h>
#include <sqlite3.h>

namespace kestrix::test {

namespace {

QJsonObject chromiumFolder(const QString &name, const QJsonArray &children)
{
    return {{"type", "folder"}, {"name", name}, {"children", children}, {"date_added", "13300000000000000"}};
}

QJsonObject chromiumUrl(const QString &link)
{
    return {{"type", "url"}, {"name", link.left(12)}, {"url", link}, {"date_added", "13300000000000000"}};
}

QJsonObject firefoxFolder(const QString &title, const QJsonArray &children)
{
    return {
        {"title", title}, {"type", "text/x-moz-place-container"}, {"typeCode", 2}, {"children", children}};
}

QJsonObject firefoxPlace(const QString &link)
{
    return {{"title", link.left(12)}, {"type", "text/x-moz-place"}, {"typeCode", 1}, {"uri", link}};
}

} // namespace

void writePlacesDatabase(const QString &path, const QStringList &links, bool wal)
{
    SqliteConnection db(path);
    db.exec(wal ? "PRAGMA journal_mode = WAL;" : "PRAGMA journal_mode = DELETE;");
    db.exec("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
            " visit_count INTEGER DEFAULT 0);"
            "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,"
            " parent INTEGER, position INTEGER, title LONGVARCHAR);"
            "INSERT INTO moz_bookmarks (id, type, parent, position, title) VALUES"
            " (1, 2, 0, 0, ''), (2, 2, 1, 0, 'menu'), (3, 2, 1, 1, 'toolbar');"
            "INSERT INTO moz_places (url, title, visit_count) VALUES"
            " ('https://history.example.com/', 'Visited only', 3);");
    for (const QString &link : links)
        db.bookmark(link);
}

SqliteConnection::SqliteConnection(const QString &path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << sqlite3_errmsg(m_db);
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(m_db);
}

void SqliteConnection::exec(const QByteArray &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        ADD_FAILURE() << sql.toStdString() << ": " << (error ? error : "?");
        sqlite3_free(error);
    }
}

void SqliteConnection::bookmark(const QString &link)
{
    // Every second one in the toolbar.
    const char *sql =
        "INSERT INTO moz_places (url, title) VALUES (?1, 'page');"
        "INSERT INTO moz_bookmarks (type, fk, parent, position, title)"
        " VALUES (1, last_insert_rowid(), 2 + (SELECT count(*) FROM moz_bookmarks) % 2, 0, 'page');";
    const QByteArray url = link.toUtf8();
    while (*sql) {
        sqlite3_stmt *statement = nullptr;
        const char *rest = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &statement, &rest), SQLITE_OK) << sqlite3_errmsg(m_db);
        if (sqlite3_bind_parameter_count(statement) > 0)
            sqlite3_bind_text(statement, 1, url.constData(), int(url.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(m_db);
        sqlite3_finalize(statement);
        sql = rest;
    }
}

QByteArray chromiumBookmarksJson(const QStringList &links)
{
    // The first third on the bar, nested; the next in "other", the rest synced.
    const qsizetype third = links.size() / 3;
    QJsonArray deep;
    QJsonArray other;
    QJsonArray synced;
    for (qsizetype i = 0; i < links.size(); ++i)
        (i < third ? deep : i < 2 * third ? other : synced).append(chromiumUrl(links.at(i)));
    QJsonArray bar{chromiumFolder("Work", {chromiumFolder("Projects", deep)}),
                   QJsonObject{{"type", "url"}, {"name", "Broken"}, {"url", 42}}};
    const QJsonObject roots{{"bookmark_bar", chromiumFolder("Bookmarks bar", bar)},
                            {"other", chromiumFolder("Other bookmarks", other)},
                            {"synced", chromiumFolder("Mobile bookmarks", synced)}};
    return QJsonDocument(QJsonObject{{"checksum", "0123456789abcdef"}, {"roots", roots}, {"version", 1}})
        .toJson();
}

QByteArray firefoxBackupJson(const QStringList &links)
{
    const qsizetype half = links.size() / 2;
    QJsonArray menu;
    QJsonArray toolbar;
    for (qsizetype i = 0; i < links.size(); ++i)
        (i < half ? menu : toolbar).append(firefoxPlace(links.at(i)));
    menu.append(QJsonObject{{"type", "text/x-moz-place-separator"}, {"typeCode", 3}});
    const QJsonArray folders{firefoxFolder("menu", {firefoxFolder("Reading", menu)}),
                             firefoxFolder("toolbar", toolbar)};
    QJsonObject root = firefoxFolder("", folders);
    root.insert("root", "placesRoot");
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QByteArray mozLz4(const QByteArray &json)
{
    QByteArray block(LZ4_compressBound(int(json.size())), '\0');
    const int size =
        LZ4_compress_default(json.constData(), block.data(), int(json.size()), int(block.size()));
    EXPECT_GT(size, 0);
    block.resize(size);
    const auto length = quint32(json.size());
    QByteArray header("mozLz40\0", 8);
    for (int shift = 0; shift < 32; shift += 8)
        header.append(char((length >> shift) & 0xff));
    return header + block;
}

} // namespace kestrix::test
