/*
 * Reads bookmark links out of the stores browsers keep, telling each store's format from its
 * bytes. ForEachStoreName is the way in: it peeks at the header for an SQLite database, which
 * ForEachPlacesLink reads through SQLite, and otherwise loads the whole file. A compressed backup
 * goes through UnpackMozLz4 into ForEachJsonLink, plain JSON goes there directly, and anything
 * else is read line by line as an HTML export. Every reader reports failure by returning false
 * through fail, which also fills the optional reason.
 */
#include "base/bookmarks/BrowserStores.h"

#include "base/bookmarks/BookmarkNames.h"
#include "base/platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTemporaryDir>
#include <QUrl>
#include <climits>
#include <lz4.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace kestrix {

namespace {

// The magic includes its trailing NUL, so 16 bytes are compared, and StoreFormatOf needs no more
// than that to spot a database.
constexpr QByteArrayView sqliteMagic("SQLite format 3\0", 16);
constexpr QByteArrayView mozLz4Magic("mozLz40\0", 8);
constexpr qsizetype mozLz4Header = 12; // the magic and the size

// An LZ4 block grows at most about 255 times when unpacked; a size beyond
// that (or beyond what a bookmark store could need) is a damaged header, and
// is not allocated.
constexpr qint64 lz4MaxRatio = 255;
// 1 << 30 bytes caps the allocation whatever the header claims, and keeps the size within the int
// that LZ4 takes.
constexpr qint64 maxUnpacked = qint64(1) << 30;

// Always false, so callers can return fail(...) directly; a null reason is allowed.
bool fail(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return false;
}

// Drops a UTF-8 byte order mark, so the JSON test and the parser see the text itself.
QByteArrayView withoutBom(QByteArrayView content)
{
    return content.startsWith("\xEF\xBB\xBF") ? content.sliced(3) : content;
}

// Walks the tree without recursion: a store nested deeper than the stack
// would go is read like any other. Nodes are taken in the store's order.
void forEachNodeLink(const QJsonArray &top, const LinkFound &found)
{
    std::vector<QJsonValue> pending;
    // Children are pushed in reverse so that popping from the back takes them in order: for [A,
    // B], A comes out first, and A's own children, pushed above B, are all taken before B.
    const auto willTake = [&pending](const QJsonArray &nodes) {
        for (qsizetype i = nodes.size(); i-- > 0;)
            pending.push_back(nodes.at(i));
    };
    willTake(top);
    while (!pending.empty()) {
        // A value that is not an object gives an empty object, which has no link and no children.
        const QJsonObject node = pending.back().toObject();
        pending.pop_back();
        const QJsonValue uri = node.value(QLatin1String("uri"));
        const QJsonValue url = node.value(QLatin1String("url"));
        // A Firefox "uri" wins over a Chromium "url" when a node has both.
        if (uri.isString())
            found(uri.toString());
        else if (url.isString() && node.value(QLatin1String("type")) == QLatin1String("url"))
            found(url.toString());
        willTake(node.value(QLatin1String("children")).toArray());
    }
}

// Deleters that let unique_ptr close the database and finalize the statement on every return path.
struct SqliteCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Opens `uri` (a "file:" URI) with `flags`; on failure, SQLite's reason.
Database openDatabase(const QByteArray &uri, int flags, QString *reason)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &db, flags | SQLITE_OPEN_URI, nullptr);
    // Owned before rc is checked: SQLite may hand back a handle even when opening fails, and that
    // handle must still be closed.
    Database owned(db);
    if (rc != SQLITE_OK) {
        // The handle's message is more specific when there is one; otherwise the error code's
        // generic text is used.
        fail(reason, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
        return {};
    }
    return owned;
}

bool forEachRowLink(sqlite3 *db, const LinkFound &found, QString *reason)
{
    // One row per bookmark that joins to a place, in bookmark id order.
    static const char query[] = "SELECT p.url FROM moz_bookmarks AS b JOIN moz_places AS p ON p.id = b.fk "
                                "ORDER BY b.id";
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &raw, nullptr) != SQLITE_OK)
        return fail(reason, QString::fromUtf8(sqlite3_errmsg(db)));
    const Statement statement(raw);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(raw, 0));
        // A NULL url gives a null pointer and is skipped; the byte count is asked for after the
        // text, the order in which SQLite's count matches that text.
        if (text)
            found(QString::fromUtf8(text, sqlite3_column_bytes(raw, 0)));
    }
    // Any end other than SQLITE_DONE is an error; links already passed to found stay passed.
    if (rc != SQLITE_DONE)
        return fail(reason, QString::fromUtf8(sqlite3_errmsg(db)));
    return true;
}

} // namespace

StoreFormat StoreFormatOf(QByteArrayView content)
{
    // The binary magics are tested first; only then is the text, past any BOM and whitespace,
    // checked for a JSON object, and anything else falls to Html.
    if (content.startsWith(sqliteMagic))
        return StoreFormat::Places;
    if (content.startsWith(mozLz4Magic))
        return StoreFormat::MozLz4;
    const QByteArrayView text = withoutBom(content).trimmed();
    if (text.startsWith('{'))
        return StoreFormat::Json;
    return StoreFormat::Html;
}

bool UnpackMozLz4(QByteArrayView content, QByteArray *json, QString *reason)
{
    if (!content.startsWith(mozLz4Magic) || content.size() < mozLz4Header)
        return fail(reason, QStringLiteral("not a compressed Firefox backup"));
    // The 4 size bytes after the magic are read little-endian: bytes 10 27 00 00 give 10000.
    const auto *size = reinterpret_cast<const uchar *>(content.data() + mozLz4Magic.size());
    const qint64 expected =
        qint64(size[0]) | qint64(size[1]) << 8 | qint64(size[2]) << 16 | qint64(size[3]) << 24;
    const QByteArrayView block = content.sliced(mozLz4Header);
    // LZ4 takes int sizes, hence INT_MAX. A 100-byte block can unpack to at most 25500 bytes, so a
    // header claiming 30000 fails before anything is allocated.
    if (block.size() > INT_MAX || expected > block.size() * lz4MaxRatio || expected > maxUnpacked)
        return fail(reason,
                    QStringLiteral("the backup's size field (%1 bytes) does not fit its data").arg(expected));
    json->resize(qsizetype(expected));
    const int got = LZ4_decompress_safe(block.data(), json->data(), int(block.size()), int(expected));
    // LZ4 returns a negative count on damaged input, so any result other than the exact size
    // fails, and the half-filled buffer is emptied.
    if (got != expected) {
        json->clear();
        return fail(reason, QStringLiteral("the backup is damaged or cut short"));
    }
    return true;
}

bool ForEachJsonLink(QByteArrayView json, const LinkFound &found, QString *reason)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(withoutBom(json).toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return fail(reason, QStringLiteral("not valid JSON (%1)").arg(error.errorString()));
    // Text that parses but is not an object, such as an array, gives an empty root and ends in the
    // no-bookmarks failure.
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("roots")).isObject()) {
        // Chromium: the bookmark bar, the other bookmarks, the synced ones.
        QJsonArray tops;
        // Each value under roots is treated as a node, so its children are walked like any
        // folder's.
        for (const QJsonValue &top : root.value(QLatin1String("roots")).toObject())
            tops.append(top);
        forEachNodeLink(tops, found);
        return true;
    }
    if (root.value(QLatin1String("children")).isArray()) {
        // A Firefox backup's root is itself a node; it is wrapped so that its own link and
        // children are taken.
        forEachNodeLink(QJsonArray{root}, found);
        return true;
    }
    return fail(reason, QStringLiteral("no bookmarks in this JSON"));
}

bool ForEachPlacesLink(const QString &path, const LinkFound &found, QString *reason)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A log that is missing or empty means the main file holds every committed bookmark.
    if (QFileInfo(absolute + QStringLiteral("-wal")).size() > 0) {
        // Committed bookmarks may still sit in the log: read a copy of both,
        // which SQLite may bring up to date without touching the browser's.
        QTemporaryDir copy;
        // The copy keeps the name places.sqlite because SQLite finds a log by the database's name
        // plus "-wal"; the folder and both copies go when copy leaves scope.
        const QString db = copy.filePath(QStringLiteral("places.sqlite"));
        if (!copy.isValid())
            return fail(reason, copy.errorString());
        // The database is copied before its log, and a failed copy ends the read with its reason.
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            const FileResult copied = copyFileSafely(absolute + suffix, db + suffix);
            if (!copied)
                return fail(reason, copied.reason);
        }
        const Database opened =
            openDatabase(QUrl::fromLocalFile(db).toEncoded(), SQLITE_OPEN_READWRITE, reason);
        return opened && forEachRowLink(opened.get(), found, reason);
    }
    // immutable=1 takes effect because openDatabase adds SQLITE_OPEN_URI; it makes SQLite skip
    // locking and change checks on the browser's file.
    const Database opened = openDatabase(QUrl::fromLocalFile(absolute).toEncoded() + "?immutable=1",
                                         SQLITE_OPEN_READONLY, reason);
    return opened && forEachRowLink(opened.get(), found, reason);
}

bool ForEachStoreName(const QString &path, const std::function<void(const QString &name)> &found,
                      QString *reason)
{
    // Turns each link into its server name and drops links that name none.
    const LinkFound named = [&](const QString &link) {
        const QString name = LinkName(link);
        if (!name.isEmpty())
            found(name);
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(reason, file.errorString());
    // A database is read by SQLite, not into memory.
    if (StoreFormatOf(file.read(sqliteMagic.size())) == StoreFormat::Places)
        return ForEachPlacesLink(path, named, reason);
    // Only the database test is made on the first bytes; the other formats need the whole file,
    // which is read afresh below.
    file.close();

    QByteArray content;
    const FileResult read = readWholeFile(path, &content);
    if (!read)
        return fail(reason, read.reason);
    switch (StoreFormatOf(content)) {
    case StoreFormat::MozLz4: {
        QByteArray json;
        return UnpackMozLz4(content, &json, reason) && ForEachJsonLink(json, named, reason);
    }
    case StoreFormat::Json:
        return ForEachJsonLink(content, named, reason);
    case StoreFormat::Places: // grown into one since it was first looked at
        return ForEachPlacesLink(path, named, reason);
    case StoreFormat::Html:
        break;
    }
    // Html is read by lines and passes names straight to found, because BookmarkLineName already
    // cuts them out of each line.
    ForEachBookmarkName(content, found);
    return true;
}

} // namespace kestrix
