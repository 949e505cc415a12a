#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace kestrix {

// The bookmark stores the bookmark-file box takes, told apart by what they
// hold, never by their names:
//   Html      a bookmark export ("NETSCAPE-Bookmark-file-1"), read by lines;
//             also whatever is none of the others
//   Places    Firefox's places.sqlite: SQLite's header
//   Json      Chromium's "Bookmarks" (an object with "roots"), or a Firefox
//             backup as the browser writes it uncompressed (a tree of
//             "children")
//   MozLz4    Firefox's compressed backup (.jsonlz4): "mozLz40\0", the size
//             of the JSON as 4 bytes little-endian, then one LZ4 block
enum class StoreFormat { Html, Places, Json, MozLz4 };

// The format of a store from its first bytes; Json needs the whole file.
StoreFormat StoreFormatOf(QByteArrayView content);

using LinkFound = std::function<void(const QString &link)>;

// Each reader hands every bookmark's link to `found`, in the store's order,
// and on failure says why in `reason` (its own words, or SQLite's). None of
// them writes to the store.

// The JSON held in a mozLz4 file. Fails on a wrong magic, a size that no LZ4
// block of this length can give, and a block that is damaged, cut short or
// gives another size than the header says.
bool UnpackMozLz4(QByteArrayView content, QByteArray *json, QString *reason);

// The links of a Chromium or Firefox JSON tree: a node's "url" when its
// "type" is "url" (Chromium), its "uri" (Firefox). A node whose link is not
// a string is passed over. Fails when the text is not a JSON object.
bool ForEachJsonLink(QByteArrayView json, const LinkFound &found, QString *reason);

// The links of places.sqlite's bookmarks (moz_bookmarks.fk -> moz_places.url).
// The file is opened read-only and immutable, so a browser's lock or a
// write in progress does not stop it; when the browser's write-ahead log is
// beside it, a private copy of both is read instead, so that the latest
// bookmarks count. Fails on a file SQLite cannot read, or without the tables.
bool ForEachPlacesLink(const QString &path, const LinkFound &found, QString *reason);

// Every server name the store at `path` gives, in the order its links come,
// repeats included: the format is found from the content, each link is cut
// as a bookmark file's is. False, with the reason, when the file or the
// store in it cannot be read.
bool ForEachStoreName(const QString &path, const std::function<void(const QString &name)> &found,
                      QString *reason);

} // namespace kestrix
