#include "hostsdb/HostsFile.h"

#include "hostsdb/HostsLimits.h"
#include "support/FaultyCalls.h"
#include "support/Samples.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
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
    QStringList out;
    for (qsizetype i = 0; i < table.count(); ++i)
        out.append(table.entryText(i));
    return out;
}

struct RoundTrip
{
    const char *name;
    QByteArray file;
    QStringList entries;
    QByteArray written;
};

class HostsLines : public ::testing::TestWithParam<RoundTrip>
{
};

// Each file is loaded into the table and written back; what comes out must
// load again to the same table, or an entry would be lost at the next run.
TEST_P(HostsLines, LoadAndWriteBack)
{
    HostTable table;
    table.reset(HostsFile::parse(GetParam().file));
    EXPECT_EQ(entries(table), GetParam().entries);
    EXPECT_EQ(table.toHostsText(), GetParam().written);

    HostTable again;
    again.reset(HostsFile::parse(table.toHostsText()));
    EXPECT_EQ(entries(again), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostsLines,
    ::testing::Values(
        RoundTrip{"comment_and_empty_line_dropped",
                  "127.0.0.1 localhost\n# note\n\n",
                  {"localhost/127.0.0.1"},
                  "127.0.0.1 localhost\n"},
        RoundTrip{"extra_blanks_become_one",
                  "192.0.2.7    news.example.org\n",
                  {"news.example.org/192.0.2.7"},
                  "192.0.2.7 news.example.org\n"},
        RoundTrip{"several_names_and_comment_stay_one_name",
                  "192.0.2.7 a.example.org b.example.org # old\n",
                  {"a.example.org b.example.org # old/192.0.2.7"},
                  "192.0.2.7 a.example.org b.example.org # old\n"},
        RoundTrip{"leading_blank_skipped",
                  " 192.0.2.7 skipped.example.org\n10.0.0.1 kept\n",
                  {"kept/10.0.0.1"},
                  "10.0.0.1 kept\n"},
        RoundTrip{"leading_tab_skipped", "\t192.0.2.7 skipped\n", {}, ""},
        RoundTrip{"empty_name", "192.0.2.7 \n", {"/192.0.2.7"}, "192.0.2.7 \n"},
        RoundTrip{
            "tab_separates", "127.0.0.1\tlocalhost\n", {"localhost/127.0.0.1"}, "127.0.0.1 localhost\n"},
        RoundTrip{"tabs_and_blanks_in_front_of_name",
                  "::1 \t  localhost ip6-localhost\n",
                  {"localhost ip6-localhost/::1"},
                  "::1 localhost ip6-localhost\n"},
        RoundTrip{"bare_name_written_back_bare",
                  "lonely.example.org\n",
                  {"lonely.example.org/"},
                  "lonely.example.org\n"},
        RoundTrip{"name_with_slash_loads_whole",
                  "192.0.2.7 a/b.example.org\n",
                  {"a/b.example.org/192.0.2.7"},
                  "192.0.2.7 a/b.example.org\n"},
        RoundTrip{"case_kept",
                  "192.0.2.7 News.Example.org\n",
                  {"News.Example.org/192.0.2.7"},
                  "192.0.2.7 News.Example.org\n"},
        RoundTrip{
            "crlf", "10.0.0.2 b\r\n10.0.0.1 a\r\n", {"a/10.0.0.1", "b/10.0.0.2"}, "10.0.0.1 a\n10.0.0.2 b\n"},
        RoundTrip{
            "lone_cr", "10.0.0.2 b\r10.0.0.1 a\r", {"a/10.0.0.1", "b/10.0.0.2"}, "10.0.0.1 a\n10.0.0.2 b\n"},
        RoundTrip{"no_final_line_end", "10.0.0.1 a", {"a/10.0.0.1"}, "10.0.0.1 a\n"},
        RoundTrip{"sorted_without_regard_to_case",
                  "1.1.1.1 charlie\n2.2.2.2 Bravo\n3.3.3.3 alpha\n",
                  {"alpha/3.3.3.3", "Bravo/2.2.2.2", "charlie/1.1.1.1"},
                  "3.3.3.3 alpha\n2.2.2.2 Bravo\n1.1.1.1 charlie\n"},
        RoundTrip{"equal_names_keep_file_order",
                  "1.1.1.1 Twice\n2.2.2.2 twice\n1.1.1.1 Twice\n",
                  {"Twice/1.1.1.1", "twice/2.2.2.2", "Twice/1.1.1.1"},
                  "1.1.1.1 Twice\n2.2.2.2 twice\n1.1.1.1 Twice\n"},
        RoundTrip{"empty_file", "", {}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Debian's stock /etc/hosts separates with tabs and holds IPv6 lines with
// several names; not one entry may be lost on the way through.
TEST(HostsFile, DebianStockFileKeepsEveryEntry)
{
    HostTable table;
    table.reset(HostsFile::parse(test::debianStockHosts));
    EXPECT_EQ(entries(table),
              QStringList({"debian/127.0.1.1", "ip6-allnodes/ff02::1", "ip6-allrouters/ff02::2",
                           "localhost/127.0.0.1", "localhost ip6-localhost ip6-loopback/::1"}));
}

// A line holding a NUL byte or longer than the limit is passed over: the
// helper that writes the system's file would refuse a table that kept it.
// The limit counts the line without its line break; other bytes that are no
// UTF-8 stay as they are.
TEST(HostsFile, PassesOverLinesAResolverCannotRead)
{
    const QByteArray atLimit = "10.0.0.1 " + QByteArray(qsizetype(kMaxHostsLineBytes) - 9, 'a');
    const QByteArray overLimit = "10.0.0.2 " + QByteArray(qsizetype(kMaxHostsLineBytes) - 8, 'b');
    const QByteArray file = QByteArray("10.0.0.3 nul") + '\0' + ".example.org\n" + '\0' + "\n" + atLimit +
                            "\r\n" + overLimit + "\n10.0.0.4 caf\xe9.example.org\n" + overLimit;
    HostTable table;
    table.reset(HostsFile::parse(file));
    EXPECT_EQ(table.toHostsText(), atLimit + "\n10.0.0.4 caf\xe9.example.org\n");
}

class HostsFileOnDisk : public ::testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

TEST_F(HostsFileOnDisk, SaveBacksUpTheOldFileWhole)
{
    const QByteArray old = "127.0.0.1 localhost\n# note\n\n";
    writeFile(path("hosts"), old);
    HostsFile::LoadResult loaded = HostsFile::load(dir.path());
    ASSERT_TRUE(loaded.found);
    HostTable table;
    table.reset(std::move(loaded.content));
    EXPECT_EQ(table.count(), 1);

    ASSERT_TRUE(HostsFile::save(dir.path(), table));
    EXPECT_EQ(readFile(path("hosts")), "127.0.0.1 localhost\n");
    EXPECT_EQ(readFile(path("hosts.bak")), old);
}

TEST_F(HostsFileOnDisk, SaveIntoAMissingDirectoryFails)
{
    HostTable table;
    table.add("a", "10.0.0.1");
    const QString missing = dir.filePath("gone");
    const HostsFile::SaveResult saved = HostsFile::save(missing, table);
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.result.errorCode, ENOENT);
    EXPECT_EQ(saved.file, missing + "/hosts");
}

TEST_F(HostsFileOnDisk, FileFoundWithAnotherCaseIsWrittenUnderItsOwnName)
{
    writeFile(path("Hosts"), "10.0.0.1 a\n");
    HostsFile::LoadResult loaded = HostsFile::load(dir.path());
    ASSERT_TRUE(loaded.found);
    HostTable table;
    table.reset(std::move(loaded.content));
    table.add("b", "10.0.0.2");
    ASSERT_TRUE(HostsFile::save(dir.path(), table));
    EXPECT_EQ(readFile(path("Hosts")), "10.0.0.1 a\n10.0.0.2 b\n");
    EXPECT_FALSE(QFile::exists(path("hosts")));
}

TEST_F(HostsFileOnDisk, MissingFileLoadsNothingAndSaveCreatesIt)
{
    HostsFile::LoadResult loaded = HostsFile::load(dir.path());
    EXPECT_FALSE(loaded.found);
    HostTable table;
    ASSERT_TRUE(HostsFile::save(dir.path(), table));
    EXPECT_EQ(readFile(path("hosts")), QByteArray(""));
    EXPECT_FALSE(QFile::exists(path("hosts.bak")));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path("hosts")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(HostsFileOnDisk, UnreadableFileIsReported)
{
    // /proc/self/mem opens as a regular file but every read at offset 0
    // fails, for root too.
    ASSERT_TRUE(QFile::link("/proc/self/mem", path("hosts")));
    HostsFile::LoadResult loaded = HostsFile::load(dir.path());
    EXPECT_TRUE(loaded.found);
    EXPECT_FALSE(loaded.read);
    EXPECT_TRUE(loaded.read.reason.contains("Input/output error")) << loaded.read.reason.toStdString();
    EXPECT_TRUE(loaded.content.entries.empty());
}

// A failed save never touches the old file, whichever step fails.
TEST_F(HostsFileOnDisk, FailedSaveLeavesOldFileAsItWas)
{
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
        const HostsFile::SaveResult saved = HostsFile::save(dir.path(), table, &calls);
        EXPECT_FALSE(saved) << step;
        EXPECT_FALSE(saved.result.reason.isEmpty());
        EXPECT_FALSE(saved.file.isEmpty());
        EXPECT_EQ(readFile(path("hosts")), old) << step;
    }
}

} // namespace
} // namespace kestrix
