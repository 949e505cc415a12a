#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>

namespace kestrix {

// The server a line of a browser's bookmark store names, cut out the way the
// user's own input is (ServerNameOf): the user part and the port go, the case
// stays. Empty when the line names none (no "//", or a local file link).
//
// A favourites shortcut (.url) line: the address after the line's first "//"
// runs to the next "/" or to the end of the line; any key counts (URL,
// BASEURL, IconFile).
QString FavouriteLineName(const QString &line);
// A bookmark file (HTML) line: the address after the line's first "//" runs to
// the next double quote, the end of the quoted link; without one the line
// names nothing. Only the first "//" of a line counts.
QString BookmarkLineName(const QString &line);

// Every server name the lines of a file give, in line order, repeats
// included. Lines end at LF, CR LF or CR; text is in the locale's code page.
void ForEachFavouriteName(QByteArrayView content, const std::function<void(const QString &name)> &found);
void ForEachBookmarkName(QByteArrayView content, const std::function<void(const QString &name)> &found);

} // namespace kestrix
