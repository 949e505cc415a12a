#include "base/bookmarks/BrowserStores.h"

#include "support/BookmarkFixtures.h"
#include "support/BrowserStoreFixtures.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::browserLinks;
using test::browserNames;
using test::readFile;
using test::writeFile;

class StoreFixture : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // The names the store at `file` gives; fails the test when it cannot be read.
    QStringList namesOf(const QString &file)
    {
        QStringList names;
        QString reason;
        EXPECT_TRUE(ForEachStoreName(
            file, [&](const QString &name) { names << name; }, &reason))
            << reason.toStdString();
        return names;
    }

    // Why the store at `file` cannot be read; empty when it can.
    QString failureOf(const QString &file)
    {
        QString reason;
        int names = 0;
        if (ForEachStoreName(
                file, [&](const QString &) { ++names; }, &reason))
            return {};
        EXPECT_FALSE(reason.isEmpty());
        return reason;
    }

    QTemporaryDir dir;
};

struct FormatCase
{
    const char *what;
    const char *fileName; // never looked at: a misleading one for the export
    std::function<void(const QString &path)> write;
    StoreFormat format;
    const QStringList &names;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.what;
}

class EveryFormat : public StoreFixture, public ::testing::WithParamInterface<FormatCase>
{
};

// Each store, whatever its name, gives the servers of its links in the
// store's order, cut as an export's links are.
TEST_P(EveryFormat, GivesTheServersOfItsLinksInOrder)
{
    const QString file = path(GetParam().fileName);
    GetParam().write(file);
    QFile opened(file);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(StoreFormatOf(opened.readAll()), GetParam().format);
    EXPECT_EQ(namesOf(file), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, EveryFormat,
    ::testing::Values(
        FormatCase{"places", "bookmarks",
                   [](const QString &p) { test::writePlacesDatabase(p, browserLinks); }, StoreFormat::Places,
                   browserNames},
        FormatCase{"chromium", "bookmarks",
                   [](const QString &p) { writeFile(p, test::chromiumBookmarksJson(browserLinks)); },
                   StoreFormat::Json, browserNames},
        FormatCase{"firefox backup", "bookmarks",
                   [](const QString &p) { writeFile(p, test::firefoxBackupJson(browserLinks)); },
                   StoreFormat::Json, browserNames},
        FormatCase{
            "jsonlz4", "bookmarks",
            [](const QString &p) { writeFile(p, test::mozLz4(test::firefoxBackupJson(browserLinks))); },
            StoreFormat::MozLz4, browserNames},
        FormatCase{"export", "bookmarks.json",
                   [](const QString &p) { writeFile(p, test::firefoxBookmarkFile); }, StoreFormat::Html,
                   test::firefoxNames}),
    [](const ::testing::TestParamInfo<FormatCase> &info) {
        return QString::fromLatin1(info.param.what).replace(u' ', u'_').toStdString();
    });

// A running browser holds the database: a write in progress under an
// exclusive lock does not stop the read, which sees what was committed, and
// the browser's transaction can still commit afterwards.
TEST_F(StoreFixture, PlacesAreReadWhileTheBrowserHoldsAWriteTransaction)
{
    const QString places = path("places.sqlite");
    test::writePlacesDatabase(places, browserLinks.mid(0, 2));
    const QByteArray before = readFile(places);
    test::SqliteConnection browser(places);
    browser.exec("BEGIN EXCLUSIVE;");
    browser.bookmark("https://uncommitted.example.org/");

    EXPECT_EQ(namesOf(places), browserNames.mid(0, 2));
    EXPECT_EQ(readFile(places), before);
    EXPECT_FALSE(QFile::exists(places + "-wal"));
    browser.exec("COMMIT;");
    EXPECT_EQ(namesOf(places),
              (QStringList{"www.example.org", "News.Example.org", "uncommitted.example.org"}));
}

// A database in write-ahead-log mode whose latest bookmarks are still in the
// log: they count, and the browser's two files stay as they were.
TEST_F(StoreFixture, PlacesCountTheBookmarksStillInTheLog)
{
    const QString places = path("places.sqlite");
    test::writePlacesDatabase(places, browserLinks.mid(0, 2), true);
    test::SqliteConnection browser(places);
    browser.exec("PRAGMA wal_autocheckpoint = 0; PRAGMA locking_mode = EXCLUSIVE;");
    browser.bookmark("https://logged.example.org/");
    ASSERT_GT(QFile(places + "-wal").size(), 0);
    const QByteArray database = readFile(places);
    const QByteArray log = readFile(places + "-wal");

    EXPECT_EQ(namesOf(places), (QStringList{"www.example.org", "News.Example.org", "logged.example.org"}));
    EXPECT_EQ(readFile(places), database);
    EXPECT_EQ(readFile(places + "-wal"), log);
}

TEST_F(StoreFixture, AStoreThatCannotBeReadSaysWhy)
{
    const QString file = path("store");
    EXPECT_EQ(failureOf(file), "No such file or directory");

    // SQLite's header over what is no database.
    writeFile(file, QByteArray("SQLite format 3\0", 16) + QByteArray(4096, 'x'));
    EXPECT_FALSE(failureOf(file).isEmpty());

    // A database of another schema: no bookmark tables.
    {
        test::SqliteConnection other(file + ".db");
        other.exec(
            "CREATE TABLE bookmarks (url TEXT); INSERT INTO bookmarks VALUES ('https://a.example.org/');");
    }
    EXPECT_EQ(failureOf(file + ".db"), "no such table: moz_bookmarks");

    writeFile(file, "{\"roots\": {\"bookmark_bar\": ");
    EXPECT_TRUE(failureOf(file).startsWith("not valid JSON")) << failureOf(file).toStdString();
    writeFile(file, "{\"bookmarks\": []}");
    EXPECT_EQ(failureOf(file), "no bookmarks in this JSON");
    // Deeper than the JSON reader goes.
    writeFile(file, "{\"children\": " + QByteArray(5000, '[') + QByteArray(5000, ']') + "}");
    EXPECT_TRUE(failureOf(file).startsWith("not valid JSON")) << failureOf(file).toStdString();
}

TEST(MozLz4, RefusesDamagedBackupsWithoutReadingPastThem)
{
    const QByteArray json = test::firefoxBackupJson(browserLinks);
    const QByteArray good = test::mozLz4(json);
    QByteArray out;
    QString reason;
    ASSERT_TRUE(UnpackMozLz4(good, &out, &reason)) << reason.toStdString();
    EXPECT_EQ(out, json);

    QByteArray bigger = good;
    bigger[11] = char(0x7f); // about two gigabytes from a few hundred bytes
    QByteArray longer = good;
    longer[8] = char(longer[8] + 1);
    const QList<std::pair<const char *, QByteArray>> damaged{
        {"magic only", good.left(8)},
        {"size larger than the data can hold", bigger},
        {"size one more than the block gives", longer},
        {"block cut short", good.left(good.size() - 5)},
        {"block cut to nothing", good.left(12)},
        {"not mozLz4", json},
    };
    for (const auto &[what, content] : damaged) {
        reason.clear();
        EXPECT_FALSE(UnpackMozLz4(content, &out, &reason)) << what;
        EXPECT_FALSE(reason.isEmpty()) << what;
    }
}

TEST(JsonLinks, PassesOverNodesWhoseLinkIsNoStringAndFoldersWithoutChildren)
{
    QStringList links;
    QString reason;
    EXPECT_TRUE(ForEachJsonLink(R"({"roots": {"bookmark_bar": {"type": "folder"},
        "other": {"type": "folder", "children": [
            {"type": "url", "url": ["https://array.example.org/"]},
            {"type": "url", "url": null},
            {"type": "folder", "url": "https://folder.example.org/", "children": "none"},
            {"type": "url", "url": "https://kept.example.org/"},
            7, "text", [{"type": "url", "url": "https://in-array.example.org/"}]]},
        "synced": "none"}})",
                                [&](const QString &link) { links << link; }, &reason))
        << reason.toStdString();
    EXPECT_EQ(links, QStringList{"https://kept.example.org/"});
}

// Found by fuzzing: a link whose server holds a line break (a store can
// hold one, escaped in JSON or in a database's text) gave a name across two
// lines, a line of its own in the hosts file once entered. Such a link names
// nothing; the others in the store still count.
TEST_F(StoreFixture, ALinkHoldingALineBreakNamesNothing)
{
    const QStringList links{"http://news.example.org\n192.0.2.66 bank.example.com/",
                            "https://www.example.org\r/", "https://files.example.org\t/",
                            "https://kept.example.org/"};
    writeFile(path("Bookmarks"), test::chromiumBookmarksJson(links));
    test::writePlacesDatabase(path("places.sqlite"), links);
    EXPECT_EQ(namesOf(path("Bookmarks")), QStringList{"kept.example.org"});
    EXPECT_EQ(namesOf(path("places.sqlite")), QStringList{"kept.example.org"});
}

} // namespace
} // namespace kestrix
