/*
 * Feeds four file kinds (hosts, settings, favourites and bookmark files) with four hostile
 * contents each to the code that reads them, then checks what comes back out. hostileFile
 * assembles each content from per-kind pieces, one parameterised test dispatches on the kind, and
 * everyCase enumerates all sixteen pairs. A hosts file must round-trip byte for byte apart from
 * line breaks, and a settings file may change only in the written key. Names gleaned from
 * bookmarks must save as a well-formed hosts file, which expectWellFormedHosts checks line by
 * line.
 */
#include "base/bookmarks/BookmarkNames.h"
#include "base/hostsdb/HostsFile.h"
#include "base/hostsdb/HostsLimits.h"
#include "base/platform/IniFile.h"
#include "base/platform/TextLines.h"
#include "base/resolve/Resolver.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::readFile;
using test::writeFile;

enum class Kind { Hosts, Settings, Favourite, BookmarkFile };
enum class Hostility { NulBytes, InvalidUtf8, TenMegabyteLine, ManyLinesNoFinalBreak };

struct HostileCase
{
    Kind kind;
    Hostility hostility;
};

std::string caseName(const HostileCase &c)
{
    // Both arrays are indexed by the enum's value, so their order must follow the order in which
    // Kind and Hostility list their values.
    const char *kinds[] = {"Hosts", "Settings", "Favourite", "BookmarkFile"};
    const char *hostilities[] = {"NulBytes", "InvalidUtf8", "TenMegabyteLine", "ManyLinesNoFinalBreak"};
    return std::string(kinds[int(c.kind)]) + "_" + hostilities[int(c.hostility)];
}

void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << caseName(c);
}

constexpr int kManyLines = 100000;
// 10 << 20 is 10,485,760 bytes of 'a', all on one line.
const QByteArray kTenMegabytes(10 << 20, 'a');

// A file of the kind: a few sound lines with the hostile ones among them.
// `line(i)` makes the i-th of the many lines.
QByteArray hostileFile(Hostility hostility, const QByteArray &sound, const QByteArray &nul,
                       const QByteArray &invalidUtf8, const QByteArray &longLine,
                       const std::function<QByteArray(int)> &line)
{
    switch (hostility) {
    case Hostility::NulBytes:
        // The nul piece comes first, then the sound lines, then a line of two NULs.
        return nul + sound + QByteArray("\0\0\n", 3);
    case Hostility::InvalidUtf8:
        return invalidUtf8 + sound + "\xff\xfe\xc3\n";
    case Hostility::TenMegabyteLine:
        return longLine + sound;
    case Hostility::ManyLinesNoFinalBreak: {
        QByteArray out = sound;
        // Lines are joined by LF and the last, line(99999), gets none, so the file ends mid-line.
        for (int i = 0; i < kManyLines; ++i)
            out += line(i) + (i + 1 < kManyLines ? "\n" : "");
        return out;
    }
    }
    return {};
}

// Every line "address name" or a comment, ending in a line break, with no NUL and no line
// longer than the privileged helper takes. A hosts file's line that was a
// bare name is written back bare, when `bareNames` allows it.
void expectWellFormedHosts(const QByteArray &saved, bool bareNames = false)
{
    // A final LF must be checked first: without it, indexOf would return -1 for the last line and
    // the slice below would be wrong.
    ASSERT_TRUE(saved.isEmpty() || saved.endsWith('\n'));
    EXPECT_FALSE(saved.contains('\0'));
    for (qsizetype from = 0; from < saved.size();) {
        const qsizetype end = saved.indexOf('\n', from);
        const QByteArrayView line = QByteArrayView(saved).sliced(from, end - from);
        from = end + 1;
        ASSERT_LE(size_t(line.size()), kMaxHostsLineBytes);
        if (line.startsWith('#'))
            continue;
        const qsizetype blank = line.indexOf(' ');
        if (bareNames && blank < 0 && !line.isEmpty() && !line.contains('\t'))
            continue;
        // A blank at index 0, or none at all, means no address precedes the name; the failure
        // message shows at most 80 bytes of the line.
        ASSERT_GT(blank, 0) << line.first(std::min<qsizetype>(line.size(), 80)).toByteArray().toStdString();
        // At least one byte must follow the blank, so a name is present.
        ASSERT_LT(blank + 1, line.size());
        EXPECT_FALSE(line.first(blank).contains('\t'));
        // The address and the name are separated by exactly one blank.
        EXPECT_NE(line[blank + 1], ' ');
        EXPECT_NE(line[blank + 1], '\t');
        EXPECT_FALSE(line.contains('\r'));
    }
}

class HostileFile : public ::testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Hosts file → table → save: the sound entries are all in the table, and
    // the save keeps every line as it was read, the hostile ones too (only
    // their line breaks become LF), with the added server after them.
    void hosts(Hostility hostility)
    {
        const QByteArray sound = "127.0.0.1 localhost\n192.0.2.7\tnews.example.org\n";
        const QByteArray file =
            hostileFile(hostility, sound, QByteArray("10.0.0.1 bad") + '\0' + "name.example.org\n",
                        "10.0.0.2 caf\xe9\xff.example.org\n", "10.0.0.3 " + kTenMegabytes + "\n", [](int i) {
                            return "10.1." + QByteArray::number(i / 256 % 256) + "." +
                                   QByteArray::number(i % 256) + " host" + QByteArray::number(i) +
                                   ".example.org";
                        });
        writeFile(m_dir.filePath("hosts"), file);

        HostsFile::LoadResult loaded = HostsFile::load(m_dir.path());
        ASSERT_TRUE(loaded.read.ok);
        HostTable table;
        table.reset(std::move(loaded.content));
        EXPECT_GE(table.findByName("localhost"), 0);
        EXPECT_GE(table.findByName("news.example.org"), 0);
        if (hostility == Hostility::ManyLinesNoFinalBreak) {
            // Both sound lines plus every one of the 100,000 lines must become entries, the
            // unterminated last one included.
            EXPECT_EQ(table.count(), 2 + kManyLines);
        }
        table.add("added.example.org", "192.0.2.99");
        ASSERT_TRUE(HostsFile::save(m_dir.path(), table));

        // Only a file without a final break, the many-lines case, gains one LF at its end on save.
        const QByteArray asRead = file.endsWith('\n') ? file : file + '\n';
        // EXPECT_TRUE on == keeps a failure from printing the multi-megabyte files.
        EXPECT_TRUE(readFile(m_dir.filePath("hosts")) ==
                    asRead + "# Added by Kestrix\n192.0.2.99 added.example.org\n");
    }

    // Settings file → a key written by the real writer: it reads back with
    // the new value, and every other line is as it was.
    void settings(Hostility hostility)
    {
        const QByteArray sound = "[Options]\nAlwaysOnTop=y\n[Bookmarks]\nExplorer=/home/ann\n";
        // Here the NULs sit inside a section header and inside a key.
        const QByteArray file =
            hostileFile(hostility, sound, QByteArray("[Opt") + '\0' + "ions]\nSta" + '\0' + "rtup=y\n",
                        "Explorer=/home/\xff\xfe\n", "Junk=" + kTenMegabytes + "\n",
                        [](int i) { return "Key" + QByteArray::number(i) + "=v"; });
        const QString path = m_dir.filePath("kestrix.ini");
        writeFile(path, file);
        ASSERT_TRUE(readIniEntries(path).read.ok);

        const QString value = QStringLiteral("/home/ann/bookmarks.html");
        // Netscape appears nowhere in the file, so the write must add exactly one line.
        ASSERT_TRUE(WriteIniString("Bookmarks", "Netscape", value, path).ok);
        const IniContent read = readIniEntries(path);
        ASSERT_TRUE(read.read.ok);
        EXPECT_EQ(lastValue(read.entries, u"Netscape"), value);
        EXPECT_EQ(lastValue(read.entries, u"AlwaysOnTop"), "y");

        QList<QByteArray> before;
        QList<QByteArray> after;
        // Both texts are split by the same LineReader, so differing line breaks cannot make the
        // lists differ.
        for (auto [text, lines] : {std::pair{file, &before}, std::pair{readFile(path), &after}}) {
            LineReader reader(text);
            QByteArrayView line;
            while (reader.next(line))
                lines->append(line.toByteArray());
        }
        // Removing the one new line must leave exactly the lines read before, in the same order.
        ASSERT_EQ(after.count("Netscape=" + value.toUtf8()), 1);
        after.removeOne("Netscape=" + value.toUtf8());
        EXPECT_TRUE(after == before);
    }

    // Favourites or bookmark file → the names the bookmark pass would look
    // up (those the look-up pipeline lets through to the resolver), each
    // entered as found → save: well-formed, the sound names all there.
    void bookmarks(Kind kind, Hostility hostility)
    {
        const bool favourite = kind == Kind::Favourite;
        const auto link = [favourite](const QByteArray &url) {
            // Links end in CRLF: a favourite is a URL= line, and a bookmark is an HTML anchor.
            return favourite ? "URL=" + url + "\r\n" : "<DT><A HREF=\"" + url + "\">x</A>\r\n";
        };
        const QByteArray sound = link("http://news.example.org/") + link("ftp://files.example.net:21/");
        QByteArray file = hostileFile(
            hostility, sound,
            link(QByteArray("http://bad") + '\0' + "name.example.org/") + QByteArray("\0\0\0", 3),
            link("http://caf\xe9\xff.example.org/"), link("http://" + kTenMegabytes + "/"), [&link](int i) {
                // The trailing CRLF is chopped so that hostileFile's LF joins the lines and the
                // last one ends unterminated.
                return link("http://host" + QByteArray::number(i) + ".example.org/").chopped(2);
            });

        QStringList names;
        const auto found = [&names](const QString &name) { names.append(name); };
        if (favourite)
            ForEachFavouriteName(file, found);
        else
            ForEachBookmarkName(file, found);

        HostTable table;
        for (const QString &name : std::as_const(names)) {
            // Only names that isValidHostName accepts reach the table, as in the look-up pipeline,
            // and each gets the same address.
            if (isValidHostName(name))
                table.add(name, QStringLiteral("192.0.2.1"));
        }
        EXPECT_GE(table.findByName("news.example.org"), 0);
        // The FTP link carries port 21, and the table must hold its host name alone.
        EXPECT_GE(table.findByName("files.example.net"), 0);
        if (hostility == Hostility::ManyLinesNoFinalBreak) {
            // host99999 comes from the last, unterminated line.
            EXPECT_GE(table.findByName("host99999.example.org"), 0);
        }
        ASSERT_TRUE(HostsFile::save(m_dir.path(), table));
        // bareNames stays false, since every line saved from these names must have an address.
        expectWellFormedHosts(readFile(m_dir.filePath("hosts")));
    }

    QTemporaryDir m_dir;
};

TEST_P(HostileFile, LoadsAndWhatIsSavedIsWellFormed)
{
    switch (GetParam().kind) {
    case Kind::Hosts:
        hosts(GetParam().hostility);
        break;
    case Kind::Settings:
        settings(GetParam().hostility);
        break;
    case Kind::Favourite:
    case Kind::BookmarkFile:
        bookmarks(GetParam().kind, GetParam().hostility);
        break;
    }
}

std::vector<HostileCase> everyCase()
{
    std::vector<HostileCase> cases;
    // Four kinds by four hostilities give sixteen cases.
    for (Kind kind : {Kind::Hosts, Kind::Settings, Kind::Favourite, Kind::BookmarkFile}) {
        for (Hostility hostility : {Hostility::NulBytes, Hostility::InvalidUtf8, Hostility::TenMegabyteLine,
                                    Hostility::ManyLinesNoFinalBreak})
            cases.push_back({kind, hostility});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, ::testing::ValuesIn(everyCase()),
                         [](const auto &info) { return caseName(info.param); });

} // namespace
} // namespace kestrix
