#include "support/BookmarkFixtures.h"

#include "support/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kestrix::test {

namespace {

// A shortcut as Internet Explorer and Explorer write it; `lines` come after
// the [InternetShortcut] section line.
QByteArray shortcut(const QByteArray &lines)
{
    return "[{000214A0-0000-0000-C000-000000000046}]\r\n"
           "Prop3=19,11\r\n"
           "[InternetShortcut]\r\n"
           "IDList=\r\n" +
           lines;
}

} // namespace

void writeFavouritesTree(const QString &root)
{
    QDir dir(root);
    ASSERT_TRUE(dir.mkpath("Links"));
    ASSERT_TRUE(dir.mkpath("News/Daily"));

    writeFile(dir.filePath(brokenFavouriteFile), shortcut("URL=http://broken.example.net/\r\n"));
    writeFile(dir.filePath("readme.txt"), "Shortcuts made on http://readme.example.org/ by hand.\r\n");
    writeFile(dir.filePath("Start page.url"), shortcut("URL=https://www.example.com/\r\n"
                                                       "Modified=60B1B3A0B2C5D60193\r\n"));

    writeFile(dir.filePath("Links/Files.url"), shortcut("URL=ftp://files.example.org:2121/pub\r\n"));
    writeFile(dir.filePath("Links/local page.url"), shortcut("URL=file:///C:/page.htm\r\n"));
    writeFile(dir.filePath("Links/Weather.URL"), shortcut("URL=http://Weather.Example.com/today\r\n"
                                                          "HotKey=0\r\n"));

    writeFile(dir.filePath("News/Archive.url"), shortcut("URL=https://archive.example.org/news/\r\n"));
    // The older form, with the address once more in a [DEFAULT] section.
    writeFile(dir.filePath("News/Daily/Morning.url"), "[DEFAULT]\r\n"
                                                      "BASEURL=http://news.example.org/\r\n"
                                                      "[InternetShortcut]\r\n"
                                                      "URL=http://news.example.org/morning\r\n"
                                                      "Modified=C0E1F2A3B4C5D601D5\r\n"
                                                      "IconFile=http://icons.example.com/news.ico\r\n"
                                                      "IconIndex=1\r\n");
}

} // namespace kestrix::test
