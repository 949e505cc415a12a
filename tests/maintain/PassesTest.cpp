// The add, verify and bookmark passes run here with no window and no
// widgets: only the host table, a resolver and the report.

#include "base/bookmarks/BookmarkPass.h"
#include "base/hostsdb/HostTable.h"
#include "base/hostsdb/HostsFile.h"
#include "base/maintain/AddPass.h"
#include "base/maintain/ReportData.h"
#include "base/maintain/VerifyPass.h"
#include "support/FakeResolver.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using List = ReportData::List;

class PassesTest : public ::testing::Test
{
protected:
    void load(const QByteArray &hosts) { table.reset(HostsFile::parse(hosts)); }

    QStringList entries() const
    {
        QStringList all;
        for (qsizetype i = 0; i < table.count(); ++i)
            all.append(table.entryText(i));
        return all;
    }

    // Lets the resolver's answers come until the pass has sent `finished`.
    static bool runToEnd(const QSignalSpy &finished)
    {
        return QTest::qWaitFor([&] { return finished.count() > 0; }, 2000);
    }

    HostTable table;
    ReportData report;
    test::FakeResolver resolver;
    QStringList told; // what a pass said, in order
};

TEST_F(PassesTest, AddEntersWhatIsFoundAndTellsEachLine)
{
    load("192.0.2.9 known.example.org\n");
    resolver.addressesOf.insert("new.example.org", {"192.0.2.1"});
    AddPass pass(table, report, resolver);
    QObject::connect(&pass, &AddPass::lineStarted, [&](int line, int count, const QString &name) {
        told << QStringLiteral("%1/%2 %3").arg(line).arg(count).arg(name);
    });
    QObject::connect(&pass, &AddPass::alreadyKnown, [&](const QString &name) { told << "known " + name; });
    QObject::connect(&pass, &AddPass::found, [&](const QString &name, const QString &answer) {
        told << "found " + name + " " + answer + " " + QString::number(table.count());
    });
    QObject::connect(&pass, &AddPass::notFound, [&](const QString &name) { told << "not found " + name; });
    QSignalSpy finished(&pass, &AddPass::finished);

    pass.start({"http://new.example.org/a", "", "known.example.org", "typo.example.org", "not a name"},
               AddPass::Mode::FindIp);
    EXPECT_TRUE(pass.isRunning());
    ASSERT_TRUE(runToEnd(finished));
    EXPECT_FALSE(pass.isRunning());
    EXPECT_EQ(told, (QStringList{"1/5 new.example.org", "found new.example.org 192.0.2.1 1",
                                 "3/5 known.example.org", "known known.example.org", "4/5 typo.example.org",
                                 "not found typo.example.org", "5/5 not a name", "not found not a name"}));
    EXPECT_EQ(entries(), (QStringList{"known.example.org/192.0.2.9", "new.example.org/192.0.2.1"}));
    EXPECT_TRUE(table.isModified());
    EXPECT_EQ(report.names(List::Add), QStringList{"new.example.org"});
    EXPECT_EQ(report.names(List::NotFound), (QStringList{"not a name", "typo.example.org"}));
    EXPECT_EQ(resolver.asked, (QStringList{"new.example.org", "typo.example.org"}))
        << "text that is no name is never asked";
}

TEST_F(PassesTest, FindDnsEntersTheNameFoundForAnAddress)
{
    resolver.nameOf.insert("192.0.2.7", "seven.example.org");
    AddPass pass(table, report, resolver);
    QSignalSpy finished(&pass, &AddPass::finished);
    pass.start({"192.0.2.7"}, AddPass::Mode::FindDns);
    ASSERT_TRUE(runToEnd(finished));
    EXPECT_EQ(entries(), QStringList{"seven.example.org/192.0.2.7"});
}

TEST_F(PassesTest, VerifyRewritesWhatChangedAndLeavesOverridesAlone)
{
    load("192.0.2.1 moved.example.org\n192.0.2.2 same.example.org\n0.0.0.0 blocked.example.org\n"
         "192.0.2.4 gone.example.org\n");
    resolver.addressesOf.insert("moved.example.org", {"198.51.100.1"});
    resolver.addressesOf.insert("same.example.org", {"198.51.100.2", "192.0.2.2"});
    resolver.addressesOf.insert("blocked.example.org", {"198.51.100.3"});
    VerifyPass pass(table, report, resolver);
    QObject::connect(&pass, &VerifyPass::rewritten,
                     [&](qsizetype row, const QString &before, const QString &after) {
                         told << table.name(row) + " " + before + " -> " + after;
                     });
    QSignalSpy finished(&pass, &LookupPass::finished);
    QSignalSpy done(&pass, &LookupPass::itemDone);

    const std::vector<qsizetype> rows = pass.selectAll().asked;
    EXPECT_EQ(rows.size(), 3u);
    pass.start(rows, 32);
    ASSERT_TRUE(runToEnd(finished));
    EXPECT_EQ(finished.at(0).at(0).toBool(), false);
    EXPECT_EQ(done.count(), 3);
    EXPECT_EQ(told, QStringList{"moved.example.org 192.0.2.1 -> 198.51.100.1"});
    EXPECT_EQ(entries(), (QStringList{"blocked.example.org/0.0.0.0", "gone.example.org/192.0.2.4",
                                      "moved.example.org/198.51.100.1", "same.example.org/192.0.2.2"}));
    EXPECT_EQ(report.names(List::Verify), (QStringList{"moved.example.org", "same.example.org"}));
    EXPECT_EQ(report.names(List::NotFound), QStringList{"gone.example.org"});
    EXPECT_FALSE(resolver.asked.contains("blocked.example.org"));
}

TEST_F(PassesTest, AStopRequestEndsThePassBeforeItsNextAnswer)
{
    load("192.0.2.1 a.example.org\n192.0.2.2 b.example.org\n192.0.2.3 c.example.org\n");
    for (const char *name : {"a.example.org", "b.example.org", "c.example.org"})
        resolver.addressesOf.insert(name, {"192.0.2.9"});
    resolver.hold = true;
    VerifyPass pass(table, report, resolver);
    QSignalSpy finished(&pass, &LookupPass::finished);
    const QMetaObject::Connection stopAfterFirst =
        QObject::connect(&pass, &LookupPass::itemDone, [&](qsizetype item) {
            if (item == 0)
                pass.requestStop();
        });
    pass.start(pass.selectAll().asked, 1);
    resolver.releaseOne();
    ASSERT_TRUE(runToEnd(finished));
    EXPECT_EQ(finished.at(0).at(0).toBool(), true);
    EXPECT_EQ(report.names(List::Verify), QStringList{"a.example.org"});

    // The next run starts without the old request.
    QObject::disconnect(stopAfterFirst);
    finished.clear();
    resolver.hold = false;
    pass.start(pass.selectAll().asked, 32);
    ASSERT_TRUE(runToEnd(finished));
    EXPECT_EQ(finished.at(0).at(0).toBool(), false);
}

TEST_F(PassesTest, BookmarksCollectNewNamesInOrderAndEnterThoseFound)
{
    QTemporaryDir dir;
    load("192.0.2.9 known.example.org\n");
    const QString file = dir.filePath("bookmarks.html");
    test::writeFile(file, "<DT><A HREF=\"http://Zeta.example.org/\">z</A>\n"
                          "<DT><A HREF=\"http://known.example.org/\">k</A>\n"
                          "<DT><A HREF=\"http://alpha.example.org/\">a</A>\n"
                          "<DT><A HREF=\"http://ZETA.example.org/x\">z again</A>\n");
    resolver.addressesOf.insert("alpha.example.org", {"192.0.2.1"});
    BookmarkPass pass(table, report, resolver);
    QObject::connect(&pass, &BookmarkPass::collected,
                     [&](qsizetype row, const QString &name) { told << QString::number(row) + " " + name; });
    QSignalSpy finished(&pass, &LookupPass::finished);

    ASSERT_TRUE(pass.scanBookmarkFile(file));
    EXPECT_FALSE(pass.scanBookmarkFile(dir.filePath("missing.html")));
    EXPECT_EQ(told, (QStringList{"0 Zeta.example.org", "0 alpha.example.org"}));
    EXPECT_EQ(pass.names(), (QStringList{"alpha.example.org", "Zeta.example.org"}));

    pass.start(32);
    ASSERT_TRUE(runToEnd(finished));
    EXPECT_EQ(pass.addedCount(), 1);
    EXPECT_EQ(entries(), (QStringList{"alpha.example.org/192.0.2.1", "known.example.org/192.0.2.9"}));
    EXPECT_EQ(report.names(List::Add), QStringList{"alpha.example.org"});
    EXPECT_EQ(report.names(List::NotFound), QStringList{"Zeta.example.org"});
}

} // namespace
} // namespace kestrix
