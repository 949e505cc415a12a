/*
 * Tests the INI writer WriteIniString and the readers readIniEntries, readSettings and lastValue
 * against files built byte for byte in a temporary directory, comparing the whole file after each
 * write. The writer is expected to change only the line of the target key, matching section and
 * key without regard to case or surrounding blanks, and to append a new key or section otherwise.
 * The duplicate-key test ties writer and reader together: after a write, lastValue over the
 * entries read back must give the written value. The failure tests check that a refused or
 * impossible write leaves the disk as it was.
 */
#include "base/platform/IniFile.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::readFile;
using test::writeFile;

class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    QTemporaryDir m_dir;
};

struct WriteCase
{
    const char *name;
    // The duplicate-key test passes before to writeFile without a check, so all of its rows give a
    // file.
    const char *before; // null: no file
    const char *section;
    const char *key;
    const char *value;
    const char *after;
};

TEST_F(IniFileTest, WriterChangesOnlyTheOneKey)
{
    // In the blanks row, "  AlwaysOnTop = n" under "[ Options ]" is rewritten as "AlwaysOnTop=y"
    // with no blanks, while the section header keeps its spelling; in the other-case row the key
    // line takes the caller's spelling.
    const WriteCase cases[] = {
        {"new file", nullptr, "Options", "AlwaysOnTop", "y", "[Options]\nAlwaysOnTop=y\n"},
        {"new section", "[Bookmarks]\nExplorer=/home/ann\n", "Options", "BackgroundMode", "n",
         "[Bookmarks]\nExplorer=/home/ann\n[Options]\nBackgroundMode=n\n"},
        {"key in other case", "[options]\nalwaysontop=n\nShortcut=n\n", "Options", "AlwaysOnTop", "y",
         "[options]\nAlwaysOnTop=y\nShortcut=n\n"},
        {"blanks round the key", "[ Options ]\n  AlwaysOnTop = n\n", "Options", "AlwaysOnTop", "y",
         "[ Options ]\nAlwaysOnTop=y\n"},
        {"key in another section only", "[Bookmarks]\nStartup=y\n[Options]\nShortcut=n\n\n[Other]\nx=1\n",
         "Options", "Startup", "n",
         "[Bookmarks]\nStartup=y\n[Options]\nShortcut=n\nStartup=n\n\n[Other]\nx=1\n"},
        {"key before any section", "Startup=y\n[Options]\n", "Options", "Startup", "n",
         "Startup=y\n[Options]\nStartup=n\n"},
        {"comments and odd lines untouched",
         "; mine\n[Options]\n  ; Startup = keep\nodd line\n\t\nShortcut=y\n", "Options", "Startup", "y",
         "; mine\n[Options]\n  ; Startup = keep\nodd line\n\t\nShortcut=y\nStartup=y\n"},
        {"CR LF kept on other lines", "[Options]\r\nShortcut=n\r\nStartup=n\r\n", "Options", "Shortcut", "y",
         "[Options]\r\nShortcut=y\r\nStartup=n\r\n"},
        {"CR LF file gets a new key", "[Options]\r\nShortcut=n\r\n", "Options", "Startup", "y",
         "[Options]\r\nShortcut=n\r\nStartup=y\n"},
        {"unterminated last line", "[Options]\nShortcut=y", "Options", "Startup", "y",
         "[Options]\nShortcut=y\nStartup=y\n"},
        {"unterminated file, new section", "[Options]\nShortcut=y", "Bookmarks", "Netscape", "/b.html",
         "[Options]\nShortcut=y\n[Bookmarks]\nNetscape=/b.html\n"},
        {"empty value", "[Bookmarks]\nExplorer=/old\n", "Bookmarks", "Explorer", "",
         "[Bookmarks]\nExplorer=\n"},
        {"value with = and blanks", nullptr, "Bookmarks", "Explorer", "/home/ann/my a=b",
         "[Bookmarks]\nExplorer=/home/ann/my a=b\n"},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("kestrix.ini");
        // Every row reuses the same file name, so the old file is removed first and rows with a
        // null before really start with no file.
        QFile::remove(file);
        if (c.before)
            writeFile(file, c.before);
        const FileResult written = WriteIniString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                                  QString::fromUtf8(c.value), file);
        EXPECT_TRUE(written.ok) << written.reason.toStdString();
        EXPECT_EQ(readFile(file), QByteArray(c.after));
    }
}

// A key the file holds more than once: whatever line the writer picks, the
// reader (the last line of exactly that key, in any section) must then see
// the written value, and lines it does not take stay as they were.
TEST_F(IniFileTest, WriterAndReaderAgreeOnADuplicatedKey)
{
    // In the "only in a later section" row the writer appends Startup=n to [Options] and also
    // rewrites the later [Bookmarks] line, because otherwise the reader would see its y as the
    // last value. Lines whose key differs in case or has blanks round it stay, since the reader
    // matches keys exactly.
    const WriteCase cases[] = {
        {"twice in the section", "[Options]\nAlwaysOnTop=n\nAlwaysOnTop=n\n", "Options", "AlwaysOnTop", "y",
         "[Options]\nAlwaysOnTop=y\nAlwaysOnTop=y\n"},
        {"three times, other keys between", "[Options]\nStartup=n\nShortcut=n\nStartup=y\r\nStartup=n",
         "Options", "Startup", "y", "[Options]\nStartup=y\nShortcut=n\nStartup=y\r\nStartup=y"},
        {"again in a later section", "[Options]\nAlwaysOnTop=n\n[Bookmarks]\nAlwaysOnTop=n\nExplorer=/a\n",
         "Options", "AlwaysOnTop", "y",
         "[Options]\nAlwaysOnTop=y\n[Bookmarks]\nAlwaysOnTop=y\nExplorer=/a\n"},
        {"only in a later section", "[Options]\nShortcut=n\n[Bookmarks]\nStartup=y\n", "Options", "Startup",
         "n", "[Options]\nShortcut=n\nStartup=n\n[Bookmarks]\nStartup=n\n"},
        {"section again later", "[Options]\nStartup=n\n[Other]\nx=1\n[options]\nStartup=n\n", "Options",
         "Startup", "y", "[Options]\nStartup=y\n[Other]\nx=1\n[options]\nStartup=y\n"},
        {"an earlier line in another section stays", "Startup=n\n[Bookmarks]\nStartup=n\n[Options]\n",
         "Options", "Startup", "y", "Startup=n\n[Bookmarks]\nStartup=n\n[Options]\nStartup=y\n"},
        {"first in other case, then exact", "[Options]\nalwaysontop=n\nAlwaysOnTop=n\n", "Options",
         "AlwaysOnTop", "y", "[Options]\nAlwaysOnTop=y\nAlwaysOnTop=y\n"},
        {"other case after the written line", "[Options]\nAlwaysOnTop=n\nalwaysontop=n\n[B]\nALWAYSONTOP=n\n",
         "Options", "AlwaysOnTop", "y", "[Options]\nAlwaysOnTop=y\nalwaysontop=n\n[B]\nALWAYSONTOP=n\n"},
        {"blanks round a later key", "[Options]\nStartup=n\n[B]\n Startup =n\n", "Options", "Startup", "y",
         "[Options]\nStartup=y\n[B]\n Startup =n\n"},
        {"a later value with = in it", "[Options]\n[Bookmarks]\nExplorer=/a=b\n", "Options", "Explorer", "/c",
         "[Options]\nExplorer=/c\n[Bookmarks]\nExplorer=/c\n"},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("kestrix.ini");
        writeFile(file, c.before);
        const QString key = QString::fromUtf8(c.key);
        const QString value = QString::fromUtf8(c.value);
        const FileResult written = WriteIniString(QString::fromUtf8(c.section), key, value, file);
        EXPECT_TRUE(written.ok) << written.reason.toStdString();
        EXPECT_EQ(readFile(file), QByteArray(c.after));
        // The reader takes the last exact-case match across all sections, which is why the writer
        // must also rewrite later exact duplicates.
        EXPECT_EQ(lastValue(readIniEntries(file).entries, key), value);
    }
}

TEST_F(IniFileTest, WriterRefusesALineBreakThatWouldAddALine)
{
    const QString file = path("kestrix.ini");
    writeFile(file, "[Bookmarks]\nExplorer=/old\n");
    // A bare LF or a bare CR would split the value into a second line that the reader counts as
    // another key, so each must be refused with EINVAL.
    for (const char *value : {"/new\nAlwaysOnTop=y", "/new\rAlwaysOnTop=y"}) {
        const FileResult written = WriteIniString(QStringLiteral("Bookmarks"), QStringLiteral("Explorer"),
                                                  QString::fromUtf8(value), file);
        EXPECT_FALSE(written.ok);
        EXPECT_EQ(written.errorCode, EINVAL);
    }
    // Neither refused write may have changed a byte of the file.
    EXPECT_EQ(readFile(file), "[Bookmarks]\nExplorer=/old\n");
}

TEST_F(IniFileTest, WriterFailsWithoutTouchingAnything)
{
    const FileResult written = WriteIniString(QStringLiteral("Options"), QStringLiteral("Startup"),
                                              QStringLiteral("y"), path("missing-dir/kestrix.ini"));
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.reason.isEmpty());
    // The writer must not create the missing parent directory to make the write succeed.
    EXPECT_FALSE(QDir(path("missing-dir")).exists());
}

TEST_F(IniFileTest, ReaderKeepsKeysAndValuesExactlyAsWritten)
{
    // The odd case of the file name checks that readSettings finds it without regard to case. The
    // lines mix CR LF, LF and a lone CR as breaks, and they include a line with no "=", which is
    // skipped, and a line with an empty key.
    writeFile(path("Kestrix.INI"), "[Options]\r\nAlwaysOnTop=y\r\nno equals sign\r\nShortcut = y\r\n"
                                   "[Bookmarks]\nExplorer=/a=b \n=orphan\rAlwaysOnTop=n");
    const IniContent read = readSettings(m_dir.path());
    EXPECT_TRUE(read.read.ok);
    EXPECT_EQ(read.path, path("Kestrix.INI"));
    QStringList seen;
    for (const IniEntry &e : read.entries)
        seen.append(e.key + u'|' + e.value);
    // Keys and values keep their blanks and any "=" after the first, so "Shortcut = y" gives key
    // "Shortcut " and value " y".
    EXPECT_EQ(seen,
              (QStringList{"AlwaysOnTop|y", "Shortcut | y", "Explorer|/a=b ", "|orphan", "AlwaysOnTop|n"}));
    EXPECT_EQ(lastValue(read.entries, u"AlwaysOnTop"), "n");
    // lastValue compares keys exactly, so a lower-case lookup finds nothing and returns a null
    // string, not an empty one.
    EXPECT_TRUE(lastValue(read.entries, u"alwaysontop").isNull());
}

TEST_F(IniFileTest, MissingSettingsFileIsNoError)
{
    const IniContent read = readSettings(m_dir.path());
    EXPECT_TRUE(read.read.ok);
    EXPECT_TRUE(read.path.isEmpty());
    EXPECT_TRUE(read.entries.isEmpty());
    // With no settings file the write path uses the lower-case name; once a file of any case
    // exists, its name is reused.
    EXPECT_EQ(settingsPathForWrite(m_dir.path()), path("kestrix.ini"));
    writeFile(path("KESTRIX.ini"), "");
    EXPECT_EQ(settingsPathForWrite(m_dir.path()), path("KESTRIX.ini"));
}

} // namespace
} // namespace kestrix
