#include "base/maintain/ReportData.h"

#include "support/QtPrinters.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <vector>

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

// Long enough lists for the data to hold them in several levels, fed in runs
// that land at random, at the end, at the front and among equal names (names
// that differ only in case, or not at all): every list reads as a stable
// sort of what went in, and each signal's row is the one the name went in at.
TEST(ReportData, LongListsReadAsAStableSortOfWhatWentIn)
{
    QRandomGenerator random(20240527);
    const auto word = [&](int letters) {
        static const char alphabet[] = "aAbBcC.";
        QString w;
        for (int i = 0; i < letters; ++i)
            w += QLatin1Char(alphabet[random.bounded(7)]);
        return w;
    };
    QStringList wentIn[2];
    const List lists[2] = {List::Verify, List::NotFound};
    const auto feed = [&](int which, const QString &name) { wentIn[which].append(name); };
    for (int i = 0; i < 12000; ++i)
        feed(random.bounded(2), word(1 + random.bounded(5)));
    for (int i = 0; i < 3000; ++i)
        feed(0, QStringLiteral("z%1").arg(i, 5, 10, QLatin1Char('0')));
    for (int i = 3000; i > 0; --i)
        feed(1, QStringLiteral("0%1").arg(i, 5, 10, QLatin1Char('0')));
    for (int i = 0; i < 2000; ++i)
        feed(i % 2, i % 3 ? QStringLiteral("same.example") : QStringLiteral("SAME.example"));
    for (int i = 0; i < 6000; ++i)
        feed(random.bounded(2), word(3));

    ReportData data;
    int wrongRows = 0;
    QObject::connect(&data, &ReportData::appended, [&](List list, qsizetype row, const QString &name) {
        // Where upper_bound puts it: after every name not greater, before every greater one.
        const bool atRow = data.name(list, row) == name;
        const bool afterPrevious =
            row == 0 || QString::compare(data.name(list, row - 1), name, Qt::CaseInsensitive) <= 0;
        const bool beforeNext = row + 1 == data.count(list) ||
                                QString::compare(name, data.name(list, row + 1), Qt::CaseInsensitive) < 0;
        wrongRows += !(atRow && afterPrevious && beforeNext);
    });
    // The two lists take their names in turn, as a pass reports them.
    qsizetype next[2] = {0, 0};
    while (next[0] < wentIn[0].size() || next[1] < wentIn[1].size()) {
        for (int which : {0, 1}) {
            if (next[which] < wentIn[which].size())
                data.append(lists[which], wentIn[which].at(next[which]++));
        }
    }
    EXPECT_EQ(wrongRows, 0);

    for (int which : {0, 1}) {
        std::vector<QString> expected(wentIn[which].begin(), wentIn[which].end());
        std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        const QStringList names = data.names(lists[which]);
        ASSERT_EQ(data.count(lists[which]), qsizetype(expected.size()));
        EXPECT_TRUE(std::equal(names.begin(), names.end(), expected.begin(), expected.end())) << which;
        qsizetype rowsDiffering = 0;
        for (qsizetype row = 0; row < qsizetype(expected.size()); ++row)
            rowsDiffering += data.name(lists[which], row) != expected[std::size_t(row)];
        EXPECT_EQ(rowsDiffering, 0) << which;
    }
    EXPECT_EQ(data.count(List::Add), 0);
    EXPECT_TRUE(data.names(List::Delete).isEmpty());
    EXPECT_EQ(data.intTotVerify(), wentIn[0].size());
    EXPECT_EQ(data.intTotNotFound(), wentIn[1].size());
}

} // namespace
} // namespace kestrix
