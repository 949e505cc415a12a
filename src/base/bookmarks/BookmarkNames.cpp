#include "base/bookmarks/BookmarkNames.h"

#include "base/platform/TextLines.h"
#include "base/resolve/ServerName.h"

#include <algorithm>

namespace kestrix {

namespace {

// Whether `scheme`, the text of a link before its "//", names a way to reach
// a server: "http:", "https:", "ftp:" in any case, or nothing at all
// ("//host/"). Browser pages ("chrome:", "about:"), queries ("place:"),
// scripts, inline data and local files name none, however many "//" follow.
bool reachesServer(QStringView scheme)
{
    while (!scheme.isEmpty() && (scheme.front() == u' ' || scheme.front() == u'\t'))
        scheme = scheme.sliced(1);
    return scheme.isEmpty() || scheme.compare(u"http:", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"https:", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"ftp:", Qt::CaseInsensitive) == 0;
}

// The server in a link that starts at `link` and holds the line's first "//"
// at `slashes`: the address after the "//" runs to the next `end`; without
// one, to the end of the line unless `needEnd`. Nothing when the link's
// scheme reaches no server.
QString nameInLink(const QString &line, qsizetype link, qsizetype slashes, QChar end, bool needEnd)
{
    if (!reachesServer(QStringView(line).sliced(link, slashes - link)))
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
    const qsizetype slashes = line.indexOf(u"//");
    if (slashes < 0)
        return {};
    // "URL=https://...": the link is the value after the key's "=".
    const qsizetype equals = line.indexOf(u'=');
    const qsizetype link = equals >= 0 && equals < slashes ? equals + 1 : 0;
    return nameInLink(line, link, slashes, u'/', false);
}

QString BookmarkLineName(const QString &line)
{
    const qsizetype slashes = line.indexOf(u"//");
    if (slashes < 0)
        return {};
    // The quoted value that holds the "//": a bookmark's HREF, or whatever
    // attribute comes first with one (an icon's inline data, say).
    const qsizetype link = line.lastIndexOf(u'"', slashes) + 1;
    return nameInLink(line, link, slashes, u'"', true);
}

QString LinkName(const QString &link)
{
    // A store keeps a link encoded: a control character in it (a line
    // break, say) is damage, and the name around it would break the hosts
    // file's line.
    if (std::any_of(link.cbegin(), link.cend(),
                    [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
        return {};
    const qsizetype slashes = link.indexOf(u"//");
    return slashes < 0 ? QString() : nameInLink(link, 0, slashes, u'/', false);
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
