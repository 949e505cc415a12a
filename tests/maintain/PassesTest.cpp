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

// Each test starts from an empty table, report and fake resolver; the passes are built over these
// three, and what a pass does shows up in the table, in the report and in the names the resolver
// was asked.
class PassesTest : public ::testing::Test
{
protected:
    // Replaces the whole table with the parsed text, so a second load in one test starts over
    // rather than adding to the first.
    void load(const QByteArray &hosts) { table.reset(HostsFile::parse(hosts)); }

    // Rows come out in name order, not in load order: "moved, same, blocked, gone" loaded reads
    // back as "blocked, gone, moved, same".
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
        // The wait spins the event loop, which is what lets queued answers arrive; it gives up
        // after two seconds and returns false, which the callers turn into a failed assertion.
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
    // Lines are counted from 1 over every item given, so the count is 5 with the empty item in it,
    // yet the empty item gets no line of its own and "2/5" is never told.
    QObject::connect(&pass, &AddPass::lineStarted, [&](int line, int count, const QString &name) {
        told << QStringLiteral("%1/%2 %3").arg(line).arg(count).arg(name);
    });
    QObject::connect(&pass, &AddPass::alreadyKnown, [&](const QString &name) { told << "known " + name; });
    QObject::connect(&pass, &AddPass::found, [&](const QString &name, const QString &answer) {
        // The table's size is taken at the moment the signal comes; the expected "1" is the loaded
        // entry alone, one less than the two entries at the end.
        told << "found " + name + " " + answer + " " + QString::number(table.count());
    });
    QObject::connect(&pass, &AddPass::notFound, [&](const QString &name) { told << "not found " + name; });
    QSignalSpy finished(&pass, &AddPass::finished);

    // A URL is cut down to its host, a name already in the table is reported without a look-up,
    // and "not a name" is not found without asking the resolver.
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
    // The report lists names sorted, so "not a name" comes before "typo.example.org" whatever
    // order they were met in.
    EXPECT_EQ(report.names(List::NotFound), (QStringList{"not a name", "typo.example.org"}));
    EXPECT_EQ(resolver.asked, (QStringList{"new.example.org", "typo.example.org"}))
        << "text that is no name is never asked";
}

// In this mode each item is an address; the resolver's reverse answer becomes the entry's name.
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
    // The argument is false because the pass ran to its end without being stopped.
    EXPECT_EQ(finished.at(0).at(0).toBool(), false);
    EXPECT_EQ(done.count(), 3);
    // Only the moved entry is rewritten: same.example.org's current address is among its answers,
    // even though not the first, so it stays as it is but still counts as verified.
    EXPECT_EQ(told, QStringList{"moved.example.org 192.0.2.1 -> 198.51.100.1"});
    EXPECT_EQ(entries(), (QStringList{"blocked.example.org/0.0.0.0", "gone.example.org/192.0.2.4",
                                      "moved.example.org/198.51.100.1", "same.example.org/192.0.2.2"}));
    EXPECT_EQ(report.names(List::Verify), (QStringList{"moved.example.org", "same.example.org"}));
    // A name the resolver does not know is reported as not found, and its entry stays in the table
    // unchanged.
    EXPECT_EQ(report.names(List::NotFound), QStringList{"gone.example.org"});
    EXPECT_FALSE(resolver.asked.contains("blocked.example.org"));
}

// Each address is checked against its own family and rewritten only with
// one of it; only the entry's own name is asked, and a rewrite keeps its
// aliases and comment.
TEST_F(PassesTest, VerifyKeepsEachFamilyAndAliases)
{
    load("192.0.2.1 dual.example.org\n"
         "2001:db8::1 dual.example.org\n"
         "192.0.2.12\tdb.example.org\tdb # database\n"
         "2001:db8::5 v6only.example.org\n");
    resolver.addressesOf.insert("dual.example.org", {"198.51.100.9", "2001:db8::9"});
    resolver.addressesOf.insert("db.example.org", {"2001:db8::12", "192.0.2.12"});
    resolver.addressesOf.insert("v6only.example.org", {"192.0.2.5"});
    VerifyPass pass(table, report, resolver);
    QSignalSpy finished(&pass, &LookupPass::finished);
    pass.start(pass.selectAll().asked, 8);
    ASSERT_TRUE(runToEnd(finished));
    EXPECT_EQ(entries(),
              (QStringList{"db.example.org\tdb # database/192.0.2.12", "dual.example.org/198.51.100.9",
                           "dual.example.org/2001:db8::9", "v6only.example.org/2001:db8::5"}));
    EXPECT_EQ(report.names(List::NotFound), QStringList{"v6only.example.org"});
    QStringList asked = resolver.asked;
    asked.sort();
    // dual.example.org is asked once for each of its two entries, and the alias "db" is never
    // asked.
    EXPECT_EQ(asked,
              (QStringList{"db.example.org", "dual.example.org", "dual.example.org", "v6only.example.org"}));
}

// Verify leaves alone what DNS does not own, and says how much for each reason.
TEST_F(PassesTest, VerifyLeavesAloneWhatDnsDoesNotOwn)
{
    load("127.0.0.1 localhost\n"
         "0.0.0.0 ads.example.com\n"
         "ff02::1 ip6-allnodes\n"
         "255.255.255.255 broadcasthost.example.com\n"
         "169.254.1.1 router.example.com\n"
         "192.0.2.3 nas\n"
         "192.0.2.4 printer.local\n"
         "192.0.2.5 box.home.arpa\n"
         "# Added by Docker Desktop\n"
         "192.0.2.6 host.docker.internal\n"
         "# End of section\n"
         "192.0.2.7 www.example.org\n");
    VerifyPass pass(table, report, resolver);
    const VerifyScope::Selection selection = pass.selectAll();
    ASSERT_EQ(selection.asked.size(), 1u);
    EXPECT_EQ(table.host(selection.asked.front()), "www.example.org");
    // localhost counts as a loopback entry, not as a name without a dot, and ip6-allnodes counts
    // as a multicast address; otherwise the second count would be higher than 3.
    EXPECT_EQ(
        VerifyScope::reasonLines(selection.kept),
        (QStringList{"Left alone: 2 entries kept on purpose at 0.0.0.0, :: or a loopback address",
                     "Left alone: 3 entries whose name is not DNS's (no dot, or under localhost, local, "
                     "home.arpa, invalid or onion)",
                     "Left alone: 3 entries at an address no server has (multicast, broadcast, link-local "
                     "or reserved)",
                     "Left alone: 1 entry in a block another program keeps"}));

    // A file that another program writes anew is left alone as a whole.
    load("# This file was automatically generated by WSL. To stop automatic generation of this file, add "
         "the following entry to /etc/wsl.conf:\n"
         "# [network]\n# generateHosts = false\n127.0.0.1 localhost\n192.0.2.7 www.example.org\n");
    EXPECT_TRUE(pass.selectAll().asked.empty());
    table.add("new.example.org", "192.0.2.8");
    // An entry added since loading is selected even in such a file.
    EXPECT_EQ(pass.selectAll().asked.size(), 1u) << "what this run added is its own";
}

// A look-up the name servers did not answer is neither verified nor missing;
// a few in a row stop the pass, and one answered between them starts the
// count again.
TEST_F(PassesTest, UnansweredLookUpsStopThePassAfterTheLimit)
{
    // With the limit at 3 and answers one at a time, a is unanswered (1), b's answer sets the
    // count back to 0, and c, d and e make 3 in a row, so the pass stops before f.
    load("192.0.2.1 a.example.org\n192.0.2.2 b.example.org\n192.0.2.3 c.example.org\n"
         "192.0.2.4 d.example.org\n192.0.2.5 e.example.org\n192.0.2.6 f.example.org\n");
    for (const char *name : {"a.example.org", "c.example.org", "d.example.org", "e.example.org"})
        resolver.unanswered.insert(name);
    resolver.addressesOf.insert("b.example.org", {"192.0.2.2"});
    VerifyPass pass(table, report, resolver);
    QStringList unanswered;
    QObject::connect(&pass, &LookupPass::noAnswer, [&](const QString &name) { unanswered << name; });
    QSignalSpy finished(&pass, &LookupPass::finished);
    pass.setNoAnswerLimit(3);
    pass.start(pass.selectAll().asked, 1);
    ASSERT_TRUE(runToEnd(finished));
    // True here because the pass was stopped for lack of answers.
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(pass.stoppedForNoAnswer());
    EXPECT_FALSE(pass.trouble().isEmpty());
    EXPECT_EQ(unanswered, (QStringList{"a.example.org", "c.example.org", "d.example.org", "e.example.org"}));
    EXPECT_EQ(report.names(List::Verify), QStringList{"b.example.org"});
    // Unanswered names are not counted as not found, and none of them is counted as verified.
    EXPECT_TRUE(report.names(List::NotFound).isEmpty());
    EXPECT_FALSE(resolver.asked.contains("f.example.org"));

    // The next run starts with a clean slate.
    resolver.unanswered.clear();
    finished.clear();
    pass.start(pass.selectAll().asked, 1);
    ASSERT_TRUE(runToEnd(finished));
    // The count of unanswered look-ups and the stopped state from the first run do not carry into
    // this one.
    EXPECT_FALSE(pass.stoppedForNoAnswer());
}

TEST_F(PassesTest, AStopRequestEndsThePassBeforeItsNextAnswer)
{
    load("192.0.2.1 a.example.org\n192.0.2.2 b.example.org\n192.0.2.3 c.example.org\n");
    for (const char *name : {"a.example.org", "b.example.org", "c.example.org"})
        resolver.addressesOf.insert(name, {"192.0.2.9"});
    resolver.hold = true;
    VerifyPass pass(table, report, resolver);
    QSignalSpy finished(&pass, &LookupPass::finished);
    // The request is made from inside the signal for the first item, while the answers for b and c
    // are still held back.
    const QMetaObject::Connection stopAfterFirst =
        QObject::connect(&pass, &LookupPass::itemDone, [&](qsizetype item) {
            if (item == 0)
                pass.requestStop();
        });
    pass.start(pass.selectAll().asked, 1);
    // Only a's answer is let through; the stop must take effect before b is asked or applied.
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
    // The earlier stop request is gone, so this run reaches its end and reports false.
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

    // The two spellings of Zeta are one name, and the first spelling is kept; known.example.org is
    // skipped because the table already holds it.
    ASSERT_TRUE(pass.scanBookmarkFile(file));
    // A missing file gives false and collects nothing, so "told" still holds only the two lines
    // from the first scan.
    EXPECT_FALSE(pass.scanBookmarkFile(dir.filePath("missing.html")));
    // The row is where the name goes among those collected: alpha also gets row 0 because it sorts
    // ahead of Zeta.
    EXPECT_EQ(told, (QStringList{"0 Zeta.example.org", "0 alpha.example.org"}));
    // The names are ordered without regard to case, so alpha comes before Zeta, although "Z" comes
    // before "a" in plain character order.
    EXPECT_EQ(pass.names(), (QStringList{"alpha.example.org", "Zeta.example.org"}));

    pass.start(32);
    ASSERT_TRUE(runToEnd(finished));
    EXPECT_EQ(pass.addedCount(), 1);
    EXPECT_EQ(entries(), (QStringList{"alpha.example.org/192.0.2.1", "known.example.org/192.0.2.9"}));
    EXPECT_EQ(report.names(List::Add), QStringList{"alpha.example.org"});
    // Zeta is not found and is reported in the spelling it was collected with.
    EXPECT_EQ(report.names(List::NotFound), QStringList{"Zeta.example.org"});
}

} // namespace
} // namespace kestrix
