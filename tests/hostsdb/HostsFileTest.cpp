/*
 * These tests cover reading and writing a hosts file through HostsFile, HostTable and HostsEdit.
 * HostsFile::parse turns raw bytes into content that HostTable::reset loads, and the table is then
 * changed by name. HostsEdit::edit builds new file text against whatever bytes are on disk now,
 * merging when those differ from what was loaded. HostsEdit::adopt then points the rows at the
 * lines written, so the calls must run as reset, change, edit, adopt before the next edit. The
 * on-disk tests drive HostsFile::load and HostsFile::save in a temporary directory, checking the
 * backup, the name's case, the mode and failures.
 */
#include "base/hostsdb/HostsFile.h"

#include "base/hostsdb/HostsLimits.h"
#include "support/FaultyCalls.h"
#include "support/Samples.h"
#include "support/TableListing.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {
namespace {

using test::readFile;
using test::writeFile;

// The table as "name/address" entries, in list order.
QStringList entries(const HostTable &table)
{
    // Reading by index up to count() means a test compares the table's order as well as its
    // contents, so an ordering change in HostTable shows up here.
    QStringList out;
    for (qsizetype i = 0; i < table.count(); ++i)
        out.append(table.entryText(i));
    return out;
}

// One parse case: a unique test name, the raw bytes fed to parse, and the entries expected in
// table order.
struct Reading
{
    const char *name;
    QByteArray file;
    QStringList entries;
};

// The fixture is empty: each case arrives through GetParam() from the instantiation below.
class HostsLines : public ::testing::TestWithParam<Reading>
{
};

TEST_P(HostsLines, LoadIntoTheTable)
{
    HostTable table;
    // The parse result goes straight into reset, so each case tests the reader and the table's
    // sorting together.
    table.reset(HostsFile::parse(GetParam().file));
    EXPECT_EQ(entries(table), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostsLines,
    ::testing::Values(
        Reading{"comment_and_empty_line_skipped", "127.0.0.1 localhost\n# note\n\n", {"localhost/127.0.0.1"}},
        Reading{"extra_blanks_in_front_of_name",
                "192.0.2.7    news.example.org\n",
                {"news.example.org/192.0.2.7"}},
        Reading{"several_names_and_comment_stay_one_name",
                "192.0.2.7 a.example.org b.example.org # old\n",
                {"a.example.org b.example.org # old/192.0.2.7"}},
        // The system's reader passes over blanks and tabs in front of a line.
        Reading{"indented_entries_are_entries",
                " 192.0.2.7 blank.example.org\n\t10.0.0.2\ttab\n    10.20.0.7\tci.corp.example\n",
                {"blank.example.org/192.0.2.7", "ci.corp.example/10.20.0.7", "tab/10.0.0.2"}},
        Reading{
            "indented_comment_and_blank_line_skipped", "  # note\n \t \n10.0.0.1 kept\n", {"kept/10.0.0.1"}},
        // The system's reader takes a line for an entry only with an address
        // as inet_pton takes it and a name.
        Reading{"no_name", "192.0.2.7 \n192.0.2.8\n", {}},
        Reading{"no_address", "lonely.example.org\ngibberish here\n", {}},
        Reading{"addresses_inet_pton_refuses",
                "fe80::1%lo0 a\n123.123.123 b\n1.2.3.4.5 c\n1::2::3 d\n3.3.3.333 e\n010.1.1.1 f\n0x7f.1 g\n",
                {}},
        Reading{"hash_ends_the_line_anywhere",
                "10.0.0.1 host#comment\n10.0.0.2#c x\n",
                {"host#comment/10.0.0.1"}},
        // A byte-order mark is no blank: a line behind one holds no address.
        Reading{"byte_order_mark",
                "\xEF\xBB\xBF# note\n\xEF\xBB\xBF"
                "10.0.0.1 a\n10.0.0.2 b\n",
                {"b/10.0.0.2"}},
        Reading{"tab_separates", "127.0.0.1\tlocalhost\n", {"localhost/127.0.0.1"}},
        Reading{"tabs_and_blanks_in_front_of_name",
                "::1 \t  localhost ip6-localhost\n",
                {"localhost ip6-localhost/::1"}},
        Reading{"name_with_slash_loads_whole", "192.0.2.7 a/b.example.org\n", {"a/b.example.org/192.0.2.7"}},
        Reading{"case_kept", "192.0.2.7 News.Example.org\n", {"News.Example.org/192.0.2.7"}},
        Reading{"crlf", "10.0.0.2 b\r\n10.0.0.1 a\r\n", {"a/10.0.0.1", "b/10.0.0.2"}},
        // Only LF ends a line; a lone CR is a blank within it.
        Reading{"lone_cr", "10.0.0.2 b\r10.0.0.1 a\r", {"b\r10.0.0.1 a/10.0.0.2"}},
        Reading{"no_final_line_end", "10.0.0.1 a", {"a/10.0.0.1"}},
        Reading{"sorted_without_regard_to_case",
                "1.1.1.1 charlie\n2.2.2.2 Bravo\n3.3.3.3 alpha\n",
                {"alpha/3.3.3.3", "Bravo/2.2.2.2", "charlie/1.1.1.1"}},
        Reading{"equal_names_keep_file_order",
                "1.1.1.1 Twice\n2.2.2.2 twice\n1.1.1.1 Twice\n",
                {"Twice/1.1.1.1", "twice/2.2.2.2", "Twice/1.1.1.1"}},
        Reading{"empty_file", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Debian's stock /etc/hosts separates with tabs and holds IPv6 lines with
// several names; not one entry may be lost on the way through.
TEST(HostsFile, DebianStockFileKeepsEveryEntry)
{
    // The expected list is sorted by name without regard to case, and the IPv6 loopback line keeps
    // all three of its names as one entry.
    HostTable table;
    table.reset(HostsFile::parse(test::debianStockHosts));
    EXPECT_EQ(entries(table),
              QStringList({"debian/127.0.1.1", "ip6-allnodes/ff02::1", "ip6-allrouters/ff02::2",
                           "localhost/127.0.0.1", "localhost ip6-localhost ip6-loopback/::1"}));
}

// What a run does to the table, by server name.
struct Changes
{
    // Names to remove. Each one is looked up afresh, so listing a name twice removes two rows with
    // that name or fails the lookup.
    QStringList removed;
    // Each pair replaces the address of the row found by name and leaves the name as it is.
    QList<std::pair<QString, QString>> readdressed; // name, new address
    // Rows added with add(); their order here need not be the order they get in the file.
    QList<std::pair<QString, QString>> added;       // name, address
};

// Applies removals, then address changes, then additions. A name that is both removed and
// readdressed fails its lookup. findByName leaves the row found in currentEntry(), which the next
// call uses. A failed ASSERT only returns from this helper, so the calling test carries on and
// fails at its next comparison.
void change(HostTable &table, const Changes &changes)
{
    for (const QString &name : changes.removed) {
        ASSERT_GE(table.findByName(name), 0) << name.toStdString();
        table.removeAt(table.currentEntry());
    }
    for (const auto &[name, address] : changes.readdressed) {
        ASSERT_GE(table.findByName(name), 0) << name.toStdString();
        table.replaceAddress(table.currentEntry(), address);
    }
    for (const auto &[name, address] : changes.added)
        table.add(name, address);
}

// One save case: the bytes loaded, the changes made, and the exact bytes the edit must produce.
struct Writing
{
    const char *name;
    QByteArray file;
    Changes changes;
    QByteArray written;
};

class HostsWriter : public ::testing::TestWithParam<Writing>
{
};

// The save writes the file's own lines and changes only what the table
// changed. Written and loaded again, the file gives the same table.
TEST_P(HostsWriter, ChangesOnlyWhatTheTableChanged)
{
    // The file is loaded and edited against the same bytes, so nothing was written in between and
    // no merge may happen.
    const Writing &c = GetParam();
    HostTable table;
    table.reset(HostsFile::parse(c.file));
    change(table, c.changes);
    // The table is captured before the edit so it can be compared after adopt and after a reload.
    const QStringList changed = entries(table);

    // The edit reads the table's rows together with the text given as the current file; here that
    // text is what was loaded.
    const HostsEdit::Edit edit = HostsEdit::edit(table, c.file);
    EXPECT_FALSE(edit.merged);
    EXPECT_EQ(edit.text, c.written);

    // The table now stands for the new file: its rows point into it, and a
    // second save with nothing changed writes it again as it is.
    HostsEdit::adopt(table, edit);
    // adopt must not change what the table holds, only which lines the rows stand for.
    EXPECT_EQ(entries(table), changed);
    // With nothing changed since adopt, the edit must return the written bytes unchanged, line
    // ends included.
    EXPECT_EQ(HostsEdit::edit(table, c.written).text, c.written);
    HostTable again;
    // A fresh parse of the written bytes must give the same entries: what the edit writes reads
    // back as the table.
    again.reset(HostsFile::parse(c.written));
    EXPECT_EQ(entries(again), changed);
}

// Mixes CRLF and LF line ends, a blank line, an indented entry with a tab and a trailing comment,
// and a last line that has no address and no line end. That last line is no entry but is kept; the
// untouched case shows the save's only change is a final LF.
const QByteArray kMixed = "# made by hand\r\n"
                          "127.0.0.1\tlocalhost\r\n"
                          "\r\n"
                          "  10.0.0.2   indented.example.org\t# kept as typed\r\n"
                          "192.0.2.7 a.example.org b.example.org # old\n"
                          "lonely.example.org";

// New servers are written as "address name" and sorted by name among themselves, so alpha comes
// before zeta and a before new, whatever order they were added in. If the file already has the
// marker comment block, they go after that block's last entry line. The block ends at a blank line
// or a comment, and the marker is recognized with trailing blanks. Without a block, one is started
// at the end of the file. A changed address is replaced in place, keeping leading blanks, tabs,
// aliases and the line end, as ci.corp.example shows in the shared file.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostsWriter,
    ::testing::Values(
        Writing{"untouched_file_comes_back_with_a_final_lf", kMixed, {}, kMixed + "\n"},
        Writing{"deleted_lines_go_and_nothing_else",
                kMixed,
                {{"indented.example.org"}, {}, {}},
                "# made by hand\r\n"
                "127.0.0.1\tlocalhost\r\n"
                "\r\n"
                "192.0.2.7 a.example.org b.example.org # old\n"
                "lonely.example.org\n"},
        // Only the address changes: blanks, aliases, comment and line end stay.
        Writing{"changed_address_rewritten_in_place",
                kMixed,
                {{}, {{"indented.example.org", "10.0.0.9"}, {"a.example.org", "2001:db8::8"}}, {}},
                "# made by hand\r\n"
                "127.0.0.1\tlocalhost\r\n"
                "\r\n"
                "  10.0.0.9   indented.example.org\t# kept as typed\r\n"
                "2001:db8::8 a.example.org b.example.org # old\n"
                "lonely.example.org\n"},
        Writing{"first_added_servers_make_the_block_at_the_end",
                test::debianStockHosts,
                {{}, {}, {{"zeta.example.org", "192.0.2.26"}, {"alpha.example.org", "192.0.2.1"}}},
                test::debianStockHosts +
                    "# Added by Kestrix\n192.0.2.1 alpha.example.org\n192.0.2.26 zeta.example.org\n"},
        Writing{"added_servers_go_at_the_end_of_the_block",
                "127.0.0.1 localhost\n"
                "# Added by Kestrix\n"
                "192.0.2.9 old.example.org\n"
                "\n"
                "# Added by another tool\n"
                "10.0.0.1 other.example\n",
                {{}, {}, {{"new.example.org", "192.0.2.3"}, {"a.example.org", "192.0.2.4"}}},
                "127.0.0.1 localhost\n"
                "# Added by Kestrix\n"
                "192.0.2.9 old.example.org\n"
                "192.0.2.4 a.example.org\n"
                "192.0.2.3 new.example.org\n"
                "\n"
                "# Added by another tool\n"
                "10.0.0.1 other.example\n"},
        Writing{"block_ends_at_a_comment",
                "# Added by Kestrix  \n# End\n",
                {{}, {}, {{"a.example.org", "192.0.2.4"}}},
                "# Added by Kestrix  \n192.0.2.4 a.example.org\n# End\n"},
        Writing{"block_whose_servers_were_deleted_takes_new_ones",
                "# Added by Kestrix\n192.0.2.9 old.example.org\n",
                {{"old.example.org"}, {}, {{"new.example.org", "192.0.2.3"}}},
                "# Added by Kestrix\n192.0.2.3 new.example.org\n"},
        Writing{"added_to_an_empty_file",
                "",
                {{}, {}, {{"a.example.org", "192.0.2.4"}}},
                "# Added by Kestrix\n192.0.2.4 a.example.org\n"},
        Writing{
            "everything_at_once_in_a_shared_file",
            test::sharedHosts,
            {{"ads.example.net"}, {{"ci.corp.example", "10.20.0.8"}}, {{"aaa.example.org", "192.0.2.30"}}},
            "127.0.0.1\tlocalhost\n"
            "127.0.1.1\tdebian\n"
            "\n"
            "# Home network\n"
            "192.0.2.10  nas.home.arpa nas\n"
            "192.0.2.11 www.example.org www # web server\n"
            "    10.20.0.8\tci.corp.example\n"
            "\n"
            "# Added by Docker Desktop\n"
            "127.0.0.1 kubernetes.docker.internal\n"
            "# End of section\n"
            "\n"
            "0.0.0.0 tracker.example.net\n"
            "\n"
            "# The following lines are desirable for IPv6 capable hosts\n"
            "::1     localhost ip6-localhost ip6-loopback\n"
            "ff02::1 ip6-allnodes\n"
            "ff02::2 ip6-allrouters\n"
            "# Added by Kestrix\n"
            "192.0.2.30 aaa.example.org\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// After a save the rows stand for the lines of the file written: the next
// save finds each row's line there, also for a server the first one added.
TEST(HostsFile, ChangesAfterASaveFindTheirLinesInTheFileWritten)
{
    // kMixed is edited once, with one line removed and one server added, and the result is
    // adopted, so the rows must now point into first.text.
    HostTable table;
    table.reset(HostsFile::parse(kMixed));
    change(table, {{"indented.example.org"}, {}, {{"new.example.org", "192.0.2.3"}}});
    const HostsEdit::Edit first = HostsEdit::edit(table, kMixed);
    HostsEdit::adopt(table, first);
    // Gives the row's line index in the adopted file, or -1 for a name the table no longer holds.
    const auto lineOf = [&](const char *name) {
        const qsizetype row = table.findByName(QString::fromLatin1(name));
        return row < 0 ? -1 : qint64(table.line(row));
    };
    EXPECT_EQ(lineOf("localhost"), 1);
    EXPECT_EQ(lineOf("a.example.org"), 3);
    EXPECT_EQ(lineOf("new.example.org"), 6);

    // Removes the server added by the first save and readdresses two lines the file already held,
    // all against first.text rather than kMixed.
    change(table, {{"new.example.org"}, {{"a.example.org", "10.0.0.7"}, {"localhost", "127.0.0.2"}}, {}});
    const HostsEdit::Edit second = HostsEdit::edit(table, first.text);
    EXPECT_FALSE(second.merged);
    // Only the lines found through the adopted indices change: localhost keeps its tab and CRLF,
    // and a.example.org keeps its aliases and comment. Removing the only added server leaves the
    // marker line behind on its own.
    EXPECT_EQ(second.text, "# made by hand\r\n"
                           "127.0.0.2\tlocalhost\r\n"
                           "\r\n"
                           "10.0.0.7 a.example.org b.example.org # old\n"
                           "lonely.example.org\n"
                           "# Added by Kestrix\n");
    HostsEdit::adopt(table, second);
    // After the second adopt the table holds just the two remaining entries, one line each in
    // listing form.
    EXPECT_EQ(test::tableListing(table), "10.0.0.7 a.example.org b.example.org # old\n127.0.0.2 localhost\n");
    // a.example.org keeps index 3 because the lines above it in second.text are the same as in
    // first.text.
    EXPECT_EQ(lineOf("a.example.org"), 3);
}

// A line holding a NUL byte or longer than the limit is no entry: the
// helper that writes the system's file would refuse a table that kept it.
// The save keeps it as it was read all the same, never cut.
TEST(HostsFile, LinesAResolverCannotReadAreNoEntriesButAreKept)
{
    const QByteArray atLimit = "10.0.0.1 " + QByteArray(qsizetype(kMaxHostsLineBytes) - 9, 'a');
    // 9 bytes plus kMaxHostsLineBytes - 8 makes this line one byte over the limit, so it must not
    // load.
    const QByteArray overLimit = "10.0.0.2 " + QByteArray(qsizetype(kMaxHostsLineBytes) - 8, 'b');
    // The NUL sits inside the name. Building the array with '+' keeps it, where a C string literal
    // would end at it.
    const QByteArray nul = QByteArray("10.0.0.3 nul") + '\0' + ".example.org";
    // The last line has a byte above 0x7F in its name, to show such bytes do not by themselves
    // keep a line out of the table.
    const QByteArray file = nul + "\n" + atLimit + "\n" + overLimit + "\n10.0.0.4 caf\xe9.example.org\n";
    HostTable table;
    table.reset(HostsFile::parse(file));
    // Only the line at the limit and the last line become entries; the NUL line and the over-limit
    // line are left out of the table.
    EXPECT_EQ(test::tableListing(table), atLimit + "\n10.0.0.4 caf\xe9.example.org\n");
    // The edit with nothing changed writes all four lines back byte for byte, the refused ones
    // included.
    EXPECT_EQ(HostsEdit::edit(table, file).text,
              nul + "\n" + atLimit + "\n" + overLimit + "\n10.0.0.4 caf\xe9.example.org\n");
}

// One merge case: what was loaded, what another program left on disk since, this run's changes,
// and the expected result.
struct Merging
{
    const char *name;
    QByteArray loaded;
    QByteArray onDisk; // what another program made of it meanwhile
    Changes changes;   // what this run did
    QByteArray written;
    // Counts entry lines only, as the edit reports them: comment lines another program adds, like
    // the extra section in one case, are not counted.
    qsizetype othersAdded;
    qsizetype othersRemoved;
};

class HostsMerge : public ::testing::TestWithParam<Merging>
{
};

// The run's changes go onto the file as another program left it; the table
// then stands for the file written.
TEST_P(HostsMerge, KeepsWhatAnotherProgramWrote)
{
    // Because onDisk differs from loaded, the edit must merge onto onDisk rather than onto the
    // loaded text.
    const Merging &c = GetParam();
    HostTable table;
    table.reset(HostsFile::parse(c.loaded));
    change(table, c.changes);

    const HostsEdit::Edit edit = HostsEdit::edit(table, c.onDisk);
    EXPECT_TRUE(edit.merged);
    EXPECT_EQ(edit.text, c.written);
    EXPECT_EQ(edit.othersAdded, c.othersAdded);
    EXPECT_EQ(edit.othersRemoved, c.othersRemoved);

    // After adopt the table must match a fresh parse of the written text and count as unmodified;
    // a second edit against that text gives it back unchanged.
    HostsEdit::adopt(table, edit);
    HostTable fromFile;
    fromFile.reset(HostsFile::parse(c.written));
    EXPECT_EQ(entries(table), entries(fromFile));
    EXPECT_FALSE(table.isModified());
    EXPECT_EQ(HostsEdit::edit(table, c.written).text, c.written);
}

// Five lines, with an indexable comment between entries, which some cases change around.
const QByteArray kLoaded = "127.0.0.1 localhost\n"
                           "# lab\n"
                           "10.0.0.1 a.lab\n"
                           "10.0.0.2 b.lab\n"
                           "10.0.0.3 c.lab\n";

// A line another program changed counts as one removed plus one added, so changing b.lab's address
// gives 1 and 1. When both sides changed the same line, our address goes into their line, their
// tab included, and nothing is counted. When we changed a line they removed, it stays removed and
// counts 1 removed. An emptied file drops localhost, b.lab and c.lab, which counts 3 removed, and
// keeps only our added block. Different line ends alone still merge, with nothing counted, and our
// deletion of c.lab still applies.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostsMerge,
    ::testing::Values(
        Merging{"their_appended_line_kept_beside_ours",
                kLoaded,
                kLoaded + "172.17.0.2 registry.docker.internal\n",
                {{}, {}, {{"new.example.org", "192.0.2.3"}}},
                kLoaded +
                    "172.17.0.2 registry.docker.internal\n# Added by Kestrix\n192.0.2.3 new.example.org\n",
                1,
                0},
        Merging{"their_removed_line_stays_removed",
                kLoaded,
                "127.0.0.1 localhost\n# lab\n10.0.0.1 a.lab\n10.0.0.3 c.lab\n",
                {{"a.lab"}, {}, {}},
                "127.0.0.1 localhost\n# lab\n10.0.0.3 c.lab\n",
                0,
                1},
        Merging{"their_changed_line_kept_where_ours_changed_another",
                kLoaded,
                "127.0.0.1 localhost\n# lab\n10.0.0.1 a.lab\n10.9.9.2 b.lab\n10.0.0.3 c.lab\n",
                {{}, {{"c.lab", "10.0.0.33"}}, {}},
                "127.0.0.1 localhost\n# lab\n10.0.0.1 a.lab\n10.9.9.2 b.lab\n10.0.0.33 c.lab\n",
                1,
                1},
        Merging{"both_changed_the_same_entry_ours_wins",
                kLoaded,
                "127.0.0.1 localhost\n# lab\n10.0.0.1 a.lab\n10.9.9.2\tb.lab\n10.0.0.3 c.lab\n",
                {{}, {{"b.lab", "10.0.0.22"}}, {}},
                QByteArray(kLoaded).replace("10.0.0.2 b.lab", "10.0.0.22\tb.lab"),
                0,
                0},
        Merging{"ours_deleted_what_they_changed",
                kLoaded,
                "127.0.0.1 localhost\n# lab\n10.0.0.1 a.lab\n10.9.9.2 b.lab\n10.0.0.3 c.lab\n",
                {{"b.lab"}, {}, {}},
                "127.0.0.1 localhost\n# lab\n10.0.0.1 a.lab\n10.0.0.3 c.lab\n",
                0,
                0},
        Merging{"ours_changed_what_they_removed",
                kLoaded,
                "127.0.0.1 localhost\n# lab\n10.0.0.1 a.lab\n10.0.0.3 c.lab\n",
                {{}, {{"b.lab", "10.0.0.22"}}, {}},
                "127.0.0.1 localhost\n# lab\n10.0.0.1 a.lab\n10.0.0.3 c.lab\n",
                0,
                1},
        Merging{"their_comments_and_block_kept_ours_in_our_block",
                "127.0.0.1 localhost\n# Added by Kestrix\n192.0.2.1 one.example.org\n",
                "# edited by hand\n127.0.0.1 localhost\n# Added by Kestrix\n192.0.2.1 one.example.org\n"
                "# Added by Docker Desktop\n127.0.0.1 kubernetes.docker.internal\n# End of section\n",
                {{}, {}, {{"two.example.org", "192.0.2.2"}}},
                "# edited by hand\n127.0.0.1 localhost\n# Added by Kestrix\n192.0.2.1 one.example.org\n"
                "192.0.2.2 two.example.org\n"
                "# Added by Docker Desktop\n127.0.0.1 kubernetes.docker.internal\n# End of section\n",
                1,
                0},
        Merging{"file_emptied_meanwhile",
                kLoaded,
                "",
                {{"a.lab"}, {{"b.lab", "10.0.0.22"}}, {{"new.example.org", "192.0.2.3"}}},
                "# Added by Kestrix\n192.0.2.3 new.example.org\n",
                0,
                3},
        Merging{"same_lines_with_other_line_ends",
                kLoaded,
                QByteArray(kLoaded).replace("\n", "\r\n"),
                {{"c.lab"}, {}, {}},
                "127.0.0.1 localhost\r\n# lab\r\n10.0.0.1 a.lab\r\n10.0.0.2 b.lab\r\n",
                0,
                0}),
    [](const auto &info) { return std::string(info.param.name); });

// Lines that repeat (blank lines, the same comment twice) match by their
// places between the lines that do not.
TEST(HostsFile, MatchingLinesThatRepeat)
{
    // Each base line gets its index in theirs, or -1 if it has none. "x" inserted at 3 pushes the
    // second "#" to 4. The blank after "b" maps to 6, the first of their two blanks, and the last
    // base line maps to 9, with the trailing "y" ignored.
    const std::vector<QByteArrayView> base{"#", "a", "", "#", "b", "", "#", "c"};
    const std::vector<QByteArrayView> theirs{"#", "a", "", "x", "#", "b", "", "", "#", "c", "y"};
    EXPECT_EQ(HostsEdit::matchLines(base, theirs), (std::vector<qsizetype>{0, 1, 2, 4, 5, 6, 8, 9}));
    // Against an empty file, every base line is unmatched.
    EXPECT_EQ(HostsEdit::matchLines(base, {}), std::vector<qsizetype>(base.size(), -1));
    // An empty base gives an empty result, whatever theirs holds.
    EXPECT_EQ(HostsEdit::matchLines({}, theirs), std::vector<qsizetype>{});
}

// Each test gets its own temporary directory, removed when the fixture ends; path() names a file
// inside it.
class HostsFileOnDisk : public ::testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

TEST_F(HostsFileOnDisk, SaveBacksUpTheOldFileWhole)
{
    // The old file holds a comment and a blank line after its only entry, so the save must keep
    // those while the entry goes.
    const QByteArray old = "127.0.0.1 localhost\n# note\n\n";
    writeFile(path("hosts"), old);
    // load takes the directory, not the file, and looks up the hosts file inside it.
    HostsFile::LoadResult loaded = HostsFile::load(dir.path());
    ASSERT_TRUE(loaded.found);
    HostTable table;
    table.reset(std::move(loaded.content));
    EXPECT_EQ(table.count(), 1);
    table.removeAt(0);

    // The backup must hold the old bytes whole, while the new file keeps every line but the
    // removed entry.
    ASSERT_TRUE(HostsFile::save(dir.path(), table));
    EXPECT_EQ(readFile(path("hosts")), "# note\n\n");
    EXPECT_EQ(readFile(path("hosts.bak")), old);
}

// Another program wrote the file after it was loaded: the save merges, the
// backup is the file as that program left it, and the table follows.
TEST_F(HostsFileOnDisk, SaveMergesWhatAnotherProgramWrote)
{
    // The file is loaded, the table changed, and then the file is rewritten as another program
    // would before the save runs.
    writeFile(path("hosts"), "127.0.0.1 localhost\n");
    HostsFile::LoadResult loaded = HostsFile::load(dir.path());
    HostTable table;
    table.reset(std::move(loaded.content));
    table.add("ours.example.org", "192.0.2.1");
    writeFile(path("hosts"), "127.0.0.1 localhost\n172.17.0.2 registry.docker.internal\n");

    // SaveResult tests true on success and carries the edit, so the caller can see that a merge
    // happened and how much changed.
    const HostsFile::SaveResult saved = HostsFile::save(dir.path(), table);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved.edit.merged);
    EXPECT_EQ(saved.edit.othersAdded, 1);
    EXPECT_EQ(readFile(path("hosts")), "127.0.0.1 localhost\n172.17.0.2 registry.docker.internal\n"
                                       "# Added by Kestrix\n192.0.2.1 ours.example.org\n");
    // The backup is the file as found at save time, including the other program's line, not the
    // version this run loaded.
    EXPECT_EQ(readFile(path("hosts.bak")), "127.0.0.1 localhost\n172.17.0.2 registry.docker.internal\n");
    // The table is adopted after the merge, so it now also holds the entry the other program
    // added.
    EXPECT_EQ(entries(table), (QStringList{"localhost/127.0.0.1", "ours.example.org/192.0.2.1",
                                           "registry.docker.internal/172.17.0.2"}));
}

// A file that cannot be read again is not written over: what another
// program may have written there cannot be merged.
TEST_F(HostsFileOnDisk, FileThatCannotBeReadAgainIsNotWritten)
{
    // No load: the row added here is still new, which line() reports as kNewLine.
    HostTable table;
    table.add("ours.example.org", "192.0.2.1");
    // /proc/self/mem opens as a regular file but every read at offset 0
    // fails, for root too.
    ASSERT_TRUE(QFile::link("/proc/self/mem", path("hosts")));
    // The save fails on re-reading and reports the path it tried together with the system's error
    // text.
    const HostsFile::SaveResult saved = HostsFile::save(dir.path(), table);
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.file, path("hosts"));
    EXPECT_TRUE(saved.result.reason.contains("Input/output error")) << saved.result.reason.toStdString();
    // The link is neither replaced nor backed up, and the table stays modified with its row still
    // new, so a later save would still add it.
    EXPECT_TRUE(QFileInfo(path("hosts")).isSymLink());
    EXPECT_FALSE(QFile::exists(path("hosts.bak")));
    EXPECT_TRUE(table.isModified());
    EXPECT_EQ(table.line(0), HostTable::kNewLine);
}

TEST_F(HostsFileOnDisk, SaveIntoAMissingDirectoryFails)
{
    // The directory is never created, so the save must fail rather than make it.
    HostTable table;
    table.add("a", "10.0.0.1");
    const QString missing = dir.filePath("gone");
    const HostsFile::SaveResult saved = HostsFile::save(missing, table);
    EXPECT_FALSE(saved);
    // The error code is ENOENT, and the file reported is the directory joined with "/hosts".
    EXPECT_EQ(saved.result.errorCode, ENOENT);
    EXPECT_EQ(saved.file, missing + "/hosts");
}

TEST_F(HostsFileOnDisk, FileFoundWithAnotherCaseIsWrittenUnderItsOwnName)
{
    // Only the capitalised name exists, and load must find it.
    writeFile(path("Hosts"), "10.0.0.1 a\n");
    HostsFile::LoadResult loaded = HostsFile::load(dir.path());
    ASSERT_TRUE(loaded.found);
    HostTable table;
    table.reset(std::move(loaded.content));
    table.add("b", "10.0.0.2");
    // The save writes back under the name that was found and creates no lowercase "hosts" beside
    // it.
    ASSERT_TRUE(HostsFile::save(dir.path(), table));
    EXPECT_EQ(readFile(path("Hosts")), "10.0.0.1 a\n# Added by Kestrix\n10.0.0.2 b\n");
    EXPECT_FALSE(QFile::exists(path("hosts")));
}

TEST_F(HostsFileOnDisk, MissingFileLoadsNothingAndSaveCreatesIt)
{
    // With no file, load reports found as false, and saving an empty table creates an empty file
    // with no backup, since there was nothing to back up.
    HostsFile::LoadResult loaded = HostsFile::load(dir.path());
    EXPECT_FALSE(loaded.found);
    HostTable table;
    ASSERT_TRUE(HostsFile::save(dir.path(), table));
    EXPECT_EQ(readFile(path("hosts")), QByteArray(""));
    EXPECT_FALSE(QFile::exists(path("hosts.bak")));
    struct stat st;
    // Masking with 07777 drops the file-type bits, leaving the permission and special bits, which
    // must be exactly 0644.
    ASSERT_EQ(::stat(QFile::encodeName(path("hosts")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(HostsFileOnDisk, UnreadableFileIsReported)
{
    // /proc/self/mem opens as a regular file but every read at offset 0
    // fails, for root too.
    ASSERT_TRUE(QFile::link("/proc/self/mem", path("hosts")));
    // The file is found, but the read fails: read carries the system's error text, and content
    // holds no entries.
    HostsFile::LoadResult loaded = HostsFile::load(dir.path());
    EXPECT_TRUE(loaded.found);
    EXPECT_FALSE(loaded.read);
    EXPECT_TRUE(loaded.read.reason.contains("Input/output error")) << loaded.read.reason.toStdString();
    EXPECT_TRUE(loaded.content.entries.empty());
}

// A failed save never touches the old file, whichever step fails.
TEST_F(HostsFileOnDisk, FailedSaveLeavesOldFileAsItWas)
{
    // Step 0 fails the first write, which is the backup; step 1 lets the writes through and fails
    // the rename. The hosts file is rewritten and the backup removed on each pass, so each step
    // starts from the same state.
    const QByteArray old = "10.0.0.1 old\n";
    for (int step = 0; step < 2; ++step) {
        writeFile(path("hosts"), old);
        QFile::remove(path("hosts.bak"));
        HostTable table;
        table.add("new", "10.0.0.2");
        test::FaultyCalls calls;
        if (step == 0)
            calls.writeErrno = ENOSPC; // fails the backup already
        else
            calls.renameErrno = EACCES;
        // The fault injector is passed as the third argument to save. On failure the result must
        // name the file and give a reason, and the old file must be unchanged.
        const HostsFile::SaveResult saved = HostsFile::save(dir.path(), table, &calls);
        EXPECT_FALSE(saved) << step;
        EXPECT_FALSE(saved.result.reason.isEmpty());
        EXPECT_FALSE(saved.file.isEmpty());
        EXPECT_EQ(readFile(path("hosts")), old) << step;
    }
}

} // namespace
} // namespace kestrix
