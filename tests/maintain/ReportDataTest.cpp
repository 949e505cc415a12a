#include "maintain/ReportData.h"

#include "support/QtPrinters.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace kestrix {
namespace {

using List = ReportData::List;

struct SortCase
{
    const char *what;
    QStringList appended;
    QStringList expected;
};

void PrintTo(const SortCase &c, std::ostream *os)
{
    *os << c.what;
}

class ReportDataSorting : public ::testing::TestWithParam<SortCase>
{
};

// Each list reads in alphabetical order whatever the case of the names, and
// a name equal to one already there goes after it.
TEST_P(ReportDataSorting, KeepsEveryListInOrder)
{
    const SortCase &c = GetParam();
    for (List list : {List::Add, List::NotFound, List::Verify, List::Delete}) {
        ReportData data;
        for (const QString &name : c.appended)
            data.append(list, name);
        EXPECT_EQ(data.names(list), c.expected) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportDataSorting,
    ::testing::Values(
        SortCase{"in order", {"a.example", "b.example"}, {"a.example", "b.example"}},
        SortCase{
            "reversed", {"news.example.org", "ftp.example.org"}, {"ftp.example.org", "news.example.org"}},
        SortCase{"into the middle",
                 {"a.example", "c.example", "b.example"},
                 {"a.example", "b.example", "c.example"}},
        // Case-sensitive order would put every capital first.
        SortCase{
            "case ignored", {"b.example", "Z.example", "A.example"}, {"A.example", "b.example", "Z.example"}},
        SortCase{"equal names keep their order",
                 {"www.example", "WWW.example", "a.example", "Www.example"},
                 {"a.example", "www.example", "WWW.example", "Www.example"}},
        SortCase{"duplicates kept",
                 {"x.example", "y.example", "x.example"},
                 {"x.example", "x.example", "y.example"}},
        SortCase{"prefix first", {"example.org.uk", "example.org"}, {"example.org", "example.org.uk"}}));

TEST(ReportData, CountsEachListApartAndSumsThem)
{
    ReportData data;
    EXPECT_EQ(data.sum(), 0);
    data.append(List::Add, "a.example");
    data.append(List::Add, "a.example");
    data.append(List::NotFound, "b.example");
    for (int i = 0; i < 3; ++i)
        data.append(List::Verify, "c.example");
    for (int i = 0; i < 4; ++i)
        data.append(List::Delete, "d.example");
    EXPECT_EQ(data.intTotAdd(), 2);
    EXPECT_EQ(data.intTotNotFound(), 1);
    EXPECT_EQ(data.intTotVerify(), 3);
    EXPECT_EQ(data.intTotDelete(), 4);
    EXPECT_EQ(data.sum(), 10);
    EXPECT_EQ(data.names(List::Delete).size(), 4);
}

// A run can verify far more servers than a 16-bit count would hold.
TEST(ReportData, TotalsGoPastSixteenBits)
{
    ReportData data;
    const int many = std::numeric_limits<qint16>::max() + 2;
    for (int i = 0; i < many; ++i)
        data.append(List::Verify, QStringLiteral("host.example"));
    EXPECT_EQ(data.intTotVerify(), many);
    EXPECT_EQ(data.sum(), many);
}

// The signal names the row the name now stands at, and by then the list
// and the total already hold it, so a window can follow row by row.
TEST(ReportData, AppendedGivesTheRowOfTheNewName)
{
    ReportData data;
    data.append(List::Add, "m.example");
    data.append(List::Add, "M.example");
    QList<qint64> totalsSeen;
    QList<QString> namesAtRow;
    QObject::connect(&data, &ReportData::appended, [&](List list, qsizetype row, const QString &) {
        totalsSeen.append(data.intTotAdd());
        namesAtRow.append(data.names(list).value(row));
    });
    QSignalSpy spy(&data, &ReportData::appended);

    data.append(List::Add, "a.example");
    data.append(List::Add, "z.example");
    data.append(List::Add, "m.EXAMPLE");
    data.append(List::Delete, "m.example");

    ASSERT_EQ(spy.size(), 4);
    const std::tuple<List, qsizetype, QString> expected[] = {{List::Add, 0, "a.example"},
                                                             {List::Add, 3, "z.example"},
                                                             {List::Add, 3, "m.EXAMPLE"},
                                                             {List::Delete, 0, "m.example"}};
    for (int i = 0; i < 4; ++i) {
        const auto &[list, row, name] = expected[i];
        EXPECT_EQ(spy.at(i).at(0).value<List>(), list) << i;
        EXPECT_EQ(spy.at(i).at(1).value<qsizetype>(), row) << i;
        EXPECT_EQ(spy.at(i).at(2).toString(), name) << i;
        EXPECT_EQ(namesAtRow.at(i), name) << i;
    }
    EXPECT_EQ(totalsSeen, (QList<qint64>{3, 4, 5, 5}));
}

} // namespace
} // namespace kestrix
