#include "base/bookmarks/BookmarkNames.h"

#include "base/bookmarks/FindFileZW.h"
#include "support/BookmarkFixtures.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

enum class Store { Favourites, BookmarkFile };

struct LineCase
{
    Store store;
    const char *line;
    const char *name;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << (c.store == Store::Favourites ? "favourites: " : "bookmark file: ") << c.line;
}

class LineName : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(LineName, NamesTheServer)
{
    const QString line = QString::fromUtf8(GetParam().line);
    const QString name =
        GetParam().store == Store::Favourites ? FavouriteLineName(line) : BookmarkLineName(line);
    EXPECT_EQ(name, QString::fromUtf8(GetParam().name));
}

constexpr Store fav = Store::Favourites;
constexpr Store html = Store::BookmarkFile;

INSTANTIATE_TEST_SUITE_P(
    Lines, LineName,
    ::testing::Values(
        // Shortcut lines: any key counts; the address ends at "/" or the line's end.
        LineCase{fav, "URL=ftp://files.example.org/pub/", "files.example.org"},
        LineCase{fav, "URL=ftp://files.example.org", "files.example.org"},
        LineCase{fav, "URL=ftp://files.example.org:2121/pub", "files.example.org"},
        LineCase{fav, "IconFile=http://icons.example.com/favicon.ico", "icons.example.com"},
        LineCase{fav, "BASEURL=https://user@news.example.org/", "news.example.org"},
        LineCase{fav, "URL=HTTP://News.Example.org?q=1", "News.Example.org"},
        LineCase{fav, "URL=http://[2001:db8::1]/", "2001:db8::1"},
        LineCase{fav, "URL=file:///C:/page.htm", ""}, LineCase{fav, "[InternetShortcut]", ""},
        LineCase{fav, "Prop3=19,11", ""}, LineCase{fav, "", ""},
        // Only links a server is reached by count: the value after "=" must
        // start with http:, https: or ftp:, or with the "//" itself.
        LineCase{fav, "URL=//cdn.example.org/lib.js", "cdn.example.org"},
        LineCase{fav, "URL=chrome://settings/", ""}, LineCase{fav, "URL=about://blank", ""},
        LineCase{fav, "URL=file://server.example.org/share/a.htm", ""},
        LineCase{fav, "URL=view-source:http://www.example.org/", ""},
        LineCase{fav, "URL=javascript:location='http://x.example.org/'", ""},
        LineCase{fav, "URL=http://news.example.org/?from=x//y", "news.example.org"},
        // A final dot goes; an address is taken as it is, for the look-up to refuse.
        LineCase{fav, "URL=http://stable.example.org./", "stable.example.org"},
        LineCase{fav, "URL=http://192.0.2.99/", "192.0.2.99"},
        // Bookmark file lines: the address ends at the link's closing quote.
        LineCase{html, "<DT><A HREF=\"ftp://files.example.org/pub/\" ADD_DATE=\"1\">Files</A>",
                 "files.example.org"},
        LineCase{html, "HREF=\"ftp://files.example.org\"", "files.example.org"},
        LineCase{html, "HREF=\"ftp://files.example.org:2121/\"", "files.example.org"},
        LineCase{html, "HREF=\"https://me:pw@Mail.Example.net/box\"", "Mail.Example.net"},
        LineCase{html, "HREF=\"http://[2001:db8::1]:8080/\"", "2001:db8::1"},
        // Brackets round no IPv6 address: the port still goes.
        LineCase{html, "HREF=\"http://[db8:72]/\"", "db8"},
        LineCase{html, "<DD>see http://x.example.org/ for more", ""},
        LineCase{html, "HREF=\"mailto:a@example.org\"", ""},
        LineCase{html, "HREF=\"file:///home/u/page.html\"", ""},
        // Browser pages, queries, scripts and inline data name no server,
        // however many "//" follow.
        LineCase{html, "<DT><A HREF=\"chrome://settings/\" ADD_DATE=\"1\">Settings</A>", ""},
        LineCase{html, "<DT><A HREF=\"chrome://extensions/?id=abc\">Extensions</A>", ""},
        LineCase{html, "<DT><A HREF=\"about://config\">Config</A>", ""},
        LineCase{html, "<DT><A HREF=\"place://sort=8\">Recent</A>", ""},
        LineCase{html, "<DT><A HREF=\"Javascript:void(location='https://x.example.org/')\">Go</A>", ""},
        LineCase{html, "<DT><A HREF=\"data:text/html,<a href='//y.example.org'>\">Y</A>", ""},
        LineCase{html, "HREF=\"FTP://Files.Example.org/\"", "Files.Example.org"},
        LineCase{html, "HREF=\"//cdn.example.org/lib.js\"", "cdn.example.org"},
        // A bookmarklet: its script holds no "//", its icon's data does.
        LineCase{html,
                 "<DT><A HREF=\"javascript:(function(){alert(1)})()\" ADD_DATE=\"1700000000\" "
                 "ICON=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQ//8AAAAA\">Alert</A>",
                 ""},
        // A final dot goes; an address is taken as it is, for the look-up to refuse.
        LineCase{html, "HREF=\"https://stable.example.org./\"", "stable.example.org"},
        LineCase{html, "<DT><A HREF=\"http://192.0.2.99/\">Router</A>", "192.0.2.99"},
        // Only the first "//" counts, not one in the icon's data or a later link.
        LineCase{html,
                 "    <DT><A HREF=\"https://www.example.com/a\" ADD_DATE=\"1700000000\" "
                 "ICON=\"data:image/png;base64,iVBOR//8AAA=\">Ex</A>",
                 "www.example.com"},
        LineCase{html, "<A HREF=\"http://a.example.org/\" ICON_URI=\"http://b.example.org/i.ico\">",
                 "a.example.org"},
        // A favourites rule would take the whole rest of this line.
        LineCase{html, "HREF=\"http://c.example.org\" ADD_DATE=\"1\">C</A>", "c.example.org"}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

QStringList favouriteNamesIn(QByteArrayView content)
{
    QStringList names;
    ForEachFavouriteName(content, [&](const QString &name) { names.append(name); });
    return names;
}

QStringList bookmarkNamesIn(QByteArrayView content)
{
    QStringList names;
    ForEachBookmarkName(content, [&](const QString &name) { names.append(name); });
    return names;
}

struct FileCase
{
    const char *browser;
    const QByteArray *content;
    const QStringList *names;
};

void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.browser;
}

class BookmarkFile : public ::testing::TestWithParam<FileCase>
{
};

// Chromium's file ends lines with CR LF, Firefox's with LF, Netscape's with a
// lone CR: read as one line, any of them would give a single name at most.
TEST_P(BookmarkFile, GivesEveryNamedServerInOrder)
{
    EXPECT_EQ(bookmarkNamesIn(*GetParam().content), *GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, BookmarkFile,
    ::testing::Values(FileCase{"Chromium", &test::chromiumBookmarkFile, &test::chromiumNames},
                      FileCase{"Firefox", &test::firefoxBookmarkFile, &test::firefoxNames},
                      FileCase{"Netscape", &test::netscapeBookmarkFile, &test::netscapeNames}),
    [](const auto &info) { return std::string(info.param.browser); });

TEST(ForEachFavouriteName, SplitsAtEveryLineEndAndGivesNamesInTheirAsciiForm)
{
    const QByteArray content = "[InternetShortcut]\r\n"
                               "URL=http://a.example.org/\r"
                               "IconFile=http://b\xc3\xbc.example.org/x.ico\n"
                               "BASEURL=http://a.example.org\r\n"
                               "URL=file:///C:/page.htm";
    EXPECT_EQ(favouriteNamesIn(content),
              (QStringList{"a.example.org", "xn--b-eha.example.org", "a.example.org"}));
    EXPECT_TRUE(favouriteNamesIn("").isEmpty());
}

// The favourites tree as the bookmark pass reads it: the shortcuts a walk
// finds, each read for its names. Other tests rely on favouriteNames being
// exactly this.
TEST(FavouritesTree, GivesTheListedNamesInWalkOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::writeFavouritesTree(dir.path());
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    QStringList names;
    QStringList broken;
    FindFileZW walk;
    QObject::connect(&walk, &FindFileZW::FastFoundFile, [&](const QString &file, const QString &folder) {
        const QString path = folder + file;
        QStringList &into = path == dir.filePath(test::brokenFavouriteFile) ? broken : names;
        ForEachFavouriteName(test::readFile(path), [&](const QString &name) { into.append(name); });
    });
    walk.setFilePattern("*.url");
    walk.setStartPathSearch(dir.path());
    walk.StartSearch();

    EXPECT_EQ(names, test::favouriteNames);
    EXPECT_EQ(broken, QStringList{test::brokenFavouriteName});
}

} // namespace
} // namespace kestrix
