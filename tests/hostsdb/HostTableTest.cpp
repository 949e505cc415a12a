#include "base/hostsdb/HostTable.h"

#include "base/hostsdb/HostsFile.h"
#include "support/QtPrinters.h"
#include "support/TableListing.h"

#include <QSignalSpy>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kestrix {
namespace {

HostTable *tableOf(const QByteArray &file)
{
    auto *table = new HostTable;
    table->reset(HostsFile::parse(file));
    return table;
}

struct FindIpCase
{
    const char *name;
    QByteArray file;
    QString address;
    qsizetype current;
};

class FindIp : public ::testing::TestWithParam<FindIpCase>
{
};

TEST_P(FindIp, MakesTheFirstMatchCurrent)
{
    std::unique_ptr<HostTable> table(tableOf(GetParam().file));
    table->setCurrentEntry(0);
    EXPECT_EQ(table->FindIpInHosts(GetParam().address), GetParam().current);
    EXPECT_EQ(table->currentEntry(), GetParam().current);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindIp,
    ::testing::Values(FindIpCase{"earlier_in_list_order", "192.0.2.7 zeta\n192.0.2.7 alpha\n", "192.0.2.7",
                                 0},
                      FindIpCase{"none", "192.0.2.7 alpha\n", "192.0.2.8", -1},
                      FindIpCase{"trailing_blank_differs", "192.0.2.7 alpha\n", "192.0.2.7 ", -1},
                      FindIpCase{"prefix_is_not_enough", "192.0.2.77 alpha\n", "192.0.2.7", -1},
                      FindIpCase{"only_entry", "192.0.2.7 alpha\n", "192.0.2.7", 0},
                      FindIpCase{"later_entry", "10.0.0.1 a\n10.0.0.2 b\n10.0.0.3 c\n", "10.0.0.3", 2},
                      FindIpCase{"empty_table", "", "10.0.0.1", -1}),
    [](const auto &info) { return std::string(info.param.name); });

struct PrefixCase
{
    const char *name;
    QString text;
    qsizetype current;
};

class FindByPrefix : public ::testing::TestWithParam<PrefixCase>
{
};

// The entry text is name + "/" + address; the search is on its beginning.
TEST_P(FindByPrefix, SearchesEntryTextsWithoutRegardToCase)
{
    std::unique_ptr<HostTable> table(
        tableOf("10.0.0.1 alpha.example.org\n10.0.0.2 Beta.example.org\n10.0.0.3 beta.example.org.uk\n"
                "10.0.0.4 gamma\n10.0.0.5 a/b\n"));
    // Sorted: a/b, alpha.example.org, Beta.example.org, beta.example.org.uk, gamma
    EXPECT_EQ(table->findByPrefix(GetParam().text), GetParam().current);
    EXPECT_EQ(table->currentEntry(), GetParam().current);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindByPrefix,
                         ::testing::Values(PrefixCase{"exact_name", "gamma", 4},
                                           PrefixCase{"other_case", "BETA.EXAMPLE.ORG", 2},
                                           PrefixCase{"name_and_slash", "beta.example.org/", 2},
                                           PrefixCase{"name_and_address", "beta.example.org/10.0.0.2", 2},
                                           PrefixCase{"longer_name_by_prefix", "beta.example.org.", 3},
                                           PrefixCase{"wrong_address", "beta.example.org/10.0.0.3", -1},
                                           PrefixCase{"name_holding_slash", "a/b/10.0.0.5", 0},
                                           PrefixCase{"short_prefix", "al", 1},
                                           PrefixCase{"missing", "delta", -1},
                                           PrefixCase{"past_the_end", "zzz", -1}),
                         [](const auto &info) { return std::string(info.param.name); });

// A server is known only under its own name: a longer name that begins with
// it, or a shorter one it begins with, is another server.
TEST(HostTable, FindByNameMatchesTheWholeNameInAnyCase)
{
    std::unique_ptr<HostTable> table(
        tableOf("10.0.0.1 news.example.org.au\n10.0.0.2 Beta.example.org\n10.0.0.3 beta.example.org\n"));
    // Sorted: Beta.example.org, beta.example.org, news.example.org.au
    const struct
    {
        const char *name;
        qsizetype current;
    } cases[] = {{"BETA.example.org", 0},
                 {"news.example.org", -1},
                 {"news.example.org.au", 2},
                 {"news.example.org.au.", -1},
                 {"n", -1},
                 {"", -1},
                 {"zzz", -1}};
    for (const auto &c : cases) {
        EXPECT_EQ(table->findByName(QString::fromLatin1(c.name)), c.current) << c.name;
        EXPECT_EQ(table->currentEntry(), c.current) << c.name;
    }
}

// A line of several names knows each of them, but nothing of its comment;
// the names leave with the line.
TEST(HostTable, KnowsEachNameOfALineOfSeveral)
{
    std::unique_ptr<HostTable> table(tableOf("192.0.2.11 www.example.org www # web server\n"
                                             "::1\tlocalhost\tip6-localhost\n"
                                             "192.0.2.7 single.example.org\n"
                                             "10.0.0.1 glued.example.org#old\n"));
    const struct
    {
        const char *name;
        bool known;
    } cases[] = {
        {"www.example.org", true},   {"WWW", true},  {"ip6-localhost", true}, {"single.example.org", true},
        {"glued.example.org", true}, {"web", false}, {"server", false},       {"#", false},
        {"www.example", false},      {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(table->knowsName(QString::fromLatin1(c.name)), c.known) << c.name;

    ASSERT_GE(table->findByName("WWW.example.org"), 0);
    table->removeAt(table->currentEntry());
    EXPECT_FALSE(table->knowsName("www"));
    table->removeEntries({table->findByName("localhost")});
    EXPECT_FALSE(table->knowsName("ip6-localhost"));
    table->add("nas.home.arpa nas", "192.0.2.10");
    EXPECT_TRUE(table->knowsName("NAS"));

    // The same changes made before the first question.
    std::unique_ptr<HostTable> changed(tableOf("192.0.2.11 www.example.org www\n"));
    changed->removeAt(0);
    changed->add("nas.home.arpa nas", "192.0.2.10");
    EXPECT_FALSE(changed->knowsName("www"));
    EXPECT_TRUE(changed->knowsName("nas"));
}

// A name finds every entry it names, as its own name or as an alias, and
// an entry tells its name from its aliases and comment.
TEST(HostTable, NamesFindEveryEntryTheyName)
{
    std::unique_ptr<HostTable> table(tableOf("127.0.0.1\tlocalhost\n"
                                             "::1\tlocalhost ip6-localhost ip6-loopback\n"
                                             "127.0.1.1\thost.example.org host\n"
                                             "192.0.2.12\tdb.example.org\t# database\n"
                                             "192.0.2.13 db.example.org.old   \n"
                                             "192.0.2.14 dbx.example.org db.example.org\n"));
    const auto hostsOf = [&](const char *name) {
        QStringList found;
        for (const qsizetype row : table->rowsNamed(QString::fromLatin1(name)))
            found << table->address(row);
        return found;
    };
    EXPECT_EQ(hostsOf("localhost"), (QStringList{"127.0.0.1", "::1"}));
    EXPECT_EQ(hostsOf("IP6-LOOPBACK"), QStringList{"::1"});
    EXPECT_EQ(hostsOf("host"), QStringList{"127.0.1.1"});
    EXPECT_EQ(hostsOf("db.example.org"), (QStringList{"192.0.2.12", "192.0.2.14"}));
    EXPECT_EQ(hostsOf("database"), QStringList{});
    EXPECT_EQ(hostsOf("db.example"), QStringList{});

    const qsizetype db = table->findByName("db.example.org");
    ASSERT_GE(db, 0);
    EXPECT_EQ(table->name(db), "db.example.org\t# database");
    EXPECT_EQ(table->host(db), "db.example.org");
    EXPECT_EQ(table->aliases(db), QStringList{});
    const qsizetype loopback = table->rowsNamed("ip6-localhost").at(0);
    EXPECT_EQ(table->host(loopback), "localhost");
    EXPECT_EQ(table->aliases(loopback), (QStringList{"ip6-localhost", "ip6-loopback"}));
    EXPECT_EQ(table->name(table->findByName("db.example.org.old")), "db.example.org.old");
}

TEST(HostTable, ChangesKeepOrderAndSetTheModifiedFlag)
{
    std::unique_ptr<HostTable> table(tableOf("10.0.0.1 b\n10.0.0.2 d\n"));
    EXPECT_FALSE(table->isModified());
    QSignalSpy inserted(table.get(), &QAbstractItemModel::rowsInserted);

    EXPECT_EQ(table->add("C", "10.0.0.3"), 1);
    EXPECT_EQ(table->add("a", "10.0.0.4"), 0);
    EXPECT_EQ(table->add("d", "10.0.0.5"), 4); // after the equal name already there
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_TRUE(table->isModified());

    table->setModified(false);
    table->replaceAddress(1, "10.9.9.9");
    EXPECT_EQ(table->entryText(1), "b/10.9.9.9");
    EXPECT_TRUE(table->isModified());

    table->setModified(false);
    table->removeAt(0);
    EXPECT_TRUE(table->isModified());
    QStringList names;
    for (qsizetype i = 0; i < table->count(); ++i)
        names.append(table->data(table->index(int(i)), Qt::DisplayRole).toString());
    EXPECT_EQ(names, QStringList({"b", "C", "d", "d"}));
    EXPECT_EQ(test::tableListing(*table), "10.9.9.9 b\n10.0.0.3 C\n10.0.0.2 d\n10.0.0.5 d\n");
}

struct RemoveCase
{
    const char *name;
    std::vector<qsizetype> rows;
    QStringList left;
    int steps; // one per run of neighbouring rows
    qsizetype currentBefore;
    qsizetype currentAfter;
};

class RemoveEntries : public ::testing::TestWithParam<RemoveCase>
{
};

QStringList namesOf(const HostTable &table)
{
    QStringList names;
    for (int i = 0; i < table.rowCount(); ++i)
        names.append(table.data(table.index(i), Qt::DisplayRole).toString());
    return names;
}

// Every step must leave the model as the views expect it: just before, the
// rows it names are still the ones that go; just after, they alone are gone.
TEST_P(RemoveEntries, RemovesEachRunInOneStepThatTheViewsCanFollow)
{
    const RemoveCase &c = GetParam();
    std::unique_ptr<HostTable> table(tableOf("10.0.0.1 a\n10.0.0.2 b\n10.0.0.3 c\n10.0.0.4 d\n"
                                             "10.0.0.5 e\n10.0.0.6 f\n10.0.0.7 g\n10.0.0.8 h\n"));
    table->setCurrentEntry(c.currentBefore);

    QStringList before;
    QStringList removed;
    int steps = 0;
    QObject::connect(table.get(), &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex &, int first, int last) {
                         before = namesOf(*table);
                         removed += before.mid(first, last - first + 1);
                     });
    QObject::connect(table.get(), &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex &, int first, int last) {
                         ++steps;
                         QStringList expected = before;
                         expected.remove(first, last - first + 1);
                         EXPECT_EQ(namesOf(*table), expected) << "step " << steps;
                         EXPECT_EQ(table->count(), expected.size());
                     });

    table->removeEntries(c.rows);

    EXPECT_EQ(steps, c.steps);
    const QStringList all{"a", "b", "c", "d", "e", "f", "g", "h"};
    QStringList wanted;
    for (qsizetype row : c.rows)
        wanted.append(all[row]);
    EXPECT_EQ(removed, wanted);
    EXPECT_EQ(namesOf(*table), c.left);
    // Each survivor keeps its own address.
    for (qsizetype i = 0; i < table->count(); ++i)
        EXPECT_EQ(table->address(i), QStringLiteral("10.0.0.%1").arg(all.indexOf(table->name(i)) + 1));
    EXPECT_EQ(table->currentEntry(), c.currentAfter);
    EXPECT_EQ(table->isModified(), !c.rows.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveEntries,
    ::testing::Values(RemoveCase{"one_run", {2, 3, 4}, {"a", "b", "f", "g", "h"}, 1, 1, 1},
                      RemoveCase{"scattered", {0, 2, 4, 7}, {"b", "d", "f", "g"}, 4, 5, 2},
                      RemoveCase{"runs_at_both_ends", {0, 1, 6, 7}, {"c", "d", "e", "f"}, 2, 7, -1},
                      RemoveCase{"everything", {0, 1, 2, 3, 4, 5, 6, 7}, {}, 1, 0, -1},
                      RemoveCase{"one_row", {5}, {"a", "b", "c", "d", "e", "g", "h"}, 1, 6, 5},
                      RemoveCase{"the_current_one", {3}, {"a", "b", "c", "e", "f", "g", "h"}, 1, 3, -1},
                      RemoveCase{"none", {}, {"a", "b", "c", "d", "e", "f", "g", "h"}, 0, -1, -1}),
    [](const auto &info) { return std::string(info.param.name); });

// A table changed after a removal is whole: nothing of the removed entries lingers.
TEST(HostTable, RemovedEntriesLeaveNoTrace)
{
    std::unique_ptr<HostTable> table(tableOf("10.0.0.1 a\n10.0.0.2 b\n10.0.0.3 c\n10.0.0.4 d\n"));
    table->removeEntries({0, 2});
    EXPECT_EQ(table->add("bb", "10.0.0.9"), 1);
    EXPECT_EQ(table->findByName("d"), 2);
    EXPECT_EQ(test::tableListing(*table), "10.0.0.2 b\n10.0.0.9 bb\n10.0.0.4 d\n");
}

// A load sorts on packed prefixes of the names, in two halves at once when
// the table is large; the order must be exactly that of a stable sort by
// compareNames. The names share long prefixes in mixed case, so that many
// agree on their first 16 bytes and more, differ only in bytes that ASCII
// folding must leave alone ('_', '[', '`', bytes above 127) or in trailing
// NULs, and repeat, so that equal names must keep their file order.
TEST(HostTable, LoadSortsLikeAStableSortByName)
{
    // The second stem's names all end within 16 bytes of the first 16 they
    // share, and must still be told apart by those last bytes.
    const struct
    {
        QByteArray text;
        std::vector<qsizetype> lengths;
    } stems[] = {{"abcdefghijklmnopqrstuvwxyz0123456789abcdefghij", {0, 7, 8, 15, 16, 17, 31, 32, 33, 46}},
                 {"qrstuvwxyzabcdefgh", {16, 17, 18}}};
    // The lowest byte a loaded name can hold is 1: a line with a NUL is passed over.
    const QByteArray tails[] = {"", "a", "A", "_", "[", "`", "b", "\x01", "a\x01", "\xc3\xa9", "Z"};
    std::uint64_t seed = 12345;
    const auto random = [&seed](std::uint64_t below) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % below;
    };
    for (const int size : {300, 40000}) {
        QByteArray file;
        std::vector<std::pair<QByteArray, QByteArray>> expected;
        for (int i = 0; i < size; ++i) {
            const auto &stem = stems[random(std::size(stems))];
            QByteArray name = stem.text.left(stem.lengths[random(stem.lengths.size())]);
            for (char &c : name) {
                if (c >= 'a' && c <= 'z' && random(4) == 0)
                    c = char(c - 'a' + 'A');
            }
            for (std::uint64_t t = random(3); t > 0; --t)
                name += tails[random(std::size(tails))];
            if (name.isEmpty())
                name = "x";
            const QByteArray address =
                "10.0." + QByteArray::number(i / 256) + '.' + QByteArray::number(i % 256);
            file += address + ' ' + name + '\n';
            expected.emplace_back(name, address);
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto &a, const auto &b) { return compareNames(a.first, b.first) < 0; });

        HostTable table;
        table.reset(HostsFile::parse(file));
        ASSERT_EQ(table.count(), size);
        for (qsizetype i = 0; i < table.count(); ++i) {
            ASSERT_EQ(table.nameBytes(i), expected[size_t(i)].first) << "size " << size << ", row " << i;
            ASSERT_EQ(table.addressBytes(i), expected[size_t(i)].second) << "size " << size << ", row " << i;
        }
    }
}

// Addresses no name server gives a server on the Internet mark deliberate
// lines; everything else, however near, is an ordinary entry.
TEST(HostTable, TellsOverridesByTheirAddress)
{
    const struct
    {
        const char *address;
        bool isOverride;
    } cases[] = {
        {"0.0.0.0", true},
        {"127.0.0.1", true},
        {"127.0.1.1", true},
        {"127.255.255.254", true},
        {"::", true},
        {"::1", true},
        {"0:0:0:0:0:0:0:1", true},
        {"::ffff:127.0.0.1", true},
        {"::ffff:0.0.0.0", true},
        {"0.0.0.1", false},
        {"128.0.0.1", false},
        {"126.255.255.255", false},
        {"192.0.2.1", false},
        {"::2", false},
        {"2001:db8::1", false},
        {"::ffff:192.0.2.1", false},
        {"fe80::1%eth0", false},
        {"127.1", false},
        {"localhost", false},
        {"", false},
        {"0000000000000000000000000000000000000000000000000000000", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isOverrideAddress(QByteArrayView(c.address)), c.isOverride) << c.address;

    const std::unique_ptr<HostTable> table(tableOf("0.0.0.0 ads.example.org\n192.0.2.1 www.example.org\n"));
    EXPECT_TRUE(table->isOverride(0));
    EXPECT_FALSE(table->isOverride(1));
    table->replaceAddress(1, QStringLiteral("::1"));
    EXPECT_TRUE(table->isOverride(1)) << "the address it has now counts";
}

TEST(HostTable, ResetClearsTheModifiedFlag)
{
    HostTable table;
    table.add("x", "10.0.0.1");
    ASSERT_TRUE(table.isModified());
    table.reset(HostsFile::parse("10.0.0.2 y\n"));
    EXPECT_FALSE(table.isModified());
    EXPECT_EQ(table.count(), 1);
}

} // namespace
} // namespace kestrix
