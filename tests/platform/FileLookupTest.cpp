/*
 * Checks, one table row at a time, that findFileNoCase finds a regular file in a directory
 * whatever the case of its name and that pathForWrite picks the name to create or overwrite. Each
 * row builds its own fresh temporary directory, so no row sees another row's files.
 */
#include "base/platform/FileLookup.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

TEST(FileLookupTest, FindsAndNamesFiles)
{
    struct Case
    {
        const char *name;
        QStringList files; // created as regular files
        QStringList dirs;
        QString lookFor;
        QString found;    // on-disk name, empty: none
        QString forWrite; // name pathForWrite picks
    };
    // The rows expect these rules: an exact-case name wins, otherwise the first other-case name in
    // sorted order wins (HOSTS sorts before hosts), dot-files and directories never match, and a
    // missing name is written in lower case.
    const Case cases[] = {
        {"exact match", {"hosts"}, {}, "hosts", "hosts", "hosts"},
        {"case differs", {"hosts"}, {}, "Hosts", "hosts", "hosts"},
        {"exact beats other cases", {"HOSTS", "Hosts", "hosts"}, {}, "Hosts", "Hosts", "Hosts"},
        {"first sorted among other cases", {"hosts", "HOSTS"}, {}, "Hosts", "HOSTS", "HOSTS"},
        {"dot-file is hidden", {".hosts"}, {}, ".hosts", "", ".hosts"},
        {"dot-file not found by case", {".Hosts"}, {}, ".hosts", "", ".hosts"},
        {"directory does not count", {}, {"hosts"}, "hosts", "", "hosts"},
        {"directory does not count by case", {}, {"HOSTS"}, "hosts", "", "hosts"},
        {"missing is written in lower case", {"other"}, {}, "Favorites.TXT", "", "favorites.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString dir = tmp.path();
        for (const QString &f : c.files)
            test::writeFile(tmp.filePath(f), "x");
        for (const QString &d : c.dirs)
            ASSERT_TRUE(QDir(dir).mkdir(d));

        // An empty found field means findFileNoCase must return a null QString, not the bare
        // directory path.
        const QString expected = c.found.isEmpty() ? QString() : dir + "/" + c.found;
        EXPECT_EQ(findFileNoCase(dir, c.lookFor), expected);
        EXPECT_EQ(pathForWrite(dir, c.lookFor), dir + "/" + c.forWrite);
    }
}

} // namespace
} // namespace kestrix
