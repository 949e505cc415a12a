#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Bookmark stores as browsers write them, for the bookmark scans. Every server
// they name lies under example.org, example.com or example.net, so a test DNS
// server can answer for all of them.
namespace kestrix::test {

// A bookmark export from Chromium on Windows: CR LF line ends, 4-space
// indents, nested <H3> folders, and favicons inline as base64 that holds a
// "//" of its own after the link (only a line's first "//" counts). One link
// is a local file, one a browser page, one a bookmarklet whose icon data
// holds the line's first "//"; these name no server. One server comes twice
// in different case.
inline const QByteArray chromiumBookmarkFile =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
    "<!-- This is an automatically generated file.\r\n"
    "     It will be read and overwritten.\r\n"
    "     DO NOT EDIT! -->\r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
    "<TITLE>Bookmarks</TITLE>\r\n"
    "<H1>Bookmarks</H1>\r\n"
    "<DL><p>\r\n"
    "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000500\" "
    "PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>\r\n"
    "    <DL><p>\r\n"
    "        <DT><A HREF=\"https://www.example.com/a\" ADD_DATE=\"1700000000\" "
    "ICON=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAA//8AAA=\">Example</A>\r\n"
    "        <DT><A HREF=\"https://News.Example.org/today\" ADD_DATE=\"1700000100\">News</A>\r\n"
    "        <DT><A HREF=\"chrome://settings/\" ADD_DATE=\"1700000110\">Settings</A>\r\n"
    "        <DT><A HREF=\"javascript:(function(){document.title='x'})()\" ADD_DATE=\"1700000120\" "
    "ICON=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf//8AAAAA\">Retitle</A>\r\n"
    "        <DT><H3 ADD_DATE=\"1700000200\" LAST_MODIFIED=\"1700000300\">Work</H3>\r\n"
    "        <DL><p>\r\n"
    "            <DT><A HREF=\"http://news.example.org/archive/\" ADD_DATE=\"1700000200\">Archive</A>\r\n"
    "            <DT><A HREF=\"file:///home/someone/notes.html\" ADD_DATE=\"1700000250\">Notes</A>\r\n"
    "            <DT><A HREF=\"https://wiki.example.net:8443/start?lang=en\" ADD_DATE=\"1700000260\" "
    "ICON=\"data:image/png;base64,AAABAAEAEBAAAAEAIABoBAAAFgAAACgAAAAQ\">Wiki</A>\r\n"
    "        </DL><p>\r\n"
    "    </DL><p>\r\n"
    "    <DT><H3 ADD_DATE=\"1700000400\" LAST_MODIFIED=\"1700000400\">Other bookmarks</H3>\r\n"
    "    <DL><p>\r\n"
    "    </DL><p>\r\n"
    "</DL><p>\r\n";
inline const QStringList chromiumNames{"www.example.com", "News.Example.org", "news.example.org",
                                       "wiki.example.net"};

// A bookmark export from Firefox: LF line ends, a toolbar folder, links with
// ICON_URI after the link, a keyword (SHORTCUTURL) and TAGS, a rule (<HR>)
// with a link on its own line, a "place:" query that names no server, a
// description (<DD>) naming a server with no closing quote after it, and a
// link with a port.
inline const QByteArray firefoxBookmarkFile =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<!-- This is an automatically generated file.\n"
    "     It will be read and overwritten.\n"
    "     DO NOT EDIT! -->\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\"\n"
    "      content=\"default-src 'self'; script-src 'none'; img-src data: *; object-src 'none'\"></meta>\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks Menu</H1>\n"
    "\n"
    "<DL><p>\n"
    "    <DT><A HREF=\"https://www.example.org/\" ADD_DATE=\"1690000000\" LAST_MODIFIED=\"1690000100\" "
    "ICON_URI=\"https://icons.example.org/favicon.ico\" ICON=\"data:image/png;base64,AAAB\">Example</A>\n"
    "    <DT><A HREF=\"https://files.example.org:2121/pub\" ADD_DATE=\"1690000200\" "
    "LAST_MODIFIED=\"1690000200\">Files</A>\n"
    "    <DD>The mirror; see also http://mirror.example.org/pub for the old one\n"
    "    <DT><A HREF=\"https://search.example.com/?q=%s\" ADD_DATE=\"1690000300\" "
    "LAST_MODIFIED=\"1690000300\" "
    "SHORTCUTURL=\"s\">Search</A>\n"
    "    <DT><A HREF=\"place:sort=8&maxResults=10\" ADD_DATE=\"1690000400\" "
    "LAST_MODIFIED=\"1690000400\">Recent Tags</A>\n"
    "    <HR>    <DT><A HREF=\"https://after-rule.example.net/\" ADD_DATE=\"1690000500\" "
    "LAST_MODIFIED=\"1690000500\">After the rule</A>\n"
    "    <DT><H3 ADD_DATE=\"1690000000\" LAST_MODIFIED=\"1690000600\" "
    "PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks Toolbar</H3>\n"
    "    <DL><p>\n"
    "        <DT><A HREF=\"http://Docs.Example.com/manual/\" ADD_DATE=\"1690000700\" "
    "LAST_MODIFIED=\"1690000700\" TAGS=\"docs,work\">Manual</A>\n"
    "    </DL><p>\n"
    "</DL>\n";
inline const QStringList firefoxNames{"www.example.org", "files.example.org", "search.example.com",
                                      "after-rule.example.net", "Docs.Example.com"};

// Netscape Navigator 4's own file, saved on a classic Mac: lone CR line
// ends. Links carry LAST_VISIT; one is a mail address, one an FTP link with a
// user name.
inline const QByteArray netscapeBookmarkFile =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r"
    "<!-- This is an automatically generated file.\r"
    "It will be read and overwritten.\r"
    "Do Not Edit! -->\r"
    "<TITLE>Bookmarks for Someone</TITLE>\r"
    "<H1>Bookmarks for Someone</H1>\r"
    "\r"
    "<DL><p>\r"
    "    <DT><H3 ADD_DATE=\"880000000\">Personal Toolbar Folder</H3>\r"
    "    <DL><p>\r"
    "        <DT><A HREF=\"http://home.example.com/\" ADD_DATE=\"880000100\" LAST_VISIT=\"880000500\" "
    "LAST_MODIFIED=\"880000100\">Home</A>\r"
    "        <DT><A HREF=\"mailto:someone@example.org\" ADD_DATE=\"880000200\" LAST_VISIT=\"0\" "
    "LAST_MODIFIED=\"880000200\">Write to me</A>\r"
    "    </DL><p>\r"
    "    <DT><A HREF=\"ftp://user@files.example.org/pub/\" ADD_DATE=\"880000300\" LAST_VISIT=\"880000600\" "
    "LAST_MODIFIED=\"880000300\">Files</A>\r"
    "    <DT><A HREF=\"http://www.example.net:8080/index.html\" ADD_DATE=\"880000400\" "
    "LAST_VISIT=\"880000700\" "
    "LAST_MODIFIED=\"880000400\">Intranet</A>\r"
    "</DL><p>\r";
inline const QStringList netscapeNames{"home.example.com", "files.example.org", "www.example.net"};

// Writes a favourites folder as Windows keeps it, shortcuts in CR LF:
//
//   Broken.url           broken.example.net (see below)
//   readme.txt           names readme.example.org, but is no shortcut
//   Start page.url       www.example.com
//   Links/Files.url      ftp://files.example.org:2121/pub
//   Links/local page.url a local file: names nothing
//   Links/Weather.URL    upper-case ending; Weather.Example.com
//   News/Archive.url     archive.example.org
//   News/Daily/Morning.url  [DEFAULT] BASEURL and URL both news.example.org,
//                        IconFile icons.example.com
//
// Name order differs with case ("local page.url" before "Weather.URL"), and
// "Start page.url" shows a folder's files come before its subfolders.
// Broken.url is left readable; a test that wants a shortcut it cannot read
// takes its permissions away itself.
void writeFavouritesTree(const QString &root);

// Where the unreadable-to-be shortcut lies under the root, and what it names.
inline const QString brokenFavouriteFile = QStringLiteral("Broken.url");
inline const QString brokenFavouriteName = QStringLiteral("broken.example.net");

// The names ForEachFavouriteName gives for the shortcuts in the order a walk
// for "*.url" finds them, repeats included, leaving out Broken.url's.
inline const QStringList favouriteNames{"www.example.com",     "files.example.org", "Weather.Example.com",
                                        "archive.example.org", "news.example.org",  "news.example.org",
                                        "icons.example.com"};

} // namespace kestrix::test
