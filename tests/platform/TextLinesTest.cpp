/*
 * Checks that LineReader splits a byte array into lines at LF, CRLF and lone CR, handing each line
 * without its end to next() as a QByteArrayView, and that next() returns false once the input is
 * used up. A table of small inputs runs as one parameterised test, each case named after its row.
 * Two more tests feed a 100000-byte line and four mebibytes of lone CRs, each of which must come
 * back line by line in order.
 */
#include "base/platform/TextLines.h"

#include <QList>
#include <gtest/gtest.h>

using namespace kestrix;

namespace {

// One table row: name becomes the test's suffix, input is fed to LineReader, and lines is what
// next() must yield, in order.
struct LinesCase
{
    const char *name;
    QByteArray input;
    QList<QByteArray> lines;
};

class LineReaderTest : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(LineReaderTest, SplitsAtEveryKindOfLineEnd)
{
    LineReader reader(GetParam().input);
    QList<QByteArray> got;
    QByteArrayView line;
    while (reader.next(line))
        got.append(line.toByteArray());
    EXPECT_EQ(got, GetParam().lines);
}

// A final line end adds no empty line ("a\nb\n" gives two), an empty input gives none, and in
// "a\r\r\nb" the first CR ends "a" while CRLF ends one empty line, not two.
INSTANTIATE_TEST_SUITE_P(Cases, LineReaderTest,
                         ::testing::Values(LinesCase{"empty", "", {}}, LinesCase{"lf", "a\nb\n", {"a", "b"}},
                                           LinesCase{"crlf", "a\r\nb\r\n", {"a", "b"}},
                                           LinesCase{"lone_cr", "a\rb\r", {"a", "b"}},
                                           LinesCase{"mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
                                           LinesCase{"empty_lines_kept", "\n\r\n\r", {"", "", ""}},
                                           LinesCase{"no_final_end", "only", {"only"}},
                                           LinesCase{"cr_then_crlf", "a\r\r\nb", {"a", "", "b"}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LineReader, ReadsAVeryLongLineWhole)
{
    const QByteArray longLine(100000, 'x');
    const QByteArray text = longLine + "\nnext";
    LineReader reader(text);
    QByteArrayView line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.size(), longLine.size());
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, "next");
}

// A file of lone CRs (a classic Mac file) is read once, not once per line:
// looking for the next LF afresh at every line never ended on a few
// megabytes of them.
TEST(LineReader, ReadsLoneCrLinesInOnePass)
{
    // 4 << 20 is 4194304 CRs, each an empty line, so the loop stops at "last", the first line that
    // is not empty.
    const qsizetype count = 4 << 20;
    const QByteArray text = QByteArray(count, '\r') + "last\nafter";
    LineReader reader(text);
    QByteArrayView line;
    qsizetype lines = 0;
    while (reader.next(line) && line.isEmpty())
        ++lines;
    EXPECT_EQ(lines, count);
    EXPECT_EQ(line, "last");
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line, "after");
    EXPECT_FALSE(reader.next(line));
}

} // namespace
