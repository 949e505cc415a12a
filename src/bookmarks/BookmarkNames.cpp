#include "bookmarks/BookmarkNames.h"

#include "platform/TextLines.h"
#include "resolve/ServerName.h"

namespace kestrix {

namespace {

// The server in the address that follows the line's first "//" and runs to
// the next `end`; without one, to the end of the line unless `needEnd`.
QString nameAfterSlashes(const QString &line, QChar end, bool needEnd)
{
    const qsizetype slashes = line.indexOf(u"//");
    if (slashes < 0)
        return {};
    const qsizetype from = slashes + 2;
    qsizetype to = line.indexOf(end, from);
    if (to < 0) {
        if (needEnd)
            return {};
        to = line.size();
    }
    return ServerNameOf(line.sliced(from, to - from));
}

void forEachName(QByteArrayView content, QString (*lineName)(const QString &),
                 const std::function<void(const QString &name)> &found)
{
    LineReader reader(content);
    QByteArrayView line;
    while (reader.next(line)) {
        // Most lines of a bookmark file hold no link; skip them before decoding.
        if (!line.contains("//"))
            continue;
        const QString name = lineName(fromFileText(line));
        if (!name.isEmpty())
            found(name);
    }
}

} // namespace

QString FavouriteLineName(const QString &line)
{
    return nameAfterSlashes(line, u'/', false);
}

QString BookmarkLineName(const QString &line)
{
    return nameAfterSlashes(line, u'"', true);
}

void ForEachFavouriteName(QByteArrayView content, const std::function<void(const QString &name)> &found)
{
    forEachName(content, FavouriteLineName, found);
}

void ForEachBookmarkName(QByteArrayView content, const std::function<void(const QString &name)> &found)
{
    forEachName(content, BookmarkLineName, found);
}

} // namespace kestrix
