#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>

namespace kestrix {

// The server a line of a browser's bookmark store names, cut out the way the
// user's own input is (ServerNameOf): the user part, the port and a final dot
// go, the case stays. Only the line's first "//" counts, and only when the
// link holding it starts with "http:", "https:" or "ftp:" (in any case) or
// with the "//" itself: "chrome://settings/", "place:", "javascript:",
// "data:", "file:" and other links name no server. Empty when the line names
// none.
//
// A favourites shortcut (.url) line: the link is the value after the key's
// "=" (any key counts: URL, BASEURL, IconFile); the address after its "//"
// runs to the next "/" or to the end of the line.
QString FavouriteLineName(const QString &line);
// A bookmark file (HTML) line: the link is the quoted value holding the "//"
// (a bookmark's HREF, or an icon's inline data when that comes first); the
// address after the "//" runs to the closing quote, without which the line
// names nothing.
QString BookmarkLineName(const QString &line);
// A link on its own, as a browser's database or JSON store keeps it: the
// address after the "//" runs to the next "/" or to the end. A link holding
// a control character names nothing.
QString LinkName(const QString &link);

// Every server name the lines of a file give, in line order, repeats
// included. Lines end at LF, CR LF or CR; text is in the locale's code page.
void ForEachFavouriteName(QByteArrayView content, const std::function<void(const QString &name)> &found);
void ForEachBookmarkName(QByteArrayView content, const std::function<void(const QString &name)> &found);

} // namespace kestrix
